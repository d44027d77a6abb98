#include "engine/tools/detail/GrainProbe.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/cells/GaussianFalloffTable.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define KV_GRAIN_PULLS_WIDE 1
#endif

namespace {

constexpr double kDiscLimit = kGaussianFalloffSize - 0.5;

// The disc's terms: squared distances are scaled so the rim falls at the table's end.
struct DiscTerms {
  double hx, hy, k2;
  explicit DiscTerms(const GrainDisc& disc) : hx(disc.x), hy(disc.y) {
    const double radius = std::fmax(1.0, static_cast<double>(disc.diameter) / 2.0);
    k2 = (100.0 / radius) * (100.0 / radius);
  }
  double RowTerm(int32_t y) const { return (y - hy) * (y - hy) * k2; }
  double At(int32_t x, double dy2) const { return (x - hx) * (x - hx) * k2 + dy2; }
};

// The cells of row y worth testing against the disc: those inside its reach, a cell of margin
// on each side keeping the exact test below the judge. False when the row misses the disc.
bool RowReach(const IRect& head, const DiscTerms& t, double dy2, int32_t* left, int32_t* right) {
  const double reach2 = (kDiscLimit - dy2) / t.k2;
  if (!(reach2 >= 0.0)) return false;
  const double reach = std::sqrt(reach2);
  const double lo = t.hx - reach, hi = t.hx + reach;
  int64_t first, last;
  if (lo > -1e9 && hi < 1e9) {
    // Whole steps of a truncation: the library's floor and ceil cost more than the row's test.
    first = static_cast<int64_t>(lo);
    if (static_cast<double>(first) > lo) --first;
    last = static_cast<int64_t>(hi);
    if (static_cast<double>(last) < hi) ++last;
  } else {
    first = SaturateToInt32(std::floor(lo));
    last = SaturateToInt32(std::ceil(hi));
  }
  *left = static_cast<int32_t>(std::max<int64_t>(head.left, first - 1));
  *right = static_cast<int32_t>(std::min<int64_t>(head.right, last + 2));
  return *left < *right;
}

// The fall-off at squared distance q as an 8.8 weight, rounded once for every probe.
struct FalloffWeights {
  int16_t values[kGaussianFalloffSize];
  FalloffWeights() {
    const float* falloff = GaussianFalloffTable();
    for (int32_t q = 0; q < kGaussianFalloffSize; ++q)
      values[q] = static_cast<int16_t>(RoundToInt32(static_cast<double>(falloff[q]) * 256.0));
  }
};

const int16_t* Weights() {
  // Made once, under the language's own lock.
  static const FalloffWeights table;
  return table.values;
}

int64_t StrongestWeight() {
  static const int64_t strongest = [] {
    const int16_t* weights = Weights();
    return int64_t{*std::max_element(weights, weights + kGaussianFalloffSize)};
  }();
  return strongest;
}

// One cell of the walk, at scaled squared distance d inside the disc; `weigh` gives the
// fall-off's 8.8 weight at a rounded distance.
template <typename Weigh>
inline void Pull(GrainExtremes* e, int64_t g, double d, Weigh weigh) {
  if (e->highest == 0) {
    e->highest = e->lowest = g;
    return;
  }
  // Cells near the centre pull the extremes almost fully, those near the rim hardly. Rounded
  // half up, as d is never negative.
  if (g > e->highest)
    e->highest += ((g - e->highest) * weigh(static_cast<int32_t>(d + 0.5)) + 127) / 256;
  else if (g < e->lowest)
    e->lowest -= ((e->lowest - g) * weigh(static_cast<int32_t>(d + 0.5)) + 127) / 256;
}

// Whether grain between least and most could move an extreme with a pull of at most `weight`:
// a pull rounds to nothing below 129 / 256 of a step.
inline bool Moves(const GrainExtremes& e, int64_t most, int64_t least, int64_t weight) {
  return (most - e.highest) * weight >= 129 || (e.lowest - least) * weight >= 129;
}

// A texel row interpolated across over the columns [from, to) the walk has needed, kept while
// the walk's canvas rows fall on it.
struct AcrossRow {
  const uint8_t* texels = nullptr;
  int32_t from = 0, to = 0;
  uint16_t* values = nullptr;  // indexed from the head's left
};

// The phase at the head's left edge, from which the phases of a row's columns are stepped.
struct LeftPhase {
  int32_t x;
  int64_t u;
};

void FillAcross(const GrainSampler& grain, const LeftPhase& left, const uint8_t* texels,
                uint16_t* out, int32_t from, int32_t to) {
  int64_t u = grain.PhaseUAfter(left.u, left.x, from - left.x);
  if (grain.StepU() == 0x10000 && (u & 0xFFFF) == 0) {
    // One texel a cell: runs of the texel row, wrapped at its end.
    int32_t col = static_cast<int32_t>(u >> 16);
    for (int32_t x = from; x < to; col = 0) {
      const int32_t n = std::min(to - x, grain.Width() - col);
      for (int32_t i = 0; i < n; ++i) out[x + i] = texels[col + i];
      x += n;
    }
    return;
  }
  if ((grain.StepU() & 0xFFFF) == 0 && (u & 0xFFFF) == 0) {
    // Whole texel steps: every cell sits on a texel.
    for (int32_t x = from; x < to; ++x, u = grain.NextU(u))
      out[x] = texels[static_cast<int32_t>(u >> 16)];
    return;
  }
  for (int32_t x = from; x < to; ++x, u = grain.NextU(u))
    out[x] = static_cast<uint16_t>(grain.Across(texels, u));
}

void Cover(const GrainSampler& grain, const LeftPhase& left, AcrossRow* row, const uint8_t* texels,
           int32_t from, int32_t to) {
  uint16_t* out = row->values - left.x;
  if (row->texels != texels) {
    FillAcross(grain, left, texels, out, from, to);
    *row = {texels, from, to, row->values};
    return;
  }
  if (from < row->from) {
    FillAcross(grain, left, texels, out, from, row->from);
    row->from = from;
  }
  if (to > row->to) {
    FillAcross(grain, left, texels, out, row->to, to);
    row->to = to;
  }
}

// Room kept by each thread for its next probe: two texel rows across the head, and the
// column terms of the distances.
template <typename T>
struct ProbeScratch {
  T* data = nullptr;
  int64_t capacity = 0;
  ProbeScratch() = default;
  ProbeScratch(const ProbeScratch&) = delete;
  ProbeScratch& operator=(const ProbeScratch&) = delete;
  ~ProbeScratch() { gCFree(data); }
  T* Take(int64_t count) {
    if (count > capacity) {
      auto* grown = static_cast<T*>(gCAlloc(static_cast<uint64_t>(count) * sizeof(T)));
      if (!grown) return nullptr;
      // Zeroed: a run's last lanes read past the columns filled.
      std::memset(static_cast<void*>(grown), 0, static_cast<size_t>(count) * sizeof(T));
      gCFree(data);
      data = grown;
      capacity = count;
    }
    return data;
  }
};

// Scale of every texel value for the last strength and shift a walk on this thread used: the
// walk scales cells one by one where they may pull.
struct ScaledTexels {
  bool valid = false;
  int32_t strength = 0, shift = 0;
  int64_t values[256] = {};
  const int64_t* For(const GrainSampler& grain) {
    if (!valid || strength != grain.Strength() || shift != grain.Shift()) {
      for (uint32_t g = 0; g < 256; ++g) values[g] = grain.Scale(g);
      valid = true;
      strength = grain.Strength();
      shift = grain.Shift();
    }
    return values;
  }
};

thread_local ProbeScratch<uint16_t> tProbeScratch;
thread_local ScaledTexels tScaledTexels;
thread_local ProbeScratch<double> tColumnScratch;
thread_local ProbeScratch<int32_t> tCellGrain;
thread_local ProbeScratch<int32_t> tCellWeight;
// The most bands one walk steps: the dab jobs split a head into at most 8.
constexpr int32_t kMaxWalkBands = 8;

// Where the rows of a walk meet the disc and the weights of their cells, kept by each thread
// for its next walk: a head that keeps its size and where its centre lies within a cell (a
// mouse's at whole steps, a ruled line's) meets the same distances at every dab, where each
// weight is a look-up of its own. Kept for the column and row terms of the last walk, to the
// bit, and the rounding beside its weights; made only when a walk meets the terms of the one
// before it, so a pen's centre, moving within its cell from dab to dab, costs the terms' copy.
struct DiscLayout {
  int32_t width = -1, rows = -1, rounding = 0;
  bool laidOut = false;           // the runs and weights are there for the terms
  ProbeScratch<double> terms;     // the width's column terms, then the rows' terms
  ProbeScratch<int32_t> runs;     // two a row: its run's ends from the head's left
  ProbeScratch<int32_t> weights;  // a row's run from index 0, RowStride() a row
  // The weights again, each band of bandRows rows in a row of its own and zero past its
  // cells: a band's chain reads them in place. bandRows is 0 until they are made.
  int32_t bandRows = 0;
  ProbeScratch<int32_t> bandWeights;
  int64_t RowStride() const { return int64_t{width} + 4; }
  // Room for a band's cells and for the zero weights a chain steps past its end, however
  // late in the band it starts.
  int64_t BandStride() const { return 2 * int64_t{width} * bandRows + 8; }
};

// The weights of m cells of a row from their column terms and the row's term, each distance
// rounded as a cell's sum and half are, with `rounding` beside each.
void WeighRun(const double* column, double dy2, int32_t m, int32_t rounding, const int16_t* weights,
              int32_t* out) {
  auto weigh = [&](int32_t q) { return int32_t{weights[q]} | rounding; };
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128d row = _mm_set1_pd(dy2), half = _mm_set1_pd(0.5);
  for (; k + 2 <= m; k += 2) {
    const __m128i q = _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(_mm_loadu_pd(column + k), row), half));
    out[k] = weigh(_mm_cvtsi128_si32(q));
    out[k + 1] = weigh(_mm_cvtsi128_si32(_mm_shuffle_epi32(q, _MM_SHUFFLE(1, 1, 1, 1))));
  }
