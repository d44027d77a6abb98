#include "framework/image/ops/detail/BlurKernels.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blur_kernels {

namespace {

// Reference column filters per layout; pitch in pixels.
void ColumnReference(uint8_t* base, ptrdiff_t strideBytes, int32_t height, int32_t x, Layout layout,
                     const BlurPasses& p) {
  if (layout == Layout::k16) {
    BlurColumn16(reinterpret_cast<uint16_t*>(base) + x, height, strideBytes / 2, p.step, p.weight);
    return;
  }
  uint32_t* v = reinterpret_cast<uint32_t*>(base) + x;
  const ptrdiff_t pitch = strideBytes / 4;
  if (layout == Layout::kLow) {
    BlurColumnLow(v, height, pitch, p.step, p.weight);
  } else if (layout == Layout::kHigh) {
    BlurColumnHigh(v, height, pitch, p.step, p.weight);
  } else {
    BlurColumnPair(v, height, pitch, p.step, p.weight);
  }
}

[[maybe_unused]] void RowReference(uint8_t* row, int32_t width, Layout layout,
                                   const BlurPasses& p) {
  uint32_t* v = reinterpret_cast<uint32_t*>(row);
  switch (layout) {
    case Layout::k16:
      BlurLine16(reinterpret_cast<uint16_t*>(row), width, p.step, p.weight);
      break;
    case Layout::kLow:
      BlurLineLow(v, width, p.step, p.weight);
      break;
    case Layout::kHigh:
      BlurLineHigh(v, width, p.step, p.weight);
      break;
    case Layout::kPair:
      BlurLinePair(v, width, p.step, p.weight);
      break;
  }
}

#if defined(__SSE2__)

// The passes of one line of n values: the step shortened to the line, and the weights of the
// first pass (w for the neighbours, c for the value itself).
struct LinePlan {
  uint64_t step;
  uint32_t w;
  uint32_t c;
};

LinePlan PlanFor(const BlurPasses& p, int32_t n) {
  uint64_t step = p.step;
  uint32_t weight = p.weight;
  while (step > static_cast<uint64_t>(n)) {
    step >>= 1;
    weight = 65536;
  }
  const uint32_t w = weight / 4;
  return {step, w, 65536 - 2 * w};
}

enum class Kind { kWeighted, kRound, kTrunc };

struct Weights {
  __m128i w, c;
};

// One pass on eight 16-bit lanes: l and r the neighbours, v the value, all from before the pass.
template <Kind K>
inline __m128i Op(__m128i l, __m128i v, __m128i r, const Weights& k) {
  if constexpr (K == Kind::kWeighted) {
    // floor(((l + r) w + v c) / 65536) from 32-bit products; the sum stays below 2^32 and its
    // high half, taken with the sign, packs back unchanged.
    auto wide = [](__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
      const __m128i low = _mm_mullo_epi16(a, b), high = _mm_mulhi_epu16(a, b);
      lo = _mm_unpacklo_epi16(low, high);
      hi = _mm_unpackhi_epi16(low, high);
    };
    __m128i l0, l1, r0, r1, v0, v1;
    wide(l, k.w, l0, l1);
    wide(r, k.w, r0, r1);
    wide(v, k.c, v0, v1);
    const __m128i s0 = _mm_add_epi32(_mm_add_epi32(l0, r0), v0);
    const __m128i s1 = _mm_add_epi32(_mm_add_epi32(l1, r1), v1);
    return _mm_packs_epi32(_mm_srai_epi32(s0, 16), _mm_srai_epi32(s1, 16));
  } else {
    // floor((l + r) / 2) without overflow; then (l + 2v + r + 2) / 4 is the rounded mean of it
    // and v, and (l + 2v + r) / 4 the truncated one.
    const __m128i half = _mm_add_epi16(_mm_and_si128(l, r), _mm_srli_epi16(_mm_xor_si128(l, r), 1));
    if constexpr (K == Kind::kRound) {
      return _mm_avg_epu16(half, v);
    } else {
      return _mm_add_epi16(_mm_and_si128(half, v), _mm_srli_epi16(_mm_xor_si128(half, v), 1));
    }
  }
}

int LanesPerPixel(Layout layout) { return layout == Layout::k16 ? 1 : 2; }

// Lanes written back: both halves, or only the selected one.
__m128i StoreMask(Layout layout) {
  if (layout == Layout::kLow) return _mm_set1_epi32(0x0000FFFF);
  if (layout == Layout::kHigh) return _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
  return _mm_set1_epi32(-1);
}

inline __m128i Keep(__m128i result, __m128i old, __m128i mask) {
  return _mm_or_si128(_mm_and_si128(result, mask), _mm_andnot_si128(mask, old));
}

inline __m128i Pattern(const uint16_t* e, int k) {
  return k == 1 ? _mm_set1_epi16(static_cast<int16_t>(e[0]))
                : _mm_set1_epi32(static_cast<int32_t>(e[0] | static_cast<uint32_t>(e[1]) << 16));
}

// One row as N 16-bit lanes, k lanes a pixel; lanes past the end read the end values.
struct Line {
  uint16_t* v;
  int64_t n;
  int k;
  uint16_t e0[2], e1[2];
  __m128i e0v, mask;
  bool masked;
};

inline __m128i LoadLanes(const Line& line, int64_t q) {
  if (q + 8 <= line.n) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.v + q));
  alignas(16) uint16_t t[8];
  for (int i = 0; i < 8; ++i) {
    const int64_t x = q + i;
    t[i] = x < line.n ? line.v[x] : line.e1[x % line.k];
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

inline void StoreLanes(const Line& line, int64_t q, __m128i result, __m128i old) {
  if (line.masked) result = Keep(result, old, line.mask);
  if (q + 8 <= line.n) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line.v + q), result);
    return;
  }
  alignas(16) uint16_t t[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(t), result);
  for (int i = 0; q + i < line.n; ++i) line.v[q + i] = t[i];
}

