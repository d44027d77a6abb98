#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "framework/core/gCBaseObject.h"

// The stroke coverage of one tile while a stroke is painted: one 16-bit value a cell, made
// cleared, row-major like the cells.
class CTransitTile : public gCBaseObject {
 public:
  uint16_t coverage[kPaintTileCells];
};
