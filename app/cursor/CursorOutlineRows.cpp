// The runs of a row the outline's band can reach, from its shape's quadratic.
#include <algorithm>
#include <cmath>

#include "app/cursor/detail/OutlineRows.h"

namespace {

// The real interval where q <= bound; false when there is none (or q is too flat to tell,
// which `flat` reports).
bool SolveRowBelow(const OutlineRowQuadratic& q, double bound, double* x1, double* x2, bool* flat) {
  *flat = !(q.a > 1e-300) || !std::isfinite(q.a) || !std::isfinite(q.b) || !std::isfinite(q.c);
  if (*flat) return false;
  const double disc = q.b * q.b - 4.0 * q.a * (q.c - bound);
  if (!(disc >= 0.0)) return false;
  if (q.a == 1.0 && q.b == 0.0) {
    // A circle's row: sqrt(disc) / 2 is sqrt(bound - c) exactly, and no division is needed.
    const double root = std::sqrt(bound - q.c);
    *x1 = -root;
    *x2 = root;
  } else {
    const double root = std::sqrt(disc);
    *x1 = (-q.b - root) / (2.0 * q.a);
    *x2 = (-q.b + root) / (2.0 * q.a);
  }
  return std::isfinite(*x1) && std::isfinite(*x2);
}

// Held inside the clip before the cast, so a far root cannot overflow it.
int32_t ClampedColumn(double x, int32_t left, int32_t right) {
  if (!(x > static_cast<double>(left))) return left;
  if (!(x < static_cast<double>(right))) return right;
  return static_cast<int32_t>(x);
}

// ClampedColumn(floor(x) + shift) and ClampedColumn(ceil(x) + shift) without the library's
// rounding calls: x is first held a few columns outside the clip, which leaves the clamped
// result as it was, and then fits a 32-bit truncation.
double HeldNear(double x, int32_t left, int32_t right) {
  const double lo = static_cast<double>(left) - 8.0, hi = static_cast<double>(right) + 8.0;
  if (!(x > lo)) return lo;
  return x < hi ? x : hi;
}
int32_t FloorColumn(double x, double shift, int32_t left, int32_t right) {
  const double v = HeldNear(x, left, right);
  double t = static_cast<double>(static_cast<int32_t>(v));
  if (t > v) t -= 1.0;
  return ClampedColumn(t + shift, left, right);
}
int32_t CeilColumn(double x, double shift, int32_t left, int32_t right) {
  const double v = HeldNear(x, left, right);
  double t = static_cast<double>(static_cast<int32_t>(v));
  if (t < v) t += 1.0;
  return ClampedColumn(t + shift, left, right);
}

}  // namespace

void OutlineRowRuns(int32_t from, int32_t to, int32_t holeFrom, int32_t holeTo,
                    OutlineRowSpans* out) {
  out->from[0] = from;
  out->to[0] = holeFrom;
  out->count = holeFrom > from ? 1 : 0;
  if (holeTo < to) {
    out->from[out->count] = holeTo;
    out->to[out->count] = to;
    ++out->count;
  }
}

void OutlineBandColumns(const OutlineRowQuadratic& outerQ, double outer,
                        const OutlineRowQuadratic& innerQ, double inner, double slack,
                        double centre, int32_t left, int32_t right, OutlineRowSpans* out) {
  out->count = 0;
  if (left >= right) return;
  double x1 = 0.0, x2 = 0.0;
  bool flat = false;
  int32_t from = left, to = right;
  if (SolveRowBelow(outerQ, outer + slack, &x1, &x2, &flat)) {
    // A column each way more than the roots, for their own rounding.
    from = FloorColumn(centre + x1, -1.0, left, right);
    to = CeilColumn(centre + x2, 2.0, left, right);
  } else if (!flat) {
    return;
  }
  if (from >= to) return;
  // The hole: columns whose q stays below inner - slack, a column in from each root.
  int32_t holeFrom = to, holeTo = to;
  if (inner - slack > 0.0 && SolveRowBelow(innerQ, inner - slack, &x1, &x2, &flat)) {
    holeFrom = CeilColumn(centre + x1, 1.0, from, to);
    holeTo = FloorColumn(centre + x2, 0.0, from, to);
    if (holeFrom >= holeTo) holeFrom = holeTo = to;
  }
  OutlineRowRuns(from, to, holeFrom, holeTo, out);
}

void OutlineCircleColumns(double dy, double outer, double inner, double slack, double centre,
                          int32_t left, int32_t right, OutlineRowSpans* out) {
  out->count = 0;
  const double c = dy * dy, reach = outer + slack - c;
  if (left >= right || !(reach >= 0.0)) return;
  const double root = std::sqrt(reach);
  // Every column within [centre - root, centre + root].
  const int32_t from = FloorColumn(centre - root, 0.0, left, right);
  const int32_t to = CeilColumn(centre + root, 1.0, left, right);
  if (from >= to) return;
  // The hole: the columns strictly inside the inner roots.
  int32_t holeFrom = to, holeTo = to;
  const double hole = inner - slack - c;
  if (hole > 0.0) {
    const double h = std::sqrt(hole);
    holeFrom = FloorColumn(centre - h, 1.0, from, to);
    holeTo = CeilColumn(centre + h, 0.0, from, to);
    if (holeFrom >= holeTo) holeFrom = holeTo = to;
  }
  OutlineRowRuns(from, to, holeFrom, holeTo, out);
}

OutlineEllipse EllipseOf(double along, double across, double angle) {
  return {std::sin(angle), std::cos(angle), 1.0 / (along * along), 1.0 / (across * across)};
}