// Distances of eight lanes or more: eight neighbouring chains walked together, the values
// before each step carried along. Steps whose lanes all lie inside the line take the plain
// loads; the last ones of a chain read the end values past the line.
template <Kind K, bool Masked>
void PassChains(const Line& line, int64_t d, const Weights& weights) {
  for (int64_t g = 0; g < d; g += 8) {
    __m128i before = line.e0v;
    int64_t j = g;
    for (; j + d + 8 <= line.n; j += d) {
      __m128i* at = reinterpret_cast<__m128i*>(line.v + j);
      const __m128i here = _mm_loadu_si128(at);
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.v + j + d));
      __m128i result = Op<K>(before, here, after, weights);
      if constexpr (Masked) result = Keep(result, here, line.mask);
      _mm_storeu_si128(at, result);
      before = here;
    }
    for (; j < line.n; j += d) {
      const __m128i here = LoadLanes(line, j);
      const __m128i after = LoadLanes(line, j + d);
      StoreLanes(line, j, Op<K>(before, here, after, weights), here);
      before = here;
    }
  }
}

// Shorter distances: blocks of eight lanes in order, the left neighbours shifted in from the
// block before as it was.
template <Kind K, int D, bool Masked>
void PassBlocks(const Line& line, const Weights& weights) {
  __m128i previous = line.e0v;
  int64_t j = 0;
  for (; j + 8 + D <= line.n; j += 8) {
    __m128i* at = reinterpret_cast<__m128i*>(line.v + j);
    const __m128i here = _mm_loadu_si128(at);
    const __m128i before =
        _mm_or_si128(_mm_slli_si128(here, 2 * D), _mm_srli_si128(previous, 16 - 2 * D));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.v + j + D));
    __m128i result = Op<K>(before, here, after, weights);
    if constexpr (Masked) result = Keep(result, here, line.mask);
    _mm_storeu_si128(at, result);
    previous = here;
  }
  for (; j < line.n; j += 8) {
    const __m128i here = LoadLanes(line, j);
    const __m128i before =
        _mm_or_si128(_mm_slli_si128(here, 2 * D), _mm_srli_si128(previous, 16 - 2 * D));
    const __m128i after = LoadLanes(line, j + D);
    StoreLanes(line, j, Op<K>(before, here, after, weights), here);
    previous = here;
  }
}

template <Kind K, bool Masked>
void RowPassOf(const Line& line, int64_t d, const Weights& weights) {
  switch (d) {
    case 1:
      PassBlocks<K, 1, Masked>(line, weights);
      break;
    case 2:
      PassBlocks<K, 2, Masked>(line, weights);
      break;
    case 4:
      PassBlocks<K, 4, Masked>(line, weights);
      break;
    default:
      PassChains<K, Masked>(line, d, weights);
      break;
  }
}

template <Kind K>
void RowPass(const Line& line, int64_t d, const Weights& weights) {
  if (line.masked) {
    RowPassOf<K, true>(line, d, weights);
  } else {
    RowPassOf<K, false>(line, d, weights);
  }
}

