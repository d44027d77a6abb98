#pragma once
// The pulls of many chains of cells in step: eight chains in SSE2 lanes, sixteen in AVX2 lanes
// (with AVX-VNNI where the processor has it), and one chain in 64 bits where the lanes cannot
// hold its grain. Included by the grain probe alone, where these are built in line: the unnamed
// namespace keeps them that file's own.
#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define KV_GRAIN_PULLS_WIDE 1
#endif

namespace {

// Beside a weight in the high half of its lane: the pull's rounding.
constexpr int32_t kLaneRounding = 127 << 16;

#if defined(__SSE2__)
// Whether the pulls fit 32-bit lanes: a cell's grain is the scale of a blend of texels, so it
// lies between the scales of texels 0 and 255 (`scaled`). With both below 2^15 the extremes
// stay there too, a step between them is a 16-bit multiplicand, and with weights of at most
// 256 its product stays far inside 32 bits.
bool PullsInLanes(const int64_t* scaled, int64_t strongest) {
  const int64_t least = std::min(scaled[0], scaled[255]), most = std::max(scaled[0], scaled[255]);
  return strongest <= 256 && least >= 0 && most < 0x8000;
}

// Pulls of eight chains in step, a chain a lane, chain b's cell t at grainOf[b][t] with its
// weight at weightOf[b][t], from t = 1 to `steps`, each chain readable three cells past them:
// the scalar step's sums, whole in 32 bits under PullsInLanes. A weight holds kLaneRounding in
// its high half. `high` and `low` hold the chains' extremes, set from their cells at t = 0. Four
// steps of four chains are read at a time and turned, so each lane takes its own chain's cells.
void StepLanes(const int32_t* const* grainOf, const int32_t* const* weightOf, int32_t steps,
               int32_t* high, int32_t* low) {
  __m128i h0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
  __m128i h1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high + 4));
  __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
  __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 4));
  // A 1 in the high half beside the step, against the rounding beside the weight: the
  // multiply-add then adds the rounding itself, a step less on each chain.
  const __m128i floor = _mm_set1_epi32(0x10000);
  // Four steps of four chains from `at`, turned to a step a vector.
  auto turn = [](const int32_t* const* from, int32_t at, __m128i* out) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[0] + at));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[1] + at));
    const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[2] + at));
    const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[3] + at));
    const __m128i t0 = _mm_unpacklo_epi32(a0, a1), t1 = _mm_unpacklo_epi32(a2, a3);
    const __m128i t2 = _mm_unpackhi_epi32(a0, a1), t3 = _mm_unpackhi_epi32(a2, a3);
    out[0] = _mm_unpacklo_epi64(t0, t1);
    out[1] = _mm_unpackhi_epi64(t0, t1);
    out[2] = _mm_unpacklo_epi64(t2, t3);
    out[3] = _mm_unpackhi_epi64(t2, t3);
  };
  // A step lies within +-2^15, so its low half holds it as a signed 16-bit number and its
  // high half is 0 or -1: one 16-bit max holds it at 0 below and makes the high half 1.
  auto rise = [&](__m128i h, __m128i g, __m128i w) {
    return _mm_add_epi32(
        h, _mm_srli_epi32(_mm_madd_epi16(_mm_max_epi16(_mm_sub_epi32(g, h), floor), w), 8));
  };
  auto fall = [&](__m128i l, __m128i g, __m128i w) {
    return _mm_sub_epi32(
        l, _mm_srli_epi32(_mm_madd_epi16(_mm_max_epi16(_mm_sub_epi32(l, g), floor), w), 8));
  };
  // Half the chains at a time keeps every vector in a register; the halves' chains are apart,
  // so their steps still overlap.
  for (int32_t t = 1; t < steps; t += 4) {
    __m128i g[4], w[4];
    turn(grainOf, t, g);
    turn(weightOf, t, w);
    for (int32_t k = 0; k < 4; ++k) h0 = rise(h0, g[k], w[k]), l0 = fall(l0, g[k], w[k]);
    turn(grainOf + 4, t, g);
    turn(weightOf + 4, t, w);
    for (int32_t k = 0; k < 4; ++k) h1 = rise(h1, g[k], w[k]), l1 = fall(l1, g[k], w[k]);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(high), h0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(high + 4), h1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(low), l0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 4), l1);
}
#endif

