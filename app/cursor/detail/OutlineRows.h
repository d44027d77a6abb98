#pragma once
#include <cstdint>

#include "framework/core/SinCosTable.h"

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

// The quadratic of the ellipse of semi-axes `along` (the angle's axis) and `across`, turned by
// `angle` radians, in the row `dy` from its centre, scaled so its rim is q = 1.
OutlineRowQuadratic EllipseRow(double along, double across, double angle, double dy);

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

// RoundHalfAway, inline for the band's loops.
inline int32_t OutlineRound(float v) {
  const float t = v > 0.0f ? v + 0.5f : v - 0.5f;
  if (!(t >= -2147483648.0f && t < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(t);
}
