#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "framework/core/PointRect.h"

class CCanvas;
class CImage;
class CKV3Renderer;

// The colour under a canvas point, rendered through the tile renderer into the display image
// and read back: the painting as shown (lit or not) or the current layer's own cell. The point
// is rounded and held inside the canvas. Only the current layer's cell fills the amount and
// surface; the record is all zero for a display image of another size than the canvas, one that
// cannot be locked, or a current layer that holds no paint. The display pixels, the lighting
// switch and the canvas's pending dirty areas are all as they were afterwards.
void SampleCanvasColour(CKV3Renderer* renderer, PaintCell* out, CImage* displayImage,
                        CCanvas* canvas, FPoint point, uint32_t currentLayerOnly,
                        uint32_t withLighting);

// The canvas's colour sampler on a tile renderer; the engine installs it beside the renderer.
class CKV3ColourSampler final : public CanvasColourSampler {
 public:
  explicit CKV3ColourSampler(CKV3Renderer* renderer) : renderer_(renderer) {}
  void Sample(CCanvas* canvas, const FPoint& point, uint32_t currentLayerOnly,
              uint32_t withLighting, PaintCell* out) override;
  bool LightingOn() override;

 private:
  CKV3Renderer* renderer_;
};
