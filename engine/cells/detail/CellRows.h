#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"

class CPaintCellNav;

namespace cellrows {

// Row y of the navigator's rectangle, whole, into `out`; missing tiles read as empty cells.
void Read(CPaintCellNav* nav, int32_t y, PaintCell* out);
// `count` cells into row y from column x; a missing tile is made only for a non-empty value.
// False when such a tile could not be made: those cells were not written.
bool Write(CPaintCellNav* nav, int32_t x, int32_t y, const PaintCell* cells, int32_t count);

// The weights of a 16.16 position: linear is the fraction's top byte; smooth is
// 256 (3F^2 - 2F^3), at most 255.
inline uint32_t LinearWeight(int64_t p) { return static_cast<uint32_t>(p >> 8) & 255u; }
inline uint32_t SmoothWeight(int64_t p) {
  const uint32_t f = static_cast<uint32_t>(p) & 0xFFFFu;
  return ((((f * f) >> 16) * (0x18000u - f)) * 2u) >> 24;
}

}  // namespace cellrows