#endif
  for (; k < m; ++k) out[k] = weigh(static_cast<int32_t>(column[k] + dy2 + 0.5));
}
thread_local DiscLayout tDiscLayout;

#if defined(__SSE2__)
// The largest or smallest of eight lanes, by halving.
template <typename Pick>
inline uint32_t ReduceLanes(__m128i v, Pick pick) {
  v = pick(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = pick(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  v = pick(v, _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v)) & 0xFFFFu;
}
#endif

// The highest and lowest texel of two rows over [from, to).
void TexelRange(const uint16_t* a, const uint16_t* b, int32_t from, int32_t to, uint32_t* high,
                uint32_t* low) {
  int32_t x = from;
  uint32_t hi = *high, lo = *low;
#if defined(__SSE2__)
  if (to - from >= 8) {
    // Bytes widened to 16 bits: a signed max and min order them as unsigned.
    __m128i vh = _mm_setzero_si128(), vl = _mm_set1_epi16(255);
    for (; x + 8 <= to; x += 8) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      vh = _mm_max_epi16(vh, _mm_max_epi16(p, q));
      vl = _mm_min_epi16(vl, _mm_min_epi16(p, q));
    }
    hi = std::max(hi, ReduceLanes(vh, [](__m128i m, __m128i n) { return _mm_max_epi16(m, n); }));
    lo = std::min(lo, ReduceLanes(vl, [](__m128i m, __m128i n) { return _mm_min_epi16(m, n); }));
  }
#endif
  for (; x < to; ++x) {
    hi = std::max<uint32_t>(hi, std::max(a[x], b[x]));
    lo = std::min<uint32_t>(lo, std::min(a[x], b[x]));
  }
  *high = hi;
  *low = lo;
}

}  // namespace

