#pragma once
// What the loaded brushes (oil, palette knife) work out from a dab's sampled paint before they
// read the cell, alike for both: the colour's share, the grain window at the place along and
// the paint's thickness. A run's starts come four cells at a time where SSE2 is there.
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/PaintNotation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace paint {

struct DabStart {
  int32_t a;         // the colour's share, 0 to 255
  int32_t glo, ghi;  // the grain window between the previous head's and this one's
  int32_t amountA;   // the paint's thickness scaled by `thickness`
};

// One cell's start: the reference the runs are held to. `before` and `now` are the two heads'
// grain ranges.
inline DabStart DabStartOf(const PaintCell& paint, float s, float u, int32_t coverage,
                           const int32_t* before, const int32_t* now, float thickness) {
  DabStart start;
  start.a = Round(static_cast<float>(paint.colour >> 24) * static_cast<float>(coverage) * s) >> 8;
  const int32_t su = Round((3.0f - 2.0f * u) * u * u * 256.0f);
  start.glo = Lerp8(before[0], now[0], su);
  start.ghi = Lerp8(before[1], now[1], su);
  start.amountA = Round(thickness * static_cast<float>(paint.amount));
  return start;
}

#if defined(__SSE2__)
// What the starts of a run share, in lanes: the step from the previous head's grain window to
// this one's, and the thickness.
struct StartLanes {
  bool narrow;  // Lerp8's |d| su + 127 worked in floats is whole and exact below 2^24
  __m128 size0, size1, thick;
  __m128i sign0, sign1, base0, base1;
  StartLanes(const int32_t* before, const int32_t* now, float thickness) {
    const int64_t d0 = int64_t{now[0]} - before[0], d1 = int64_t{now[1]} - before[1];
    narrow = std::max(d0 < 0 ? -d0 : d0, d1 < 0 ? -d1 : d1) <= 65535;
    size0 = _mm_set1_ps(static_cast<float>(d0 < 0 ? -d0 : d0));
    size1 = _mm_set1_ps(static_cast<float>(d1 < 0 ? -d1 : d1));
    sign0 = _mm_set1_epi32(d0 < 0 ? -1 : 0);
    sign1 = _mm_set1_epi32(d1 < 0 ? -1 : 0);
    base0 = _mm_set1_epi32(before[0]);
    base1 = _mm_set1_epi32(before[1]);
    thick = _mm_set1_ps(thickness);
  }
};

// Four cells' head positions along the dab, and their paint's colours and amount words: the
// even and odd words of two pairs.
struct FourCells {
  __m128 u;
  __m128i colours, words;
};
inline FourCells LoadFourCells(const PaintCell* paint, const float* alongAcross) {
  const __m128 p01 = _mm_loadu_ps(reinterpret_cast<const float*>(paint));
  const __m128 p23 = _mm_loadu_ps(reinterpret_cast<const float*>(paint + 2));
  return {_mm_shuffle_ps(_mm_loadu_ps(alongAcross), _mm_loadu_ps(alongAcross + 4),
                         _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0))),
          _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// The starts of four cells, a field a vector, each lane rounded as DabStartOf rounds; false,
// with nothing written, where a lane leaves the lanes' exact range. Needs `narrow`.
inline bool FourStarts(const StartLanes& l, const PaintCell* paint, const float* s,
                       const float* alongAcross, const int32_t* coverage, __m128i* a, __m128i* glo,
                       __m128i* ghi, __m128i* amountA) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  // Below this a positive product rounds inside the i32 range, where a lane's truncation is
  // Round's.
  const __m128 limit = _mm_set1_ps(2147483520.0f);
  const FourCells four = LoadFourCells(paint, alongAcross);
  const __m128 u = four.u;
  const __m128i colours = four.colours, words = four.words;
  const __m128 alpha = _mm_cvtepi32_ps(_mm_srli_epi32(colours, 24));
  const __m128 amount = _mm_cvtepi32_ps(_mm_and_si128(words, _mm_set1_epi32(0xFFFF)));
  const __m128 cover = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage)));
  const __m128 laid = _mm_mul_ps(_mm_mul_ps(alpha, cover), _mm_loadu_ps(s));
  const __m128 rise = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), u));
  const __m128 weight = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(rise, u), u), _mm_set1_ps(256.0f));
  const __m128 thickAmount = _mm_mul_ps(l.thick, amount);
  const __m128 usual = _mm_and_ps(
      _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(laid, zero), _mm_cmplt_ps(laid, limit)),
                 _mm_and_ps(_mm_cmpge_ps(thickAmount, zero), _mm_cmplt_ps(thickAmount, limit))),
      _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)));
  if (_mm_movemask_ps(usual) != 15) return false;
  const __m128 bias = _mm_set1_ps(127.0f);
  *a = _mm_srai_epi32(_mm_cvttps_epi32(_mm_add_ps(laid, half)), 8);
  const __m128 su = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(weight, half)));
  const __m128i m0 = _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(l.size0, su), bias)), 8);
  const __m128i m1 = _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(l.size1, su), bias)), 8);
  *glo = _mm_add_epi32(l.base0, _mm_sub_epi32(_mm_xor_si128(m0, l.sign0), l.sign0));
  *ghi = _mm_add_epi32(l.base1, _mm_sub_epi32(_mm_xor_si128(m1, l.sign1), l.sign1));
  *amountA = _mm_cvttps_epi32(_mm_add_ps(thickAmount, half));
  return true;
}
#endif

// The starts of `n` cells (alongAcross two floats a cell). Each lane rounds as DabStartOf
// rounds; a group outside the lanes' exact range, or a window step too wide for their float
// steps, takes DabStartOf.
inline void DabStartsOfRun(const PaintCell* paint, const float* s, const float* alongAcross,
                           const int32_t* coverage, int32_t n, const int32_t* before,
                           const int32_t* now, float thickness, DabStart* out) {
  int32_t k = 0;
#if defined(__SSE2__)
  const StartLanes lanes(before, now, thickness);
  for (; lanes.narrow && k + 4 <= n; k += 4) {
    __m128i a, glo, ghi, amountA;
    if (!FourStarts(lanes, paint + k, s + k, alongAcross + 2 * k, coverage + k, &a, &glo, &ghi,
                    &amountA)) {
      for (int32_t i = k; i < k + 4; ++i)
        out[i] =
            DabStartOf(paint[i], s[i], alongAcross[2 * i], coverage[i], before, now, thickness);
      continue;
    }
    // Four starts of four words each: a 4 x 4 transpose.
    const __m128i lo01 = _mm_unpacklo_epi32(a, glo), hi01 = _mm_unpacklo_epi32(ghi, amountA);
    const __m128i lo23 = _mm_unpackhi_epi32(a, glo), hi23 = _mm_unpackhi_epi32(ghi, amountA);
    static_assert(sizeof(DabStart) == 16, "a start fills one lane group");
    auto* starts = reinterpret_cast<__m128i*>(out + k);
    _mm_storeu_si128(starts, _mm_unpacklo_epi64(lo01, hi01));
    _mm_storeu_si128(starts + 1, _mm_unpackhi_epi64(lo01, hi01));
    _mm_storeu_si128(starts + 2, _mm_unpacklo_epi64(lo23, hi23));
    _mm_storeu_si128(starts + 3, _mm_unpackhi_epi64(lo23, hi23));
  }
#endif
  for (; k < n; ++k)
    out[k] = DabStartOf(paint[k], s[k], alongAcross[2 * k], coverage[k], before, now, thickness);
}

}  // namespace paint
