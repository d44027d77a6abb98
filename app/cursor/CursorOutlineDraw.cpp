// The outline painted into the canvas view's image: a groove 4.5 pixels wide, lit like paint.
#include <algorithm>
#include <cmath>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineKept.h"
#include "app/cursor/detail/OutlineRows.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "framework/image/CImNav.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kDashDark = 0xFF202020u, kDashLight = 0xFFB0B0B0u;

// The pixels of [left, right) x [top, bottom) inside the paint's area.
bool ClipTo(const OutlinePaint& paint, IRect* box) {
  box->left = std::max(box->left, paint.area.left);
  box->top = std::max(box->top, paint.area.top);
  box->right = std::min(box->right, paint.area.right);
  box->bottom = std::min(box->bottom, paint.area.bottom);
  return box->left < box->right && box->top < box->bottom;
}

// c ± reach: the near edges truncated down, the far ones rounded after adding 0.5.
IRect ReachBox(FPoint c, float reach) {
  return IRect{static_cast<int32_t>(std::floor(c.x - reach)),
               static_cast<int32_t>(std::floor(c.y - reach)), RoundHalfAway(c.x + reach + 0.5f),
               RoundHalfAway(c.y + reach + 0.5f)};
}

// How far the four-column steps of span k may run past its end: up to the next span or the
// box's edge, where the exact test still refuses every column outside the band, so no column
// is visited twice and fewer are left to the one-column loop.
int32_t SpanLimit(const OutlineRowSpans& spans, int32_t k, int32_t right) {
  return k + 1 < spans.count ? spans.from[k + 1] : right;
}

// Rows' runs are worked out a block ahead of their pixels: one row's roots wait on no other's,
// so they overlap, where the pixels of a row between them would hold each up.
constexpr int32_t kRowsAhead = 32;

struct RingBand {
  float lo2, hi2, radius;
};

#if defined(__SSE2__)
// The ring's columns [x, to) four at a time, in the float steps of the one-column loop;
// returns where the columns left over start.
int32_t QueueRingColumns4(OutlinePaint& paint, int32_t y, float dy, int32_t x, int32_t to,
                          int32_t limit, float cx, const RingBand& band) {
  const __m128 vdy2 = _mm_set1_ps(dy * dy), vdy = _mm_set1_ps(dy);
  const __m128 lo2 = _mm_set1_ps(band.lo2), hi2 = _mm_set1_ps(band.hi2);
  const __m128 vcx = _mm_set1_ps(cx), zero = _mm_setzero_ps(), radius = _mm_set1_ps(band.radius);
  for (; x < to && x + 4 <= limit; x += 4) {
    const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), vcx);
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), vdy2);
    const __m128 root = _mm_sqrt_ps(d2);
    const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(d2, lo2), _mm_cmple_ps(d2, hi2)),
                                 _mm_cmpgt_ps(root, zero));
    const int bits = _mm_movemask_ps(in);
    if (bits == 0) continue;
    QueueOutlinePixels4(paint, x, y, _mm_sub_ps(root, radius), _mm_div_ps(dx, root),
                        _mm_div_ps(vdy, root), bits);
  }
  return x;
}

struct SprayBand {
  float s, k, offset, squash, stretch, lo2, hi2, big;
};

