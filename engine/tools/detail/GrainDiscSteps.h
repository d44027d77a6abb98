#pragma once
// What the grain probe's walks share: the head's disc and the cells of a row inside its reach,
// the fall-off weights and the pull of an extreme toward a cell, the texels interpolated across
// a row and the scratch rows that hold them. Included by the grain probe alone, where these are
// built in line: the unnamed namespace keeps them that file's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/tools/detail/GrainProbe.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
