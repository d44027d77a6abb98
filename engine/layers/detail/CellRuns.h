#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCellMap.h"

// Walks columns x0 .. x1 of row y of a map in runs that lie in one tile: fn(x, cells, n) with
// the run's first cell, or null where no tile exists (read as empty). Columns and rows outside
// the map are left out. Lock-free: tiles are only read.
template <typename Fn>
void ForEachCellRun(const CPaintCellMap& map, int32_t y, int32_t x0, int32_t x1, Fn&& fn) {
  const IRect b = map.GetBounds();
  if (y < 0 || y >= b.bottom - b.top) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, b.right - b.left - 1);
  for (int32_t x = x0; x <= x1;) {
    const int32_t n = std::min(kPaintTileSide - (x & kPaintTileMask), x1 - x + 1);
    fn(x, map.PeekCell(x, y), n);
    x += n;
  }
}

// The stroke coverage of row y from column x for n columns of one tile run; null without a
// transit tile there.
inline const uint16_t* CoverageRun(CPaintCellMap& map, int32_t x, int32_t y) {
  const CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 1);
  return tile ? tile->coverage + ((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)
              : nullptr;
}

// Heights combined by a layer's bump blend: 0 the larger, 1 moved toward the value by w (an
// alpha 0..255 mapped onto 0..256), 2 the sum, held below overflow.
inline int32_t CombineHeight(int32_t height, int64_t value, uint32_t w, uint32_t bump) {
  if (bump == 1) {
    const int64_t k = (static_cast<int64_t>(std::min<uint32_t>(w, 255)) * 0x40807F) >> 22;
    const int64_t d = value - height;
    const int64_t step = d >= 0 ? (d * k + 127) / 256 : -((-d * k + 127) / 256);
    return static_cast<int32_t>(height + step);
  }
  if (bump == 2) return static_cast<int32_t>(std::min<int64_t>(height + value, INT32_MAX));
  return static_cast<int32_t>(std::max<int64_t>(height, value));
}