// The airbrush outline's columns [x, to) four at a time, in the float steps of the
// one-column loop; returns where the columns left over start.
int32_t QueueSprayColumns4(OutlinePaint& paint, int32_t y, int32_t x, int32_t to, int32_t limit,
                           float penX, float py, const SprayBand& band) {
  const __m128 vs = _mm_set1_ps(band.s), vk = _mm_set1_ps(band.k), vpy = _mm_set1_ps(py);
  const __m128 pyk = _mm_set1_ps(py * band.k), pys = _mm_set1_ps(py * band.s);
  const __m128 zero = _mm_setzero_ps(), signBit = _mm_set1_ps(-0.0f);
  for (; x < to && x + 4 <= limit; x += 4) {
    const __m128 px =
        _mm_sub_ps(_mm_set1_ps(penX), _mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)));
    const __m128 along = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(px, vs), pyk), _mm_set1_ps(band.offset));
    const __m128 across = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(px, vk), pys), _mm_set1_ps(band.squash));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(along, along), _mm_set1_ps(band.stretch)),
                                 _mm_mul_ps(across, across));
    const __m128 reach = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(px, px), _mm_mul_ps(vpy, vpy)));
    const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(d2, _mm_set1_ps(band.lo2)),
                                            _mm_cmple_ps(d2, _mm_set1_ps(band.hi2))),
                                 _mm_cmpgt_ps(reach, zero));
    const int bits = _mm_movemask_ps(in);
    if (bits == 0) continue;
    QueueOutlinePixels4(paint, x, y, _mm_sub_ps(_mm_sqrt_ps(d2), _mm_set1_ps(band.big)),
                        _mm_div_ps(_mm_xor_ps(px, signBit), reach),
                        _mm_div_ps(_mm_xor_ps(vpy, signBit), reach), bits);
  }
  return x;
}

// A sloping segment's columns [x, to) of one row four at a time, in the float steps of the
// one-column loop (its division included); returns where the columns left over start.
int32_t QueueSegmentColumns4(OutlinePaint& paint, int32_t y, int32_t x, int32_t to, float lineX,
                             float dy, float length, FPoint u) {
  const __m128 line = _mm_set1_ps(lineX), vdy = _mm_set1_ps(dy), vlength = _mm_set1_ps(length);
  const __m128 half = _mm_set1_ps(kOutlineHalfBand), magnitude = _mm_set1_ps(-0.0f);
  const __m128 ux = _mm_set1_ps(u.x), uy = _mm_set1_ps(u.y);
  for (; x + 4 <= to; x += 4) {
    const __m128 dx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)), line);
    const __m128 d = _mm_div_ps(_mm_mul_ps(dx, vdy), vlength);
    // Not past the half band: a distance that is no number is not past it either.
    const int bits = _mm_movemask_ps(_mm_cmpngt_ps(_mm_andnot_ps(magnitude, d), half));
    if (bits != 0) QueueOutlinePixels4(paint, x, y, d, ux, uy, bits);
  }
  return x;
}
#endif

}  // namespace

