#pragma once
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "framework/core/gCStatus.h"

class CImNav16;

// Small per-cell operations of the dab kernels: pure functions of their arguments, no locks, no
// allocation. Unless said otherwise a result keeps the destination's wet flag.

// Lays a colour (alpha on top) over a cell in linear light; `surface` (bit 0 ignored) and
// `metallic` are what the new paint brings. The amount stays.
void CompositeColourOntoPaintCell(PaintCell* cell, uint32_t colour, uint32_t surface,
                                  uint32_t metallic);
// Lays a source cell over a destination cell by the source's alpha, in 8-bit space.
void CompositePaintCellOver(PaintCell* dst, const PaintCell& src);
// Moves a destination cell toward a source cell by w (255 copies the source).
void MixPaintCellsByte(PaintCell* dst, const PaintCell& src, uint32_t w);
// Bilinear mix of four cells with 8-bit fractions toward c10 and c11 (fx) and c01 and c11 (fy).
void SamplePaintCellsBilinear(PaintCell* out, const PaintCell& c00, const PaintCell& c10,
                              const PaintCell& c01, const PaintCell& c11, uint32_t fx, uint32_t fy);
// Mixes a source tile into a destination tile through a 16-bit mask (its top-left 128 x 128):
// the weight is the screen union of the mask's two bytes. kStatusOk and nothing done for an
// unlocked mask or a null source; kStatusNoMemory for a null destination.
gCStatus MixTileThroughMask(CPaintCellMap::CPaintCellTile* dst,
                            const CPaintCellMap::CPaintCellTile* src, const CImNav16* mask);
// The held-back mix of n cells in a row: each cell of `to` moves toward `from`'s by the screen
// union of its 16-bit map value's two bytes, as MixTileThroughMask weighs them (0 keeps it).
void HoldBackPaintRow(PaintCell* to, const PaintCell* from, const uint16_t* map, int32_t n);
