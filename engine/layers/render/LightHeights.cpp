// The bound that lets a row's height differences be taken in 32 bits, and the grain added
// into the paint heights.
#include <cstdint>

#include "engine/layers/detail/LightRow.h"
#include "engine/layers/detail/LightRowParts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lightrow;

#if defined(__x86_64__)
namespace {

// HeightsAreNarrow's or-ed bound over the first n / 8 x 8 heights, eight at a time.
__attribute__((target("avx2"))) uint32_t NarrowBoundAvx2(const int32_t* heights, int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256i v = Load8(heights + i);
    acc = _mm256_or_si256(acc, _mm256_xor_si256(v, _mm256_srai_epi32(v, 31)));
  }
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), half);
  return lanes[0] | lanes[1] | lanes[2] | lanes[3];
}

// AddGrainIfNarrow's add of the first n / 8 x 8 grain heights, eight at a time, with its
// or-ed bound of the paint heights as they were.
__attribute__((target("avx2"))) uint32_t AddGrainBoundAvx2(int32_t* heights, const int32_t* grain,
                                                           int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    auto* at = reinterpret_cast<__m256i*>(heights + i);
    const __m256i v = _mm256_loadu_si256(at);
    acc = _mm256_or_si256(acc, _mm256_xor_si256(v, _mm256_srai_epi32(v, 31)));
    _mm256_storeu_si256(at, _mm256_add_epi32(v, Load8(grain + i)));
  }
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), half);
  return lanes[0] | lanes[1] | lanes[2] | lanes[3];
}

}  // namespace
#endif

bool AddGrainIfNarrow(int32_t* heights, const int32_t* grain, int32_t n) {
  // The sums are taken as the bound is, in one pass, and taken back in the rare row that is
  // not narrow: the words wrap, so subtracting the grain again gives each height back.
  uint32_t all = 0;
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) {
    all = AddGrainBoundAvx2(heights, grain, n);
    i = n / 8 * 8;
  }
#endif
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(heights + i);
    const __m128i v = _mm_loadu_si128(at);
    acc = _mm_or_si128(acc, _mm_xor_si128(v, _mm_srai_epi32(v, 31)));
    _mm_storeu_si128(
        at, _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain + i))));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < n; ++i) {
    all |= static_cast<uint32_t>(heights[i] ^ (heights[i] >> 31));
    heights[i] =
        static_cast<int32_t>(static_cast<uint32_t>(heights[i]) + static_cast<uint32_t>(grain[i]));
  }
  if (all < static_cast<uint32_t>(kNarrow)) return true;
  for (int32_t k = 0; k < n; ++k)
    heights[k] =
        static_cast<int32_t>(static_cast<uint32_t>(heights[k]) - static_cast<uint32_t>(grain[k]));
  return false;
}

bool HeightsAreNarrow(const int32_t* heights, int32_t n) {
  // v ^ (v >> 31) is v, or -v - 1 below zero: one or-ed bound for both signs.
  uint32_t all = 0;
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) {
    all = NarrowBoundAvx2(heights, n);
    i = n / 8 * 8;
  }
#endif
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(heights + i));
    acc = _mm_or_si128(acc, _mm_xor_si128(v, _mm_srai_epi32(v, 31)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < n; ++i) all |= static_cast<uint32_t>(heights[i] ^ (heights[i] >> 31));
  return all < static_cast<uint32_t>(kNarrow);
}

void AddGrain(int32_t* heights, const int32_t* grain, int32_t n) {
  for (int32_t i = 0; i < n; ++i) heights[i] += grain[i];
}
