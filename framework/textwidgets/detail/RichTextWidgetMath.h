#pragma once
#include <cmath>
#include <cstdint>

namespace richtextwidget {

// The widget's rounding: half away from zero, then toward zero; held to the i32 range (a NaN
// gives 0), since margins and sizes come from callers.
inline int32_t RoundToInt(double v) {
  if (!(v == v)) return 0;
  const double r = v > 0.0 ? v + 0.5 : v - 0.5;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace richtextwidget
