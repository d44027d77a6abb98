#include "framework/widgets/InvalidateSegment.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/widgets/CWidget.h"

namespace {

int32_t RoundSat(float v) { return SaturateToInt32(v > 0.0f ? v + 0.5f : v - 0.5f); }
int32_t TruncSat(float v) { return SaturateToInt32(v); }

}  // namespace

uint32_t SegmentPieces(FPoint p0, FPoint p1, float width, int64_t first, int64_t last,
                       SegmentPieceSink sink, void* context) {
  if (!std::isfinite(width) || width < 0.0f || !std::isfinite(p0.x) || !std::isfinite(p0.y) ||
      !std::isfinite(p1.x) || !std::isfinite(p1.y)) {
    return 0;
  }
  const float len = std::sqrt((p1.x - p0.x) * (p1.x - p0.x) + (p1.y - p0.y) * (p1.y - p0.y));
  if (!(len > 0.0f) || !std::isfinite(len)) return 0;
  const float h = width * 0.5f + 1.0f;
  // Pieces run along the long axis (a) and span the line plus h across it (b).
  const bool steep = std::fabs(p1.x - p0.x) <= std::fabs(p1.y - p0.y);
  float a0 = steep ? p0.y : p0.x, b0 = steep ? p0.x : p0.y;
  float a1 = steep ? p1.y : p1.x, b1 = steep ? p1.x : p1.y;
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const float da = a1 - a0, db = b1 - b0;
  const float longest = len + width + 2.0f;
  const float step = db == 0.0f ? longest : std::min(std::fabs(da * 20.0f / db), longest);
  auto across = [&](int32_t a) { return (static_cast<float>(a) - a0) / da * db + b0; };
  uint32_t sent = 0;
  auto emit = [&](int32_t from, int32_t to) {
    if (to <= first || from > last) return;
    const float ba = across(from), bb = across(to);
    const int32_t lo = TruncSat(std::min(ba, bb) - h);
    const int32_t hi = RoundSat(std::max(ba, bb) + h + 0.5f);
    sink(context, steep ? IRect{lo, from, hi, to} : IRect{from, lo, to, hi});
    ++sent;
  };
  const int32_t start = RoundSat(a0 - (h - 1.0f));
  auto row = [&](int64_t k) {
    return RoundSat(static_cast<float>(start) + static_cast<float>(k) * step);
  };
  // Rows grow with k, so the pieces before `first` are skipped by arithmetic, not by walking
  // them; the walk starts a little early to absorb rounding.
  int64_t k = 1;
  if (first > start && step > 0.0f) {
    const double skip = std::floor((static_cast<double>(first) - start) / step) - 8.0;
    if (skip > 1.0) k = static_cast<int64_t>(std::min(skip, 1e15));
  }
  int32_t previous = k == 1 ? start : row(k - 1);
  for (;; ++k) {
    if (previous > last) return sent;
    const int32_t next = row(k);
    if (!(static_cast<float>(next) < a1)) break;
    emit(previous, next);
    previous = next;
  }
  emit(previous, RoundSat(h + a1 + 0.5f));
  return sent;
}

namespace {

struct Target {
  CWidget* widget;
  IRect area;
};

void InvalidatePiece(void* context, const IRect& piece) {
  auto* target = static_cast<Target*>(context);
  const IRect r = RectIntersection(piece, target->area);
  if (!RectIsEmpty(r)) target->widget->InvalidateLocalRect(r, 0);
}

}  // namespace

void InvalidateSegment(FPoint from, FPoint to, float width, CWidget* widget, uint32_t update) {
  if (widget == nullptr) return;
  Target target{widget, {0, 0, widget->GetWidth(), widget->GetHeight()}};
  if (!RectIsEmpty(target.area)) {
    const bool steep = std::fabs(to.x - from.x) <= std::fabs(to.y - from.y);
    const int64_t extent = steep ? target.area.bottom : target.area.right;
    (void)SegmentPieces(from, to, width, 0, extent - 1, InvalidatePiece, &target);  // a count
  }
  if (update != 0) widget->Update();
}