GrainExtremes ProbeGrainCells(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                              int32_t firstRow, int32_t rowCount) {
  const float* falloff = GaussianFalloffTable();
  auto weigh = [falloff](int32_t q) {
    return int64_t{RoundToInt32(static_cast<double>(falloff[q]) * 256.0)};
  };
  const DiscTerms t(disc);
  GrainExtremes e;
  for (int32_t y = head.top + firstRow; y < head.top + firstRow + rowCount; ++y) {
    const double dy2 = t.RowTerm(y);
    int32_t left = 0, right = 0;
    if (!RowReach(head, t, dy2, &left, &right)) continue;
    const GrainSampler::Rows texels = grain.RowsAt(grain.PhaseV(y));
    int64_t u = grain.PhaseU(left);
    for (int32_t x = left; x < right; ++x, u = grain.NextU(u)) {
      const double d = t.At(x, dy2);
      if (!(d < kDiscLimit)) continue;
      Pull(&e, grain.Value(texels, u), d, weigh);
    }
  }
  return e;
}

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

std::atomic<bool> gPullsWide{ProcessorHasAvx2()};
std::atomic<bool> gPullsDot{ProcessorHasAvxVnni()};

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

// What every band of one probe shares: the scratch rows (and the texel rows they hold, which
// stay valid from band to band), the weights, the disc's terms and the column terms, and the
// phase at the head's left.
class BandWalker {
 public:
  BandWalker(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
             GrainMemo* memo = nullptr)
      : grain_(grain), head_(head), t_(disc), memo_(memo) {
    const int64_t width = int64_t{head.right} - head.left;
    if (width <= 0) return;
    // Eight lanes of slack after each row: the last run of a row reads whole lanes.
    const int64_t stride = width + 8;
    uint16_t* scratch = tProbeScratch.Take(2 * stride);
    // One more: the every-cell walk reads the columns' terms two at a time.
    double* columnTerms = tColumnScratch.Take(width + 1);
    if (!scratch || !columnTerms) return;
    across_[0].values = scratch;
    across_[1].values = scratch + stride;
    // A cell's distance is its column's term plus its row's, summed as DiscTerms::At sums
    // them: the column terms are the same on every row.
    for (int32_t x = head.left; x < head.right; ++x)
      columnTerms[x - head.left] = (x - t_.hx) * (x - t_.hx) * t_.k2;
    column_ = columnTerms - head.left;
    ready_ = true;
  }
  // False without room for the scratch rows.
  bool Ready() const { return ready_; }
  // The phase at the head's left edge, worked out at first need: a walk that reads the memo
  // needs none, and a fresh phase divides.
  const LeftPhase& Phase() {
    if (!phaseKnown_) {
      phase_ = {head_.left, grain_.PhaseU(head_.left)};
      phaseKnown_ = true;
    }
    return phase_;
  }

