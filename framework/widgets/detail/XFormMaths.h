#pragma once
#include <cmath>
#include <cstdint>

#include "framework/core/PointRect.h"

// Number helpers of the transform widget's files.
namespace xform_detail {

inline constexpr float kTwoPi = 6.28318530718f;

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(FPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Half away from zero and truncation, saturated so that no real reaches an undefined cast.
inline int32_t RoundAway(float v) {
  return SaturateToInt32(v > 0.0f ? static_cast<double>(v) + 0.5 : static_cast<double>(v) - 0.5);
}
inline int32_t Trunc(float v) { return SaturateToInt32(static_cast<double>(v)); }
inline IPoint RoundPoint(FPoint p) { return {RoundAway(p.x), RoundAway(p.y)}; }
inline FPoint ToFloat(IPoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// The fraction of a turn in [0, 1).
inline float ReduceTurns(float turns) {
  float r = turns - std::trunc(turns);
  if (r < 0.0f) r += 1.0f;
  // A tiny negative fraction rounds up to a whole turn.
  return r >= 1.0f ? 0.0f : r;
}

}  // namespace xform_detail
