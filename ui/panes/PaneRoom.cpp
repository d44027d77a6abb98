#include "ui/panes/PaneRoom.h"

#include <algorithm>

namespace {

PaneClearAreaSource gClearAreaSource = nullptr;

int32_t Width(const IRect& r) { return r.right - r.left; }
int32_t Height(const IRect& r) { return r.bottom - r.top; }

bool Fits(const IRect& pane, const IRect& bounds) {
  return Width(pane) <= Width(bounds) && Height(pane) <= Height(bounds);
}

// One axis moved into [lo, hi) as a span of `size`: by the overhang at the far end, then so that
// its start is inside.
int32_t MovedInto(int32_t start, int32_t size, int32_t lo, int32_t hi) {
  if (start + size > hi) start = hi - size;
  return std::max(start, lo);
}

// Level 2: every area; 1: all but the other panes; 0: the essential ones.
std::vector<IRect> AreasOf(const std::vector<PaneClearArea>& areas, int level) {
  std::vector<IRect> out;
  for (const PaneClearArea& a : areas) {
    const int kept = a.essential ? 0 : a.pane ? 2 : 1;
    if (kept <= level && Width(a.area) > 0 && Height(a.area) > 0) out.push_back(a.area);
  }
  return out;
}

}  // namespace

void SetPaneClearAreaSource(PaneClearAreaSource source) { gClearAreaSource = source; }
PaneClearAreaSource GetPaneClearAreaSource() { return gClearAreaSource; }

bool FindClearPlace(const IRect& pane, const IRect& bounds, const std::vector<IRect>& areas,
                    IPoint& topLeft) {
  const int32_t w = Width(pane), h = Height(pane);
  if (w <= 0 || h <= 0 || !Fits(pane, bounds)) return false;
  // The nearest clear place lies where the pane stands, against an edge of an area or of the
  // bounds on one axis, or in a corner of two of them.
  std::vector<int32_t> xs{std::clamp(pane.left, bounds.left, bounds.right - w), bounds.left,
                          bounds.right - w};
  std::vector<int32_t> ys{std::clamp(pane.top, bounds.top, bounds.bottom - h), bounds.top,
                          bounds.bottom - h};
  for (const IRect& a : areas) {
    xs.push_back(a.right);
    xs.push_back(a.left - w);
    ys.push_back(a.bottom);
    ys.push_back(a.top - h);
  }
  bool found = false;
  int64_t best = 0;
  for (const int32_t y : ys) {
    if (y < bounds.top || y + h > bounds.bottom) continue;
    for (const int32_t x : xs) {
      if (x < bounds.left || x + w > bounds.right) continue;
      const bool clear = std::none_of(areas.begin(), areas.end(), [&](const IRect& a) {
        return x < a.right && x + w > a.left && y < a.bottom && y + h > a.top;
      });
      if (!clear) continue;
      const int64_t dx = int64_t{x} - pane.left, dy = int64_t{y} - pane.top;
      const int64_t distance = dx * dx + dy * dy;
      if (!found || distance < best) {
        found = true;
        best = distance;
        topLeft = {x, y};
      }
    }
  }
  return found;
}

IPoint ChoosePanePlace(const IRect& pane, const IRect& screen, const IRect& main,
                       const std::vector<PaneClearArea>& areas) {
  const IRect inner{std::max(screen.left, main.left), std::max(screen.top, main.top),
                    std::min(screen.right, main.right), std::min(screen.bottom, main.bottom)};
  const bool inMain = Width(inner) > 0 && Height(inner) > 0 && Fits(pane, inner);
  const std::vector<IRect> levels[3] = {AreasOf(areas, 2), AreasOf(areas, 1), AreasOf(areas, 0)};
  IPoint at{};
  for (const IRect* bounds : {inMain ? &inner : nullptr, &screen}) {
    if (bounds == nullptr) continue;
    for (const std::vector<IRect>& kept : levels)
      if (FindClearPlace(pane, *bounds, kept, at)) return at;
  }
  const IRect& bounds = inMain ? inner : screen;
  return {MovedInto(pane.left, Width(pane), bounds.left, bounds.right),
          MovedInto(pane.top, Height(pane), bounds.top, bounds.bottom)};
}
