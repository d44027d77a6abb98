#pragma once
// The eight-lane helpers the outline's wide ways share, for the 64-bit build's x86 processors;
// each function that takes them is compiled for AVX2 (and FMA where its name says so), and is
// called only once the processor is checked.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "framework/core/SinCosTable.h"

#define KV_OUTLINE_WIDE __attribute__((target("avx2")))
#define KV_OUTLINE_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline
#define KV_OUTLINE_FUSED __attribute__((target("avx2,fma")))
#define KV_OUTLINE_FUSED_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

KV_OUTLINE_WIDE_INLINE __m256 WideFloats(const float* p) { return _mm256_loadu_ps(p); }

KV_OUTLINE_WIDE_INLINE __m256i WideInts(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KV_OUTLINE_WIDE_INLINE void WideStore(int32_t* to, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}

// Lanes j and j + 4's entries i and i + 1, which lie side by side: one load of four floats each.
KV_OUTLINE_WIDE_INLINE __m256 WidePairs(const SinCosTable& table, const int32_t* index, int32_t j) {
  static_assert(sizeof(SinCosTable::Pair) == 2 * sizeof(float), "pairs packed side by side");
  return _mm256_set_m128(_mm_loadu_ps(reinterpret_cast<const float*>(&table.Entry(index[j + 4]))),
                         _mm_loadu_ps(reinterpret_cast<const float*>(&table.Entry(index[j]))));
}

// OutlineSinCos4 of eight angles; false where one lies outside one turn either side of
// [0, 2 pi), which the narrow way then takes (the lanes are worked out all the same, from a
// table entry in its range, so a caller may look at the answer last).
KV_OUTLINE_WIDE_INLINE bool WideSinCos(const SinCosTable& table, __m256 angle, __m256* sine,
                                       __m256* cosine) {
  const __m256 turn = _mm256_set1_ps(6.2831855f), zero = _mm256_setzero_ps();
  const __m256 within =
      _mm256_and_ps(_mm256_cmp_ps(angle, zero, _CMP_GE_OQ), _mm256_cmp_ps(angle, turn, _CMP_LT_OQ));
  // Most angles come within one turn already, and are taken as they stand.
  bool quick = true;
  __m256 a = angle;
  if (_mm256_movemask_ps(within) != 0xFF) {
    const __m256 above = _mm256_and_ps(_mm256_cmp_ps(angle, turn, _CMP_GE_OQ),
                                       _mm256_cmp_ps(angle, _mm256_add_ps(turn, turn), _CMP_LT_OQ));
    const __m256 below = _mm256_and_ps(_mm256_cmp_ps(angle, zero, _CMP_LT_OQ),
                                       _mm256_cmp_ps(angle, _mm256_sub_ps(zero, turn), _CMP_GT_OQ));
    quick = _mm256_movemask_ps(_mm256_or_ps(_mm256_or_ps(above, below), within)) == 0xFF;
    a = _mm256_or_ps(_mm256_and_ps(above, _mm256_sub_ps(angle, turn)),
                     _mm256_and_ps(below, _mm256_add_ps(angle, turn)));
    a = _mm256_or_ps(a, _mm256_and_ps(within, angle));
  }
  __m256 p = _mm256_div_ps(_mm256_mul_ps(a, _mm256_set1_ps(63992.0f)), _mm256_set1_ps(50.265484f));
  p = _mm256_min_ps(_mm256_set1_ps(7999.0f), _mm256_max_ps(p, zero));
  const __m256i whole = _mm256_cvttps_epi32(p);
  const __m256 f = _mm256_sub_ps(p, _mm256_cvtepi32_ps(whole));
  alignas(32) int32_t index[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), whole);
  // Two lanes' entries to a register, turned into the lower and upper sines and cosines.
  const __m256 r0 = WidePairs(table, index, 0), r1 = WidePairs(table, index, 1),
               r2 = WidePairs(table, index, 2), r3 = WidePairs(table, index, 3);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
  const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
  const __m256 sl =
      _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  const __m256 kl =
      _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t1)));
  const __m256 sh =
      _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  const __m256 kh =
      _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t2), _mm256_castps_pd(t3)));
  *sine = _mm256_add_ps(sl, _mm256_mul_ps(_mm256_sub_ps(sh, sl), f));
  *cosine = _mm256_add_ps(kl, _mm256_mul_ps(_mm256_sub_ps(kh, kl), f));
  return quick;
}

inline bool OutlineHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
inline bool OutlineHasFma() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif
