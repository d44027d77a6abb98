#pragma once
#include <cmath>
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace effect_math {

// Offsets and blur reaches are held to this, so that a rectangle grown or moved by them keeps
// its arithmetic inside i32 for any widget size the toolkit lays out.
inline constexpr int32_t kMaxReach = 1 << 24;

inline int32_t ClampReach(int64_t v) {
  return static_cast<int32_t>(v < -kMaxReach ? -kMaxReach : (v > kMaxReach ? kMaxReach : v));
}

// How far a blur of the radius spreads: the radius x 2.2, truncated; a negative radius blurs
// nothing and spreads nowhere. False for a radius that is not a number or infinite: no reach
// can be derived from it.
inline bool ReachOf(float radius, int32_t& g) {
  if (!std::isfinite(radius)) return false;
  const float reach = radius * 2.2f;
  g = reach <= 0.0f
          ? 0
          : (reach >= static_cast<float>(kMaxReach) ? kMaxReach : static_cast<int32_t>(reach));
  return true;
}

// A colour whose alpha is scaled by k = opacity + 1: the top byte of (c >> 8) x k.
inline uint32_t ScaleAlpha(uint32_t colour, uint32_t k) {
  return (colour & 0x00FFFFFFu) | (((colour >> 8) * k) & 0xFF000000u);
}

// A colour's red, green and blue with an alpha of 0 to 255.
inline uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | alpha << 24;
}

// Whether a work image of w x h 32-bit pixels may be made: sizes are taken in 64 bits, and
// anything past the image limit is refused before an allocation is tried.
inline bool WorkImageFits(int64_t w, int64_t h) {
  constexpr int64_t kMaxPixels = static_cast<int64_t>(kMaxImageBytes / 4);
  return w > 0 && h > 0 && w <= kMaxPixels && h <= kMaxPixels && w * h <= kMaxPixels;
}

// The local-frame point of a navigator's first pixel, the image's origin taken back off.
inline IPoint NavLocalOrigin(const CImNavBase& nav, const CImageBase& image) {
  const IPoint origin = image.GetOrigin();
  return {nav.GetRect().left - origin.x, nav.GetRect().top - origin.y};
}

// Rounds half away from zero, as the stored arithmetic does.
inline int32_t RoundHalfAway(float v) {
  return static_cast<int32_t>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

}  // namespace effect_math
