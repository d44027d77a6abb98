#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellNav.h"

// A walker's spans, made where missing, with the last tile kept: a quad's rows mostly stay in
// one tile, and a made tile stays put while the walker holds the map resident, so the rows
// below find their cells without the map's slot lookup. A tile that could not be made is not
// kept and is asked for again, as the walker would be.
class TileSpanMemo {
 public:
  explicit TileSpanMemo(CPaintCellNav* cells) : cells_(cells), rect_(cells->GetRect()) {}

  // cells->Span(x - left, y - top, count, true) for a cell (x, y) of the map inside the
  // walker's rectangle.
  PaintCell* Span(int32_t x, int32_t y, int32_t* count) {
    const int32_t column = x & kPaintTileMask;
    const int32_t offset = ((y & kPaintTileMask) << kPaintTileShift) + column;
    if ((x >> kPaintTileShift) == tileX_ && (y >> kPaintTileShift) == tileY_) {
      *count = std::min(kPaintTileSide - column, rect_.right - x);
      return first_ + offset;
    }
    PaintCell* run = cells_->Span(x - rect_.left, y - rect_.top, count, true);
    if (run) {
      first_ = run - offset;
      tileX_ = x >> kPaintTileShift;
      tileY_ = y >> kPaintTileShift;
    }
    return run;
  }

 private:
  CPaintCellNav* cells_;
  IRect rect_;
  PaintCell* first_ = nullptr;  // the kept tile's first cell
  int32_t tileX_ = INT32_MIN, tileY_ = INT32_MIN;
};
