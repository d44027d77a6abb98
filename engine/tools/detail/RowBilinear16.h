#pragma once
// CImNav16::SampleBilinear for a kernel that samples a whole row of positions at one height:
// the row's part (which two image rows, the vertical fraction, whether the height is in reach)
// is worked out once, and the four reads are inline. The same value for every position.
#include <cstdint>

#include "framework/image/CImNav.h"

class RowBilinear16 {
 public:
  // `nav` locked; `y` the height in 16.16.
  RowBilinear16(const CImNav16& nav, int32_t y)
      : width_(nav.GetWidth()), fy_(static_cast<uint32_t>(y >> 8) & 255u) {
    const int32_t iy = y >> 16, height = nav.GetHeight();
    reach_ = iy >= -1 && iy < height;
    top_ = iy >= 0 && iy < height ? nav.Row(iy) : nullptr;
    bottom_ = iy + 1 >= 0 && iy + 1 < height ? nav.Row(iy + 1) : nullptr;
  }

  // The sample at 16.16 position x of the row.
  uint32_t At(int32_t x) const {
    const int32_t ix = x >> 16;
    if (!reach_ || ix < -1 || ix >= width_) return 0;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
    const bool left = ix >= 0, right = ix + 1 < width_;
    const uint32_t p00 = top_ && left ? top_[ix] : 0u, p10 = top_ && right ? top_[ix + 1] : 0u;
    const uint32_t p01 = bottom_ && left ? bottom_[ix] : 0u;
    const uint32_t p11 = bottom_ && right ? bottom_[ix + 1] : 0u;
    return LerpChannel(LerpChannel(p00, p10, fx), LerpChannel(p01, p11, fx), fy_);
  }

 private:
  int32_t width_;
  uint32_t fy_;
  bool reach_ = false;
  const uint16_t* top_ = nullptr;
  const uint16_t* bottom_ = nullptr;
};
