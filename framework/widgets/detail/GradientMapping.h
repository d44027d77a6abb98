#pragma once
#include <cstdint>

class CGradient;

namespace effect_gradient {

// Where each pixel of a W x H gradient effect takes its colour in the 4096-entry table. The
// linear type steps a 16.16 index by constant increments; the radial and angular types work in
// single precision per pixel. Indexes that rounding pushes past the table take its end entries.
class GradientMapping {
 public:
  // False for a type that computes no colours (or bounds without pixels). `linearStart` is the
  // 16.16 index at the bounds' centre for an angled linear gradient.
  bool Setup(int32_t type, float angle, float centreX, float centreY, int32_t width, int32_t height,
             int32_t linearStart);
  // Linear at angle 0: one colour per row, taken by GetColour rather than by index.
  bool ByRow() const { return byRow_; }
  int32_t Height() const { return height_; }
  int32_t Index(int32_t x, int32_t y) const;

 private:
  int32_t type_ = 0;
  bool byRow_ = false;
  int32_t height_ = 0;
  int64_t dx_ = 0;
  int64_t dy_ = 0;
  int64_t start_ = 0;
  int64_t cx_ = 0;
  int64_t cy_ = 0;
  float scale_ = 0.0f;
  float phi_ = 0.0f;
};

inline constexpr int32_t kDrawLinearStart = 0x7FF8000;
inline constexpr int32_t kCacheLinearStart = 0x7FF7001;

}  // namespace effect_gradient