#if defined(KV_GRAIN_PULLS_WIDE)
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Whether grain too wide for StepLanes still fits whole 32-bit lanes: a step stays within
// the scales' span, and its product with a weight and the rounding below 2^31.
bool PullsInWideLanes(const int64_t* scaled, int64_t strongest) {
  const int64_t least = std::min(scaled[0], scaled[255]), most = std::max(scaled[0], scaled[255]);
  return strongest >= 0 && strongest <= 256 && least >= 0 &&
         (most - least) * strongest + 127 <= INT32_MAX;
}

// Four steps of the eight chains from `at`, turned to a step a lane group. Chains b and
// b + 4 share a load, so the in-lane unpacks turn both halves at once.
[[gnu::target("avx2")]] inline void TurnWide(const int32_t* const* from, int32_t at, __m256i* out) {
  __m256i a[4];
  for (int32_t b = 0; b < 4; ++b)
    a[b] = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from[b] + at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[b + 4] + at)), 1);
  const __m256i t0 = _mm256_unpacklo_epi32(a[0], a[1]), t1 = _mm256_unpacklo_epi32(a[2], a[3]);
  const __m256i t2 = _mm256_unpackhi_epi32(a[0], a[1]), t3 = _mm256_unpackhi_epi32(a[2], a[3]);
  out[0] = _mm256_unpacklo_epi64(t0, t1);
  out[1] = _mm256_unpackhi_epi64(t0, t1);
  out[2] = _mm256_unpacklo_epi64(t2, t3);
  out[3] = _mm256_unpackhi_epi64(t2, t3);
}

// StepLanes' pulls for grain past 16 bits, all eight chains in one AVX2 lane group with a
// 32-bit multiply: the scalar step's sums under PullsInWideLanes. Weights hold no rounding.
[[gnu::target("avx2")]] void StepWideLanes(const int32_t* const* grainOf,
                                           const int32_t* const* weightOf, int32_t steps,
                                           int32_t* high, int32_t* low) {
  __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));
  __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
  const __m256i zero = _mm256_setzero_si256(), round = _mm256_set1_epi32(127);
  for (int32_t t = 1; t < steps; t += 4) {
    __m256i g[4], w[4];
    TurnWide(grainOf, t, g);
    TurnWide(weightOf, t, w);
    for (int32_t k = 0; k < 4; ++k) {
      const __m256i up = _mm256_max_epi32(_mm256_sub_epi32(g[k], h), zero);
      const __m256i down = _mm256_max_epi32(_mm256_sub_epi32(l, g[k]), zero);
      h = _mm256_add_epi32(
          h, _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(up, w[k]), round), 8));
      l = _mm256_sub_epi32(
          l, _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(down, w[k]), round), 8));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(high), h);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(low), l);
}

