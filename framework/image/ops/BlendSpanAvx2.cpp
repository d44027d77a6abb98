// Plain over for processors with AVX2, eight pixels at a time: the shared over kernel compiled
// for AVX2 in this file alone and chosen at run time, so both builds still run on processors
// without it. Integer steps and one correctly rounded single-precision division give the same
// bits as the SSE2 kernel and the portable loop.
#include "framework/image/ops/detail/BlendSpanKernels.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Everything from here to the pop is built for AVX2, the shared kernel included.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

struct Avx2Lanes {
  using V = __m256i;
  static constexpr size_t kPixels = 8;
  static V Load(const uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Splat(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Shr16(V v, int n) { return _mm256_srli_epi16(v, n); }
  static V Shl32(V v, int n) { return _mm256_slli_epi32(v, n); }
  static V Shr32(V v, int n) { return _mm256_srli_epi32(v, n); }
  static V ShrSigned32(V v, int n) { return _mm256_srai_epi32(v, n); }
  // A byte shuffle for each 128-bit half, the same in both.
  static V BothHalves(__m128i pattern) { return _mm256_broadcastsi128_si256(pattern); }
  // Each lane's low 16 bits copied into its high half.
  static V DuplicateLow16(V v) {
    return _mm256_shuffle_epi8(
        v, BothHalves(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13)));
  }
  // Each lane's low halves of a and b side by side, a's low.
  static V LowHalvesPaired(V a, V b) {
    return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
  }
  // Each lane's high halves of a and b side by side, a's low.
  static V HighHalvesPaired(V a, V b) {
    return _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA);
  }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V MulAdd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V AddSatU8(V a, V b) { return _mm256_adds_epu8(a, b); }
  static V SubSatU8(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V Eq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V Eq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  static V Select(V mask, V yes, V no) { return _mm256_blendv_epi8(no, yes, mask); }
  // One bit for each byte's top bit.
  static constexpr uint32_t kAllBits = 0xFFFFFFFFu;
  static uint32_t Bits(V mask) { return static_cast<uint32_t>(_mm256_movemask_epi8(mask)); }
  // Bits 8..15 of b, g, r and a (each below 2^16) as bytes 0..3 of each lane: packed to 16 bits
  // (b and g, then r and a, within each 128-bit half) and their high bytes gathered.
  static V PackSecondBytes(V b, V g, V r, V a) {
    const V lowPair =
        BothHalves(_mm_setr_epi8(1, 9, -1, -1, 3, 11, -1, -1, 5, 13, -1, -1, 7, 15, -1, -1));
    const V highPair =
        BothHalves(_mm_setr_epi8(-1, -1, 1, 9, -1, -1, 3, 11, -1, -1, 5, 13, -1, -1, 7, 15));
    return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_packus_epi32(b, g), lowPair),
                           _mm256_shuffle_epi8(_mm256_packus_epi32(r, a), highPair));
  }
  // numerator / divisor in single precision, truncated.
  static V TruncatedQuotient(float numerator, V divisor) {
    return _mm256_cvttps_epi32(
        _mm256_div_ps(_mm256_set1_ps(numerator), _mm256_cvtepi32_ps(divisor)));
  }
};

}  // namespace

#include "framework/image/ops/detail/BlendOverKernel.h"

size_t BlendOverAvx2(uint32_t* destination, const uint32_t* source, size_t n) {
  return OverKernel<Avx2Lanes>(destination, source, n);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool BlendAvx2Available() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

#else

bool BlendAvx2Available() { return false; }

size_t BlendOverAvx2(uint32_t*, const uint32_t*, size_t) { return 0; }

#endif
