/*
 * Gives a paint map new cells by resizing, turning or distorting it. The Build functions write
 * their result into a separate map, and Reshape runs such a builder and swaps the result into this
 * map. Around that swap it refuses while navigators hold the map, pages the cells in first and
 * pages them out again if they were paged before. HandOverCells does the same swap for a map that
 * was built earlier. Ownership of a built map passes along with its pointer, so each failure path
 * deletes it.
 */
#include <algorithm>
#include <utility>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/cells/TransformCells.h"

namespace {

// The side comes in as 64 bits so that a sum or a 32-bit value can be tested alike; zero is an
// allowed side.
bool SideFits(int64_t side) { return side >= 0 && side <= kMaxPaintMapSide; }

// A new map of the given size, or the status why not.
gCStatus NewMap(int32_t width, int32_t height, CPaintCellMap** made) {
  *made = nullptr;
  auto* map = new CPaintCellMap();
  if (!map) return kStatusNoMemory;
  const gCStatus sized = map->Resize(width, height);
  if (sized != kStatusOk) {
    delete map;
    return sized;
  }
  *made = map;
  return kStatusOk;
}

}  // namespace

// A builder may return success with a null map, which means there is nothing to change: the tiles
// stay and the map is only paged out again if it was paged.
template <typename Build>
gCStatus CPaintCellMap::Reshape(Build&& build) {
  // Navigators point into the tiles about to change hands.
  if (holders_ != 0) return kStatusInvalidObject;
  const bool wasPaged = pageFile_ != nullptr;
  if (wasPaged) {
    const gCStatus in = PageIn();
    if (in != kStatusOk) return in;
  }
  CPaintCellMap* built = nullptr;
  const gCStatus status = build(&built);
  if (status != kStatusOk || !built) {
    delete built;
    // The cells are whole; a failed page-out leaves them resident, which loses nothing.
    if (wasPaged) (void)PageOut();
    return status;
  }
  AdoptTiles(built);
  // The new cells are in place by now, so an error from here concerns the paging out alone.
  return wasPaged ? PageOut() : kStatusOk;
}

// Takes ownership of the built map and deletes it. Callers must have checked holders_ first, since
// this map's tiles are freed at once. Stroke coverage not yet merged is dropped with the transit
// tiles.
void CPaintCellMap::AdoptTiles(CPaintCellMap* built) {
  FreeTransitTiles();
  FreeTiles();
  // The slot arrays change hands whole, so the hand-over cannot fail; the built map leaves
  // with this map's emptied arrays.
  std::swap(tiles_, built->tiles_);
  std::swap(transitTiles_, built->transitTiles_);
  // pageFile_ is not swapped: it stays with this map, while the offsets go with the tile slots
  // they belong to.
  std::swap(pageOffsets_, built->pageOffsets_);
  std::swap(tilesAcross_, built->tilesAcross_);
  std::swap(tilesDown_, built->tilesDown_);
  std::swap(tileCount_, built->tileCount_);
  std::swap(bounds_, built->bounds_);
  std::swap(sizeValid_, built->sizeValid_);
  delete built;
}

// Consumes the built map on failure too, so the caller must not touch it afterwards; only a map
// passed to itself is left alone. The old cells are about to be dropped, so they are not paged in.
gCStatus CPaintCellMap::HandOverCells(CPaintCellMap* built) {
  if (!built || built == this || !built->IsResident()) {
    if (built != this) delete built;
    return kStatusBadParameter;
  }
  if (holders_ != 0) {
    delete built;
    return kStatusInvalidObject;
  }
  const bool wasPaged = pageFile_ != nullptr;
  AdoptTiles(built);
  return wasPaged ? PageOut() : kStatusOk;
}