// StepLanes with all eight chains in one AVX2 lane group: each lane takes the same steps, and a
// step of the eight is half the instructions. A pull is worked as the weighted mean it is,
// h + ((g - h) w + 127) / 256 = ((256 - w) h + g w + 127) / 256 rounded down, held to the
// extreme where it would pass it the other way; the lowest rounds with 128, the same as its own
// pull's 127 rounded up. The grain's term, rounding included, is one multiply-add of its own, so
// a step waits on the extreme's multiply-add, the add onto that term, a shift and a max: one
// step fewer than the pull.
[[gnu::target("avx2")]] void StepLanesWide(const int32_t* const* grainOf,
                                           const int32_t* const* weightOf, int32_t steps,
                                           int32_t* high, int32_t* low) {
  __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));
  __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
  // The extremes and grain lie in [0, 2^15) and the weights in [0, 256], the rounding 127 in a
  // weight's high half: a 1 beside the grain adds it, a 1 more beside the weight makes it 128,
  // and an extreme's high half of 0 meets whatever 256 less the weight leaves in the other.
  const __m256i whole = _mm256_set1_epi32(256), one = _mm256_set1_epi32(0x10000);
  for (int32_t t = 1; t < steps; t += 4) {
    __m256i g[4], w[4];
    TurnWide(grainOf, t, g);
    TurnWide(weightOf, t, w);
    for (int32_t k = 0; k < 4; ++k) {
      const __m256i keep = _mm256_sub_epi32(whole, w[k]);
      const __m256i grain = _mm256_or_si256(g[k], one);
      const __m256i toHigh = _mm256_madd_epi16(grain, w[k]);
      const __m256i toLow = _mm256_madd_epi16(grain, _mm256_add_epi32(w[k], one));
      h = _mm256_max_epi32(
          h, _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(h, keep), toHigh), 8));
      l = _mm256_min_epi32(
          l, _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(l, keep), toLow), 8));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(high), h);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(low), l);
}

// StepLanesWide with the extreme's multiply-add and the add onto the grain's term as one AVX-VNNI
// instruction, a step shorter still; its sums stay below 2^24, where it wraps no more than the
// two. The same steps otherwise, kept beside it: an AVX2 body cannot take the instruction in line.
[[gnu::target("avx2,avxvnni")]] void StepLanesDot(const int32_t* const* grainOf,
                                                  const int32_t* const* weightOf, int32_t steps,
                                                  int32_t* high, int32_t* low) {
  __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high));
  __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low));
  const __m256i whole = _mm256_set1_epi32(256), one = _mm256_set1_epi32(0x10000);
  for (int32_t t = 1; t < steps; t += 4) {
    __m256i g[4], w[4];
    TurnWide(grainOf, t, g);
    TurnWide(weightOf, t, w);
    for (int32_t k = 0; k < 4; ++k) {
      const __m256i keep = _mm256_sub_epi32(whole, w[k]);
      const __m256i grain = _mm256_or_si256(g[k], one);
      const __m256i toHigh = _mm256_madd_epi16(grain, w[k]);
      // One more for the lowest's rounding: the instruction keeps it off the chain.
      const __m256i toLow = _mm256_add_epi32(toHigh, _mm256_set1_epi32(1));
      h = _mm256_max_epi32(h, _mm256_srli_epi32(_mm256_dpwssd_avx_epi32(toHigh, h, keep), 8));
      l = _mm256_min_epi32(l, _mm256_srli_epi32(_mm256_dpwssd_avx_epi32(toLow, l, keep), 8));
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(high), h);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(low), l);
}

bool ProcessorHasAvxVnni() {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  return ProcessorHasAvx2() && __get_cpuid_count(7, 1, &a, &b, &c, &d) != 0 && ((a >> 4) & 1u) != 0;
}
#else
bool ProcessorHasAvx2() { return false; }
bool ProcessorHasAvxVnni() { return false; }
#endif

// One chain's pulls in 64 bits, from its cell 1 to `length`: for grain or weights the lanes
// cannot hold.
void StepChain(const int32_t* grainOf, const int32_t* weightOf, int32_t length, int64_t* high,
               int64_t* low) {
  int64_t h = *high, l = *low;
  for (int32_t t = 1; t < length; ++t) {
    const int64_t g = grainOf[t], w = weightOf[t];
    // Grain is never negative and neither are the weights: the pulls round half up, and one
    // that moves the highest cannot move the lowest.
    h += (std::max<int64_t>(g - h, 0) * w + 127) >> 8;
    l -= (std::max<int64_t>(l - g, 0) * w + 127) >> 8;
  }
  *high = h, *low = l;
}

}  // namespace
