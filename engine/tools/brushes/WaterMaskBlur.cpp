#include "engine/tools/brushes/WaterMaskBlur.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/tools/brushes/WaterColourWide.h"
#include "framework/image/ops/Blur.h"

namespace watermask {

namespace {

#if defined(__SSE2__)
// A distance never passes the row's length, so this much of the ends outside either side holds.
constexpr int32_t kPad = kMaxRow;

// Rows of eight 16-bit values turned into columns, in place.
inline void Transpose8(__m128i* v) {
  const __m128i b0 = _mm_unpacklo_epi16(v[0], v[1]), b1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i b2 = _mm_unpacklo_epi16(v[2], v[3]), b3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i b4 = _mm_unpacklo_epi16(v[4], v[5]), b5 = _mm_unpackhi_epi16(v[4], v[5]);
  const __m128i b6 = _mm_unpacklo_epi16(v[6], v[7]), b7 = _mm_unpackhi_epi16(v[6], v[7]);
  const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
  const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
  const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
  const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
  v[0] = _mm_unpacklo_epi64(c0, c4);
  v[1] = _mm_unpackhi_epi64(c0, c4);
  v[2] = _mm_unpacklo_epi64(c1, c5);
  v[3] = _mm_unpackhi_epi64(c1, c5);
  v[4] = _mm_unpacklo_epi64(c2, c6);
  v[5] = _mm_unpackhi_epi64(c2, c6);
  v[6] = _mm_unpacklo_epi64(c3, c7);
  v[7] = _mm_unpackhi_epi64(c3, c7);
}

// floor(((l + r) w + v c) / 65536) from 32-bit products: the sum stays below 2^32 and its high
// half, taken with the sign, packs back unchanged.
inline __m128i Weighted(__m128i l, __m128i v, __m128i r, __m128i w, __m128i c) {
  auto wide = [](__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
    const __m128i low = _mm_mullo_epi16(a, b), high = _mm_mulhi_epu16(a, b);
    *lo = _mm_unpacklo_epi16(low, high);
    *hi = _mm_unpackhi_epi16(low, high);
  };
  __m128i l0, l1, r0, r1, v0, v1;
  wide(l, w, &l0, &l1);
  wide(r, w, &r0, &r1);
  wide(v, c, &v0, &v1);
  const __m128i s0 = _mm_add_epi32(_mm_add_epi32(l0, r0), v0);
  const __m128i s1 = _mm_add_epi32(_mm_add_epi32(l1, r1), v1);
  return _mm_packs_epi32(_mm_srai_epi32(s0, 16), _mm_srai_epi32(s1, 16));
}

// (l + 2v + r + 2) >> 2 as the rounded mean of floor((l + r) / 2) and v; the column pass
// truncates, (l + 2v + r) >> 2, as the floor of that mean.
template <bool Round>
inline __m128i Binomial(__m128i l, __m128i v, __m128i r) {
  const __m128i half = _mm_add_epi16(_mm_and_si128(l, r), _mm_srli_epi16(_mm_xor_si128(l, r), 1));
  if constexpr (Round) {
    return _mm_avg_epu16(half, v);
  } else {
    return _mm_add_epi16(_mm_and_si128(half, v), _mm_srli_epi16(_mm_xor_si128(half, v), 1));
  }
}

// Eight lines (lanes) of n values (one vector a position), every pass reading the values from
// before it, with each line's first and last values standing outside its ends. No pass reads
// further outside than the step, so only that much of the ends is filled.
template <bool Round>
void FilterGroup(__m128i* a, __m128i* b, int32_t n, uint64_t step, uint32_t w, uint32_t c) {
  const __m128i e0 = a[kPad], e1 = a[kPad + n - 1];
  const auto reach = static_cast<int32_t>(std::min<uint64_t>(step, kPad));
  std::fill(a + kPad - reach, a + kPad, e0);
  std::fill(b + kPad - reach, b + kPad, e0);
  std::fill(a + kPad + n, a + kPad + n + reach, e1);
  std::fill(b + kPad + n, b + kPad + n + reach, e1);
  __m128i* src = a + kPad;
  __m128i* dst = b + kPad;
  if (w != 0) {
    const auto d = static_cast<int32_t>(step);
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(w));
    const __m128i cv = _mm_set1_epi16(static_cast<int16_t>(c));
    for (int32_t j = 0; j < n; ++j) dst[j] = Weighted(src[j - d], src[j], src[j + d], wv, cv);
    std::swap(src, dst);
  }
  for (auto d = static_cast<int32_t>(step / 2); d >= 1; d /= 2) {
    for (int32_t j = 0; j < n; ++j) dst[j] = Binomial<Round>(src[j - d], src[j], src[j + d]);
    std::swap(src, dst);
  }
  if (src != a + kPad) std::copy_n(src, n, a + kPad);
}

// The step shortened to a line of n values and the first pass's weights, as the library
// plans a line.
struct Plan {
  uint64_t step;
  uint32_t w, c;
};
Plan PlanFor(const BlurPasses& passes, int32_t n) {
  uint64_t step = passes.step;
  uint32_t weight = passes.weight;
  while (step > static_cast<uint64_t>(n)) {
    step >>= 1;
    weight = 65536;
  }
  const uint32_t w = weight / 4;
  return {step, w, 65536 - 2 * w};
}
#endif

}  // namespace

