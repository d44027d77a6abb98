#pragma once
// Eight-lane steps (AVX2, 64-bit build) that the tools' cell kernels share, each giving the
// bits of its one-cell form.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#define KV_TOOL8 [[gnu::target("avx2"), gnu::always_inline]] inline

inline bool ToolLanesHaveAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

KV_TOOL8 __m256i ToolSelect8(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}

// paint::Round in each lane: not a number gives 0, the ends of the range their int32 limits.
KV_TOOL8 __m256i ToolRound8(__m256 x) {
  const __m256 below = _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ);
  const __m256 half = _mm256_blendv_ps(_mm256_set1_ps(0.5f), _mm256_set1_ps(-0.5f), below);
  __m256i r = _mm256_cvttps_epi32(_mm256_add_ps(x, half));
  const __m256i high =
      _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_set1_ps(2147483520.0f), _CMP_GE_OQ));
  const __m256i low =
      _mm256_castps_si256(_mm256_cmp_ps(x, _mm256_set1_ps(-2147483520.0f), _CMP_LE_OQ));
  r = ToolSelect8(high, _mm256_set1_epi32(INT32_MAX), r);
  r = ToolSelect8(low, _mm256_set1_epi32(INT32_MIN), r);
  return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(x, x, _CMP_UNORD_Q)), r);
}

// The even (odd) words of the 16 from p: the u (v) of eight cells' (u, v) pairs, or the
// colours (amount, surface and metallic) of eight paint cells.
KV_TOOL8 __m256 ToolEvens8(const void* p) {
  const float* f = static_cast<const float*>(p);
  const __m256 lo = _mm256_loadu_ps(f), hi = _mm256_loadu_ps(f + 8);
  const __m256 mixed = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}
KV_TOOL8 __m256 ToolOdds8(const void* p) {
  const float* f = static_cast<const float*>(p);
  const __m256 lo = _mm256_loadu_ps(f), hi = _mm256_loadu_ps(f + 8);
  const __m256 mixed = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Eight pairs of words (evens[k], odds[k]) laid back side by side from p.
KV_TOOL8 void ToolStorePairs8(void* p, __m256i evens, __m256i odds) {
  const __m256i lo = _mm256_unpacklo_epi32(evens, odds), hi = _mm256_unpackhi_epi32(evens, odds);
  __m256i* out = static_cast<__m256i*>(p);
  _mm256_storeu_si256(out, _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
}
#endif
