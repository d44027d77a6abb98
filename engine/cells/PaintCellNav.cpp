/*
 * Walks a clipped rectangle of a paint cell map and samples colours between cells. The constructor
 * fixes the rectangle and takes a hold on the map that the destructor gives back, so tile pointers
 * are used only in between. Access goes two ways: a cursor (MoveTo, then Step, with PutPlaneValue
 * writing through it) and stateless runs (Span, TransitSpan) that the fill and image routines loop
 * over. Both translate rectangle positions to map positions, then to a tile and an offset in it.
 * Sampling reads the four cells around a 16.16 position, counting absent ones as empty.
 */
#include "engine/cells/PaintCellNav.h"

#include <algorithm>

#include "engine/cells/PaintCellArithmetic.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"

CPaintCellNav::CPaintCellNav(CPaintCellMap* map, const IRect* rect) : map_(map) {
  if (!map_) return;
  const IRect bounds = map_->GetBounds();
  rect_ = bounds;
  if (rect) {
    rect_.left = std::max(bounds.left, rect->left);
    rect_.top = std::max(bounds.top, rect->top);
    rect_.right = std::min(bounds.right, rect->right);
    rect_.bottom = std::min(bounds.bottom, rect->bottom);
  }
  // A rectangle that misses the map leaves right below left here, so the sizes are clamped to 0
  // and the row loops do nothing.
  width_ = std::max(0, rect_.right - rect_.left);
  height_ = std::max(0, rect_.bottom - rect_.top);
  // The hold counts even when paging in fails, so the release in the destructor must not depend on
  // status_.
  status_ = map_->HoldResident();
  holding_ = true;
}

CPaintCellNav::~CPaintCellNav() {
  // The tile pointer goes first, because the last release may page the map out and take its tiles
  // away.
  ReleaseTiles();
  if (holding_) map_->ReleaseResident();
}

// The index and column count stay, so a walk without tile creation sees null until the next tile
// or MoveTo.
void CPaintCellNav::ReleaseTiles() {
  tile_ = nullptr;
  cell_ = nullptr;
}

void CPaintCellNav::MoveTo(int32_t x, int32_t y) {
  ReleaseTiles();
  putX_ = x;
  putY_ = y;
  const int32_t ax = rect_.left + x, ay = rect_.top + y;
  tileIndex_ = map_->TileIndexOf(ax, ay);
  // Map column 130 is column 2 of its tile, which leaves 127 - 2 = 125 cells after it.
  cellsLeft_ = kPaintTileMask - (ax & kPaintTileMask);
  rowBase_ = static_cast<uint32_t>(ay & kPaintTileMask) << kPaintTileShift;
  tile_ = map_->GetTile(tileIndex_, 1);
  if (tile_) cell_ = tile_->cells + rowBase_ + (ax & kPaintTileMask);
}

// The step past a tile's last column only drops cellsLeft_ to -1; the next call loads the
// neighbouring tile. The rectangle's right edge is not checked, so callers must count columns and
// call MoveTo for each row.
PaintCell* CPaintCellNav::Step(bool create) {
  if (cellsLeft_ < 0) {
    ++tileIndex_;
    cellsLeft_ = kPaintTileMask;
    tile_ = map_->GetTile(tileIndex_, 1);
    cell_ = tile_ ? tile_->cells + rowBase_ : nullptr;
  }
  if (!cell_ && create) {
    tile_ = map_->GetTile(tileIndex_, 0);
    // The column is recovered from the count: with 125 cells left it is 127 - 125 = 2.
    if (tile_) cell_ = tile_->cells + rowBase_ + (kPaintTileMask - cellsLeft_);
  }
  --cellsLeft_;
  PaintCell* here = cell_;
  if (cell_) ++cell_;
  return here;
}

// The count is set even when null is returned, so callers can skip a missing tile. With the
// rectangle's left at 100 and a width of 300, x = 0 gives 28 cells and x = 28 then gives 128.
PaintCell* CPaintCellNav::Span(int32_t x, int32_t y, int32_t* count, bool create) {
  const int32_t ax = rect_.left + x, ay = rect_.top + y;
  const int32_t column = ax & kPaintTileMask;
  *count = std::min(kPaintTileSide - column, width_ - x);
  CPaintCellMap::CPaintCellTile* tile = map_->GetTile(map_->TileIndexOf(ax, ay), create ? 0 : 1);
  if (!tile) return nullptr;
  return tile->cells + ((ay & kPaintTileMask) << kPaintTileShift) + column;
}

