/*
 * Measures distances, finds crossings, and cuts, fits and turns rectangles, keeping no state of
 * its own. Degenerate input is sorted out before the divisions, by an early return or a special
 * value. The turning functions share one pattern: look up sine and cosine once, take the corners
 * relative to the centre, turn them, and add the centre back. The forms that turn about a
 * rectangle's own centre pass that centre to the general ones.
 */
#include "framework/core/Geometry.h"

#include <algorithm>
#include <cmath>

#include "framework/core/SinCosTable.h"

namespace {

float GeometryLength(float x, float y) { return std::sqrt(x * x + y * y); }

// Overlap of the closed ranges [a0, a1] and [b0, b1], given in either order.
bool RangesOverlap(float a0, float a1, float b0, float b1) {
  return std::max(a0, a1) >= std::min(b0, b1) && std::max(b0, b1) >= std::min(a0, a1);
}

// Franklin Antonio's rejection test of a parameter against the denominator.
bool OutsideParameter(float v, float d) {
  // Tests 0 <= v / d <= 1 without dividing; a negative d flips the comparisons, so v = -3, d = -4
  // (0.75) is inside. With d = 0 just v = 0 gets through.
  return d > 0.0f ? (v < 0.0f || v > d) : (v > 0.0f || v < d);
}

struct Turn {
  float sine, cosine;
  explicit Turn(float angle) { SinCosTable::Get().Lookup(angle, sine, cosine); }
};

}  // namespace

float PointLineDistance(const FPoint& a, const FPoint& b, const FPoint& p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float qx = p.x - a.x, qy = p.y - a.y;
  if (dx == 0.0f && dy == 0.0f) return GeometryLength(qx, qy);
  // For a = (0, 0), b = (10, 0), p = (5, 3) this gives -30 / 10 = -3, where PointSegmentDistance
  // gives +3.
  return (qx * dy - qy * dx) / GeometryLength(dx, dy);
}

float PointSegmentDistance(const FPoint& a, const FPoint& b, const FPoint& p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float qx = p.x - a.x, qy = p.y - a.y;
  if (dx == 0.0f && dy == 0.0f) return GeometryLength(qx, qy);
  const float len = GeometryLength(dx, dy);
  const float t = (qx * dx + qy * dy) / (len * len);
  const float cross = dx * qy - dy * qx;
  if (t >= 0.0f && t <= 1.0f) return cross / len;
  // Past an end the perpendicular no longer meets the segment. With a = (0, 0), b = (10, 0), p =
  // (13, 4), t is 1.3 and the result is the distance 5 to b, positive as cross is 40.
  const float end = t < 0.0f ? GeometryLength(qx, qy) : GeometryLength(p.x - b.x, p.y - b.y);
  return cross < 0.0f ? -end : end;
}

FPoint SegmentIntersection(const FPoint& p1, const FPoint& p2, const FPoint& p3, const FPoint& p4) {
  const FPoint none{kNoPoint, kNoPoint};
  if (!RangesOverlap(p1.x, p2.x, p3.x, p4.x) || !RangesOverlap(p1.y, p2.y, p3.y, p4.y)) {
    return none;
  }
  const float ax = p2.x - p1.x, ay = p2.y - p1.y;
  const float bx = p3.x - p4.x, by = p3.y - p4.y;
  const float cx = p1.x - p3.x, cy = p1.y - p3.y;
  const float d = ay * bx - ax * by;
  // alpha / d is the position along p1-p2 and beta / d the one along p3-p4. For (0,0)-(4,4) and
  // (0,4)-(4,0), d = -32 and alpha = beta = -16, so t = 0.5 and they meet at (2, 2).
  const float alpha = by * cx - bx * cy;
  if (OutsideParameter(alpha, d)) return none;
  const float beta = ax * cy - ay * cx;
  if (OutsideParameter(beta, d)) return none;
  // Overlapping collinear segments have alpha = beta = 0 and pass both tests, so this check must
  // come before the division.
  if (d == 0.0f) return none;
  const float t = alpha / d;
  return {p1.x + t * ax, p1.y + t * ay};
}

float SegmentXAtY(const FPoint& p0, const FPoint& p1, float y) {
  // The equal-height test also keeps the division below from dividing by zero.
  if ((y < p0.y && y < p1.y) || (y > p0.y && y > p1.y) || p0.y == p1.y) return kNoPoint;
  return p0.x + (y - p0.y) / (p1.y - p0.y) * (p1.x - p0.x);
}

float LineXAtY(const FPoint& p0, const FPoint& p1, float y) {
  if (p0.y == p1.y) return kNoPoint;
  return p0.x + (y - p0.y) / (p1.y - p0.y) * (p1.x - p0.x);
}

