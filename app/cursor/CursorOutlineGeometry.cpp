// The outline's shapes worked out and invalidated: what a pointer move repaints.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineRows.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/SinCosTable.h"
#include "framework/widgets/CWidget.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Turns a cursor record into the area its outline covers and reports that area as rectangles to an
// OutlineInvalidator. Radii and axes come first, then corner points turned about the pen, then
// small rectangles hugging the band, so that little beside it is repainted. The corner points stay
// in the caller's shape array, in the form the drawing functions accept. TestEllipse serves both
// sides: painting passes it the drawn half band, while the row scan here passes a wider one.
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// The invalidated band reaches half a pixel further than the drawn one.
constexpr float kRingMargin = 2.75f;
// Half a pixel more than kRingMargin. It grows the airbrush and ellipse boxes and is also the half
// band of the ellipse scan, so box and scan agree.
constexpr float kBoxMargin = 3.25f;
constexpr float kThickLineWidth = 4.5f;
// A thick line is invalidated as boxes of this length along it.
constexpr float kLinePiece = 16.0f;
// A side of the ellipse slants, so one rectangle over many rows would grow wide; the cap keeps
// each one narrow.
constexpr int32_t kEllipseRowsPerRect = 20;

// Needs at least one point, since points[0] seeds all four edges.
IRect BoxOf(const FPoint* points, int32_t n, float grow) {
  float l = points[0].x, t = points[0].y, r = l, b = t;
  for (int32_t i = 1; i < n; ++i) {
    l = std::min(l, points[i].x);
    t = std::min(t, points[i].y);
    r = std::max(r, points[i].x);
    b = std::max(b, points[i].y);
  }
  // Left and top truncated; right and bottom rounded after adding 1.
  return IRect{TruncToInt32(l - grow), TruncToInt32(t - grow), RoundHalfAway(r + grow + 1.0f),
               RoundHalfAway(b + grow + 1.0f)};
}

void InvalidateBox(const IRect& box, OutlineInvalidator& out) {
  out.InvalidateRectF(FRect{static_cast<float>(box.left), static_cast<float>(box.top),
                            static_cast<float>(box.right), static_cast<float>(box.bottom)});
}

// The rectangles of one side of the ellipse scan, merged over consecutive rows.
struct SpanRect {
  bool open = false;
  // Left and right are both inclusive columns; the rows covered are top to top + rows - 1.
  int32_t left = 0, right = 0, top = 0, rows = 0;

  // Does nothing while closed, so the scan may call it for every row without a span.
  void Flush(OutlineInvalidator& out) {
    if (!open) return;
    out.InvalidateRectF(FRect{static_cast<float>(left), static_cast<float>(top),
                              static_cast<float>(right + 1), static_cast<float>(top + rows)});
    open = false;
  }
  // The row is not checked against the previous one: the caller must flush at a gap, or rows would
  // stop matching the real height.
  void Add(int32_t y, int32_t l, int32_t r, OutlineInvalidator& out) {
    // Tested before the row is added, so a rectangle holds at most 20 rows and the next row opens
    // a new one.
    if (open && rows >= kEllipseRowsPerRect) Flush(out);
    if (!open) {
      open = true;
      left = l;
      right = r;
      top = y;
      rows = 1;
      return;
    }
    left = std::min(left, l);
    right = std::max(right, r);
    ++rows;
  }
};

// atan2 from a polynomial in plain float arithmetic (error about 1e-5): the library's differs
// between the two builds in its last bits, and the rim's dashes follow the angle exactly.
float OutlineAtan2(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float big = std::max(ax, ay);
  // Both inputs zero would give 0 / 0 below; the angle is taken as 0 instead.
  if (!(big > 0.0f)) return 0.0f;
  // The smaller over the larger keeps t within 0 to 1, where the polynomial holds; the lines after
  // it unfold the result. For y = 1, x = -1: t = 1, r = 0.7854, then pi - r = 2.3562.
  const float t = std::min(ax, ay) / big;
  const float s = t * t;
  float r = ((((-0.0134804700f * s + 0.0574773140f) * s - 0.1212390710f) * s + 0.1956359250f) * s -
             0.3329945970f) *
                s * t +
            t;
  if (ay > ax) r = kHalfPi - r;
  if (x < 0.0f) r = kPi - r;
  return y < 0.0f ? -r : r;
}

}  // namespace

