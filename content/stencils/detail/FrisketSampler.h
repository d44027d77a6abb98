#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"

class CFrisketWidget;

// Steps destination pixels through a level of a stencil's mask chain in 16.16 fixed point,
// picking the level closest to the destination's resolution and averaging along an axis
// where one destination pixel spans several level pixels.
class FrisketSampler {
 public:
  // perPixelX, perPixelY: destination pixels per mask pixel along the mask's axes; turns: the
  // angle of the stencil on the destination; centre: where the stencil's centre lies, in
  // destination pixels. Needs two levels (Ready() tells).
  FrisketSampler(const CFrisketWidget& stencil, float perPixelX, float perPixelY, double turns,
                 FPoint centre, bool average);

  bool Ready() const { return nav_.IsLocked(); }
  int32_t Level() const { return level_; }
  // The coverage at a destination pixel.
  uint8_t Sample(int32_t x, int32_t y) const;

 private:
  uint8_t Bilinear(int32_t x, int32_t y) const {
    return inverted_ ? nav_.SampleBilinearInverted(x, y) : nav_.SampleBilinear(x, y);
  }

  CImNav8 nav_;
  int32_t level_ = 0;
  bool inverted_ = false;
  // Level position per destination column and per row, and at destination pixel (0, 0).
  int32_t colX_ = 0, colY_ = 0, rowX_ = 0, rowY_ = 0;
  int32_t originX_ = 0, originY_ = 0;
  // Samples averaged, and the 16.16 step between them.
  int32_t count_ = 1;
  int32_t avgX_ = 0, avgY_ = 0;
};