uint16_t* CPaintCellNav::TransitSpan(int32_t x, int32_t y, int32_t* count, bool create) {
  const int32_t ax = rect_.left + x, ay = rect_.top + y;
  const int32_t column = ax & kPaintTileMask;
  *count = std::min(kPaintTileSide - column, width_ - x);
  CTransitTile* tile = map_->GetTransitTile(map_->TileIndexOf(ax, ay), create ? 0 : 1);
  if (!tile) return nullptr;
  return tile->coverage + ((ay & kPaintTileMask) << kPaintTileShift) + column;
}

void CPaintCellNav::Fill(const PaintCell* cell) {
  const PaintCell value = cell ? *cell : PaintCell{};
  const bool makeTiles = !IsEmptyPaintCell(value);
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0, n = 0; x < width_; x += n) {
      PaintCell* run = Span(x, y, &n, makeTiles);
      if (run) std::fill_n(run, n, value);
    }
  }
}

void CPaintCellNav::PutPlaneValue(uint32_t value, uint32_t plane) {
  if (width_ <= 0 || putY_ >= height_) return;
  // The first value places the cursor, so no MoveTo is needed before writing a plane.
  if (tileIndex_ < 0) MoveTo(0, 0);
  // A colour with zero alpha makes no tile even if its other bits are set, yet it is still stored
  // where a tile exists.
  const bool makeTile = plane == 0 ? (value >> 24) != 0 : value != 0;
  if (PaintCell* cell = Step(makeTile)) {
    switch (plane) {
      case 0:
        cell->colour = value;
        break;
      case 1:
        cell->amount = static_cast<uint16_t>(value);
        break;
      case 2:
        // The wet flag is bit 0 of the surface byte; this plane and the next each keep the other's
        // bits, so they may come in either order.
        cell->surface = static_cast<uint8_t>((cell->surface & kPaintSurfaceMask) | (value & 1u));
        break;
      case 3:
        cell->surface = static_cast<uint8_t>((value & kPaintSurfaceMask) | (cell->surface & 1u));
        break;
      case 4:
        cell->metallic = static_cast<uint8_t>(value);
        break;
      default:
        break;
    }
  }
  if (++putX_ == width_) {
    putX_ = 0;
    if (++putY_ < height_) MoveTo(0, putY_);
  }
}

void CPaintCellNav::SetOpaque() {
  for (int32_t y = 0; y < height_; ++y) {
    for (int32_t x = 0, n = 0; x < width_; x += n) {
      PaintCell* run = Span(x, y, &n, true);
      if (!run) continue;
      for (int32_t i = 0; i < n; ++i) run[i].colour |= 0xFF000000u;
    }
  }
}

void CPaintCellNav::PutImage(CImNav* image) {
  if (!image || !image->IsLocked()) return;
  const int32_t w = std::min(image->GetWidth(), width_);
  const int32_t h = std::min(image->GetHeight(), height_);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* pixels = image->Row(y);
    for (int32_t x = 0, n = 0; x < w; x += n) {
      PaintCell* run = Span(x, y, &n, false);
      // Span stops at the rectangle's edge, but the image may be narrower, so the run is cut again
      // to stay inside its row.
      n = std::min(n, w - x);
      int32_t from = 0;
      if (!run) {
        // A missing tile is made at the first pixel that has alpha.
        while (from < n && (pixels[x + from] >> 24) == 0) ++from;
        if (from == n) continue;
        int32_t ignored;
        // The length is dropped because n is already cut to the image. Pixels before `from` need
        // no write, as a new tile starts empty.
        run = Span(x, y, &ignored, true);
        if (!run) continue;
      }
      for (int32_t i = from; i < n; ++i) run[i] = PaintCell{pixels[x + i], 0, 0, 0};
    }
  }
}