bool IsOutlineRingTool(int32_t id) {
  switch (id) {
    case kToolCrayon:
    case kToolChalkEntry:
    case kToolPen:
    case kToolEraser:
    case kToolTube:
    case kToolWaterColour:
    case kToolGloopPen:
    case kToolStickerGun:
    case kToolSelection:
      return true;
    default:
      return false;
  }
}

bool IsOutlineSprayTool(int32_t id) {
  return id == kToolGlitter || id == kToolAirBrush || id == kToolCloneBrush;
}

// The negated comparisons also refuse edges that are not numbers. The far edges become exclusive
// by adding 1 after the floor, so 2.3 to 5.0 turns into 2 to 6, and an empty width still repaints
// one column.
void ViewOutlineInvalidator::InvalidateRectF(const FRect& r) {
  if (!(r.right >= r.left) || !(r.bottom >= r.top)) return;
  view_->InvalidateRect(
      IRect{static_cast<int32_t>(std::floor(r.left)), static_cast<int32_t>(std::floor(r.top)),
            static_cast<int32_t>(std::floor(r.right)) + 1,
            static_cast<int32_t>(std::floor(r.bottom)) + 1},
      0);
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and so would any differing padding.
bool SameRecordBits(const CursorOutlineRecord& a, const CursorOutlineRecord& b) {
  return std::memcmp(&a, &b, sizeof(CursorOutlineRecord)) == 0;
}

// Two straight pieces that meet at q = 0.5, at 0.75 for the oil brush and at 1 otherwise. Both
// start at 0.05 for q = 0; the final clamp holds the second curve at 1 from the middle on.
float OutlineResponse(float q, bool oilBrush) {
  float v = 0.0f;
  if (oilBrush)
    v = q < 0.5f ? 1.4f * q + 0.05f : std::min(0.75f + 0.25f * (2.0f * q - 1.0f), 1.0f);
  else
    v = q < 0.5f ? 1.9f * q + 0.05f : std::min(1.0f + 2.74f * (2.0f * q - 1.0f), 1.224f);
  return std::clamp(v, 0.0f, 1.0f);
}

float OutlineBiased(float p, float bias) {
  // A bias of 0 is the curve's limit: nothing until full pressure.
  if (!(bias > 0.0f)) return p >= 1.0f ? 1.0f : 0.0f;
  // Keeps 0 at 0 and 1 at 1 for a bias between 0 and 1, and takes p = 0.5 to the bias itself: with
  // bias 0.25 the divisor is 2 x 0.5 + 1 = 2, giving 0.25. A bias of 0.5 leaves p unchanged.
  return p / ((1.0f / bias - 2.0f) * (1.0f - p) + 1.0f);
}

// x and y are offsets in the shape's own axes. A quarter turn takes (1, 0) to (0, 1), which is one
// row down.
FPoint TurnAbout(FPoint c, float x, float y, float angle) {
  float s = 0.0f, k = 1.0f;
  SinCosTable::Get().Lookup(angle, s, k);
  return FPoint{c.x + x * k - y * s, c.y + x * s + y * k};
}

float RingRadiusOf(const CursorOutlineRecord& record) {
  const bool full = record.toolId == kToolPaletteKnife || record.toolId == kToolPaintRoller;
  return full ? record.radius : 0.9f * record.radius;
}

void EllipseAxes(const CursorOutlineRecord& record, bool minimum, float* a, float* b) {
  *a = 0.9f * record.radius;
  *b = 0.9f * record.radius2;
  // Limits the axis ratio to 10: radius 100 and radius2 2 give a = 90 and b = 1.8, raised to 9.
  if (minimum) *b = std::max(*b, 0.1f * *a);
}

// Covers the band with twelve rectangles, four caps and eight corner pieces, leaving the middle of
// a large ring alone. For rr = 97.25 the radii are r1 = 100 and r0 = 94.5, so h = 50, w = 86.6, m
// = 66.8, acrossIn = 37.8 and acrossOut = 74.4.
void InvalidateRing(FPoint c, float rr, OutlineInvalidator& out) {
  const float r1 = rr + kRingMargin, r0 = rr - kRingMargin;
  // Half and 0.866 are the sine and cosine of 30 degrees, so the caps' outer corners lie on the
  // outer circle and the corner pieces can start exactly there.
  const float h = r1 / 2.0f, w = r1 * 0.8660254f;
  // The corner pieces reach in to where the inner edge of the band crosses the diagonal, so the
  // band's inner part there is repainted too.
  const float m = std::max(r0, 0.0f) * 0.70710678f;
  // Where the inner circle does not reach w, for rr up to about 38, the root would be of a
  // negative number; the piece then starts at the centre line.
  const float acrossIn = r0 > w ? std::sqrt(r0 * r0 - w * w) : 0.0f;
  const float acrossOut = std::sqrt(std::max(r1 * r1 - m * m, 0.0f));
  // Caps above, below, left and right.
  out.InvalidateRectF(FRect{c.x - h, c.y - r1, c.x + h, c.y - w});
  out.InvalidateRectF(FRect{c.x - h, c.y + w, c.x + h, c.y + r1});
  out.InvalidateRectF(FRect{c.x - r1, c.y - h, c.x - w, c.y + h});
  out.InvalidateRectF(FRect{c.x + w, c.y - h, c.x + r1, c.y + h});
  // Eight corner pieces: along a cap's direction from w to m, across from the inner circle.
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sy = -1; sy <= 1; sy += 2) {
      const float fx = static_cast<float>(sx), fy = static_cast<float>(sy);
      // Beside the vertical caps (along y), then beside the horizontal ones (along x).
      const float ax0 = c.x + fx * acrossIn, ax1 = c.x + fx * acrossOut;
      // Between m and w the inner circle comes nearest the axis at w and the outer one lies
      // furthest out at m, which is why those two give the piece's sides.
      const float ay0 = c.y + fy * m, ay1 = c.y + fy * w;
      // A negative sign swaps the ends, and a rectangle with reversed edges is refused by the
      // view's invalidator, hence the min and max.
      out.InvalidateRectF(
          FRect{std::min(ax0, ax1), std::min(ay0, ay1), std::max(ax0, ax1), std::max(ay0, ay1)});
      const float bx0 = c.x + fx * m, bx1 = c.x + fx * w;
      const float by0 = c.y + fy * acrossIn, by1 = c.y + fy * acrossOut;
      out.InvalidateRectF(
          FRect{std::min(bx0, bx1), std::min(by0, by1), std::max(bx0, bx1), std::max(by0, by1)});
    }
  }
}

