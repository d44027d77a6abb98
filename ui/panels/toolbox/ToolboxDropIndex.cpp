/*
 * Turns a pointer position inside a section's grid into a drop: the place in the grid, the index
 * the model moves to and the marker's corner. The three drop rules work alike: they settle a cell
 * size, round the pointer to the nearer cell edge, keep the place in range and then allow for the
 * dragged cell's own removal. The autoscroll is separate and keeps its speed between calls.
 */
#include "ui/panels/toolbox/ToolboxDropIndex.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kToolboxGridColumns = 8;

// Past the middle of its row the pointer means the place after it.
int32_t RowIndex(int32_t y, int32_t h) {
  int32_t index = (y - 1) / h;
  if (y - 1 - index * h > h / 2) ++index;
  return index;
}

// The dragged cell leaves its place first, so later places drop by one: from 2, place 5 becomes
// target 4, and place 3 gives 2 again.
int32_t TargetOf(int32_t index, int32_t start) { return start < index ? index - 1 : index; }

}  // namespace

ToolboxDrop ToolboxItemDrop(IPoint at, int32_t gridHeight, int32_t count, int32_t start,
                            int32_t markerHeight) {
  ToolboxDrop drop;
  if (count <= 0) return drop;
  // Takes the one-pixel gaps out: three 40-pixel cells make a 123-pixel grid, and 121 / 3 gives
  // 40.
  const int32_t h = std::max(1, (gridHeight + 1 - count) / count);
  drop.index = std::clamp(RowIndex(at.y, h), 0, count);
  drop.target = TargetOf(drop.index, start);
  drop.marker = {2, (h + 1) * drop.index - markerHeight / 2 - 1};
  return drop;
}

ToolboxDrop ToolboxSwatchListDrop(IPoint at, int32_t gridHeight, int32_t count, int32_t start,
                                  int32_t markerHeight) {
  ToolboxDrop drop;
  if (count <= 0) return drop;
  const int32_t h = std::max(1, gridHeight / count);
  drop.index = std::clamp(RowIndex(at.y, h), 0, count - 1);
  drop.target = TargetOf(drop.index, start);
  drop.marker = {2, h * drop.index - markerHeight / 2 - 1};
  return drop;
}

int32_t ToolboxSwatchGridCell(int32_t sectionWidth) {
  return std::max(1, (sectionWidth - 8) / kToolboxGridColumns);
}

ToolboxDrop ToolboxSwatchGridDrop(IPoint at, int32_t cell, int32_t sectionHeight, int32_t swatches,
                                  int32_t start, int32_t markerWidth) {
  ToolboxDrop drop;
  if (swatches < 0) return drop;
  const int32_t c = std::max(1, cell);
  const int32_t row = std::clamp(at.y / c, 0, std::max(0, sectionHeight / c - 1));
  int32_t column = at.x / c;
  if (at.x - column * c - 4 > c / 2) ++column;
  // Beyond the last cell (the new-swatch cell) the drop takes that cell's place: the end.
  if (row * kToolboxGridColumns + column > swatches) column = swatches - row * kToolboxGridColumns;
  drop.index = row * kToolboxGridColumns + column;
  drop.target = TargetOf(drop.index, start);
  drop.marker = {column * c - markerWidth / 2 + 4, row * c + 3};
  return drop;
}

int32_t ToolboxAutoscroll::Step(uint32_t now, bool outside) {
  if (!outside) {
    speed = 0.0f;
    timer = now;
    return 0;
  }
  // Taken before the speed grows: 1 pixel at first, 2 once the speed reaches 0.6, 6 at 5.0.
  const auto pixels = static_cast<int32_t>(std::lround(speed + 1.0f));
  if (now - timer > 100) {
    speed = std::min(5.0f, speed + 0.2f);
    timer = now;
  }
  return pixels;
}
