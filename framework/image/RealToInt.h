#pragma once
#include <cmath>
#include <cstdint>

// Real to integer conversions with a defined result for every input, where a plain cast is
// undefined beyond the integer's range: a value that is not a number gives 0, values beyond
// the range saturate at its ends.

inline int32_t SaturateToInt32(double whole) {
  if (!(whole == whole)) return 0;
  if (whole >= 2147483647.0) return INT32_MAX;
  if (whole <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(whole);
}

// Rounded half away from zero: floor(v + 0.5) above 0, ceil(v - 0.5) below. Inside the range
// a truncating cast gives the same whole number without the library's floor and ceil, which
// are calls on processors without rounding instructions and weighed on every painted cell.
inline int32_t RoundToInt32(double v) {
  if (v >= 0) {
    const double t = v + 0.5;
    return t < 2147483647.0 ? static_cast<int32_t>(t) : INT32_MAX;
  }
  const double t = v - 0.5;
  if (t > -2147483648.0) return static_cast<int32_t>(t);
  return t == t ? INT32_MIN : 0;
}

// Truncated towards zero.
inline int32_t TruncToInt32(double v) {
  if (v > -2147483648.0 && v < 2147483647.0) return static_cast<int32_t>(v);
  return SaturateToInt32(v);
}

// Truncated, then one less for a negative value (so a negative whole number steps down too).
inline int32_t FloorStarToInt32(double v) {
  const int32_t t = TruncToInt32(v);
  return v < 0 && t > INT32_MIN ? t - 1 : t;
}

// The same for 64-bit results (26.6 text pens, which outgrow 32 bits only in absurd sizes).
inline int64_t SaturateToInt64(double whole) {
  if (!(whole == whole)) return 0;
  if (whole >= 9223372036854775807.0) return INT64_MAX;
  if (whole <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(whole);
}
inline int64_t RoundToInt64(double v) {
  return SaturateToInt64(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}