void InvalidateThickLine(FPoint p, FPoint q, float width, OutlineInvalidator& out) {
  // The drawing cuts its ends along a row or a column, which reaches past a round end by up to
  // half the width again; the rounding of the end rows adds half a pixel.
  const float half = width * 0.75f + 1.0f;
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // An end that is infinite or not a number would make the piece count's conversion to an integer
  // undefined, so nothing is reported.
  if (!std::isfinite(length)) return;
  // Boxes of short pieces, so a long diagonal repaints little beside the line.
  const int32_t pieces = std::clamp(static_cast<int32_t>(std::ceil(length / kLinePiece)), 1, 4096);
  // A length of 40 gives three pieces of 13.3. A line of no length still gets one, a square of
  // twice half around the point.
  for (int32_t i = 0; i < pieces; ++i) {
    const float t0 = static_cast<float>(i) / static_cast<float>(pieces);
    const float t1 = static_cast<float>(i + 1) / static_cast<float>(pieces);
    const float x0 = p.x + dx * t0, y0 = p.y + dy * t0, x1 = p.x + dx * t1, y1 = p.y + dy * t1;
    out.InvalidateRectF(FRect{std::min(x0, x1) - half, std::min(y0, y1) - half,
                              std::max(x0, x1) + half, std::max(y0, y1) + half});
  }
}

