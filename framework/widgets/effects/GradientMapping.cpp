/*
 * Turns a pixel position into an index of the gradient table. Setup derives the constants for one
 * type, size and angle: fixed-point steps for a line, a centre and scale for a circle, or a centre
 * and phase for a sweep. Index then applies them to each pixel, so it needs a Setup that returned
 * true.
 */
#include "framework/widgets/detail/GradientMapping.h"

#include <algorithm>
#include <cmath>

#include "framework/image/ops/CGradient.h"
#include "framework/widgets/detail/EffectMath.h"

namespace effect_gradient {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// round() of the stored arithmetic, for values that may lie far outside i32: held to +-2^30
// first, which no index that reaches the table needs.
int64_t RoundWide(float v) {
  const float held = std::clamp(v, -1073741824.0f, 1073741824.0f);
  return static_cast<int64_t>(held > 0.0f ? held + 0.5f : held - 0.5f);
}

// The centre pixel along one side: round(size x fraction), held to +-2^24 so that distances
// from it stay exact in 64 bits whatever the fraction.
int64_t CentrePixel(int32_t size, float fraction) {
  const float at = static_cast<float>(size) * fraction;
  return std::clamp<int64_t>(RoundWide(at), -effect_math::kMaxReach, effect_math::kMaxReach);
}

}  // namespace

bool GradientMapping::Setup(int32_t type, float angle, float centreX, float centreY, int32_t width,
                            int32_t height, int32_t linearStart) {
  type_ = type;
  height_ = height;
  byRow_ = false;
  if (width <= 0 || height <= 0) return false;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  switch (type) {
    case 0: {
      // A zero angle only raises byRow_. The steps and start_ are not set here, so Index does not
      // serve this case.
      if (angle == 0.0f) {
        byRow_ = true;
        return true;
      }
      const float a = angle * kTwoPi;
      const float s = std::sin(a);
      const float c = std::cos(a);
      const float l = std::fabs(w * s) + std::fabs(h * c);
      if (!(l > 0.0f)) return false;
      // Steps are in 1/65536 of an index, sized so that the index changes by about 4095 over l,
      // the extent of the area along the gradient.
      dx_ = RoundWide(((s / l) * -65535.0f) * 4095.0f);
      dy_ = RoundWide(((c / l) * 65535.0f) * 4095.0f);
      // Puts the middle of the area at index linearStart >> 16.
      start_ = -((int64_t{height} * dy_) / 2) - ((int64_t{width} * dx_) / 2) + linearStart;
      return true;
    }
    case 1:
    case 2: {
      cx_ = CentrePixel(width, centreX);
      cy_ = CentrePixel(height, centreY);
      if (type == 1) {
        // The farther side on each axis leads to the farthest corner, which gets index 4095: 100 x
        // 100 with centre 0.5 gives r of about 70.7.
        const float mx = centreX > 0.5f ? centreX : 1.0f - centreX;
        const float my = centreY > 0.5f ? centreY : 1.0f - centreY;
        const float hy = h * my;
        const float wx = w * mx;
        const float r = std::sqrt(hy * hy + wx * wx);
        if (!(r > 0.0f) || !std::isfinite(r)) return false;
        scale_ = 4095.0f / r;
      } else {
        float rot = ((1.0f - angle) - 0.25f) * kTwoPi;
        if (rot > kTwoPi) {
          rot -= kTwoPi;
        } else if (rot < 0.0f) {
          rot += kTwoPi;
        }
        // With rot within 0 to 2 pi, atan2 plus phi_ lies within 0 to 4 pi, so the single
        // subtraction in Index is enough.
        phi_ = rot + kPi;
      }
      return true;
    }
    default:
      return false;
  }
}

int32_t GradientMapping::Index(int32_t x, int32_t y) const {
  int64_t index = 0;
  if (type_ == 0) {
    index = (start_ + int64_t{x} * dx_ + int64_t{y} * dy_) >> 16;
  } else {
    const int64_t dx = int64_t{x} - cx_;
    const int64_t dy = int64_t{y} - cy_;
    if (type_ == 1) {
      const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      index = RoundWide(d * scale_);
    } else {
      float theta = std::atan2(static_cast<float>(dy), static_cast<float>(dx)) + phi_;
      if (theta > kTwoPi) theta -= kTwoPi;
      // 651.7395 is 4095 / (2 pi): a full turn spans the table.
      index = RoundWide(theta * 651.7395f);
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(index, 0, kGradientTableSize - 1));
}

}  // namespace effect_gradient
