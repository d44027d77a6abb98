#pragma once
// The eraser's take from one cell, and the same for a run's cells eight at a time.
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/PaintNotation.h"

// What holds for a whole quad: the pressure at its start, its rise to the end, the strength.
struct EraserQuad {
  float pPrev = 0.0f, pRise = 0.0f, strength = 0.0f;
};

// The erase of a cell at place along u with head profile b: the thickness goes first, then
// the rest comes off the paint's alpha, surface and metal.
inline void EraseOneCell(const EraserQuad& e, PaintCell* cell, float u, float b, int32_t coverage) {
  const float pressure = e.pPrev + e.pRise * u;
  const int32_t q = paint::Round(pressure * e.strength * b * static_cast<float>(coverage) / 240.0f *
                                 static_cast<float>(cell->amount + 280));
  if (q <= 0) return;
  const int32_t had = cell->amount;
  const int32_t taken = std::min(q, had);
  cell->amount = static_cast<uint16_t>(had - taken);
  if (cell->amount != 0) return;
  const uint32_t rest = static_cast<uint32_t>(q - had);
  const uint32_t alpha = cell->colour >> 24;
  cell->colour = (cell->colour & 0xFFFFFFu) | (alpha - std::min(rest, alpha)) << 24;
  const uint32_t surface = cell->surface & kPaintSurfaceMask;
  cell->surface =
      static_cast<uint8_t>((cell->surface - std::min(surface, 2u * rest)) & kPaintSurfaceMask);
  cell->metallic = static_cast<uint8_t>(cell->metallic - std::min<uint32_t>(rest, cell->metallic));
}

// EraseOneCell of the run's first cells eight at a time where the processor has AVX2 (64-bit
// build), uv holding u at even places and b a profile a cell; returns how many it erased (a
// multiple of eight), the rest being the caller's.
int32_t EraseCellsWide(const EraserQuad& e, PaintCell* cells, const float* uv, const float* b,
                       const int32_t* coverage, int32_t n);
