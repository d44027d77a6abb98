// The height differences a lit row's normals come from, in 32 bits for the narrow rows: plain,
// in four, eight or sixteen lanes.
#include <cstdint>

#include "engine/layers/detail/LightRowParts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lightrow;

namespace {

// A row's scalar terms in 32 bits, for the narrow rows.
template <bool kGrain>
inline int32_t Height32(const int32_t* h, const int32_t* g, int32_t x) {
  if constexpr (kGrain) return h[x] + g[x];
  return h[x];
}

#if defined(__SSE2__)
template <bool kGrain>
inline __m128i Sum4(const int32_t* h, const int32_t* g, int32_t x) {
  const __m128i paint = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + x));
  if constexpr (kGrain)
    return _mm_add_epi32(paint, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)));
  return paint;
}
#endif

#if defined(__x86_64__)
// Paint plus grain heights of eight columns from x.
template <bool kGrain>
__attribute__((target("avx2"), always_inline)) inline __m256i Sum8(const int32_t* h,
                                                                   const int32_t* g, int32_t x) {
  if constexpr (kGrain) return _mm256_add_epi32(Load8(h + x), Load8(g + x));
  return Load8(h + x);
}

template <bool kGrain>
KV_WIDE __attribute__((always_inline)) inline __m512i Sum16(const int32_t* h, const int32_t* g,
                                                            int32_t x) {
  const __m512i paint = _mm512_loadu_si512(h + x);
  if constexpr (kGrain) return _mm512_add_epi32(paint, _mm512_loadu_si512(g + x));
  return paint;
}
#endif

}  // namespace

namespace lightrow {

// The height differences of columns from .. from + n - 1, in 32 bits: the rows are narrow.
template <bool kGrain>
void NarrowSlopes(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx, int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  const auto one = [&](int32_t i) {
    const int32_t x = from + i;
    const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
    gx[i] = Height32<kGrain>(h, g, xl) - Height32<kGrain>(h, g, xr) - (x - half) * kx;
    gy[i] = Height32<kGrain>(hu, gu, x) - Height32<kGrain>(hd, gd, x) - ty;
  };
  int32_t i = 0;
#if defined(__SSE2__)
  // The first and last columns are their own neighbours: they go the one-pixel way.
  if (from == 0 && n > 0) one(i++);
  const __m128i steps = _mm_setr_epi32(0, kx, 2 * kx, 3 * kx);
  const __m128i rowTerm = _mm_set1_epi32(ty);
  for (; i + 4 <= n && from + i + 4 <= in.width - 1; i += 4) {
    const int32_t x = from + i;
    const __m128i left = Sum4<kGrain>(h, g, x - 1);
    const __m128i right = Sum4<kGrain>(h, g, x + 1);
    const __m128i curve = _mm_add_epi32(_mm_set1_epi32((x - half) * kx), steps);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(gx + i),
                     _mm_sub_epi32(_mm_sub_epi32(left, right), curve));
    const __m128i up = Sum4<kGrain>(hu, gu, x);
    const __m128i down = Sum4<kGrain>(hd, gd, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(gy + i),
                     _mm_sub_epi32(_mm_sub_epi32(up, down), rowTerm));
  }
#endif
  for (; i < n; ++i) one(i);
}

#if defined(__x86_64__)
// NarrowSlopes and NewPixels in one pass, eight columns at a time where the processor has
// AVX2 (64-bit build): each lane's left neighbour's differences are worked out beside its own
// rather than stored and read back, so a stretch needs no column on its own.
template <bool kGrain>
__attribute__((target("avx2"))) uint64_t SlopesAndNewPixelsAvx2(const LightRowInput& in,
                                                                int32_t from, int32_t n,
                                                                int32_t* gx, int32_t* gy,
                                                                const uint32_t* row) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const uint32_t* words = in.surface;
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  uint64_t fresh = 0;
  const auto one = [&](int32_t i) {
    const int32_t x = from + i;
    const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
    gx[i] = Height32<kGrain>(h, g, xl) - Height32<kGrain>(h, g, xr) - (x - half) * kx;
    gy[i] = Height32<kGrain>(hu, gu, x) - Height32<kGrain>(hd, gd, x) - ty;
    if (i == 0) return;
    const bool same = gx[i] == gx[i - 1] && gy[i] == gy[i - 1] && row[x] == row[x - 1] &&
                      words[x] == words[x - 1] && !Sparkles(words[x]);
    if (!same) fresh |= uint64_t{1} << i;
  };
  // The first column, and a left neighbour in the first column, are their own neighbours.
  int32_t i = 0;
  for (; i < n && from + i < 2; ++i) one(i);
  const __m256i steps = _mm256_setr_epi32(0, kx, 2 * kx, 3 * kx, 4 * kx, 5 * kx, 6 * kx, 7 * kx);
  const __m256i rowTerm = _mm256_set1_epi32(ty);
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  for (; i + 8 <= n && from + i + 8 <= in.width - 1; i += 8) {
    const int32_t x = from + i;
    const __m256i s0 = Sum8<kGrain>(h, g, x - 2), s1 = Sum8<kGrain>(h, g, x - 1);
    const __m256i s2 = Sum8<kGrain>(h, g, x), s3 = Sum8<kGrain>(h, g, x + 1);
    const __m256i curve = _mm256_add_epi32(_mm256_set1_epi32((x - half) * kx), steps);
    const __m256i ownX = _mm256_sub_epi32(_mm256_sub_epi32(s1, s3), curve);
    const __m256i leftX =
        _mm256_sub_epi32(_mm256_sub_epi32(s0, s2), _mm256_sub_epi32(curve, _mm256_set1_epi32(kx)));
    const __m256i ownY = _mm256_sub_epi32(
        _mm256_sub_epi32(Sum8<kGrain>(hu, gu, x), Sum8<kGrain>(hd, gd, x)), rowTerm);
    const __m256i leftY = _mm256_sub_epi32(
        _mm256_sub_epi32(Sum8<kGrain>(hu, gu, x - 1), Sum8<kGrain>(hd, gd, x - 1)), rowTerm);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gx + i), ownX);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gy + i), ownY);
    const __m256i word = Load8(words + x);
    __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi32(ownX, leftX), _mm256_cmpeq_epi32(ownY, leftY));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi32(Load8(row + x), Load8(row + x - 1)));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi32(word, Load8(words + x - 1)));
    same = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(word, sparkleBits), sparkleBits),
                               same);
    fresh |= static_cast<uint64_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(same)) & 255) << i;
  }
  for (; i < n; ++i) one(i);
  // Pixel from is the caller's: its left neighbour is lit already.
  return fresh & ~uint64_t{1};
}

