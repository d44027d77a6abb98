#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// Where a dragged toolbox cell lands, from the pointer in the frame of its section's grid.
// Every rule takes its row height or cell size as at least 1: a grid squeezed below one pixel a
// cell, or a section under 16 pixels wide, would otherwise divide by zero.
struct ToolboxDrop {
  int32_t index = -1;   // the place in the grid, 0 to the count
  int32_t target = -1;  // the index the model moves to
  IPoint marker{};      // the marker's top left in the grid
};

// Item cells stacked one pixel apart in a grid of `gridHeight` holding `count` cells; `start` is
// the dragged object's place.
ToolboxDrop ToolboxItemDrop(IPoint at, int32_t gridHeight, int32_t count, int32_t start,
                            int32_t markerHeight);
// Swatch rows of a list layout: `count` swatch cells over `gridHeight`.
ToolboxDrop ToolboxSwatchListDrop(IPoint at, int32_t gridHeight, int32_t count, int32_t start,
                                  int32_t markerHeight);
// The swatch grid: eight cells a row; `cell` from ToolboxSwatchGridCell; `swatches` counts the
// swatch cells, the new-swatch cell after them being the last cell.
int32_t ToolboxSwatchGridCell(int32_t sectionWidth);
ToolboxDrop ToolboxSwatchGridDrop(IPoint at, int32_t cell, int32_t sectionHeight, int32_t swatches,
                                  int32_t start, int32_t markerWidth);

// The scroll of a drag held above or below the list: a step of the speed plus one, rounded,
// each time the pointer moves there; the speed grows by 0.2 every 100 ms up to 5.0 and drops to
// 0 as soon as the pointer is back inside.
struct ToolboxAutoscroll {
  float speed = 0.0f;
  uint32_t timer = 0;  // milliseconds
  // The pixels to scroll for a pointer move at `now`; 0 inside the list.
  int32_t Step(uint32_t now, bool outside);
};
