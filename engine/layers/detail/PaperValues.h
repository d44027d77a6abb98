#pragma once
#include <cmath>

// Paper and canvas-image values come from files and callers as they were stored; these keep
// NaN and infinities out of the 0..255 roundings and 16.16 steps they reach.
inline constexpr float kDefaultManagerShine = 0.2f;
inline constexpr float kDefaultPaperDepth = 0.5f;
inline constexpr float kDefaultPaperScale = 0.5f;

inline float FiniteOr(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

// 0..1; NaN gives the fallback.
inline float UnitOr(float value, float fallback) {
  if (std::isnan(value)) return fallback;
  return value <= 0.0f ? 0.0f : (value >= 1.0f ? 1.0f : value);
}
