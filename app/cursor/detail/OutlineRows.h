#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/SinCosTable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where in a row the outline's band can be, so the drawing tests only those pixels and not its
// whole box. The bounds come from the shape's own quadratic in real arithmetic, widened by a
// slack that covers the float rounding (and the table angles) of the exact per-pixel test,
// which still decides every pixel: a span only ever holds more pixels than the band.

// q(X) = a X^2 + b X + c along a row, X the column less the shape's centre column; the band
// lies where inner <= q <= outer.
struct OutlineRowQuadratic {
  double a = 1.0, b = 0.0, c = 0.0;
};

// At most two runs of columns [from, to) per row, inside the clip's [left, right).
struct OutlineRowSpans {
  int32_t count = 0;
  int32_t from[2] = {0, 0};
  int32_t to[2] = {0, 0};
};

// The columns whose q can reach [inner, outer] once `slack` is allowed either way: those with
// q <= outer + slack, less those with q below inner - slack (the hole). `outerQ` and `innerQ`
// may differ (the ellipse bounds its band between two true ellipses). A quadratic too flat
// to solve gives the whole row.
void OutlineBandColumns(const OutlineRowQuadratic& outerQ, double outer,
                        const OutlineRowQuadratic& innerQ, double inner, double slack,
                        double centre, int32_t left, int32_t right, OutlineRowSpans* out);

// The ring's and the circle's rows: q = X^2 + dy^2.
inline OutlineRowQuadratic CircleRow(double dy) { return {1.0, 0.0, dy * dy}; }

// OutlineBandColumns for a circle's row, one root per edge and no margin past the roots: a
// slack that holds the float test's rounding already keeps every band column, and each column
// less per run spares the side runs a second group of lanes.
void OutlineCircleColumns(double dy, double outer, double inner, double slack, double centre,
                          int32_t left, int32_t right, OutlineRowSpans* out);

// A row's columns as the bounds of its runs [from, holeFrom) and [holeTo, to): without a hole
// holeFrom = holeTo = to, and a row the band misses has all four at `to`.
struct OutlineRowBounds {
  int32_t from = 0, holeFrom = 0, holeTo = 0, to = 0;
};

// OutlineCircleColumns of n rows as their bounds, dy[i] the row's distance from the centre row,
// four rows at a time as the ring's wide way finds them; false, nothing written, where the
// processor has no AVX2.
bool OutlineCircleBoundsWide(const double* dy, int32_t n, double outer, double inner, double slack,
                             double centre, int32_t left, int32_t right, OutlineRowBounds* out);
// The runs [from, to) less the hole [holeFrom, holeTo) (empty when both are `to`).
void OutlineRowRuns(int32_t from, int32_t to, int32_t holeFrom, int32_t holeTo,
                    OutlineRowSpans* out);

struct OutlinePaint;

// The ring's band as its wide way takes it: its box (inside the paint's area, not empty), its
// centre, the squared bounds of its band and its radius, the runs' slack, and twice its centre
// row when the rows either side of that mirror each other (-1 where none do, or where they are
// to be queued one by one).
struct OutlineRingBand {
  IRect box;
  int32_t sum = -1;
  float cx = 0.0f, cy = 0.0f, lo2 = 0.0f, hi2 = 0.0f, radius = 0.0f;
  double slack = 0.0;
};

// The ring's band pixels queued as QueueOutlinePixel queues them, a row with a mirror as pairs
// with it: every row's runs (OutlineCircleColumns's) tested eight columns at a time, packed
// side by side across runs and rows. Rows without a mirror are queued from the top, each left
// to right. False, nothing queued, where the processor lacks AVX2 and FMA.
bool QueueRingBandWide(OutlinePaint& paint, const OutlineRingBand& band);

// The ellipse of semi-axes `along` (the angle's axis) and `across`, turned by `angle` radians:
// the turn's sine and cosine and the axes' inverse squares, taken once for all its rows.
struct OutlineEllipse {
  double s = 0.0, k = 1.0, ia = 1.0, ib = 1.0;
};
OutlineEllipse EllipseOf(double along, double across, double angle);

// The ellipse's quadratic in the row `dy` from its centre, scaled so its rim is q = 1.
inline OutlineRowQuadratic EllipseRow(const OutlineEllipse& e, double dy) {
  // p = dx cos - dy sin along the angle's axis, q = dx sin + dy cos across it;
  // p^2 / along^2 + q^2 / across^2 as a quadratic in dx.
  OutlineRowQuadratic q;
  q.a = e.k * e.k * e.ia + e.s * e.s * e.ib;
  q.b = 2.0 * dy * e.s * e.k * (e.ib - e.ia);
  q.c = dy * dy * (e.s * e.s * e.ia + e.k * e.k * e.ib);
  return q;
}