void FilterRow(uint8_t* row, int32_t width, Layout layout, const BlurPasses& p) {
  const int k = LanesPerPixel(layout);
  const LinePlan plan = PlanFor(p, width);
  Line line;
  line.v = reinterpret_cast<uint16_t*>(row);
  line.n = static_cast<int64_t>(width) * k;
  line.k = k;
  for (int i = 0; i < k; ++i) {
    line.e0[i] = line.v[i];
    line.e1[i] = line.v[line.n - k + i];
  }
  line.e0v = Pattern(line.e0, k);
  line.mask = StoreMask(layout);
  line.masked = layout == Layout::kLow || layout == Layout::kHigh;
  const Weights weights{_mm_set1_epi16(static_cast<int16_t>(plan.w)),
                        _mm_set1_epi16(static_cast<int16_t>(plan.c))};
  if (plan.w != 0) RowPass<Kind::kWeighted>(line, static_cast<int64_t>(plan.step) * k, weights);
  for (uint64_t d = plan.step / 2; d >= 1; d /= 2)
    RowPass<Kind::kRound>(line, static_cast<int64_t>(d) * k, weights);
}

// Vectors of adjacent columns walked down the rows together: wide enough that each row visited
// gives several cache lines of work for one page, narrow enough that the group stays cached
// between passes.
constexpr int kGroupVectors = 8;

// Up to kGroupVectors vectors of adjacent columns walked down the rows together.
struct Columns {
  uint8_t* base;
  ptrdiff_t stride;
  int32_t n;
  int64_t lane;
  int count;
  __m128i e0[kGroupVectors], e1[kGroupVectors];
  __m128i mask;
  bool masked;
};

template <Kind K>
void ColumnPass(const Columns& c, int64_t d, const Weights& weights) {
  auto row = [&](int64_t j) { return reinterpret_cast<uint16_t*>(c.base + j * c.stride) + c.lane; };
  for (int64_t j0 = 0; j0 < d; ++j0) {
    __m128i before[kGroupVectors];
    for (int q = 0; q < c.count; ++q) before[q] = c.e0[q];
    for (int64_t j = j0; j < c.n; j += d) {
      uint16_t* here = row(j);
      const uint16_t* after = j + d < c.n ? row(j + d) : nullptr;
      for (int q = 0; q < c.count; ++q) {
        __m128i* at = reinterpret_cast<__m128i*>(here + 8 * q);
        const __m128i value = _mm_loadu_si128(at);
        const __m128i next =
            after ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(after + 8 * q)) : c.e1[q];
        __m128i result = Op<K>(before[q], value, next, weights);
        if (c.masked) result = Keep(result, value, c.mask);
        _mm_storeu_si128(at, result);
        before[q] = value;
      }
    }
  }
}

#endif

}  // namespace

void FilterRows(uint8_t* base, ptrdiff_t strideBytes, int32_t width, int32_t first, int32_t end,
                Layout layout, const BlurPasses& passes) {
  if (width <= 0) return;
  for (int32_t y = first; y < end; ++y) {
    uint8_t* row = base + static_cast<ptrdiff_t>(y) * strideBytes;
#if defined(__SSE2__)
    FilterRow(row, width, layout, passes);
#else
    RowReference(row, width, layout, passes);
#endif
  }
}

void FilterColumns(uint8_t* base, ptrdiff_t strideBytes, int32_t height, int32_t first, int32_t end,
                   Layout layout, const BlurPasses& passes) {
  if (height <= 0 || first >= end) return;
  int32_t x = first;
#if defined(__SSE2__)
  const int k = LanesPerPixel(layout);
  const LinePlan plan = PlanFor(passes, height);
  const Weights weights{_mm_set1_epi16(static_cast<int16_t>(plan.w)),
                        _mm_set1_epi16(static_cast<int16_t>(plan.c))};
  Columns c;
  c.base = base;
  c.stride = strideBytes;
  c.n = height;
  c.mask = StoreMask(layout);
  c.masked = layout == Layout::kLow || layout == Layout::kHigh;
  const int32_t pixelsPerVector = 8 / k;
  while (end - x >= pixelsPerVector) {
    c.lane = static_cast<int64_t>(x) * k;
    c.count = std::min(kGroupVectors, (end - x) / pixelsPerVector);
    const uint8_t* last = base + static_cast<ptrdiff_t>(height - 1) * strideBytes;
    for (int q = 0; q < c.count; ++q) {
      c.e0[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
          reinterpret_cast<const uint16_t*>(base) + c.lane + 8 * q));
      c.e1[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
          reinterpret_cast<const uint16_t*>(last) + c.lane + 8 * q));
    }
    if (plan.w != 0) ColumnPass<Kind::kWeighted>(c, static_cast<int64_t>(plan.step), weights);
    for (uint64_t d = plan.step / 2; d >= 1; d /= 2)
      ColumnPass<Kind::kTrunc>(c, static_cast<int64_t>(d), weights);
    x += c.count * pixelsPerVector;
  }
#endif
  for (; x < end; ++x) ColumnReference(base, strideBytes, height, x, layout, passes);
}

}  // namespace blur_kernels
