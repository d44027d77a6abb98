#pragma once
// The small integer and float steps the painting brushes share, so that every brush rounds,
// steps and scales alike and the 32- and 64-bit builds agree to the bit.
#include <cmath>
#include <cstdint>

#include "engine/tools/base/CToolBase.h"

namespace paint {

// Halves away from zero. Out-of-range values and NaN are held to the i32 range (NaN to 0) so
// that no caller ever meets an undefined conversion.
inline int32_t Round(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483520.0f) return INT32_MAX;
  if (x <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(x < 0.0f ? x - 0.5f : x + 0.5f);
}

// A noise coordinate: rounded as Round, but taken through 64 bits and cut to its low 32 bits.
// Long strokes and large heads pass the i32 range; the noise hashes wrap anyway, so the low
// bits keep the texture continuous where a clamp would flatten it.
inline int32_t NoiseCoord(double x) {
  if (!(x == x)) return 0;
  constexpr double kLimit = 9.0e18;  // inside i64 with the 0.5 added
  if (x > kLimit) x = kLimit;
  if (x < -kLimit) x = -kLimit;
  const int64_t r = static_cast<int64_t>(x < 0.0 ? x - 0.5 : x + 0.5);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(r)));
}

// One integer step from a towards b by w / 256, rounded on the magnitude so both signs
// behave alike.
inline int32_t Lerp8(int32_t a, int32_t b, int32_t w) {
  const int64_t d = int64_t{b} - a;
  const int64_t m = ((d < 0 ? -d : d) * w + 127) / 256;
  return static_cast<int32_t>(a + (d < 0 ? -m : m));
}

// std::llround(x) held to [0, most] (most below 2^31) without the library call, which costs
// more than the rest of a cell's step. NaN and values past the i64 range, where the library
// answers its least value, give 0.
inline int64_t RoundHeld(double x, int64_t most) {
  if (!(x >= 0.0) || !(x < 9223372036854775808.0)) return 0;
  if (x >= static_cast<double>(most)) return most;
  const int64_t whole = static_cast<int64_t>(x);  // below most, so exact
  return x - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

// std::fmin without the library call, which costs more than the step around it: a NaN gives
// way to the other value. Of two zeros it may answer either, as std::fmin may: for callers that
// round the result.
inline float MinOrOther(float a, float b) {
  if (b != b) return a;
  if (a != a) return b;
  return b < a ? b : a;
}

// The fractional part, always in [0, 1).
inline float Wrap01(float x) {
  float f = std::fmod(x, 1.0f);
  if (f < 0.0f) f += 1.0f;
  return f >= 1.0f ? 0.0f : f;  // -tiny + 1 rounds to 1
}

inline float Clamp01(float x) {
  if (!(x >= 0.0f)) return 0.0f;
  return x > 1.0f ? 1.0f : x;
}

// A colour 0xAARRGGBB whose alpha is scaled by (n + 1) / 256, the colour kept.
inline uint32_t ScaleAlpha(uint32_t colour, uint32_t n) {
  const uint32_t alpha = ((n + 1u) * (colour >> 8)) >> 24;
  return (colour & 0xFFFFFFu) | alpha << 24;
}

inline uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
  return (colour & 0xFFFFFFu) | (alpha > 255u ? 255u : alpha) << 24;
}

inline uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }

// How strongly a modifier list turns input x (0 to 1) into its property: x m for a positive
// amount, 1 + x m for a negative one (so -1 reverses the input), 1 when the list has no entry.
inline float Factor(const CToolBase& tool, uint32_t list, uint32_t id, float x) {
  const float m = tool.GetModifierAmount(list, id);
  if (m == kNoModifier) return 1.0f;
  return m > 0.0f ? x * m : x * m + 1.0f;
}

// A thickness or reserve sum held to the u16 range: a wrap would turn a full brush empty.
inline uint16_t SaturateU16(int64_t v) {
  if (v < 0) return 0;
  return v > 65535 ? uint16_t{65535} : static_cast<uint16_t>(v);
}

// The Gaussian bump exp(-0.5 (k x)^2) of taps and stroke ends.
inline float Bump(float k, float x) {
  const float t = k * x;
  return static_cast<float>(std::exp(-0.5 * static_cast<double>(t) * static_cast<double>(t)));
}

// The curve that lifts small values: 0 and 1 stay.
inline float Cushion(float x, float k) { return x / (1.0f - (1.0f - x) * k); }

}  // namespace paint