  // One band from nothing, its first row at phase `down`; `down` moves on past its rows.
  GrainExtremes Walk(int32_t firstRow, int32_t rowCount, int64_t* downPhase) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    const DiscTerms& t = t_;
    const int16_t* weights = Weights();
    auto weigh = [weights](int32_t q) { return int64_t{weights[q]}; };
    const int64_t strongestAnywhere = StrongestWeight();
    const int64_t* scaled = tScaledTexels.For(grain);
    const int32_t nearest = SaturateToInt32(std::floor(t.hx));
    const double* column = column_;
    auto at = [column](int32_t x, double dy2) { return column[x] + dy2; };
    GrainExtremes e;
    int64_t down = *downPhase;
    for (int32_t y = head.top + firstRow; y < head.top + firstRow + rowCount;
         ++y, down = grain.NextV(down)) {
      const double dy2 = t.RowTerm(y);
      int32_t left = 0, right = 0;
      if (!RowReach(head, t, dy2, &left, &right)) continue;
      // The cells inside the disc form one run: the distance grows with |x - hx| on either side.
      while (left < right && !(at(left, dy2) < kDiscLimit)) ++left;
      while (right > left && !(at(right - 1, dy2) < kDiscLimit)) --right;
      if (left >= right) continue;

      const GrainSampler::Rows texels = grain.RowsAt(down);
      const uint16_t* upper = nullptr;
      const uint16_t* lower = nullptr;
      AcrossRows(texels, left, right, &upper, &lower);

      const bool rising = grain.Strength() >= 0;
      // Once the extremes have settled most rows cannot move them: a blend of two texels lies
      // between them, so the texels' own range bounds the row's, and the cell nearest the
      // centre bounds its pull. Such a row is passed in one sweep instead of eight cells at a
      // time.
      if (e.highest != 0) {
        uint32_t high = 0, low = 255;
        TexelRange(upper, texels.fv != 0 ? lower : upper, left, right, &high, &low);
        const int32_t near0 = std::clamp(nearest, left, right - 1);
        const int32_t near1 = std::min(near0 + 1, right - 1);
        const int64_t strongest =
            weigh(static_cast<int32_t>(std::min(at(near0, dy2), at(near1, dy2)) + 0.5));
        if (!Moves(e, scaled[rising ? high : low], scaled[rising ? low : high], strongest))
          continue;
      }
      for (int32_t x = left; x < right; x += 8) {
        const int32_t lanes = right - x < 8 ? right - x : 8;
        uint16_t g[8];
        uint32_t high = 0, low = 255;
#if defined(__SSE2__)
        const __m128i v =
            GrainSampler::LerpLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x)),
                                    _mm_set1_epi16(static_cast<int16_t>(texels.fv)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g), v);
        if (lanes == 8) {
          high = ReduceLanes(v, [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); });
          low = ReduceLanes(v, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); });
        } else {
          for (int32_t i = 0; i < lanes; ++i) high = std::max<uint32_t>(high, g[i]);
          for (int32_t i = 0; i < lanes; ++i) low = std::min<uint32_t>(low, g[i]);
        }
#else
        for (int32_t i = 0; i < lanes; ++i) {
          g[i] = static_cast<uint16_t>(GrainSampler::Lerp(upper[x + i], lower[x + i], texels.fv));
          high = std::max<uint32_t>(high, g[i]);
          low = std::min<uint32_t>(low, g[i]);
        }
#endif
        const int64_t most = scaled[rising ? high : low];
        const int64_t least = scaled[rising ? low : high];
        // A run that no weight could move is passed before its distances are worked out: a
        // move grows with the weight, so none at the table's strongest means none at all.
        if (e.highest != 0 && !Moves(e, most, least, strongestAnywhere)) continue;
        // No cell of the run pulls harder than the one nearest the centre.
        const int32_t last = x + lanes - 1;
        const int32_t near0 = std::clamp(nearest, x, last);
        const int32_t near1 = std::min(near0 + 1, last);
        const int64_t strongest =
            weigh(static_cast<int32_t>(std::min(at(near0, dy2), at(near1, dy2)) + 0.5));
        if (e.highest != 0 && !Moves(e, most, least, strongest)) continue;
        for (int32_t i = 0; i < lanes; ++i) {
          const int64_t gi = scaled[g[i]];
          // The distance is worked out only for a cell that may pull.
          if (e.highest == 0 || Moves(e, gi, gi, strongest)) Pull(&e, gi, at(x + i, dy2), weigh);
        }
      }
    }
    *downPhase = down;
    return e;
  }

  // Bands of `per` rows from `firstRow`, `count` of them within `rows`, each from nothing as
  // Walk walks it, pulled by every cell of the disc without a branch: a pull toward grain
  // within the extremes rounds to nothing, so such cells need not be told apart, nor need
  // cells of no weight. Each band's cells are laid out in a row of their own first, then the
  // bands' pulls, each a chain waiting on the one before, are stepped side by side. A band's
  // chain starts at its first cell of grain above 0 (the cells of none before it set
  // nothing). Small heads take this walk: their bands are a few rows each and seldom settle
  // enough for Walk's skipping to pay for its mispredicted branches.
  // Each band's extremes into `out`; the number of bands, or -1 without room for the cells.
  int32_t WalkEveryCell(int32_t firstRow, int32_t per, int32_t count, int32_t rows,
                        GrainExtremes* out) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    const int16_t* weights = Weights();
    const int64_t* scaled = tScaledTexels.For(grain);
    const int32_t width = head.right - head.left;
    // A band's cells and the eight a row's last group of grain may write past them, or the
    // three the pulls' last group of steps reads past them.
    const int64_t stride = int64_t{width} * per + 8;
    int32_t* grainOf = tCellGrain.Take(stride * kMaxWalkBands);
    int32_t* weightOf = tCellWeight.Take(stride * kMaxWalkBands);
    if (!grainOf || !weightOf || count > kMaxWalkBands) return -1;