void CPaintCellNav::GetColours(CImNav* image) {
  if (!image || !image->IsLocked()) return;
  const int32_t w = std::min(image->GetWidth(), width_);
  const int32_t h = std::min(image->GetHeight(), height_);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* pixels = image->Row(y);
    for (int32_t x = 0, n = 0; x < w; x += n) {
      const PaintCell* run = Span(x, y, &n, false);
      n = std::min(n, w - x);
      for (int32_t i = 0; i < n; ++i) pixels[x + i] = run ? run[i].colour : 0u;
    }
  }
}

PaintCell* CPaintCellNav::CellAt(int32_t x, int32_t y) const {
  // PeekCell does no range check of its own, so neighbours beyond the rectangle must be turned
  // away here.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  return const_cast<PaintCell*>(map_->PeekCell(rect_.left + x, rect_.top + y));
}

namespace {

PaintCell CellOrEmpty(const PaintCell* cell) { return cell ? *cell : PaintCell{}; }

// Sample positions: the cell left of and above the point, and the 8-bit fractions toward the
// next ones. False when the point lies too far outside to touch any cell.
bool SamplePosition(int32_t x16, int32_t y16, int32_t width, int32_t height, int32_t* x, int32_t* y,
                    uint32_t* fx, uint32_t* fy) {
  *x = x16 >> 16;
  *y = y16 >> 16;
  // Position -1 is let through because its right or lower neighbour can still be cell 0: x16 =
  // -0x8000 gives x = -1 and a fraction of 128, halfway into the first cell.
  if (*x < -1 || *y < -1 || *x >= width || *y >= height) return false;
  *fx = static_cast<uint32_t>(x16 >> 8) & 255u;
  *fy = static_cast<uint32_t>(y16 >> 8) & 255u;
  return true;
}

}  // namespace

PaintCell CPaintCellNav::SampleCell(int32_t x16, int32_t y16) {
  int32_t x, y;
  uint32_t fx, fy;
  if (!SamplePosition(x16, y16, width_, height_, &x, &y, &fx, &fy)) return PaintCell{};
  const PaintCell c00 = CellOrEmpty(CellAt(x, y)), c10 = CellOrEmpty(CellAt(x + 1, y));
  const PaintCell c01 = CellOrEmpty(CellAt(x, y + 1)), c11 = CellOrEmpty(CellAt(x + 1, y + 1));
  if (IsEmptyPaintCell(c00) && IsEmptyPaintCell(c10) && IsEmptyPaintCell(c01) &&
      IsEmptyPaintCell(c11))
    return PaintCell{};
  PaintCell out;
  SamplePaintCellsBilinear(&out, c00, c10, c01, c11, fx, fy);
  return out;
}

uint32_t CPaintCellMap::SampleColour(int32_t x16, int32_t y16) const {
  int32_t x, y;
  uint32_t fx, fy;
  const int32_t w = bounds_.right, h = bounds_.bottom;
  if (!sizeValid_ || !SamplePosition(x16, y16, w, h, &x, &y, &fx, &fy)) return 0;
  auto colour = [&](int32_t cx, int32_t cy) -> uint32_t {
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) return 0;
    const PaintCell* cell = PeekCell(cx, cy);
    return cell ? cell->colour : 0u;
  };
  // A position exactly on a cell needs one lookup and no blending.
  if (fx == 0 && fy == 0 && x >= 0 && y >= 0) return colour(x, y);
  return BilerpColour(colour(x, y), colour(x + 1, y), colour(x, y + 1), colour(x + 1, y + 1), fx,
                      fy);
}

// Neighbours beyond the tile's edge count as empty rather than coming from the adjoining tile, so
// samples fade out along its border.
uint32_t SampleCellImageColour(const CPaintCellMap::CPaintCellTileNav& tile, int32_t x16,
                               int32_t y16) {
  int32_t x, y;
  uint32_t fx, fy;
  if (!tile.IsLocked() ||
      !SamplePosition(x16, y16, tile.GetWidth(), tile.GetHeight(), &x, &y, &fx, &fy))
    return 0;
  auto colour = [&](int32_t cx, int32_t cy) -> uint32_t {
    if (cx < 0 || cy < 0 || cx >= tile.GetWidth() || cy >= tile.GetHeight()) return 0;
    return tile.Row(cy)[cx].colour;
  };
  return BilerpColour(colour(x, y), colour(x + 1, y), colour(x, y + 1), colour(x + 1, y + 1), fx,
                      fy);
}