// NarrowSlopes eight columns at a time where the processor has AVX2.
template <bool kGrain>
__attribute__((target("avx2"))) void NarrowSlopesAvx2(const LightRowInput& in, int32_t from,
                                                      int32_t n, int32_t* gx, int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  int32_t i = 0;
  // The first column is its own left neighbour: the one-pixel way takes it.
  if (from == 0 && n > 0) {
    NarrowSlopes<kGrain>(in, from, 1, gx, gy);
    ++i;
  }
  const __m256i steps = _mm256_setr_epi32(0, kx, 2 * kx, 3 * kx, 4 * kx, 5 * kx, 6 * kx, 7 * kx);
  const __m256i rowTerm = _mm256_set1_epi32(ty);
  for (; i + 8 <= n && from + i + 8 <= in.width - 1; i += 8) {
    const int32_t x = from + i;
    const __m256i curve = _mm256_add_epi32(_mm256_set1_epi32((x - half) * kx), steps);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(gx + i),
        _mm256_sub_epi32(_mm256_sub_epi32(Sum8<kGrain>(h, g, x - 1), Sum8<kGrain>(h, g, x + 1)),
                         curve));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(gy + i),
        _mm256_sub_epi32(_mm256_sub_epi32(Sum8<kGrain>(hu, gu, x), Sum8<kGrain>(hd, gd, x)),
                         rowTerm));
  }
  if (i < n) NarrowSlopes<kGrain>(in, from + i, n - i, gx + i, gy + i);
}

// NarrowSlopesAvx2 sixteen columns at a time where the processor has AVX-512: the curved
// lighting takes the slopes of every pixel, and half the steps halve their cost.
template <bool kGrain>
KV_WIDE void NarrowSlopesWide(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx,
                              int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<uint32_t>(in.kx);
  const auto ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  int32_t i = 0;
  // The first column is its own left neighbour: the one-pixel way takes it.
  if (from == 0 && n > 0) {
    NarrowSlopes<kGrain>(in, from, 1, gx, gy);
    ++i;
  }
  // Wrapping steps: a step may leave 32 bits, each column's sum with its start does not.
  alignas(64) int32_t step[16];
  for (uint32_t j = 0; j < 16; ++j) step[j] = static_cast<int32_t>(j * kx);
  const __m512i steps = _mm512_load_si512(step);
  const __m512i rowTerm = _mm512_set1_epi32(ty);
  for (; i + 16 <= n && from + i + 16 <= in.width - 1; i += 16) {
    const int32_t x = from + i;
    const __m512i curve = _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(x - half) * kx)), steps);
    _mm512_storeu_si512(gx + i, _mm512_sub_epi32(_mm512_sub_epi32(Sum16<kGrain>(h, g, x - 1),
                                                                  Sum16<kGrain>(h, g, x + 1)),
                                                 curve));
    _mm512_storeu_si512(
        gy + i, _mm512_sub_epi32(
                    _mm512_sub_epi32(Sum16<kGrain>(hu, gu, x), Sum16<kGrain>(hd, gd, x)), rowTerm));
  }
  if (i < n) NarrowSlopesAvx2<kGrain>(in, from + i, n - i, gx + i, gy + i);
}
#endif

template void NarrowSlopes<false>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
template void NarrowSlopes<true>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
#if defined(__x86_64__)
template uint64_t SlopesAndNewPixelsAvx2<false>(const LightRowInput&, int32_t, int32_t, int32_t*,
                                                int32_t*, const uint32_t*);
template uint64_t SlopesAndNewPixelsAvx2<true>(const LightRowInput&, int32_t, int32_t, int32_t*,
                                               int32_t*, const uint32_t*);
template void NarrowSlopesAvx2<false>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
template void NarrowSlopesAvx2<true>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
template void NarrowSlopesWide<false>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
template void NarrowSlopesWide<true>(const LightRowInput&, int32_t, int32_t, int32_t*, int32_t*);
#endif

}  // namespace lightrow
