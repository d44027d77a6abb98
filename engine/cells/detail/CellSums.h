/*
 * Running sums that turn a box of cells into one mean cell: colour is weighted by alpha, while the
 * other fields count every cell alike.
 */
#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"

namespace cellsums {

// Alpha-weighted colour sums over a box, in 64 bits (a 32000-square layer into a thumbnail sums
// a billion cells of 255 x 255).
struct ColourSum {
  uint64_t a = 0, r = 0, g = 0, b = 0;
  uint64_t n = 0;
  void Add(uint32_t c) {
    const uint64_t alpha = c >> 24;
    a += alpha;
    r += alpha * ((c >> 16) & 255u);
    g += alpha * ((c >> 8) & 255u);
    b += alpha * (c & 255u);
    ++n;
  }
  uint32_t Colour() const {
    // Also catches a sum with nothing added, so neither n nor a divides as zero below.
    if (a == 0) return 0;
    // Alpha is averaged over all cells but the channels over alpha alone, so clear cells don't
    // darken the result: opaque red plus a clear cell gives alpha 127, red still 255.
    return static_cast<uint32_t>(a / n) << 24 | static_cast<uint32_t>(r / a) << 16 |
           static_cast<uint32_t>(g / a) << 8 | static_cast<uint32_t>(b / a);
  }
};

struct CellSum {
  ColourSum colour;
  uint64_t amount = 0, surface = 0, metallic = 0, wet = 0;
  void Add(const PaintCell& c) {
    colour.Add(c.colour);
    amount += c.amount;
    surface += c.surface & kPaintSurfaceMask;
    metallic += c.metallic;
    wet += c.surface & kPaintCellWet;
  }
  // Needs at least one Add first, as these means divide by n directly; fractions are dropped.
  PaintCell Cell() const {
    const uint64_t n = colour.n;
    const auto surfaceByte = static_cast<uint8_t>(((surface / n) & kPaintSurfaceMask) |
                                                  (wet > (n >> 1) ? kPaintCellWet : 0u));
    return PaintCell{colour.Colour(), static_cast<uint16_t>(amount / n), surfaceByte,
                     static_cast<uint8_t>(metallic / n)};
  }
};

}  // namespace cellsums
