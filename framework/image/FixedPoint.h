#pragma once
#include <cstdint>

// Rounding of reals into wide fixed-point values for the drawing code.
namespace fixed_point {

// Half away from zero in the reals' own arithmetic (0.5 added or taken away, then truncated),
// saturating at the ends of 64 bits; NaN gives 0.
inline int64_t RoundWide(float v) {
  const float t = v > 0.0f ? v + 0.5f : v - 0.5f;
  if (!(t > -9.0e18f && t < 9.0e18f)) return t > 0.0f ? INT64_MAX : (t < 0.0f ? INT64_MIN : 0);
  return static_cast<int64_t>(t);
}

// Truncation toward zero, saturating the same way.
inline int64_t TruncWide(float v) {
  if (!(v > -9.0e18f && v < 9.0e18f)) return v > 0.0f ? INT64_MAX : (v < 0.0f ? INT64_MIN : 0);
  return static_cast<int64_t>(v);
}

}  // namespace fixed_point