#if defined(__SSE2__)
    const bool lanes = PullsInLanes(scaled, StrongestWeight());
#else
    const bool lanes = false;
#endif
    // The pulls in lanes take the rounding beside each weight.
    const int32_t rounding = lanes ? kLaneRounding : 0;
    const int32_t walkRows =
        static_cast<int32_t>(std::min<int64_t>(int64_t{count} * per, int64_t{rows} - firstRow));
    const DiscLayout& layout = tDiscLayout;
    const bool laidOut = walkRows > 0 && KeepTerms(firstRow, walkRows, rounding) &&
                         LayOut(firstRow, walkRows, weights);
    // Without them each band's weights are copied from the layout's rows.
    const int32_t* bandWeights = laidOut ? LayOutBands(per) : nullptr;
    const int32_t* weightsOf[kMaxWalkBands] = {};
    int32_t runLeft = 0, runRight = 0;  // the last row's cells inside the disc, without a layout
    bool covered[kMaxWalkBands] = {};
    int32_t length[kMaxWalkBands] = {};  // cells of each band's chain, its start included
    int32_t bands = 0, steps = 0;
    // The rows' phases down are stepped only for rows the memo does not serve.
    int64_t down = memo_ ? 0 : grain.PhaseV(head.top + firstRow);
    for (; bands < count && firstRow + bands * per < rows; ++bands) {
      const int32_t b = bands;
      int32_t* g = grainOf + b * stride;
      int32_t* w = weightOf + b * stride;
      int32_t n = 0;
      int32_t skipped = 0;  // the band's cells of no grain before its chain
      const int32_t top = head.top + firstRow + b * per;
      const int32_t bottom = head.top + std::min(firstRow + (b + 1) * per, rows);
      for (int32_t y = top; y < bottom; ++y, down = memo_ ? down : grain.NextV(down)) {
        const int32_t row = y - (head.top + firstRow);
        const double dy2 = laidOut ? 0.0 : t_.RowTerm(y);
        if (laidOut) {
          const int32_t* run = layout.runs.data + 2 * int64_t{row};
          runLeft = head.left + run[0], runRight = head.left + run[1];
          if (runLeft >= runRight) continue;
        } else if (!RowRun(dy2, &runLeft, &runRight)) {
          continue;
        }
        RowGrain(y, down, scaled, runLeft, runRight, g + n);
        covered[b] = true;
        const int32_t cells = runRight - runLeft;
        int32_t from = 0;
        if (n == 0) {
          while (from < cells && g[from] == 0) ++from;
          skipped += from;
          if (from == cells) continue;
          if (from > 0)
            std::memmove(g, g + from, static_cast<size_t>(cells - from) * sizeof(int32_t));
        }
        int32_t* wOut = w + n;
        const int32_t m = cells - from;
        if (bandWeights) {
          // Read in place below.
        } else if (!laidOut) {
          WeighRun(column_ + runLeft + from, dy2, m, rounding, weights, wOut);
        } else {
          // Whole lanes of four: the layout's rows and the band's cells have room past them.
          const int32_t* weightRow = layout.weights.data + row * layout.RowStride() + from;
#if defined(__SSE2__)
          for (int32_t k = 0; k < m; k += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wOut + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightRow + k)));
#else
          std::memcpy(wOut, weightRow, static_cast<size_t>(m) * sizeof(int32_t));
#endif
        }
        n += m;
      }
      length[b] = n;
      weightsOf[b] = bandWeights ? bandWeights + b * tDiscLayout.BandStride() + skipped : w;
      steps = std::max(steps, n);
    }
    int64_t high[kMaxWalkBands] = {}, low[kMaxWalkBands] = {};
    for (int32_t b = 0; b < bands; ++b)
      if (length[b] > 0) high[b] = low[b] = grainOf[b * stride];
    bool stepped = false;