// Measures along the ray from the centre through the pixel: rho2 is the squared distance to the
// rim on that ray and d the signed gap, negative inside. Expects a to be the larger semi-axis, as
// the early limits rely on it.
EllipseBand TestEllipse(float dx, float dy, float a, float b, float angle, float halfBand) {
  EllipseBand band;
  band.dist2 = dx * dx + dy * dy;
  const float lo = std::max(b - halfBand, 0.0f), hi = a + halfBand;
  // Beyond the reach of the widest semi-axis the rim is never nearer: no angle to work out.
  if (band.dist2 > hi * hi * 1.21f) {
    // rho2 is below dist2 here, so callers comparing the two still see the pixel as outside; phi
    // is not worked out.
    band.rho2 = hi * hi;
    band.d = std::sqrt(band.dist2) - hi;
    return band;
  }
  // At angle 0 a pixel straight above the centre gets phi = 0, and rho2 comes out as b squared: a
  // then lies along the row.
  band.phi = OutlineAtan2(-dx, dy) + angle - kPi;
  float s = 0.0f, k = 1.0f;
  OutlineSinCos(band.phi, s, k);
  const float c2 = (a * k) * (a * k), s2 = (b * s) * (b * s);
  const float sum = c2 + s2;
  if (!(sum > 0.0f)) return band;
  band.rho2 = a * a * b * b / sum;
  band.d = std::sqrt(band.dist2) - std::sqrt(band.rho2);
  if (band.dist2 < lo * lo || band.dist2 > hi * hi) return band;
  const float bi = std::max(b - halfBand, 0.0f), ai = std::max(a - halfBand, 0.0f);
  // The squared bounds are averages weighted by c2 and s2; with no half band the same formula
  // gives rho2. With b = 30 and a half band of 3.25, phi = 0 accepts distances from 26.75 to
  // 33.25.
  const float inner2 = (c2 * bi * bi + s2 * ai * ai) / sum;
  const float outer2 =
      (c2 * (b + halfBand) * (b + halfBand) + s2 * (a + halfBand) * (a + halfBand)) / sum;
  band.inBand = inner2 <= band.dist2 && band.dist2 <= outer2;
  return band;
}

