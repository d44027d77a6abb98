/*
 * Provides an easing curve and two blends of four corner colours, for 8-bit and 16-bit channels
 * with alpha in the top one. Both blends cap the fractions and keep the colour stored in fully
 * transparent corners out of the result: the 8-bit one weights colour by alpha, the 64-bit one
 * first gives such corners a neighbour's colour.
 */
#include "framework/core/Interpolation.h"

#include <algorithm>

#include "framework/core/PointRect.h"

namespace {

float Smoothstep(float u) { return (3.0f - 2.0f * u) * u * u; }

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }

// Integer blend of two channels by f/256, rounded.
uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  // Branching on the order keeps the unsigned difference from wrapping. As f stops at 255, q is
  // not quite reached: 0 to 255 at f = 255 gives 254.
  return p <= q ? p + (((q - p) * f + 127) >> 8) : p - (((p - q) * f + 127) >> 8);
}

int64_t Channel64(uint64_t c, int shift) { return static_cast<int64_t>((c >> shift) & 0xFFFFu); }

uint64_t WithRgbOf(uint64_t c, uint64_t from) {
  return (c & 0xFFFF000000000000ull) | (from & 0x0000FFFFFFFFFFFFull);
}

bool Transparent64(uint64_t c) { return (c >> 48) == 0; }

}  // namespace

float EaseWithOvershoot(float t, float k) {
  // With k = 1 the curve rises to 1.1 at t = 0.8, dips to 0.95 at 0.92 and settles at 1. t is not
  // clamped, so callers keep it within 0 to 1.
  const float high = 1.0f + 0.1f * k;
  const float low = 1.0f - 0.05f * k;
  if (t < 0.8f) return Smoothstep(t / 0.8f) * high;
  if (t >= 0.92f) return low + Smoothstep((t - 0.92f) / 0.07999998f) * (1.0f - low);
  return high + Smoothstep((t - 0.8f) / 0.120000005f) * (low - high);
}

uint32_t BilerpColour(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx,
                      uint32_t fy) {
  fx = std::min(fx, 255u);
  fy = std::min(fy, 255u);
  const uint32_t a00 = c00 >> 24, a10 = c10 >> 24, a01 = c01 >> 24, a11 = c11 >> 24;
  if (a00 == a10 && a00 == a01 && a00 == a11) {
    if (a00 == 0) return 0;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t top = Mix(Channel(c00, shift), Channel(c10, shift), fx);
      const uint32_t bottom = Mix(Channel(c01, shift), Channel(c11, shift), fx);
      out |= Mix(top, bottom, fy) << shift;
    }
    return out;
  }
  const float x = static_cast<float>(fx) / 255.0f, y = static_cast<float>(fy) / 255.0f;
  const float w00 = (1.0f - x) * (1.0f - y), w10 = x * (1.0f - y);
  const float w01 = (1.0f - x) * y, w11 = x * y;
  const float a = w00 * static_cast<float>(a00) + w10 * static_cast<float>(a10) +
                  w01 * static_cast<float>(a01) + w11 * static_cast<float>(a11);
  // An alpha that would round to 0 ends here, which also keeps the divisions by a away from zero.
  if (a < 0.5f) return 0;
  auto premultiplied = [&](int shift) {
    // Opaque red on the left and 0 on the right at fx = 128 give a = 127 and red still 255, so the
    // edge fades without darkening.
    return w00 * static_cast<float>(Channel(c00, shift) * a00) +
           w10 * static_cast<float>(Channel(c10, shift) * a10) +
           w01 * static_cast<float>(Channel(c01, shift) * a01) +
           w11 * static_cast<float>(Channel(c11, shift) * a11);
  };
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(RoundHalfAway(v), 0, 255)); };
  return byte(a) << 24 | byte(premultiplied(16) / a) << 16 | byte(premultiplied(8) / a) << 8 |
         byte(premultiplied(0) / a);
}

uint64_t BilerpColour64(uint64_t c00, uint64_t c10, uint64_t c01, uint64_t c11, uint32_t fx,
                        uint32_t fy) {
  fx = std::min(fx, 65535u);
  fy = std::min(fy, 65535u);
  const bool t00 = Transparent64(c00), t10 = Transparent64(c10);
  const bool t01 = Transparent64(c01), t11 = Transparent64(c11);
  if (t00 && t10 && t01 && t11) return 0;
  if (t00) {
    c00 = WithRgbOf(c00, c10);
  } else if (t10) {
    c10 = WithRgbOf(c10, c00);
  }
  if (t01) {
    c01 = WithRgbOf(c01, c11);
  } else if (t11) {
    c11 = WithRgbOf(c11, c01);
  }
  // This must follow the sideways copies: if just c11 is visible, c01 already has its colour, and
  // now c00 and c10 get it too.
  if (t00 && t10) {
    c00 = WithRgbOf(c00, c01);
    c10 = WithRgbOf(c10, c11);
  }
  if (t01 && t11) {
    c01 = WithRgbOf(c01, c00);
    c11 = WithRgbOf(c11, c10);
  }
  uint64_t out = 0;
  for (int shift = 0; shift < 64; shift += 16) {
    // Arithmetic shifts floor the signed steps.
    const int64_t top =
        Channel64(c00, shift) + ((Channel64(c10, shift) - Channel64(c00, shift)) * fx >> 16);
    const int64_t bottom =
        Channel64(c01, shift) + ((Channel64(c11, shift) - Channel64(c01, shift)) * fx >> 16);
    // Flooring never passes the lower end, so v stays within 16 bits and cannot spill into the
    // next channel.
    const int64_t v = top + ((bottom - top) * fy >> 16);
    out |= static_cast<uint64_t>(v) << shift;
  }
  return out;
}