namespace {

// Draws the band of a shape through the paint's kept band when it has one: found and lit once
// over the whole image, then only styled under each clip.
void DrawThroughKept(OutlinePaint& paint, OutlineKeptShape shape,
                     void (*draw)(OutlinePaint& paint, const void* context), const void* context) {
  OutlineKept* kept = paint.kept;
  if (kept != nullptr && paint.image != nullptr) {
    shape.width = paint.image->GetWidth();
    shape.height = paint.image->GetHeight();
    // An outline on the move is drawn into each clip of its one repaint on its own; one that
    // stays for a later repaint has its band kept from then on.
    if (kept->Holds(shape, OutlineLights(paint)) ||
        (kept->AskedAgain(shape, paint.frame) && kept->Make(shape, paint, draw, context))) {
      kept->Paint(paint);
      return;
    }
  }
  draw(paint, context);
}

struct RingArgs {
  FPoint c;
  float rr;
};

// The ring's band columns [x, to) of row y (dy from the centre row), tested up to `limit`.
void QueueRingRun(OutlinePaint& paint, const OutlineRingRow& row, int32_t x, int32_t to,
                  int32_t limit) {
#if defined(__SSE2__)
  x = QueueRingColumns4(paint, row.y, row.dy, x, to, limit, row.cx,
                        RingBand{row.lo2, row.hi2, row.radius});
#endif
  for (; x < to; ++x) {
    const float dx = static_cast<float>(x) - row.cx;
    const float d2 = dx * dx + row.dy * row.dy;
    if (d2 < row.lo2 || d2 > row.hi2) continue;
    const float dist = std::sqrt(d2);
    if (!(dist > 0.0f)) continue;
    QueueOutlinePixel(paint, x, row.y, dist - row.radius, FPoint{dx / dist, row.dy / dist});
  }
}

// Twice the centre row as a whole number when the centre lies on a whole or half pixel (small
// enough that every row's dy is exact): the rows y and twice - y are then mirrors, their dy
// each other's negation bit for bit. -1 elsewhere.
int32_t MirrorSum(float cy) {
  const float twice = 2.0f * cy;
  if (!(std::fabs(twice) < 4194304.0f) || twice != std::floor(twice)) return -1;
  const auto sum = static_cast<int32_t>(twice);
  return sum >= 0 ? sum : -1;
}

void DrawRingBand(OutlinePaint& paint, const void* context) {
  const FPoint c = static_cast<const RingArgs*>(context)->c;
  const float rr = static_cast<const RingArgs*>(context)->rr;
  IRect box = ReachBox(c, rr + kOutlineHalfBand);
  if (!ClipTo(paint, &box)) return;
  const float lo = std::max(rr - kOutlineHalfBand, 0.0f), hi = rr + kOutlineHalfBand;
  const float lo2 = lo * lo, hi2 = hi * hi;
  // Float squares of these sizes round by far less than this.
  const double slack = 4.0 + 1e-5 * static_cast<double>(hi2);
  // Rows mirrored across the centre share their runs and their pixels' geometry, and are lit
  // as pairs; a kept band is made row by row, so it takes them one by one.
  const int32_t sum = paint.keeping == nullptr ? MirrorSum(c.y) : -1;
  if (QueueRingBandWide(paint, OutlineRingBand{box, sum, c.x, c.y, lo2, hi2, rr, slack})) {
    FlushOutlinePairs(paint);
    FlushOutlinePixels(paint);
    return;
  }
  OutlineRowSpans ahead[kRowsAhead];
  for (int32_t top = box.top; top < box.bottom; top += kRowsAhead) {
    const int32_t rows = std::min(kRowsAhead, box.bottom - top);
    for (int32_t i = 0; i < rows; ++i) {
      const double dy = static_cast<float>(top + i) - c.y;
      OutlineCircleColumns(dy, hi2, lo2, slack, c.x, box.left, box.right, &ahead[i]);
    }
    for (int32_t i = 0; i < rows; ++i) {
      const OutlineRowSpans& spans = ahead[i];
      const OutlineRingRow row{top + i, static_cast<float>(top + i) - c.y, c.x, lo2, hi2, rr};
      for (int32_t k = 0; k < spans.count; ++k)
        QueueRingRun(paint, row, spans.from[k], spans.to[k], SpanLimit(spans, k, box.right));
    }
  }
  FlushOutlinePixels(paint);
}

}  // namespace

void DrawRing(OutlinePaint& paint, FPoint c, float rr) {
  IRect box = ReachBox(c, rr + kOutlineHalfBand);
  if (!ClipTo(paint, &box)) return;
  OutlineKeptShape shape;
  shape.kind = kKeptRing;
  shape.values[0] = c.x;
  shape.values[1] = c.y;
  shape.values[2] = rr;
  const RingArgs args{c, rr};
  DrawThroughKept(paint, shape, &DrawRingBand, &args);
}

