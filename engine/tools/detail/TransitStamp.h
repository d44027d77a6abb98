#pragma once
#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "framework/image/CImNav.h"

// What the stamping tools share when they lay coverage into a layer's transit tiles.

// The target's mask when a selection or stencil limits painting, else null.
inline const CImNav16* StampMask(const StrokeTarget& target) {
  return target.scratchCells && target.scratchCells->GetMap() && target.selection &&
                 target.selection->IsLocked()
             ? target.selection
             : nullptr;
}

// A mask pixel's weight: 0 blocks the pixel, 255 leaves it free, between paints it partly.
inline uint32_t StampMaskWeight(uint16_t pixel) {
  const uint32_t m = static_cast<uint16_t>(~pixel);
  return (m >> 8) * (m & 255u) / 255u;
}

// Before a partly masked pixel of a tile is stamped, the layer's tile as it was goes into the
// before-paint map, once: bands share the map, so the check is made again under the lock.
inline void KeepBeforePaintTile(const StrokeTarget& target, int32_t tileIndex, std::mutex& lock) {
  CPaintCellMap* before = target.scratchCells->GetMap();
  if (before->HasTile(tileIndex)) return;
  std::lock_guard<std::mutex> guard(lock);
  if (before->HasTile(tileIndex)) return;
  // An unpainted tile is kept as an empty one, so paint laid on it later is not taken for what
  // was there before; a tile that cannot be made or kept leaves the pixel to the mask alone.
  const CPaintCellMap::CPaintCellTile* tile = target.cells->GetMap()->GetTile(tileIndex, 0);
  if (tile) (void)before->StoreTile(tileIndex, tile);
}

// The row's transit values from column x on, within its tile; null when the tile is missing and
// `create` is false, or cannot be made.
inline uint16_t* TransitRow(CPaintCellMap* map, int32_t x, int32_t y, bool create) {
  CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(x, y), create ? 0u : 1u);
  if (!tile) return nullptr;
  return tile->coverage + ((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask);
}

// In double, so both builds agree on the last bit.
inline float StampDistance(const FPoint& a, const FPoint& b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}
