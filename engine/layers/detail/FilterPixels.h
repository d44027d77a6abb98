#pragma once
#include <cstdint>

#include "engine/cells/ChannelTransfer.h"
#include "framework/core/gCStatus.h"

class CImage16;
class CImageBase;
class CLayer;
class CPaintCellMap;

// The pixel work of a filter run. The run's pixels hold red in the lowest byte; the canvas's
// hold blue there. Swapping the two converts either way.
namespace filterpixels {

inline uint32_t SwapRedBlue(uint32_t p) {
  return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// A pixel of alpha a over an opaque background (its colour bytes in the pixel's own order).
uint32_t CompositeOver(uint32_t pixel, uint32_t background);

// The buffer as the plug-in first sees it, by background mode (run order; `paper` too).
void PrepareBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t mode,
                       uint32_t paper);
// Each row's transparent pixels take as alpha their distance to the nearest opaque pixel, less
// one, at most 254; opaque pixels become fully opaque.
void RampAlpha(uint32_t* pixels, int32_t width, int32_t height);

// In place: 32-bit pixels to 24-bit rows padded to 4 bytes, and back with alpha 255.
void PackTo24(uint8_t* block, int32_t width, int32_t height);
void UnpackFrom24(uint8_t* block, int32_t width, int32_t height);
// Whole planes one after another (red, green, blue and, unless packed, alpha) into pixels.
gCStatus InterleavePlanes(uint8_t* block, int32_t width, int32_t height, bool packed);

// The result (canvas order) taken back from its background; the cells give the alphas that
// un-compositing needs.
void FinishBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t mode,
                      const CPaintCellMap& cells, uint32_t paper, uint32_t engineColour);
// The result into the layer's cells: colour only, no thickness; through the mask's weights when
// there is one, and under the layer's lock keeping each cell's alpha.
gCStatus WriteBack(const uint32_t* pixels, int32_t width, int32_t height, CLayer* layer,
                   CImage16* mask, uint32_t paper);

// One side of an image transfer: a 32- or 24-bit image in run order, the composite in canvas
// order, or the selection mask.
struct ImageSide {
  CImageBase* image = nullptr;
  CImage16* mask = nullptr;
  bool canvasOrder = false;
};
gCStatus TransferImage(const ChannelRequest& request, const ImageSide& side, uint32_t write);

}  // namespace filterpixels