// Bit j of the result is set when column j is in the band. A result of -1 means the caller must
// test the columns singly; d and dist are then unwritten, as they are when all four columns are
// too far away.
int32_t TestEllipseBand4(const float dx[4], float dy, float a, float b, float angle, float halfBand,
                         float d[4], float dist[4]) {
#if defined(__SSE2__)
  // TestEllipse's float steps lane by lane: the angle's polynomial, the table's lookup and the
  // band's bounds; the choices become masks.
  const __m128 zero = _mm_setzero_ps(), x = _mm_loadu_ps(dx), vdy = _mm_set1_ps(dy);
  const __m128 dist2 = _mm_add_ps(_mm_mul_ps(x, x), _mm_set1_ps(dy * dy));
  const float lo = std::max(b - halfBand, 0.0f), hi = a + halfBand;
  const __m128 near = _mm_cmple_ps(dist2, _mm_set1_ps(hi * hi * 1.21f));
  if (_mm_movemask_ps(near) == 0) return 0;
  // OutlineAtan2(-dx, dy).
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 yv = _mm_xor_ps(x, signBit), xv = vdy;
  const __m128 ax = _mm_andnot_ps(signBit, xv), ay = _mm_andnot_ps(signBit, yv);
  const __m128 big = _mm_max_ps(ax, ay);
  const __m128 nonZero = _mm_cmpgt_ps(big, zero);
  // Lanes at the centre divide by 1 instead of 0, and their angle is cleared to 0 further down,
  // matching OutlineAtan2's early return.
  const __m128 t =
      _mm_div_ps(_mm_min_ps(ax, ay),
                 _mm_or_ps(_mm_andnot_ps(nonZero, _mm_set1_ps(1.0f)), _mm_and_ps(nonZero, big)));
  const __m128 sq = _mm_mul_ps(t, t);
  __m128 poly = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(-0.0134804700f), sq), _mm_set1_ps(0.0574773140f));
  poly = _mm_sub_ps(_mm_mul_ps(poly, sq), _mm_set1_ps(0.1212390710f));
  poly = _mm_add_ps(_mm_mul_ps(poly, sq), _mm_set1_ps(0.1956359250f));
  poly = _mm_sub_ps(_mm_mul_ps(poly, sq), _mm_set1_ps(0.3329945970f));
  // The multiplications keep the scalar order; regrouping them could change the last bits and make
  // the two paths disagree at the band's edge.
  __m128 r = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(poly, sq), t), t);
  const __m128 steep = _mm_cmpgt_ps(ay, ax);
  r = _mm_or_ps(_mm_and_ps(steep, _mm_sub_ps(_mm_set1_ps(kHalfPi), r)), _mm_andnot_ps(steep, r));
  const __m128 back = _mm_cmplt_ps(xv, zero);
  r = _mm_or_ps(_mm_and_ps(back, _mm_sub_ps(_mm_set1_ps(kPi), r)), _mm_andnot_ps(back, r));
  r = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(yv, zero), _mm_xor_ps(r, signBit)),
                _mm_andnot_ps(_mm_cmplt_ps(yv, zero), r));
  r = _mm_and_ps(nonZero, r);
  const __m128 phi = _mm_sub_ps(_mm_add_ps(r, _mm_set1_ps(angle)), _mm_set1_ps(kPi));
  __m128 sn, cs;
  if (!OutlineSinCos4(phi, &sn, &cs)) return -1;
  const __m128 va = _mm_set1_ps(a), vb = _mm_set1_ps(b);
  const __m128 ak = _mm_mul_ps(va, cs), bs = _mm_mul_ps(vb, sn);
  const __m128 c2 = _mm_mul_ps(ak, ak), s2 = _mm_mul_ps(bs, bs);
  const __m128 sum = _mm_add_ps(c2, s2);
  const __m128 summed = _mm_cmpgt_ps(sum, zero);
  // Lanes whose sum is 0 divide by 1 and are dropped by the mask below, where the scalar test
  // returns early.
  const __m128 safeSum =
      _mm_or_ps(_mm_and_ps(summed, sum), _mm_andnot_ps(summed, _mm_set1_ps(1.0f)));
  const __m128 rho2 = _mm_div_ps(_mm_set1_ps(a * a * b * b), safeSum);
  const __m128 root = _mm_sqrt_ps(dist2);
  const float bi = std::max(b - halfBand, 0.0f), ai = std::max(a - halfBand, 0.0f);
  const float bo = b + halfBand, ao = a + halfBand;
  const __m128 inner2 =
      _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(c2, _mm_set1_ps(bi)), _mm_set1_ps(bi)),
                            _mm_mul_ps(_mm_mul_ps(s2, _mm_set1_ps(ai)), _mm_set1_ps(ai))),
                 safeSum);
  const __m128 outer2 =
      _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(c2, _mm_set1_ps(bo)), _mm_set1_ps(bo)),
                            _mm_mul_ps(_mm_mul_ps(s2, _mm_set1_ps(ao)), _mm_set1_ps(ao))),
                 safeSum);
  __m128 in = _mm_and_ps(near, summed);
  in = _mm_and_ps(in, _mm_and_ps(_mm_cmpge_ps(dist2, _mm_set1_ps(lo * lo)),
                                 _mm_cmple_ps(dist2, _mm_set1_ps(hi * hi))));
  in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(inner2, dist2), _mm_cmple_ps(dist2, outer2)));
  // Written for all four lanes, refused ones included, so a value counts only where its bit is
  // set.
  _mm_storeu_ps(d, _mm_sub_ps(root, _mm_sqrt_ps(rho2)));
  _mm_storeu_ps(dist, root);
  return _mm_movemask_ps(in);
#else
  (void)dx, (void)dy, (void)a, (void)b, (void)angle, (void)halfBand, (void)d, (void)dist;
  return -1;
#endif
}

void InvalidateRectOutline(const CursorOutlineRecord& record, FPoint shape[4],
                           OutlineInvalidator& out) {
  const FPoint c{record.pen.x, record.pen.y};
  const float r = record.radius, r2 = record.radius2, turn = kHalfPi - record.angle;
  // Corners go round the perimeter, so each one and the next form a side; another order would draw
  // diagonals.
  shape[0] = TurnAbout(c, r2, -r, turn);
  shape[1] = TurnAbout(c, r2, r, turn);
  shape[2] = TurnAbout(c, -r2, r, turn);
  shape[3] = TurnAbout(c, -r2, -r, turn);
  for (int i = 0; i < 4; ++i)
    InvalidateThickLine(shape[i], shape[(i + 1) % 4], kThickLineWidth, out);
}

// Fills only shape[0] and shape[1], the ends of a line centred on the pen: factor 0.5 and radius
// 40 make it 40 pixels long.
void InvalidateKnifeMark(const CursorOutlineRecord& record, float factor, FPoint shape[4],
                         OutlineInvalidator& out) {
  const FPoint c{record.pen.x, record.pen.y};
  const float turn = kHalfPi - record.angle;
  shape[0] = TurnAbout(c, 0.0f, -factor * record.radius, turn);
  shape[1] = TurnAbout(c, 0.0f, factor * record.radius, turn);
  InvalidateThickLine(shape[0], shape[1], kThickLineWidth, out);
}

