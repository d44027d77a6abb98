/*
 * Cuts a segment to a window and covers a wide segment with rectangles strung along its longer
 * axis. ThickLineBands joins the two steps: it clips its own copies of the end points, then passes
 * them to SegmentBands with a range that excludes nothing. SegmentBands relabels x and y as a long
 * axis and a cross axis, so flat and steep lines share one path, and swaps them back as each band
 * goes to the sink.
 */
#include "framework/core/LineClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr uint32_t kBelow = 1, kAbove = 2, kLeft = 4, kRight = 8;
// Each end point needs at most two moves; the rest is slack for rounding at the corners.
constexpr int kMaxClipSteps = 8;

bool Finite(float v) { return std::isfinite(v); }

// Half away from zero and truncation, saturating so far-off edges stay ordered.
int32_t RoundSat(float v) { return SaturateToInt32(v > 0.0f ? v + 0.5f : v - 0.5f); }
int32_t TruncSat(float v) { return SaturateToInt32(v); }

}  // namespace

uint32_t ClipSegmentToRect(float& x0, float& y0, float& x1, float& y1, const IRect& window) {
  if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1)) return 2;
  const float left = static_cast<float>(window.left);
  const float top = static_cast<float>(window.top);
  const float right = static_cast<float>(int64_t{window.right} - 1);
  const float bottom = static_cast<float>(int64_t{window.bottom} - 1);
  // A point gets at most one vertical and one horizontal bit, and 0 only when inside. Two codes
  // sharing a bit therefore mean both ends lie beyond the same edge, so nothing can be inside.
  // With an empty window no point gets 0, and the result is 2.
  auto outcode = [&](float x, float y) {
    uint32_t c = 0;
    if (y > bottom) {
      c = kBelow;
    } else if (y < top) {
      c = kAbove;
    }
    if (x < left) {
      c |= kLeft;
    } else if (x > right) {
      c |= kRight;
    }
    return c;
  };
  uint32_t c0 = outcode(x0, y0), c1 = outcode(x1, y1);
  for (int step = 0; step <= kMaxClipSteps; ++step) {
    if ((c0 | c1) == 0) return 0;
    if ((c0 & c1) != 0) return 2;
    const bool first = c0 != 0;
    const uint32_t c = first ? c0 : c1;
    float x, y;
    // The two codes share no bit here, so the other end is not beyond this edge and the divisor
    // cannot be 0. Moving (0, -10) of a segment to (20, 10) onto top 0 gives x = 0 + 10 * 20 / 20
    // = 10.
    if (c & kBelow) {
      y = bottom;
      x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    } else if (c & kAbove) {
      y = top;
      x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    } else if (c & kRight) {
      x = right;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else {
      x = left;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    // A NaN compares false with every edge, so outcode would call it inside.
    if (!Finite(x) || !Finite(y)) return 2;
    if (first) {
      x0 = x;
      y0 = y;
      c0 = outcode(x0, y0);
    } else {
      x1 = x;
      y1 = y;
      c1 = outcode(x1, y1);
    }
  }
  return 2;
}

uint32_t SegmentBands(FPoint p0, FPoint p1, float width, int64_t first, int64_t last, BandSink sink,
                      void* context) {
  if (!Finite(width) || width < 0.0f || !Finite(p0.x) || !Finite(p0.y) || !Finite(p1.x) ||
      !Finite(p1.y)) {
    return 0;
  }
  const float len = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
  if (!(len > 0.0f) || !Finite(len)) return 0;
  // Half the width plus one pixel of margin; width 2 gives 2.
  const float h = width * 0.5f + 1.0f;
  // Bands run along the major axis (a) and span the line plus h across (b).
  const bool steep = std::fabs(p1.x - p0.x) <= std::fabs(p1.y - p0.y);
  float a0 = steep ? p0.y : p0.x, b0 = steep ? p0.x : p0.y;
  float a1 = steep ? p1.y : p1.x, b1 = steep ? p1.x : p1.y;
  // Both coordinates swap together, so the line stays the same while a now grows from start to
  // end.
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const float da = a1 - a0, db = b1 - b0;
  const float longest = len + width + 2.0f;
  // One step is the distance along a in which the line drifts 20 across: da 100 and db 50 give 40.
  // A level line has no drift, and `longest` outruns it, leaving a single band.
  const float step = db == 0.0f ? longest : std::min(std::fabs(da * 20.0f / db), longest);
  auto across = [&](int32_t a) { return (static_cast<float>(a) - a0) / da * db + b0; };
  uint32_t bands = 0;
  auto emit = [&](int32_t from, int32_t to) {
    // Bands are half-open but first..last is inclusive, hence <= on one side and > on the other.
    if (to <= first || from > last) return;
    const float ba = across(from), bb = across(to);
    // With h 2 and a line going from 10 to 30 across, the band spans 8 to 33.
    const int32_t lo = TruncSat(std::min(ba, bb) - h);
    const int32_t hi = RoundSat(std::max(ba, bb) + h + 0.5f);
    if (sink != nullptr) sink(context, steep ? IRect{lo, from, hi, to} : IRect{from, lo, to, hi});
    ++bands;
  };
  const int32_t start = RoundSat(a0 - (h - 1.0f));
  auto row = [&](int64_t k) {
    return RoundSat(static_cast<float>(start) + static_cast<float>(k) * step);
  };
  // Rows grow with k, so the bands before `first` are skipped by arithmetic rather than walked
  // (a ray thousands of pixels long past a small widget); the walk starts a few bands early
  // to absorb rounding.
  int64_t k = 1;
  if (first > start && step > 0.0f) {
    // With start 0, step 40 and first 1000, 25 steps less 8 leave k = 17, and the walk resumes at
    // row 16, which is 640. The cap keeps the cast within 64 bits.
    const double skip = std::floor((static_cast<double>(first) - start) / step) - 8.0;
    if (skip > 1.0) k = static_cast<int64_t>(std::min(skip, 1e15));
  }
  int32_t previous = k == 1 ? start : row(k - 1);
  for (;; ++k) {
    if (previous > last) return bands;
    const int32_t next = row(k);
    if (!(static_cast<float>(next) < a1)) break;
    emit(previous, next);
    previous = next;
  }
  // The last band absorbs the remainder and runs past the end point: a1 100 with h 2 ends at 103.
  emit(previous, RoundSat(h + a1 + 0.5f));
  return bands;
}

uint32_t ThickLineBands(FPoint p0, FPoint p1, float width, const IPoint& size, BandSink sink,
                        void* context) {
  if (!Finite(width) || width < 0.0f) return 0;
  if (ClipSegmentToRect(p0.x, p0.y, p1.x, p1.y, {0, 0, size.x, size.y}) != 0) return 0;
  // Only the centre line was clipped, so bands near an edge can reach past the surface by about
  // half the width.
  return SegmentBands(p0, p1, width, INT64_MIN, INT64_MAX, sink, context);
}