gCStatus CPaintCellMap::BuildResizedCells(const CellResizeRequest& r, CPaintCellMap** built) {
  *built = nullptr;
  if (!SideFits(r.width) || !SideFits(r.height)) return kStatusBadParameter;
  // An unchanged size returns success without a map, which Reshape takes as nothing to do.
  if (sizeValid_ && r.width == bounds_.right && r.height == bounds_.bottom) return kStatusOk;
  CPaintCellMap* map = nullptr;
  gCStatus status = NewMap(r.width, r.height, &map);
  if (status != kStatusOk) return status;
  if (r.mode != 0) {
    // Both navigators end with this block, before the map they point into can be deleted below.
    CPaintCellNav dst(map, nullptr), src(this, nullptr);
    status = src.GetStatus() != kStatusOk ? src.GetStatus()
                                          : ScaleCells(&dst, &src, r.linear == 1 ? 1u : 0u);
  } else {
    // Offsets may be anything a request holds: the sums are taken in 64 bits.
    int64_t left = r.offset.x, top = r.offset.y;
    // For a map 100 wide, an offset of -30 and a new width of 50, left is -30 and right 70.
    // Clipping makes the target 0..50, and fromX 30 makes the source 30..80.
    int64_t right = left + bounds_.right, bottom = top + bounds_.bottom;
    const int64_t fromX = left < 0 ? -left : 0, fromY = top < 0 ? -top : 0;
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, r.width);
    bottom = std::min<int64_t>(bottom, r.height);
    // An offset that pushes all cells outside the new size is no error: the result is then an
    // empty map.
    if (right > left && bottom > top) {
      const IRect to{static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
      const IRect from{static_cast<int32_t>(fromX), static_cast<int32_t>(fromY),
                       static_cast<int32_t>(fromX + (right - left)),
                       static_cast<int32_t>(fromY + (bottom - top))};
      CPaintCellNav dst(map, &to), src(this, &from);
      status = src.GetStatus() != kStatusOk ? src.GetStatus() : CopyCells(&dst, &src);
    }
  }
  if (status != kStatusOk) {
    delete map;
    return status;
  }
  *built = map;
  return kStatusOk;
}

// Turn 1 is clockwise, 0 counter-clockwise and 2 a half turn. In a map 4 wide and 3 high, cell (3,
// 0) goes to (2, 3), (0, 0) and (0, 2) respectively. With freeSource the source tiles are gone on
// success, so the caller must then replace them.
gCStatus CPaintCellMap::BuildTurn(int32_t turn, bool freeSource, CPaintCellMap** built) {
  *built = nullptr;
  if (!sizeValid_) return kStatusInvalidObject;
  // A navigator keeps a paged map resident for the build.
  CPaintCellNav hold(this, nullptr);
  if (hold.GetStatus() != kStatusOk) return hold.GetStatus();
  const int32_t W = bounds_.right, H = bounds_.bottom;
  CPaintCellMap* map = nullptr;
  const gCStatus made = turn == 2 ? NewMap(W, H, &map) : NewMap(H, W, &map);
  if (made != kStatusOk) return made;
  auto target = [&](int32_t x, int32_t y, int32_t* tx, int32_t* ty) {
    if (turn == 1) {
      *tx = H - 1 - y, *ty = x;
    } else if (turn == 0) {
      *tx = y, *ty = W - 1 - x;
    } else {
      *tx = W - 1 - x, *ty = H - 1 - y;
    }
  };
  // Every target tile that will take paint is made before anything is read or freed, so that a
  // shortage fails with every cell still in place.
  for (int32_t i = 0; i < tileCount_; ++i) {
    const CPaintCellTile* tile = tiles_[i].load(std::memory_order_acquire);
    if (!tile) continue;
    const IRect r = TileRect(i);
    // Neighbouring cells often land in the same target tile; remembering its index spares a
    // GetTile call for each.
    int32_t last = -1;
    // Edge tiles can reach past the map, and a cell beyond W or H would turn into a negative
    // target position.
    for (int32_t y = r.top; y < std::min(r.bottom, H); ++y)
      for (int32_t x = r.left; x < std::min(r.right, W); ++x) {
        // Empty cells ask for no tile, so sparse paint stays sparse after the turn.
        if (IsEmptyPaintCell(tile->cells[((y - r.top) << kPaintTileShift) + (x - r.left)]))
          continue;
        int32_t tx, ty;
        target(x, y, &tx, &ty);
        const int32_t index = map->TileIndexOf(tx, ty);
        if (index == last) continue;
        last = index;
        if (!map->GetTile(index, 0)) {
          delete map;
          return kStatusNoMemory;
        }
      }
  }
  // Nothing from here on can fail, which is what allows source tiles to be freed along the way.
  for (int32_t band = 0; band < tilesDown_; ++band) {
    for (int32_t column = 0; column < tilesAcross_; ++column) {
      const int32_t i = band * tilesAcross_ + column;
      const CPaintCellTile* tile = tiles_[i].load(std::memory_order_acquire);
      if (!tile) continue;
      const IRect r = TileRect(i);
      for (int32_t y = r.top; y < std::min(r.bottom, H); ++y)
        for (int32_t x = r.left; x < std::min(r.right, W); ++x) {
          int32_t tx, ty;
          target(x, y, &tx, &ty);
          // The first pass made a tile for each cell with paint, so a null tile here means that
          // the cell is empty and can be skipped.
          CPaintCellTile* into = map->GetTile(map->TileIndexOf(tx, ty), 1);
          if (into)
            into->cells[((ty & kPaintTileMask) << kPaintTileShift) + (tx & kPaintTileMask)] =
                tile->cells[((y - r.top) << kPaintTileShift) + (x - r.left)];
        }
    }
    // A band is freed only after all its columns are read. The exchange leaves null in the slot,
    // so FreeTiles will not delete the tile a second time.
    if (freeSource)
      for (int32_t column = 0; column < tilesAcross_; ++column)
        delete tiles_[band * tilesAcross_ + column].exchange(nullptr, std::memory_order_acq_rel);
  }
  *built = map;
  return kStatusOk;
}