namespace {

struct EllipseArgs {
  const CursorOutlineRecord* record;
  bool minimum;
};

void DrawEllipseBand(OutlinePaint& paint, const void* context) {
  const CursorOutlineRecord& record = *static_cast<const EllipseArgs*>(context)->record;
  const bool minimum = static_cast<const EllipseArgs*>(context)->minimum;
  float a = 0.0f, b = 0.0f;
  EllipseAxes(record, minimum, &a, &b);
  const FPoint c{record.pen.x, record.pen.y};
  IRect box = ReachBox(c, a + kOutlineHalfBand);
  if (!ClipTo(paint, &box)) return;
  const bool dashed = record.radius2 > 0.0f ? record.radius / record.radius2 > 10.0f : true;
  const float reach2 = (a + kOutlineHalfBand) * (a + kOutlineHalfBand);
  const auto inside = [&](int32_t x, int32_t y) {
    const EllipseBand t = TestEllipse(static_cast<float>(x) - c.x, static_cast<float>(y) - c.y, a,
                                      b, record.angle, kOutlineHalfBand);
    return t.dist2 < t.rho2;
  };
  // The band lies between the true ellipses of semi-axes (a, b) grown and shrunk by the half
  // band, for the pixel's true angle; `grow` more either way covers the angle's polynomial
  // and table, whose error moves the rim by up to about a (a / b) 1e-5 pixels, and a grown
  // ellipse gains at least grow b / a along its rim.
  const double ratio = static_cast<double>(a) / std::max(static_cast<double>(b), 1.0);
  const double grow = 0.75 + 1e-4 * static_cast<double>(a) * ratio * ratio;
  const double outerA = static_cast<double>(a) + kOutlineHalfBand + grow;
  const double outerB = static_cast<double>(b) + kOutlineHalfBand + grow;
  const double innerA = static_cast<double>(a) - kOutlineHalfBand - grow;
  const double innerB = static_cast<double>(b) - kOutlineHalfBand - grow;
  // A hole too thin to bound safely is tested pixel by pixel.
  const bool hole = !dashed && innerA >= 4.0 && innerB >= 4.0;
  const double turn = static_cast<double>(record.angle);
  const OutlineEllipse outer = EllipseOf(outerA, outerB, turn);
  const OutlineEllipse inner = EllipseOf(innerA, innerB, turn);
  OutlineRowSpans ahead[kRowsAhead];
  for (int32_t top = box.top; top < box.bottom; top += kRowsAhead) {
    const int32_t rows = std::min(kRowsAhead, box.bottom - top);
    for (int32_t i = 0; i < rows; ++i) {
      const double rowDy = static_cast<double>(static_cast<float>(top + i) - c.y);
      const OutlineRowQuadratic outerRow = EllipseRow(outer, rowDy);
      const OutlineRowQuadratic innerRow = hole ? EllipseRow(inner, rowDy) : OutlineRowQuadratic{};
      OutlineBandColumns(outerRow, 1.0, innerRow, hole ? 1.0 : 0.0, 1e-9, static_cast<double>(c.x),
                         box.left, box.right, &ahead[i]);
    }
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t y = top + i;
      const OutlineRowSpans& spans = ahead[i];
      const float rowDyF = static_cast<float>(y) - c.y;
      const OutlineEllipseRow wide{y, rowDyF, c.x, a, b, record.angle};
      for (int32_t k = 0; k < spans.count; ++k) {
        int32_t x = spans.from[k];
        if (!dashed)
          x = QueueEllipseColumnsWide(paint, wide, x, spans.to[k], SpanLimit(spans, k, box.right));
        for (; x < spans.to[k]; ++x) {
          const float dx = static_cast<float>(x) - c.x, dy = rowDyF;
          if (!dashed && x + 4 <= SpanLimit(spans, k, box.right)) {
            // Four columns at once where the angles allow it.
            const float dxs[4] = {dx, static_cast<float>(x + 1) - c.x,
                                  static_cast<float>(x + 2) - c.x, static_cast<float>(x + 3) - c.x};
            float d[4], dist[4];
            int32_t bits = TestEllipseBand4(dxs, dy, a, b, record.angle, kOutlineHalfBand, d, dist);
            if (bits >= 0) {
#if defined(__SSE2__)
              const __m128 r = _mm_loadu_ps(dist);
              QueueOutlinePixels4(paint, x, y, _mm_loadu_ps(d), _mm_div_ps(_mm_loadu_ps(dxs), r),
                                  _mm_div_ps(_mm_set1_ps(dy), r),
                                  bits & _mm_movemask_ps(_mm_cmpgt_ps(r, _mm_setzero_ps())));
#else
              for (int32_t j = 0; j < 4; ++j, bits >>= 1)
                if ((bits & 1) != 0 && dist[j] > 0.0f)
                  QueueOutlinePixel(paint, x + j, y, d[j], FPoint{dxs[j] / dist[j], dy / dist[j]});
#endif
              x += 3;
              continue;
            }
          }
          const EllipseBand t = TestEllipse(dx, dy, a, b, record.angle, kOutlineHalfBand);
          if (!dashed) {
            if (!t.inBand) continue;
            const float dist = std::sqrt(t.dist2);
            if (!(dist > 0.0f)) continue;
            QueueOutlinePixel(paint, x, y, t.d, FPoint{dx / dist, dy / dist});
            continue;
          }
          // Too thin for the band: a one-pixel dashed rim just inside the ellipse.
          if (t.dist2 > reach2 || !(t.dist2 < t.rho2)) continue;
          bool rim = false;
          for (int32_t ny = -1; ny <= 1 && !rim; ++ny)
            for (int32_t nx = -1; nx <= 1 && !rim; ++nx)
              if ((nx != 0 || ny != 0) && !inside(x + nx, y + ny)) rim = true;
          if (!rim) continue;
          const float phi = std::fmod(t.phi, kTwoPi);
          const int32_t step = RoundHalfAway(phi * a);
          const uint32_t colour = (static_cast<uint32_t>(step) & 4u) != 0 ? kDashDark : kDashLight;
          paint.image->Row(y)[x] = colour;
        }
      }
    }
  }
  FlushOutlinePixels(paint);
}

}  // namespace

