#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage;
class CPaintCellMap;

// The blur reads the layer as it looks (rendered alone), blurs colour and coverage as 16-bit
// premultiplied halves and writes flat paint back: colour and alpha, every other byte 0.
struct BlurRequest {
  float radius = 4.0f;  // 0..100
  uint32_t preview = 0;
  uint32_t preserveTransparency = 0;  // the source layer's setting
};

// The margin a preview reads around its rectangle: radius x 2.7, rounded half away from zero.
int32_t BlurMargin(float radius);
// Passes and kernel radius: a commit of radius 4 or more runs two passes of r / sqrt(2).
uint32_t BlurPassCount(const BlurRequest& request);
float BlurKernelRadius(const BlurRequest& request);
// The side a preview's scratch image needs for a rectangle.
int32_t BlurScratchSide(const IRect& rect, float radius);

// Blurs `render` (32-bit, the layer alone, of the map's size) over the rectangle into the
// destination's cells. `work` is the scratch: at least as large as the rectangle grown by the
// preview margin (a commit's rectangle as it is). `source` gives the alphas kept with preserve
// transparency and must not be the destination. kStatusBadParameter for a render or scratch of
// the wrong size; kStatusNoMemory when a tile, a navigator or a blur pass fails.
gCStatus ApplyBlurToCells(CPaintCellMap* destination, CPaintCellMap* source, CImage* render,
                          CImage* work, const IRect& rect, const BlurRequest& request);
