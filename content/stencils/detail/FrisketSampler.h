#pragma once
#include <cstddef>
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
    // Inside the level all four neighbours are there: read them directly, with the
    // navigator's own rounding, and leave the edges to it.
    const int32_t ix = x >> 16, iy = y >> 16;
    if (static_cast<uint32_t>(ix) < innerW_ && static_cast<uint32_t>(iy) < innerH_) {
      const uint8_t* p = nav_.Row(iy) + ix;
      const uint8_t* q = p + stride_;
      const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
      const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
      const uint32_t k = inverted_ ? 255u : 0u;
      return static_cast<uint8_t>(LerpChannel(LerpChannel(k ^ p[0], k ^ p[1], fx),
                                              LerpChannel(k ^ q[0], k ^ q[1], fx), fy));
    }
    return inverted_ ? nav_.SampleBilinearInverted(x, y) : nav_.SampleBilinear(x, y);
  }

  CImNav8 nav_;
  int32_t level_ = 0;
  bool inverted_ = false;
  // Positions whose four neighbours all lie inside the level, and the row step.
  uint32_t innerW_ = 0, innerH_ = 0;
  ptrdiff_t stride_ = 0;
  // Level position per destination column and per row, and at destination pixel (0, 0).
  int32_t colX_ = 0, colY_ = 0, rowX_ = 0, rowY_ = 0;
  int32_t originX_ = 0, originY_ = 0;
  // Samples averaged, and the 16.16 step between them.
  int32_t count_ = 1;
  int32_t avgX_ = 0, avgY_ = 0;
};