void DrawEllipseRing(OutlinePaint& paint, const CursorOutlineRecord& record, bool minimum) {
  float a = 0.0f, b = 0.0f;
  EllipseAxes(record, minimum, &a, &b);
  IRect box = ReachBox(FPoint{record.pen.x, record.pen.y}, a + kOutlineHalfBand);
  if (!ClipTo(paint, &box)) return;
  const EllipseArgs args{&record, minimum};
  const bool dashed = record.radius2 > 0.0f ? record.radius / record.radius2 > 10.0f : true;
  // The dashed rim takes nothing of the style: it is drawn as it is.
  if (dashed) {
    DrawEllipseBand(paint, &args);
    return;
  }
  OutlineKeptShape shape;
  shape.kind = kKeptEllipse;
  const float values[6] = {record.pen.x, record.pen.y, a, b, record.angle, record.radius};
  std::copy(values, values + 6, shape.values);
  DrawThroughKept(paint, shape, &DrawEllipseBand, &args);
}

void DrawAirbrushOutline(OutlinePaint& paint, const CursorOutlineRecord& record,
                         const FPoint shape[4]) {
  float l = shape[0].x, t = shape[0].y, r = l, b = t;
  for (int i = 1; i < 4; ++i) {
    l = std::min(l, shape[i].x);
    t = std::min(t, shape[i].y);
    r = std::max(r, shape[i].x);
    b = std::max(b, shape[i].y);
  }
  IRect box{static_cast<int32_t>(std::floor(l)), static_cast<int32_t>(std::floor(t)),
            static_cast<int32_t>(std::ceil(r)) + 1, static_cast<int32_t>(std::ceil(b)) + 1};
  if (!ClipTo(paint, &box)) return;
  const float big = 0.9f * record.radius, tilt = record.pen.tilt;
  float s = 0.0f, k = 1.0f;
  SinCosTable::Get().Lookup(record.angle, s, k);
  const float offset = 1.2f * (1.0f - tilt) * big, squash = 1.5f - 0.5f * tilt;
  const float stretch = 0.0625f * tilt + 0.9375f;
  const float lo = std::max(big - kOutlineHalfBand, 0.0f), hi = big + kOutlineHalfBand;
  const float lo2 = lo * lo, hi2 = hi * hi;
  const double slack = 4.0 + 1e-5 * static_cast<double>(hi2);
  // d2 as a quadratic in the column's distance X from the pen: along = -s X + a0,
  // across = -(k X + py s) x squash.
  const double ds = static_cast<double>(s), dk = static_cast<double>(k);
  const double st = static_cast<double>(stretch), sq2 = static_cast<double>(squash) * squash;
  OutlineRowSpans spans;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const float py = record.pen.y - static_cast<float>(y);
    const double a0 = static_cast<double>(py) * dk - static_cast<double>(offset);
    const double c0 = static_cast<double>(py) * ds;
    const OutlineRowQuadratic row{st * ds * ds + sq2 * dk * dk,
                                  2.0 * (sq2 * dk * c0 - st * ds * a0),
                                  st * a0 * a0 + sq2 * c0 * c0};
    OutlineBandColumns(row, hi2, row, lo2, slack, static_cast<double>(record.pen.x), box.left,
                       box.right, &spans);
    for (int32_t n = 0; n < spans.count; ++n) {
      int32_t x = spans.from[n];
#if defined(__SSE2__)
      x = QueueSprayColumns4(paint, y, x, spans.to[n], SpanLimit(spans, n, box.right), record.pen.x,
                             py, SprayBand{s, k, offset, squash, stretch, lo2, hi2, big});
#endif
      for (; x < spans.to[n]; ++x) {
        const float px = record.pen.x - static_cast<float>(x);
        const float along = px * s + py * k - offset;
        const float across = (px * k - py * s) * squash;
        const float d2 = along * along * stretch + across * across;
        if (d2 < lo2 || d2 > hi2) continue;
        const float dist = std::sqrt(d2);
        const float reach = std::sqrt(px * px + py * py);
        if (!(reach > 0.0f)) continue;
        QueueOutlinePixel(paint, x, y, dist - big, FPoint{-px / reach, -py / reach});
      }
    }
  }
  FlushOutlinePixels(paint);
}

