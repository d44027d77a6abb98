#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// Where a dragged swatch lands, from the pointer in the target section's holder. `own` says the
// target is the dragged swatch's own list, `ownIndex` its place there; `count` is the holder's
// child count, the add item included. The marker is placed in the holder.
struct SwatchDrop {
  int32_t index = -1;
  IPoint marker{};
};

// Grid of chips: `cell` is the cell size, `sectionHeight` the section's height.
SwatchDrop SwatchGridDrop(IPoint at, int32_t cell, int32_t sectionHeight, int32_t count, bool own,
                          int32_t ownIndex, int32_t markerWidth);
// Rows with names: `row` is the row height.
SwatchDrop SwatchListDrop(IPoint at, int32_t row, int32_t count, bool own, int32_t ownIndex,
                          int32_t markerHeight);
