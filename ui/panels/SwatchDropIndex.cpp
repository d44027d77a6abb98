/*
 * Turns a pointer position into an insertion index and a marker position, by rounding to the
 * nearest gap between cells or rows. Both functions return index -1 when the size or the count is
 * not positive.
 */
#include "ui/panels/SwatchDropIndex.h"

#include <algorithm>

namespace {
constexpr int32_t kSwatchGridColumns = 8;
}  // namespace

SwatchDrop SwatchGridDrop(IPoint at, int32_t cell, int32_t sectionHeight, int32_t count, bool own,
                          int32_t ownIndex, int32_t markerWidth) {
  SwatchDrop drop;
  if (cell <= 0 || count <= 0) return drop;
  const int32_t rows = std::max(1, sectionHeight / cell);
  const int32_t row = std::clamp(at.y / cell, 0, rows - 1);
  int32_t column = at.x / cell;
  // Past the middle of a cell (its 4-pixel margin aside) the drop goes after it.
  if ((at.x % cell) - 4 > cell / 2) ++column;
  const int32_t n = own ? count - 1 : count;
  // Past the last item the drop goes to the add item's slot, the last child, so nothing lands
  // behind it.
  if (row * kSwatchGridColumns + column > n) column = count - 1 - row * kSwatchGridColumns;
  int32_t index = row * kSwatchGridColumns + column;
  // Taking the swatch out shifts its followers down: gap 10 with ownIndex 3 becomes index 9.
  if (own && ownIndex < index) --index;
  index = std::max(std::min(index, count), row * kSwatchGridColumns - 1);
  drop.index = index;
  drop.marker = {column * cell - markerWidth / 2 + 4, row * cell + 4};
  return drop;
}

SwatchDrop SwatchListDrop(IPoint at, int32_t row, int32_t count, bool own, int32_t ownIndex,
                          int32_t markerHeight) {
  SwatchDrop drop;
  if (row <= 0 || count <= 0) return drop;
  int32_t index = (at.y - 1) / row;
  if (((at.y - 1) % row) - 1 > row / 2) ++index;
  index = std::clamp(index, 0, count - 1);
  // Placed before the own-list shift, because the dragged row still fills its old slot on screen.
  drop.marker = {2, index * row - markerHeight / 2 - 1};
  if (own && ownIndex < index) --index;
  drop.index = index;
  return drop;
}