void DrawThickSegment(OutlinePaint& paint, FPoint p, FPoint q) {
  if (q.y < p.y) std::swap(p, q);
  const float dx = q.x - p.x, dy = q.y - p.y;
  IRect box{static_cast<int32_t>(std::floor(std::min(p.x, q.x) - kOutlineHalfBand)),
            static_cast<int32_t>(std::floor(p.y - kOutlineHalfBand)),
            static_cast<int32_t>(std::ceil(std::max(p.x, q.x) + kOutlineHalfBand)) + 1,
            static_cast<int32_t>(std::ceil(q.y + kOutlineHalfBand)) + 1};
  if (std::fabs(dy) < 1e-10f) {
    // Horizontal: the rows within the band, from the smaller to the larger end column.
    const int32_t x0 = RoundHalfAway(std::min(p.x, q.x)), x1 = RoundHalfAway(std::max(p.x, q.x));
    box.left = std::max(box.left, x0);
    box.right = std::min(box.right, x1 + 1);
    if (!ClipTo(paint, &box)) return;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      const float d = static_cast<float>(y) - p.y;
      if (std::fabs(d) > kOutlineHalfBand) continue;
      const FPoint u{0.0f, std::fabs(d) / kOutlineHalfBand};
      for (int32_t x = box.left; x < box.right; ++x) QueueOutlinePixel(paint, x, y, d, u);
    }
    FlushOutlinePixels(paint);
    return;
  }
  const float length = std::sqrt(dx * dx + dy * dy);
  const bool steep = std::fabs(dx) <= std::fabs(dy);
  // A steep segment keeps the rows between its ends, a shallow one the columns.
  if (steep) {
    box.top = std::max(box.top, RoundHalfAway(p.y));
    box.bottom = std::min(box.bottom, RoundHalfAway(q.y) + 1);
  } else {
    box.left = std::max(box.left, RoundHalfAway(std::min(p.x, q.x)));
    box.right = std::min(box.right, RoundHalfAway(std::max(p.x, q.x)) + 1);
  }
  if (!ClipTo(paint, &box)) return;
  const float reach = kOutlineHalfBand * length / std::fabs(dy);
  const FPoint u{dy / length, -dx / length};
  for (int32_t y = box.top; y < box.bottom; ++y) {
    const float lineX = p.x + dx * (static_cast<float>(y) - p.y) / dy;
    const int32_t from = std::max(box.left, static_cast<int32_t>(std::floor(lineX - reach)));
    const int32_t to = std::min(box.right, static_cast<int32_t>(std::ceil(lineX + reach)) + 1);
    int32_t x = from;
#if defined(__SSE2__)
    x = QueueSegmentColumns4(paint, y, x, to, lineX, dy, length, u);
#endif
    for (; x < to; ++x) {
      const float d = (static_cast<float>(x) - lineX) * dy / length;
      if (std::fabs(d) > kOutlineHalfBand) continue;
      QueueOutlinePixel(paint, x, y, d, u);
    }
  }
  FlushOutlinePixels(paint);
}

void DrawRectOutline(OutlinePaint& paint, const FPoint shape[4]) {
  for (int i = 0; i < 4; ++i) DrawThickSegment(paint, shape[i], shape[(i + 1) % 4]);
}