#if defined(__SSE2__)
#if defined(KV_GRAIN_PULLS_WIDE)
    const bool wide = !lanes && gPullsWide.load(std::memory_order_relaxed) &&
                      PullsInWideLanes(scaled, StrongestWeight());
#else
    const bool wide = false;
#endif
    if (steps > 1 && (lanes || wide)) {
      // A band that ends early pulls grain 0 with no weight till the longest ends; a lane
      // with no band, or a band that never started, steps the longest band's cells unseen.
      int32_t longest = 0;
      for (int32_t b = 0; b < bands; ++b)
        if (length[b] > length[longest]) longest = b;
      const int32_t* gLane[kMaxWalkBands];
      const int32_t* wLane[kMaxWalkBands];
      for (int32_t b = 0; b < kMaxWalkBands; ++b) {
        const bool own = b < bands && length[b] > 0;
        const int64_t at = (own ? b : longest) * stride;
        if (own) {
          std::fill(grainOf + at + length[b], grainOf + at + steps + 3, 0);
          if (!bandWeights) std::fill(weightOf + at + length[b], weightOf + at + steps + 3, 0);
        }
        gLane[b] = grainOf + at;
        wLane[b] = weightsOf[own ? b : longest];
      }
      int32_t h[kMaxWalkBands], l[kMaxWalkBands];
      for (int32_t b = 0; b < kMaxWalkBands; ++b) h[b] = l[b] = static_cast<int32_t>(high[b]);
#if defined(KV_GRAIN_PULLS_WIDE)
      if (wide)
        StepWideLanes(gLane, wLane, steps, h, l);
      else if (gPullsWide.load(std::memory_order_relaxed) &&
               gPullsDot.load(std::memory_order_relaxed))
        StepLanesDot(gLane, wLane, steps, h, l);
      else if (gPullsWide.load(std::memory_order_relaxed))
        StepLanesWide(gLane, wLane, steps, h, l);
      else
        StepLanes(gLane, wLane, steps, h, l);
#else
      StepLanes(gLane, wLane, steps, h, l);
#endif
      for (int32_t b = 0; b < kMaxWalkBands; ++b) high[b] = h[b], low[b] = l[b];
      stepped = true;
    }
