#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

// Walks the source's cells over a rectangle tile by tile and lets `adjust` write each into the
// destination (which may be the source). Cells of missing source tiles are never offered. A
// missing destination tile is made only for a result that holds paint, so adjusting never
// fills a layer with empty tiles. Both maps are held resident for the walk.
template <typename Adjust>
gCStatus WalkAdjustedCells(CPaintCellMap* destination, CPaintCellMap* source, const IRect& rect,
                           Adjust&& adjust) {
  if (destination == nullptr || source == nullptr) return kStatusBadParameter;
  const IRect bounds = source->GetBounds();
  if (!(destination->GetBounds() == bounds)) return kStatusBadParameter;
  const IRect area{std::max(rect.left, bounds.left), std::max(rect.top, bounds.top),
                   std::min(rect.right, bounds.right), std::min(rect.bottom, bounds.bottom)};
  if (area.left >= area.right || area.top >= area.bottom) return kStatusOk;
  gCStatus status = source->HoldResident();
  if (status != kStatusOk) {
    source->ReleaseResident();
    return status;
  }
  if (destination != source && (status = destination->HoldResident()) != kStatusOk) {
    destination->ReleaseResident();
    source->ReleaseResident();
    return status;
  }
  for (int32_t ty = area.top >> kPaintTileShift;
       ty <= (area.bottom - 1) >> kPaintTileShift && status == kStatusOk; ++ty) {
    for (int32_t tx = area.left >> kPaintTileShift;
         tx <= (area.right - 1) >> kPaintTileShift && status == kStatusOk; ++tx) {
      const int32_t index = source->TileIndexOf(tx << kPaintTileShift, ty << kPaintTileShift);
      CPaintCellMap::CPaintCellTile* in = source->GetTile(index, 1);
      if (in == nullptr) continue;
      CPaintCellMap::CPaintCellTile* out = destination->GetTile(index, 1);
      const int32_t x0 = std::max(area.left, tx << kPaintTileShift);
      const int32_t x1 = std::min(area.right, (tx + 1) << kPaintTileShift);
      const int32_t y0 = std::max(area.top, ty << kPaintTileShift);
      const int32_t y1 = std::min(area.bottom, (ty + 1) << kPaintTileShift);
      for (int32_t y = y0; y < y1 && status == kStatusOk; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          const int32_t at = ((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask);
          PaintCell result;
          if (!adjust(x, y, in->cells[at], &result)) continue;
          if (out == nullptr) {
            if (IsEmptyPaintCell(result)) continue;
            out = destination->GetTile(index, 0);
            if (out == nullptr) {
              status = kStatusNoMemory;
              break;
            }
          }
          out->cells[at] = result;
        }
      }
    }
  }
  if (destination != source) destination->ReleaseResident();
  source->ReleaseResident();
  return status;
}