// SinCosTable::Lookup bit for bit, without the remainder's library call for angles within one
// turn either side of [0, 2 pi) (there the remainder is exact and is taken here as a plain
// subtraction); any other angle goes to the table's own lookup.
inline void OutlineSinCos(float angle, float& sine, float& cosine) {
  constexpr float kTurn = 6.2831855f;
  const SinCosTable& table = SinCosTable::Get();
  float a = angle;
  if (a >= kTurn && a < 2.0f * kTurn) {
    a = a - kTurn;
  } else if (a < 0.0f && a > -kTurn) {
    a += kTurn;
  } else if (!(a >= 0.0f && a < kTurn)) {
    table.Lookup(angle, sine, cosine);
    return;
  }
  float p = a * 63992.0f / 50.265484f;
  if (!(p >= 0.0f)) p = 0.0f;
  if (p > 7999.0f) p = 7999.0f;
  const int i = static_cast<int>(p);
  const float f = p - static_cast<float>(i);
  const SinCosTable::Pair& lo = table.Entry(i);
  const SinCosTable::Pair& hi = table.Entry(i + 1);
  sine = lo.sine + (hi.sine - lo.sine) * f;
  cosine = lo.cosine + (hi.cosine - lo.cosine) * f;
}

#if defined(__SSE2__)
// OutlineSinCos of four angles at once; false (nothing written) unless every angle lies
// within one turn either side of [0, 2 pi), where its lanes take the same steps.
// `table` is SinCosTable::Get(), which a caller of many lookups takes once.
inline bool OutlineSinCos4(__m128 angle, __m128* sine, __m128* cosine,
                           const SinCosTable& table = SinCosTable::Get()) {
  const __m128 turn = _mm_set1_ps(6.2831855f), zero = _mm_setzero_ps();
  const __m128 above =
      _mm_and_ps(_mm_cmpge_ps(angle, turn), _mm_cmplt_ps(angle, _mm_add_ps(turn, turn)));
  const __m128 below =
      _mm_and_ps(_mm_cmplt_ps(angle, zero), _mm_cmpgt_ps(angle, _mm_sub_ps(zero, turn)));
  const __m128 within = _mm_and_ps(_mm_cmpge_ps(angle, zero), _mm_cmplt_ps(angle, turn));
  if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(above, below), within)) != 15) return false;
  __m128 a = _mm_or_ps(_mm_and_ps(above, _mm_sub_ps(angle, turn)),
                       _mm_and_ps(below, _mm_add_ps(angle, turn)));
  a = _mm_or_ps(a, _mm_and_ps(within, angle));
  __m128 p = _mm_div_ps(_mm_mul_ps(a, _mm_set1_ps(63992.0f)), _mm_set1_ps(50.265484f));
  p = _mm_min_ps(_mm_set1_ps(7999.0f), _mm_max_ps(p, zero));
  const __m128i whole = _mm_cvttps_epi32(p);
  const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(whole));
  alignas(16) int32_t index[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(index), whole);
  // Entries i and i + 1 (i at most 7999) lie side by side: one load of each lane's four floats,
  // turned into the lanes' lower sines, lower cosines, upper sines and upper cosines.
  static_assert(sizeof(SinCosTable::Pair) == 2 * sizeof(float), "pairs packed side by side");
  auto pairs = [&table](int32_t i) {
    return _mm_loadu_ps(reinterpret_cast<const float*>(&table.Entry(i)));
  };
  __m128 sl = pairs(index[0]), kl = pairs(index[1]), sh = pairs(index[2]), kh = pairs(index[3]);
  _MM_TRANSPOSE4_PS(sl, kl, sh, kh);
  *sine = _mm_add_ps(sl, _mm_mul_ps(_mm_sub_ps(sh, sl), f));
  *cosine = _mm_add_ps(kl, _mm_mul_ps(_mm_sub_ps(kh, kl), f));
  return true;
}
#endif

// RoundHalfAway, inline for the band's loops.
inline int32_t OutlineRound(float v) {
  const float t = v > 0.0f ? v + 0.5f : v - 0.5f;
  if (!(t >= -2147483648.0f && t < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(t);
}
