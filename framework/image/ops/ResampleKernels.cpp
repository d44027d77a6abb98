/*
 * Inner loops of the 32-bit resamplers: blending two rows, blending neighbouring columns of one
 * row, and totalling the channels of boxes. The Reference functions do this one pixel at a time in
 * plain C++. With SSE2 the main functions work on several pixels at once and hand leftovers or
 * oversized boxes to the Reference ones; without it they forward everything.
 */
#include "framework/image/ops/detail/ResampleKernels.h"

#include <cstring>

#include "framework/image/ops/detail/LerpSimd.h"
#include "framework/image/ops/detail/ResampleSteps.h"

namespace resample_kernels {

void LerpRowsReference(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t f) {
  for (int32_t i = 0; i < n; ++i) out[i] = resample::LerpPixel(a[i], b[i], f);
}

// Reads row[column[i] + 1] as well, so a column index must stay at least one short of the row's
// last pixel.
void LerpColumnsReference(uint32_t* out, const uint32_t* row, const int32_t* column,
                          const uint8_t* fraction, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    out[i] = resample::LerpPixel(row[column[i]], row[column[i] + 1], fraction[i]);
}

// Writes four totals per column, lowest byte of the pixel first. They are 32 bits wide, so the
// caller has to bound the box size, as BoxSwept does.
void BoxSumsReference(uint32_t* sums, const uint32_t* const* rows, int32_t rowCount,
                      const int32_t* edge, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t* s = sums + 4 * static_cast<ptrdiff_t>(i);
    // Cleared even for an empty box, whose totals then read as zero.
    s[0] = s[1] = s[2] = s[3] = 0;
    for (int32_t r = 0; r < rowCount; ++r) {
      for (int32_t x = edge[i]; x < edge[i + 1]; ++x) {
        const uint32_t p = rows[r][x];
        s[0] += p & 255u;
        s[1] += (p >> 8) & 255u;
        s[2] += (p >> 16) & 255u;
        s[3] += p >> 24;
      }
    }
  }
}

#if defined(__SSE2__)

namespace {

using lerp_simd::Lerp8;

inline __m128i Load64(const uint32_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t f) {
  const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(f));
  int32_t i = 0;
  // For n = 10 this handles pixels 0 to 7 and leaves 8 and 9 to the Reference call.
  for (; i + 4 <= n; i += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Lerp8(va, vb, fv, fv));
  }
  LerpRowsReference(out + i, a + i, b + i, n - i, f);
}

void LerpColumns(uint32_t* out, const uint32_t* row, const int32_t* column, const uint8_t* fraction,
                 int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Each load brings a pixel and its right neighbour; interleaving two of them puts the left
    // pixels in the low half and the right ones in the high half.
    const __m128i p01 = _mm_unpacklo_epi32(Load64(row + column[i]), Load64(row + column[i + 1]));
    const __m128i p23 =
        _mm_unpacklo_epi32(Load64(row + column[i + 2]), Load64(row + column[i + 3]));
    // Four fractions spread to the four channels of their pixel, built in registers.
    int32_t packed;
    // Copied because fraction + i need not be aligned for a 4-byte read.
    std::memcpy(&packed, fraction + i, 4);
    __m128i f = _mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero);
    // Fractions f0 to f3 become f0 f0 f1 f1 f2 f2 f3 f3 here. The 32-bit unpacking below doubles
    // them again, so the low half blends pixels 0 and 1 with four copies of f0 and f1, and the
    // high half does pixels 2 and 3.
    f = _mm_unpacklo_epi16(f, f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     Lerp8(_mm_unpacklo_epi64(p01, p23), _mm_unpackhi_epi64(p01, p23),
                           _mm_unpacklo_epi32(f, f), _mm_unpackhi_epi32(f, f)));
  }
  // Column indices count from the start of the row, so `row` is not advanced with the other
  // pointers.
  LerpColumnsReference(out + i, row, column + i, fraction + i, n - i);
}

void BoxSums(uint32_t* sums, const uint32_t* const* rows, int32_t rowCount, const int32_t* edge,
             int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t first = edge[i], end = edge[i + 1];
    // 16-bit lanes take at most half of a box's pixels each: boxes of up to 256 pixels fit.
    if (static_cast<int64_t>(end - first) * rowCount > 256) {
      // Passing edge + i and a count of 1 redoes just this column with 32-bit totals.
      BoxSumsReference(sums + 4 * static_cast<ptrdiff_t>(i), rows, rowCount, edge + i, 1);
      continue;
    }
    // Two pixels' channels side by side in eight 16-bit lanes. Even if one lane took all 256
    // pixels, it would reach 256 * 255 = 65280, so neither these sums nor the final fold can wrap.
    __m128i acc = zero;
    for (int32_t r = 0; r < rowCount; ++r) {
      const uint32_t* row = rows[r];
      int32_t x = first;
      // A box 7 pixels wide is read as 4, 2 and 1, so no load goes past the end of the box.
      for (; x + 4 <= end; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        acc = _mm_add_epi16(acc,
                            _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
      }
      for (; x + 2 <= end; x += 2)
        acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(Load64(row + x), zero));
      if (x < end)
        acc = _mm_add_epi16(
            acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(row[x])), zero));
    }
    // Folds the upper four lanes onto the lower four, leaving one total per channel, which is then
    // widened to 32 bits with zeros.
    acc = _mm_add_epi16(acc, _mm_srli_si128(acc, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * static_cast<ptrdiff_t>(i)),
                     _mm_unpacklo_epi16(acc, zero));
  }
}

#else

void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t f) {
  LerpRowsReference(out, a, b, n, f);
}

void LerpColumns(uint32_t* out, const uint32_t* row, const int32_t* column, const uint8_t* fraction,
                 int32_t n) {
  LerpColumnsReference(out, row, column, fraction, n);
}

void BoxSums(uint32_t* sums, const uint32_t* const* rows, int32_t rowCount, const int32_t* edge,
             int32_t n) {
  BoxSumsReference(sums, rows, rowCount, edge, n);
}

#endif

}  // namespace resample_kernels