#endif
    if (!stepped)
      for (int32_t b = 0; b < bands; ++b)
        StepChain(grainOf + b * stride, weightsOf[b], length[b], &high[b], &low[b]);
    for (int32_t b = 0; b < bands; ++b) {
      out[b] = {};
      if (length[b] > 0) {
        out[b].highest = high[b];
        out[b].lowest = low[b];
      } else if (covered[b]) {
        out[b].lowest = 0;  // only cells of no grain
      }
    }
    return bands;
  }

 private:
  // Whether this thread's last walk had rows [firstRow, firstRow + walkRows) of a head with
  // this one's terms and rounding; if not, this walk's terms are kept in their place and its
  // layout is left unmade.
  bool KeepTerms(int32_t firstRow, int32_t walkRows, int32_t rounding) {
    DiscLayout& layout = tDiscLayout;
    const int32_t width = head_.right - head_.left;
    const double* columns = column_ + head_.left;
    const size_t columnBytes = static_cast<size_t>(width) * sizeof(double);
    bool same = layout.width == width && layout.rows == walkRows && layout.rounding == rounding &&
                std::memcmp(layout.terms.data, columns, columnBytes) == 0;
    for (int32_t i = 0; i < walkRows && same; ++i) {
      const double dy2 = t_.RowTerm(head_.top + firstRow + i);
      same = std::memcmp(&dy2, layout.terms.data + width + i, sizeof dy2) == 0;
    }
    if (same) return true;
    layout.width = -1;
    layout.laidOut = false;
    layout.bandRows = 0;
    double* terms = layout.terms.Take(int64_t{width} + walkRows);
    if (!terms) return false;  // nothing kept: the next walk makes its own weights too
    std::memcpy(terms, columns, columnBytes);
    for (int32_t i = 0; i < walkRows; ++i) terms[width + i] = t_.RowTerm(head_.top + firstRow + i);
    layout.width = width;
    layout.rows = walkRows;
    layout.rounding = rounding;
    return false;
  }

  // After KeepTerms held: this thread's layout for those rows, each row's run inside the disc
  // and the weights of its cells, made unless it is there. False without room.
  bool LayOut(int32_t firstRow, int32_t walkRows, const int16_t* weights) {
    DiscLayout& layout = tDiscLayout;
    if (layout.laidOut) return true;
    const int64_t stride = layout.RowStride();
    int32_t* runs = layout.runs.Take(2 * int64_t{walkRows});
    int32_t* rowWeights = layout.weights.Take(stride * walkRows);
    if (!runs || !rowWeights) return false;
    int32_t left = 0, right = 0;  // the last row's cells inside the disc
    for (int32_t i = 0; i < walkRows; ++i) {
      const double dy2 = t_.RowTerm(head_.top + firstRow + i);
      const bool met = RowRun(dy2, &left, &right);
      runs[2 * i] = met ? left - head_.left : 0;
      runs[2 * i + 1] = met ? right - head_.left : 0;
      if (met)
        WeighRun(column_ + left, dy2, right - left, layout.rounding, weights,
                 rowWeights + i * stride);
    }
    layout.laidOut = true;
    return true;
  }

  // After LayOut held: its weights by bands of `per` rows, made unless they are there; null
  // without room.
  const int32_t* LayOutBands(int32_t per) {
    DiscLayout& layout = tDiscLayout;
    if (layout.bandRows == per) return layout.bandWeights.data;
    layout.bandRows = per;
    const int64_t rowStride = layout.RowStride(), bandStride = layout.BandStride();
    const int32_t bands = (layout.rows + per - 1) / per;
    int32_t* out = layout.bandWeights.Take(bandStride * bands);
    if (!out) {
      layout.bandRows = 0;
      return nullptr;
    }
    for (int32_t b = 0; b < bands; ++b) {
      int32_t* band = out + b * bandStride;
      int64_t n = 0;
      for (int32_t i = b * per; i < std::min((b + 1) * per, layout.rows); ++i) {
        const int32_t m = layout.runs.data[2 * i + 1] - layout.runs.data[2 * i];
        std::memcpy(band + n, layout.weights.data + i * rowStride,
                    static_cast<size_t>(m) * sizeof(int32_t));
        n += m;
      }
      std::fill(band + n, band + bandStride, 0);
    }
    return out;
  }

  // The cells inside the disc of the canvas row at dy2, moved to from the last row's run
  // [*runLeft, *runRight) (empty at a walk's start). False when the row misses the disc.
  bool RowRun(double dy2, int32_t* runLeft, int32_t* runRight) const {
    const IRect& head = head_;
    auto inside = [&](int32_t x) { return column_[x] + dy2 < kDiscLimit; };
    int32_t left = *runLeft, right = *runRight;
    if (left < right) {
      // Every row's run holds the column nearest the centre: the last row's run is moved
      // out or in to this one's ends.
      if (inside(left)) {
        while (left > head.left && inside(left - 1)) --left;
      } else {
        while (left < right && !inside(left)) ++left;
      }
      if (left < right && inside(right - 1)) {
        while (right < head.right && inside(right)) ++right;
      } else {
        while (right > left && !inside(right - 1)) --right;
      }
    } else if (RowReach(head, t_, dy2, &left, &right)) {
      // The cells inside the disc form one run: the distance grows with |x - hx| either side.
      while (left < right && !inside(left)) ++left;
      while (right > left && !inside(right - 1)) --right;
    }
    *runLeft = left, *runRight = right;
    return left < right;
  }

  // The grain of the cells [left, right) of canvas row y, at phase `down` unless the memo
  // serves, into rowGrain from index 0, which has room for eight more.
  void RowGrain(int32_t y, int64_t down, const int64_t* scaled, int32_t left, int32_t right,
                int32_t* rowGrain) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    if (memo_ && memo_->Copy(left, y, right - left, rowGrain)) return;
    const GrainSampler::Rows texels = grain.RowsAt(memo_ ? grain.PhaseV(y) : down);
    const LeftPhase& phase = Phase();
    if (grain.StepU() == 0x10000 && (phase.u & 0xFFFF) == 0) {
      // A texel a cell: the grain comes straight from the texel rows.
      (void)grain.FillRow(texels, grain.PhaseUAfter(phase.u, head.left, left - head.left),
                          right - left, rowGrain, true);
      return;
    }
    const uint16_t* upper = nullptr;
    const uint16_t* lower = nullptr;
    AcrossRows(texels, left, right, &upper, &lower);
#if defined(__SSE2__)
    const bool scaleLanes = grain.ScalesInLanes();
    const __m128i strength =
        _mm_set1_epi16(static_cast<int16_t>(scaleLanes ? grain.Strength() : 0));
    const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(grain.Strength() < 0 ? 255 : 0));
#endif
    for (int32_t i = left; i < right; i += 8) {
      const int32_t lanes = std::min(right - i, 8);
      int32_t* out = rowGrain + (i - left);
#if defined(__SSE2__)
      const __m128i v =
          GrainSampler::LerpLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i)),
                                  _mm_set1_epi16(static_cast<int16_t>(texels.fv)));
      if (scaleLanes) {
        grain.ScaleLanes(v, strength, offset, out);
        continue;
      }
      uint16_t g[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g), v);
      // Scale saturates to 32 bits.
      for (int32_t k = 0; k < lanes; ++k) out[k] = static_cast<int32_t>(scaled[g[k]]);