void InvalidateAirbrushOutline(const CursorOutlineRecord& record, FPoint shape[4],
                               OutlineInvalidator& out) {
  const float big = 0.9f * record.radius + kBoxMargin, t = record.pen.tilt;
  // Tilt 1 gives a square reaching big both ways. Tilt 0 stretches it to 2.4 big behind and leaves
  // 0.1 big in front. The margin is already in big, so BoxOf adds none.
  const float back = -big * (1.0f + 1.4f * (1.0f - t));
  const float front = big * (0.1f + 0.9f * t * t / (1.0f - 0.7654321f * (1.0f - t * t)));
  float s = 0.0f, k = 1.0f;
  SinCosTable::Get().Lookup(record.angle, s, k);
  // Turns the opposite way to TurnAbout, with the signs of both sine terms swapped, so the two are
  // not interchangeable.
  const auto place = [&](float x, float y) {
    return FPoint{record.pen.x + x * k + y * s, record.pen.y - x * s + y * k};
  };
  shape[0] = place(-big, back);
  shape[1] = place(big, back);
  shape[2] = place(big, front);
  shape[3] = place(-big, front);
  InvalidateBox(BoxOf(shape, 4, 0.0f), out);
}

// Bounds the turned rectangle around the ellipse. The corners are stored without the margin; only
// the returned box has it.
IRect EllipseBox(const CursorOutlineRecord& record, bool minimum, FPoint shape[4]) {
  float a = 0.0f, b = 0.0f;
  EllipseAxes(record, minimum, &a, &b);
  const FPoint c{record.pen.x, record.pen.y};
  const float turn = record.angle - kHalfPi;
  shape[0] = TurnAbout(c, b, -a, turn);
  shape[1] = TurnAbout(c, b, a, turn);
  shape[2] = TurnAbout(c, -b, a, turn);
  shape[3] = TurnAbout(c, -b, -a, turn);
  return BoxOf(shape, 4, kBoxMargin);
}

void InvalidateEllipseRing(const CursorOutlineRecord& record, bool minimum, FPoint shape[4],
                           OutlineInvalidator& out) {
  float a = 0.0f, b = 0.0f;
  EllipseAxes(record, minimum, &a, &b);
  const IRect box = EllipseBox(record, minimum, shape);
  // A flat ellipse has little or no hole to spare, so its whole box is repainted. Testing b first
  // keeps the division away from zero.
  if (!(b > 0.0f) || a / b > 4.0f) {
    InvalidateBox(box, out);
    return;
  }
  const int32_t middle = box.top + (box.bottom - box.top) / 2;
  SpanRect left, right;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    // The first run of band columns gives the left span, the second the right one.
    int32_t runs = 0, first[2] = {0, 0}, last[2] = {0, 0};
    bool inRun = false;
    // Every third column is enough because the tested band is 6.5 pixels thick; the 3 added at
    // each end covers the columns stepped over. Hits at 30 and 33 become the span 27 to 36.
    for (int32_t x = box.left; x < box.right; x += 3) {
      const EllipseBand band =
          TestEllipse(static_cast<float>(x) - record.pen.x, static_cast<float>(y) - record.pen.y, a,
                      b, record.angle, kBoxMargin);
      if (band.inBand) {
        if (!inRun) {
          inRun = true;
          if (runs < 2) first[runs] = x;
          ++runs;
        }
        if (runs <= 2) last[runs - 1] = x;
      } else {
        inRun = false;
      }
    }
    // An empty row above the middle may only come before the band begins; below it the band has
    // ended.
    if (runs == 0 && y > middle) break;
    // A row with a single run, as at the ellipse's top and bottom, goes to the left rectangle
    // alone, and the right one is closed.
    if (runs >= 1)
      left.Add(y, first[0] - 3, last[0] + 3, out);
    else
      left.Flush(out);
    if (runs >= 2)
      right.Add(y, first[1] - 3, last[1] + 3, out);
    else
      right.Flush(out);
  }
  // The scan can end with rectangles still open; without these calls their rows would never be
  // reported.
  left.Flush(out);
  right.Flush(out);
}
