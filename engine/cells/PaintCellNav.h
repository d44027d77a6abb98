#pragma once
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CImNav;

// Walks a rectangle of a map row by row across tile borders, and keeps the map resident for its
// lifetime (a paged map is paged in by the first navigator and out again by the last). When the
// page-in fails the map stays paged: walkers then see no tiles, writers make none, and
// GetStatus says why.
//
// One thread uses a navigator. Navigators on different rectangles of one map may run together
// (render bands, dab jobs); tiles are made under the map's lock.
class CPaintCellNav : public gCBaseObject {
 public:
  // `rect` null walks the whole map; otherwise its intersection with the map's bounds.
  CPaintCellNav(CPaintCellMap* map, const IRect* rect);
  virtual ~CPaintCellNav();
  CPaintCellNav(const CPaintCellNav&) = delete;
  CPaintCellNav& operator=(const CPaintCellNav&) = delete;

  // Forgets the current tile, so the map may be changed by other code meanwhile.
  virtual void ReleaseTiles();

  IRect GetRect() const { return rect_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  CPaintCellMap* GetMap() const { return map_; }
  // The page-in status of a paged map; kStatusOk for a resident one.
  gCStatus GetStatus() const { return status_; }

  // The cursor: MoveTo places it before cell (x, y) of the rectangle; Step hands out that cell
  // and moves one on, into the next tile after the tile's last column. Step answers null where
  // no tile exists, unless `create` asks for the tile to be made.
  void MoveTo(int32_t x, int32_t y);
  PaintCell* Step(bool create);
  int32_t GetTileIndex() const { return tileIndex_; }
  // Cells of the current tile row after the next one; below 0: the next lies in the next tile.
  int32_t GetCellsLeft() const { return cellsLeft_; }

  // The run of row y from column x (of the rectangle) that lies in one tile: its first cell, or
  // null where there is no tile (made first when `create` is set), and its length in `count`.
  PaintCell* Span(int32_t x, int32_t y, int32_t* count, bool create);
  // The same over the stroke coverage.
  uint16_t* TransitSpan(int32_t x, int32_t y, int32_t* count, bool create);

  // Every cell of the rectangle becomes `cell` (null: the empty cell). An empty value makes no
  // tile and leaves emptied tiles in place.
  void Fill(const PaintCell* cell);
  // The sequential writer of the cell-plane reader: one field of the cell at the cursor, then
  // one step (wrapping to the next row at the rectangle's right edge). Plane 0 colour, 1
  // amount, 2 wet flag, 3 surface value, 4 metallic. Empty values make no tiles.
  void PutPlaneValue(uint32_t value, uint32_t plane);
  // Alpha 255 for every cell of the rectangle, making tiles; everything else stays.
  void SetOpaque();
  // The top-left part of a 32-bit image that fits, as colours without amount, surface or
  // metallic. Only pixels with alpha make tiles; existing cells take transparent pixels too.
  void PutImage(CImNav* image);
  // The cells' colours into the top-left part of a 32-bit image that fits; 0 without a tile.
  void GetColours(CImNav* image);

  // Bilinear sample of every field at a 16.16 position relative to the rectangle.
  PaintCell SampleCell(int32_t x, int32_t y);

 private:
  PaintCell* CellAt(int32_t x, int32_t y) const;

  IRect rect_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t cellsLeft_ = -1;
  int32_t tileIndex_ = -1;
  uint32_t rowBase_ = 0;
  CPaintCellMap* map_;
  CPaintCellMap::CPaintCellTile* tile_ = nullptr;
  PaintCell* cell_ = nullptr;
  // The sequential writer's position.
  int32_t putX_ = 0;
  int32_t putY_ = 0;
  gCStatus status_ = kStatusOk;
  bool holding_ = false;
};

// Bilinear colour at a 16.16 position of one tile's cells, as CPaintCellMap::SampleColour.
uint32_t SampleCellImageColour(const CPaintCellMap::CPaintCellTileNav& tile, int32_t x, int32_t y);
