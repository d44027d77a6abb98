#pragma once
// The 256-bit sums the wide tracing forms share: compiled for AVX2 alone, so only functions
// entered once the processor has reported AVX2 may use them.
#include <cstdint>

#include "engine/backbone/detail/TracingCompose.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KV_TRACING_WIDE 1
#define KV_WIDE [[gnu::target("avx2")]]
#define KV_WIDE_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

namespace tracingdraw::wide {

// MixLanesOneProduct in sixteen lanes.
KV_WIDE_INLINE __m256i Mix(__m256i p, __m256i q, __m256i weight) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(p, 8), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), weight)),
      _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_sub_epi16(sum, _mm256_cmpgt_epi16(p, q)), 8);
}

// OverOpaqueOneProduct in sixteen lanes.
KV_WIDE_INLINE __m256i OverOpaque(__m256i c, __m256i view, __m256i strength) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i inverse = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, c),
                                          _mm256_set1_epi16(static_cast<int16_t>(kOpaqueWeight))),
                       _mm256_set1_epi16(127)),
      8);
  return Mix(view, _mm256_sub_epi16(k255, inverse), strength);
}

// Mix with the weight lanes given as -128 x the weight (NegativeWeight): the change's size
// rounded half down is what a rounding high product with a negative weight gives, and p - q
// puts its sign back. The bytes of Mix in five steps instead of eight.
KV_WIDE_INLINE __m256i MixBy(__m256i p, __m256i q, __m256i negativeWeight) {
  const __m256i back = _mm256_sub_epi16(p, q);
  return _mm256_add_epi16(
      p, _mm256_sign_epi16(_mm256_mulhrs_epi16(_mm256_abs_epi16(back), negativeWeight), back));
}

// Weights of 0..256 as MixBy takes them; 256 becomes -32768, still a 16-bit lane.
KV_WIDE_INLINE __m256i NegativeWeight(__m256i weight) {
  return _mm256_sub_epi16(_mm256_setzero_si256(), _mm256_slli_epi16(weight, 7));
}

// OverOpaque with MixBy. Over white the product (255 - c) x 120 is a multiple of 8, so adding
// 120 rather than 127 floors alike, and (256 - c) x 120 / 256 is one high product.
KV_WIDE_INLINE __m256i OverOpaqueBy(__m256i c, __m256i view, __m256i negativeStrength) {
  static_assert(kOpaqueWeight == 120, "the high product below assumes this weight");
  const __m256i inverse =
      _mm256_mulhi_epu16(_mm256_sub_epi16(_mm256_set1_epi16(256), c), _mm256_set1_epi16(30720));
  return MixBy(view, _mm256_sub_epi16(_mm256_set1_epi16(255), inverse), negativeStrength);
}

KV_WIDE_INLINE __m256i KeepAlpha(__m256i colours, __m256i views) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_or_si256(_mm256_andnot_si256(alpha, colours), _mm256_and_si256(alpha, views));
}

KV_WIDE_INLINE __m256i Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KV_WIDE_INLINE void Store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace tracingdraw::wide
#endif