#else
      for (int32_t k = 0; k < lanes; ++k)
        out[k] =
            static_cast<int32_t>(scaled[GrainSampler::Lerp(upper[i + k], lower[i + k], texels.fv)]);
#endif
    }
  }

  // The texel rows above and below the canvas row interpolated across over the columns
  // [left, right), indexed by column: the row a canvas row shares with the one before is kept,
  // the other refilled.
  void AcrossRows(const GrainSampler::Rows& texels, int32_t left, int32_t right,
                  const uint16_t** upper, const uint16_t** lower) {
    AcrossRow* across = across_;
    int32_t top = across[0].texels == texels.top ? 0 : (across[1].texels == texels.top ? 1 : -1);
    int32_t bottom =
        across[0].texels == texels.bottom ? 0 : (across[1].texels == texels.bottom ? 1 : -1);
    if (texels.top == texels.bottom) {
      if (top < 0) top = 0;
      bottom = top;
    } else if (top < 0) {
      top = bottom == 0 ? 1 : 0;
    }
    if (bottom < 0) bottom = 1 - top;
    Cover(grain_, Phase(), &across[top], texels.top, left, right);
    Cover(grain_, Phase(), &across[bottom], texels.bottom, left, right);
    *upper = across[top].values - head_.left;
    *lower = across[bottom].values - head_.left;
  }

  const GrainSampler& grain_;
  IRect head_;
  DiscTerms t_;
  AcrossRow across_[2];
  const double* column_ = nullptr;
  GrainMemo* memo_ = nullptr;
  LeftPhase phase_{0, 0};
  bool phaseKnown_ = false;
  bool ready_ = false;
};

}  // namespace

namespace {

// Heads at most this wide are walked cell by cell without branches (WalkEveryCell).
constexpr int32_t kEveryCellWidth = 80;

// The walk a band takes: kChosen picks by the head's width.
GrainWalk WalkFor(const IRect& head, GrainWalk walk) {
  if (walk != GrainWalk::kChosen) return walk;
  return head.right - head.left <= kEveryCellWidth ? GrainWalk::kEveryCell : GrainWalk::kSkipping;
}

// The bands' extremes by the every-cell walk into `each`, their number; -1 for the skipping
// walk, or without room.
int32_t WalkBands(BandWalker& walker, GrainWalk walk, int32_t firstRow, int32_t per, int32_t count,
                  int32_t rows, GrainExtremes* each) {
  if (!walker.Ready()) return -1;
  if (walk == GrainWalk::kEveryCell) return walker.WalkEveryCell(firstRow, per, count, rows, each);
  return -1;
}

}  // namespace

GrainExtremes ProbeGrainRows(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                             int32_t firstRow, int32_t rowCount, GrainWalk walk) {
  if (head.right <= head.left || rowCount <= 0) return {};
  BandWalker walker(grain, head, disc);
  if (!walker.Ready()) return ProbeGrainCells(grain, head, disc, firstRow, rowCount);
  GrainExtremes e;
  const int32_t bands =
      WalkBands(walker, WalkFor(head, walk), firstRow, rowCount, 1, firstRow + rowCount, &e);
  if (bands >= 0) return bands > 0 ? e : GrainExtremes{};
  int64_t down = grain.PhaseV(head.top + firstRow);
  return walker.Walk(firstRow, rowCount, &down);
}

GrainExtremes ProbeGrainBandRows(const GrainSampler& grain, const IRect& head,
                                 const GrainDisc& disc, int32_t per, int32_t count, GrainWalk walk,
                                 GrainMemo* memo) {
  GrainExtremes all;
  const int32_t rows = head.bottom - head.top;
  if (head.right <= head.left || rows <= 0 || per <= 0) return all;
  BandWalker walker(grain, head, disc, memo);
  GrainExtremes each[kMaxWalkBands];
  const int32_t bands = WalkBands(walker, WalkFor(head, walk), 0, per, count, rows, each);
  for (int32_t k = 0; k < bands; ++k) {
    all.highest = std::max(all.highest, each[k].highest);
    all.lowest = std::min(all.lowest, each[k].lowest);
  }
  if (bands >= 0) return all;
  int64_t down = grain.PhaseV(head.top);
  for (int32_t k = 0; k < count && k * per < rows; ++k) {
    const int32_t firstRow = k * per;
    const int32_t rowCount = rows - firstRow < per ? rows - firstRow : per;
    const GrainExtremes e = walker.Ready() ? walker.Walk(firstRow, rowCount, &down)
                                           : ProbeGrainCells(grain, head, disc, firstRow, rowCount);
    all.highest = std::max(all.highest, e.highest);
    all.lowest = std::min(all.lowest, e.lowest);
  }
  return all;
}

bool SetGrainPullsWide(bool allow) { return gPullsWide.exchange(allow && ProcessorHasAvx2()); }

bool SetGrainPullsDot(bool allow) { return gPullsDot.exchange(allow && ProcessorHasAvxVnni()); }
