#include "PaneWalkLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "WholeWorld.h"

namespace whole {

namespace {

constexpr uint32_t kWalkMenuBar = 109100;
constexpr uint32_t kWalkMenuBarHandle = 109147;
constexpr uint32_t kWalkMenuTitle = 109105;
constexpr int kWalkMenuBarMargin = 10;
// The bar's titles are light on a dark ground; letters of one title stand closer than this.
constexpr int kTitleInk = 150;
constexpr int kTitleGap = 8;
constexpr int kBarGround = 70;
// The close box stands out this far from the title bar's ground, within this corner, above the
// first controls of a pane's tree.
constexpr int kCloseInk = 50;
constexpr int kCornerWidth = 60;
constexpr int kCornerHeight = 30;
// The pane's shadow beyond its tree on the right and below; the frame and its title bar take
// the rest of the window on the left and above.
constexpr int kPaneShadowReach = 11;
// How far the brush reaches beside its path, and the stroke's length.
constexpr int kWalkBrushReach = 40;
constexpr int kStrokeLength = 140;

int Luminance(uint32_t p) {
  return static_cast<int>(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
}

bool Meet(const Box& a, const Box& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

}  // namespace

std::vector<Box> MenuBarTitles(const Shot& main, const Layout& layout, size_t count) {
  std::vector<Box> titles;
  Box handle;
  int titleW = 0, titleH = 0;
  if (main.Empty() || !layout.ChildBox(kWalkMenuBar, kWalkMenuBarHandle, &handle) ||
      !layout.TreeSize(kWalkMenuTitle, &titleW, &titleH))
    return titles;
  // The bar's rows: those where its dark ground shows just after the handle. The paper above
  // is as light as the titles' text, the window's ground beside the paper less dark.
  const int from = kWalkMenuBarMargin + handle.right;
  int top = -1, bottom = -1;
  for (int y = 0; y < std::min(main.height, kWalkMenuBarMargin + 2 * titleH); ++y)
    if (from + 2 < main.width && Luminance(main.At(from + 2, y)) < kBarGround) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  if (top < 0) return titles;
  // The bar's edges carry a light line along their length: the titles stand in its middle.
  const int edge = (bottom - top) / 4;
  top += edge;
  bottom -= edge;
  auto inkAt = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (Luminance(main.At(x, y)) > kTitleInk) return true;
    return false;
  };
  // The handle's light edge may reach past its box.
  int x = from;
  while (x < main.width && inkAt(x)) ++x;
  int start = -1, last = -1;
  for (; x < main.width && titles.size() < count; ++x) {
    if (inkAt(x)) {
      if (start < 0) start = x;
      last = x;
    } else if (start >= 0 && x - last > kTitleGap) {
      titles.push_back({start, top, last + 1, bottom});
      start = -1;
    }
  }
  return titles;
}

Box PaneCloseBox(const Shot& pane) {
  const int left = std::max(0, pane.width - kCornerWidth);
  const int bottom = std::min(pane.height, kCornerHeight);
  // The box stands apart from the title bar's ground: dark on a light bar, light on a dark one.
  std::vector<int> lums;
  for (int y = 0; y < bottom; ++y)
    for (int x = left; x < pane.width; ++x) lums.push_back(Luminance(pane.At(x, y)));
  if (lums.empty()) return {};
  std::nth_element(lums.begin(), lums.begin() + static_cast<std::ptrdiff_t>(lums.size() / 2),
                   lums.end());
  const int ground = lums[lums.size() / 2];
  auto mark = [&](int x, int y) { return std::abs(Luminance(pane.At(x, y)) - ground) > kCloseInk; };
  // The frame's edges run through the whole corner: a column or row dark for most of it is a
  // border, not the box.
  std::vector<bool> borderColumn(static_cast<size_t>(pane.width), false);
  std::vector<bool> borderRow(static_cast<size_t>(std::max(bottom, 0)), false);
  for (int x = left; x < pane.width; ++x) {
    int n = 0;
    for (int y = 0; y < bottom; ++y) n += mark(x, y) ? 1 : 0;
    borderColumn[static_cast<size_t>(x)] = n * 10 > bottom * 7;
  }
  for (int y = 0; y < bottom; ++y) {
    int n = 0;
    for (int x = left; x < pane.width; ++x) n += mark(x, y) ? 1 : 0;
    borderRow[static_cast<size_t>(y)] = n * 10 > (pane.width - left) * 7;
  }
  Box found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < bottom; ++y)
    for (int x = left; x < pane.width; ++x)
      if (!borderRow[static_cast<size_t>(y)] && !borderColumn[static_cast<size_t>(x)] &&
          mark(x, y)) {
        found.left = std::min(found.left, x);
        found.top = std::min(found.top, y);
        found.right = std::max(found.right, x + 1);
        found.bottom = std::max(found.bottom, y + 1);
      }
  const int w = found.right - found.left, h = found.bottom - found.top;
  // The box is a small square; anything else is some other drawing in the corner.
  if (w < 8 || h < 8 || w > 24 || h > 24) return {};
  return found;
}

Point TreeOriginInWindow(const Window& pane, int treeWidth, int treeHeight) {
  return {pane.width - kPaneShadowReach - treeWidth, pane.height - kPaneShadowReach - treeHeight};
}

std::vector<Point> StrokeClearOf(const Window& main, const std::vector<Box>& covered) {
  const Box canvas = CanvasRegion(main);
  for (int y = canvas.top + kWalkBrushReach; y + kWalkBrushReach < canvas.bottom; y += 30)
    for (int x = canvas.left + kWalkBrushReach; x + kStrokeLength + kWalkBrushReach < canvas.right;
         x += 60) {
      const Box reach = Box{x, y, x + kStrokeLength, y + 1}.Grown(kWalkBrushReach);
      if (std::none_of(covered.begin(), covered.end(),
                       [&](const Box& b) { return Meet(b, reach); }))
        return {{x, y}, {x + kStrokeLength / 2, y}, {x + kStrokeLength, y}};
    }
  return {};
}

size_t DifferencesOutside(const Shot& a, const Shot& b, const Box& region,
                          const std::vector<Box>& excluded) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  size_t n = 0;
  for (int y = std::max(region.top, 0); y < std::min(region.bottom, a.height); ++y)
    for (int x = std::max(region.left, 0); x < std::min(region.right, a.width); ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      const Point p{x, y};
      if (std::none_of(excluded.begin(), excluded.end(),
                       [&](const Box& box) { return box.Holds(p); }))
        ++n;
    }
  return n;
}

}  // namespace whole