void BlurRows(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t height, float p,
              bool wide) {
  if (width <= 0 || height <= 0) return;
  const BlurPasses passes = BlurPassesFromP(p);
#if defined(__SSE2__)
  if (width <= kMaxRow) {
    const Plan plan = PlanFor(passes, width);
    const uint64_t step = plan.step;
    const uint32_t w = plan.w, c = plan.c;
    int32_t done = 0;
    if (wide && waterwide::Available()) {
      done = height & ~15;
      waterwide::MaskRows(first, stride, width, done, step, w, c);
    }
    __m128i a[2 * kPad + kMaxRow], b[2 * kPad + kMaxRow];
    for (int32_t y0 = done; y0 < height; y0 += 8) {
      uint16_t* rows[8];
      for (int32_t l = 0; l < 8; ++l) rows[l] = first + std::min(y0 + l, height - 1) * stride;
      for (int32_t x0 = 0; x0 < width; x0 += 8) {
        const int32_t n = std::min(8, width - x0);
        __m128i block[8];
        for (int32_t l = 0; l < 8; ++l) {
          if (n == 8) {
            block[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[l] + x0));
            continue;
          }
          alignas(16) uint16_t values[8] = {};
          std::copy_n(rows[l] + x0, n, values);
          block[l] = _mm_load_si128(reinterpret_cast<const __m128i*>(values));
        }
        Transpose8(block);
        std::copy_n(block, n, a + kPad + x0);
      }
      FilterGroup<true>(a, b, width, step, w, c);
      for (int32_t x0 = 0; x0 < width; x0 += 8) {
        const int32_t n = std::min(8, width - x0);
        __m128i block[8];
        for (int32_t k = 0; k < 8; ++k) block[k] = k < n ? a[kPad + x0 + k] : _mm_setzero_si128();
        Transpose8(block);
        for (int32_t l = 0; l < 8 && y0 + l < height; ++l) {
          if (n == 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[l] + x0), block[l]);
            continue;
          }
          alignas(16) uint16_t values[8];
          _mm_store_si128(reinterpret_cast<__m128i*>(values), block[l]);
          std::copy_n(values, n, rows[l] + x0);
        }
      }
    }
    return;
  }
#endif
  for (int32_t y = 0; y < height; ++y)
    BlurLine16(first + y * stride, width, passes.step, passes.weight);
}

void BlurColumns(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t height, float p,
                 bool wide) {
  if (width <= 0 || height <= 0) return;
#if defined(__SSE2__)
  if (height <= kMaxRow && width >= 8) {
    const Plan plan = PlanFor(BlurPassesFromP(p), height);
    __m128i a[2 * kPad + kMaxRow], b[2 * kPad + kMaxRow];
    // Eight columns at a time, a row a vector; the last eight overlap the whole groups, and
    // only their columns past them are written back.
    auto strip = [&](int32_t x0, int32_t keepFrom) {
      for (int32_t y = 0; y < height; ++y)
        a[kPad + y] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + y * stride + x0));
      FilterGroup<false>(a, b, height, plan.step, plan.w, plan.c);
      if (keepFrom == 0) {
        for (int32_t y = 0; y < height; ++y)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(first + y * stride + x0), a[kPad + y]);
        return;
      }
      for (int32_t y = 0; y < height; ++y) {
        alignas(16) uint16_t values[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), a[kPad + y]);
        std::copy(values + keepFrom, values + 8, first + y * stride + x0 + keepFrom);
      }
    };
    int32_t done = 0;
    if (wide && waterwide::Available()) {
      done = width & ~15;
      waterwide::MaskColumns(first, stride, done, height, plan.step, plan.w, plan.c);
    }
    const int32_t whole = width & ~7;
    if (whole < width) strip(width - 8, whole - (width - 8));
    for (int32_t x0 = done; x0 < whole; x0 += 8) strip(x0, 0);
    return;
  }
#endif
  const BlurPasses passes = BlurPassesFromP(p);
  for (int32_t x = 0; x < width; ++x)
    BlurColumn16(first + x, height, stride, passes.step, passes.weight);
}

}  // namespace watermask