uint32_t SubtractRect(const IRect& a, const IRect& b, IRect out[4]) {
  const IRect o{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  if (o.right <= o.left || o.bottom <= o.top) {
    // An empty a also ends here and comes back as one empty rectangle.
    out[0] = a;
    return 1;
  }
  if (o == a) return 0;
  uint32_t n = 0;
  const bool topStrip = b.top > a.top;
  const bool bottomStrip = b.bottom < a.bottom;
  if (topStrip) out[n++] = {a.left, a.top, a.right, b.top};
  if (bottomStrip) out[n++] = {a.left, b.bottom, a.right, a.bottom};
  // The top and bottom strips take the full width, so the side pieces are limited to the rows
  // between them and nothing overlaps. {0,0,10,10} minus {2,3,6,8} gives areas 30, 20, 10 and 20,
  // which is 100 - 20.
  const int32_t t = topStrip ? b.top : a.top;
  const int32_t u = bottomStrip ? b.bottom : a.bottom;
  if (b.left > a.left) out[n++] = {a.left, t, b.left, u};
  if (b.right < a.right) out[n++] = {b.right, t, a.right, u};
  return n;
}

IRect FitRectCentred(const IRect& r, const IRect& box) {
  // In 64 bits: the products of image sizes overflow 32 bits.
  const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
  const int64_t W = int64_t{box.right} - box.left, H = int64_t{box.bottom} - box.top;
  auto at = [](int64_t v) { return static_cast<int32_t>(v); };
  if (w <= W && h <= H) {
    const int64_t left = box.left + (W - w) / 2, top = box.top + (H - h) / 2;
    return {at(left), at(top), at(left + w), at(top + h)};
  }
  // The side with the smaller scale limits the fit; the floats just pick the branch, and the size
  // is worked out in integers. 400 x 200 in a 100 x 100 box at the origin gives n = 50 and {0, 25,
  // 100, 75}.
  if (static_cast<float>(H) / static_cast<float>(h) >
      static_cast<float>(W) / static_cast<float>(w)) {
    // A zero-sized content rectangle has no proportions to keep: it gets no height.
    const int64_t n = w != 0 ? h * W / w : 0;
    const int64_t top = box.top + (H - n) / 2;
    return {box.left, at(top), box.right, at(top + n)};
  }
  const int64_t n = h != 0 ? w * H / h : 0;
  const int64_t left = box.left + (W - n) / 2;
  return {at(left), box.top, at(left + n), box.bottom};
}

IRect RotateRectAboutPoint(const IRect& r, float angle, const IPoint& centre) {
  const Turn turn(angle);
  const int32_t xs[2] = {WrapSub(r.left, centre.x), WrapSub(r.right, centre.x)};
  const int32_t ys[2] = {WrapSub(r.top, centre.y), WrapSub(r.bottom, centre.y)};
  // These starting bounds assume that turned corners stay within 0x1FFFFFFF of the centre on both
  // axes.
  int32_t minX = 0x1FFFFFFF, minY = 0x1FFFFFFF, maxX = -0x1FFFFFFF, maxY = -0x1FFFFFFF;
  for (int32_t y : ys) {
    for (int32_t x : xs) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const int32_t tx = RoundHalfAway(fx * turn.cosine - fy * turn.sine);
      const int32_t ty = RoundHalfAway(fx * turn.sine + fy * turn.cosine);
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  return RectOffset({minX, minY, maxX, maxY}, centre);
}

IRect RotateRectAboutCentre(const IRect& r, float angle) {
  // The centre passed on has whole coordinates, so a rectangle of odd width or height turns about
  // a point beside its exact middle.
  return RotateRectAboutPoint(r, angle, RectCenter(r));
}

FRect RotateFRectAboutPoint(const FRect& r, float angle, const FPoint& centre) {
  const Turn turn(angle);
  const float xs[2] = {r.left - centre.x, r.right - centre.x};
  const float ys[2] = {r.top - centre.y, r.bottom - centre.y};
  float minX = 1e23f, minY = 1e23f, maxX = -1e23f, maxY = -1e23f;
  for (float y : ys) {
    for (float x : xs) {
      const float tx = x * turn.cosine - y * turn.sine;
      const float ty = x * turn.sine + y * turn.cosine;
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  return {minX + centre.x, minY + centre.y, maxX + centre.x, maxY + centre.y};
}

FRect RotateFRectAboutCentre(const FRect& r, float angle) {
  return RotateFRectAboutPoint(r, angle, FRectCenter(r));
}

void RotateRectCorners(const IRect& r, float angle, const FPoint& centre, float out[8]) {
  const Turn turn(angle);
  const IPoint corners[4] = {RectTopLeft(r), RectTopRight(r), RectBottomRight(r),
                             RectBottomLeft(r)};
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(corners[i].x) - centre.x;
    const float y = static_cast<float>(corners[i].y) - centre.y;
    out[2 * i] = x * turn.cosine - y * turn.sine + centre.x;
    out[2 * i + 1] = y * turn.cosine + x * turn.sine + centre.y;
  }
}