// Leaves this map's cells untouched; the caller owns the result and can pass it to HandOverCells.
gCStatus CPaintCellMap::BuildQuarterTurn(uint32_t clockwise, CPaintCellMap** built) {
  return BuildTurn(clockwise ? 1 : 0, false, built);
}

gCStatus CPaintCellMap::BuildHalfTurn(CPaintCellMap** built) { return BuildTurn(2, false, built); }

gCStatus CPaintCellMap::BuildDistortedCells(const CellTransform& transform, IPoint size,
                                            CImage16* mask, CPaintCellMap** built) {
  *built = nullptr;
  if (!SideFits(size.x) || !SideFits(size.y)) return kStatusBadParameter;
  CPaintCellMap* map = nullptr;
  gCStatus status = NewMap(size.x, size.y, &map);
  if (status != kStatusOk) return status;
  {
    // The inner block ends the navigators before the map is deleted or handed out.
    CPaintCellNav dst(map, nullptr), src(this, nullptr);
    status = src.GetStatus() != kStatusOk ? src.GetStatus()
                                          : TransformCells(&dst, &src, transform, mask);
  }
  if (status != kStatusOk) {
    delete map;
    return status;
  }
  *built = map;
  return kStatusOk;
}

gCStatus CPaintCellMap::ResizeCells(const CellResizeRequest& request) {
  // Checked before Reshape so that a bad size fails without paging anything in; the builder checks
  // again because it can be called directly.
  if (!SideFits(request.width) || !SideFits(request.height)) return kStatusBadParameter;
  return Reshape([&](CPaintCellMap** built) { return BuildResizedCells(request, built); });
}

gCStatus CPaintCellMap::RotateQuarter(uint32_t clockwise) {
  // Each band of source tiles goes as soon as it is read: a turn needs little more memory than
  // the layer itself.
  return Reshape([&](CPaintCellMap** built) { return BuildTurn(clockwise ? 1 : 0, true, built); });
}

gCStatus CPaintCellMap::RotateHalf() {
  return Reshape([&](CPaintCellMap** built) { return BuildTurn(2, true, built); });
}

gCStatus CPaintCellMap::Distort(const CellTransform& transform, IPoint size, CImage16* mask) {
  return Reshape(
      [&](CPaintCellMap** built) { return BuildDistortedCells(transform, size, mask, built); });
}
