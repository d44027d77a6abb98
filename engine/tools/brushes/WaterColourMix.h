#pragma once
// The pickup's colour step, MixCompositeTowards(under, over, target, w), for a row's picks at
// once: plain blending mixes four pairs in YCbCr side by side, each lane doing the library's
// float steps in the library's order (the build never fuses or reorders float operations), so
// every answer is the library's to the bit; real blending still goes through the library.
#include <algorithm>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintMixing.h"
#include "engine/tools/detail/AlphaCellMix.h"

namespace watermix {

// The parts of a tint that hang on its colour and weight alone.
struct Tint {
  Tint(uint32_t colour, float w) : target(colour), weight(w) {
    whole = weight >= 1.0f;
    const float held = weight == weight ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    w256 = cellmix::Saturate(held * 256.0f, 256);
  }
  uint32_t target;
  float weight;
  bool whole;  // the result is the target, whatever is mixed
  uint32_t w256;
};

#if defined(__SSE2__)
inline __m128 ChannelLanes(__m128i colours, int shift) {
  return _mm_cvtepi32_ps(
      _mm_and_si128(_mm_srl_epi32(colours, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(255)));
}

// A channel held to a byte as the library rounds it: half up, 0 for NaN and below.
inline __m128i ByteLanes(__m128 v) {
  const __m128i rounded =
      _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(v, _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f)));
  return _mm_and_si128(rounded, _mm_castps_si128(_mm_cmpgt_ps(v, _mm_setzero_ps())));
}

// Opaque b's share p of a and b in YCbCr, four colours at a time.
inline __m128i YCbCrLerpOpaque4(__m128i a, __m128i b, __m128 p) {
  auto y = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.299f), r), _mm_mul_ps(_mm_set1_ps(0.587f), g)),
        _mm_mul_ps(_mm_set1_ps(0.114f), bl));
  };
  auto cb = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_sub_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), bl), _mm_mul_ps(_mm_set1_ps(0.16874f), r)),
        _mm_mul_ps(_mm_set1_ps(0.33126f), g));
  };
  auto cr = [](__m128 r, __m128 g, __m128 bl) {
    return _mm_sub_ps(
        _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), r), _mm_mul_ps(_mm_set1_ps(0.41869f), g)),
        _mm_mul_ps(_mm_set1_ps(0.08131f), bl));
  };
  const __m128 ar = ChannelLanes(a, 16), ag = ChannelLanes(a, 8), ab = ChannelLanes(a, 0);
  const __m128 br = ChannelLanes(b, 16), bg = ChannelLanes(b, 8), bb = ChannelLanes(b, 0);
  const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), p);
  auto lerp = [&](__m128 from, __m128 to) {
    return _mm_add_ps(_mm_mul_ps(from, q), _mm_mul_ps(to, p));
  };
  const __m128 ly = lerp(y(ar, ag, ab), y(br, bg, bb));
  const __m128 lcb = lerp(cb(ar, ag, ab), cb(br, bg, bb));
  const __m128 lcr = lerp(cr(ar, ag, ab), cr(br, bg, bb));
  const __m128 red = _mm_add_ps(ly, _mm_mul_ps(_mm_set1_ps(1.402f), lcr));
  const __m128 green = _mm_sub_ps(_mm_sub_ps(ly, _mm_mul_ps(_mm_set1_ps(0.344133f), lcb)),
                                  _mm_mul_ps(_mm_set1_ps(0.71414f), lcr));
  const __m128 blue = _mm_add_ps(ly, _mm_mul_ps(_mm_set1_ps(1.772f), lcb));
  return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(static_cast<int32_t>(0xFF000000u)),
                                   _mm_slli_epi32(ByteLanes(red), 16)),
                      _mm_or_si128(_mm_slli_epi32(ByteLanes(green), 8), ByteLanes(blue)));
}
#endif

// out[i] = MixCompositeTowards(under[i], over[i], tint's target, tint's weight) for i < count.
inline void MixOverThenTint(const uint32_t* under, const uint32_t* over, int32_t count,
                            const Tint& tint, bool realBlending, uint32_t* out) {
  int32_t i = 0;
  if (tint.whole) {
    std::fill_n(out, count, tint.target);
    return;
  }
  if (realBlending) {
    for (; i < count; ++i)
      out[i] = MixCompositeTowards(under[i], over[i], tint.target, tint.weight);
    return;
  }
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
    // alpha / 255 as the library's table holds it: the same division.
    const __m128 p = _mm_div_ps(_mm_cvtepi32_ps(_mm_srli_epi32(b, 24)), _mm_set1_ps(255.0f));
    alignas(16) uint32_t mixed[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(mixed), YCbCrLerpOpaque4(a, b, p));
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t alpha = over[i + k] >> 24;
      const uint32_t c = alpha == 255 ? over[i + k] : alpha == 0 ? under[i + k] : mixed[k];
      out[i + k] = (c & 0xFF000000u) | cellmix::RgbToward(c, tint.target, tint.w256);
    }
  }
#endif
  for (; i < count; ++i) out[i] = MixCompositeTowards(under[i], over[i], tint.target, tint.weight);
}

}  // namespace watermix
