#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"

// Pixel steps shared by the view's band renderers.

// An 8-bit alpha as a weight 0..256.
inline uint32_t AlphaWeight(uint32_t a) { return (a * 0x40807Fu) >> 22; }

// Red, green and blue of x moved toward s by a (0..255); x keeps its alpha.
inline uint32_t BlendToward(uint32_t x, uint32_t s, uint32_t a) {
  if (a == 0 || ((x ^ s) & 0xFFFFFFu) == 0) return x;
  const uint32_t w = AlphaWeight(a);
  uint32_t out = x & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= LerpChannel((x >> shift) & 255u, (s >> shift) & 255u, w) << shift;
  return out;
}

// The desk colour d modulated by a texel t: each channel multiplied by the texel's, laid over
// the plain desk colour by the texel's alpha; opaque.
inline uint32_t ModulateDesk(uint32_t d, uint32_t t) {
  const uint32_t ta = t >> 24;
  if (ta == 0) return d | 0xFF000000u;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto dc = static_cast<int32_t>((d >> shift) & 255u);
    auto m = static_cast<int32_t>((((t >> shift) & 255u) + 1u) * static_cast<uint32_t>(dc) >> 8);
    if (ta < 255) m = dc + (((m - dc) * static_cast<int32_t>(ta)) >> 8);
    out |= static_cast<uint32_t>(m) << shift;
  }
  return out;
}

// Positive remainder, for tiling from the view's origin.
inline int32_t Wrap(int32_t v, int32_t n) {
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

// The smoothstep weight 0..255 of a 16-bit fraction: 256 (3t^2 - 2t^3).
inline uint32_t SmoothWeight(uint32_t f) {
  const uint64_t f2 = (static_cast<uint64_t>(f) * f) >> 16;
  return static_cast<uint32_t>((f2 * (0x18000u - f)) >> 23);
}

// Four channels of two pixels interpolated by w (0..256).
inline uint32_t LerpPixel(uint32_t p, uint32_t q, uint32_t w) {
  if (p == q) return p;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= LerpChannel((p >> shift) & 255u, (q >> shift) & 255u, w) << shift;
  return out;
}

// One side of the drop shadow, n entries: rising from the edges to `full` over the reach of a
// Gaussian of sigma s / 3.5 (g falls to exp(-6.125) at s), capped at half the side.
inline void FillShadowFalloff(uint32_t* table, int32_t n, double s, uint32_t full) {
  const double k = 3.5 / std::max(0.5, s);
  int32_t reach = (n + 1) / 2;
  const int32_t rounded = RoundHalfAway(static_cast<float>(s));
  if (rounded <= reach) reach = rounded;
  for (int32_t i = reach; i < n - reach; ++i) table[i] = full;
  for (int32_t i = 0; i < reach; ++i) {
    const double g = std::exp(-0.5 * (i * k) * (i * k));
    const auto v = static_cast<uint32_t>(std::floor(g * full + 0.5));
    table[reach - 1 - i] = v;
    table[n - reach + i] = v;
  }
}

// Four pixels at once with the channel rule of LerpPixel, exactly: each byte of p moves toward
// q's by (|q - p| x w + 127) >> 8. wLo holds the weights (0..256) of pixels 0 and 1, four lanes
// each, wHi those of pixels 2 and 3.
inline __m128i LerpPixels4(__m128i p, __m128i q, __m128i wLo, __m128i wHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_subs_epu8(q, p);
  const __m128i diff = _mm_or_si128(up, _mm_subs_epu8(p, q));
  const __m128i bias = _mm_set1_epi16(127);
  const __m128i lo =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(diff, zero), wLo), bias), 8);
  const __m128i hi =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(diff, zero), wHi), bias), 8);
  const __m128i delta = _mm_packus_epi16(lo, hi);
  const __m128i falling = _mm_cmpeq_epi8(up, zero);
  return _mm_sub_epi8(_mm_add_epi8(p, _mm_andnot_si128(falling, delta)),
                      _mm_and_si128(falling, delta));
}

// The weights of two pixels spread over the four channel lanes of each.
inline __m128i PairWeights(uint32_t w0, uint32_t w1) {
  const auto a = static_cast<int16_t>(w0), b = static_cast<int16_t>(w1);
  return _mm_set_epi16(b, b, b, b, a, a, a, a);
}

inline __m128i FourPixels(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
  return _mm_set_epi32(static_cast<int32_t>(p3), static_cast<int32_t>(p2), static_cast<int32_t>(p1),
                       static_cast<int32_t>(p0));
}
