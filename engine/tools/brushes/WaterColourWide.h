#pragma once
// The watercolour's line kernels in 256-bit lanes: compiled for AVX2 alone and entered only
// when the processor reports it (Available). Unpacks and packs work inside each 128-bit half,
// so each half does what the 128-bit step does, and every value is that step's to the bit.
#include <cstddef>
#include <cstdint>

#include "engine/cells/PaintCell.h"

namespace waterwide {

bool Available();

// The wet mask's row pass: rows [0, rows) of `width` values (rows a multiple of 16, width at
// most watermask::kMaxRow), sixteen at a time, the low halves carrying eight rows and the high
// halves the next eight. A weighted pass at `step` when w is not 0 (the centre's weight c),
// then rounded binomial passes at half the distance down to 1.
void MaskRows(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t rows, uint64_t step,
              uint32_t w, uint32_t c);
// The column pass on columns [0, columns) (a multiple of 16) down `height` values (at most
// watermask::kMaxRow), with truncating binomial passes.
void MaskColumns(uint16_t* first, ptrdiff_t stride, int32_t columns, int32_t height, uint64_t step,
                 uint32_t w, uint32_t c);

// The head blur's inner cells four at a time. The row pass: cells from 1 on of a row of
// `count`, each from `before` (the row as it was); the column pass: cells from 0 on of a row
// of `width`, from the rows above, own and below as they were. Both answer the first cell
// left for the caller.
int32_t HeadRowCells(PaintCell* row, const PaintCell* before, int32_t count);
int32_t HeadColumnCells(PaintCell* row, const PaintCell* above, const PaintCell* own,
                        const PaintCell* below, int32_t width);

// What every cell of a pickup shares: the tint toward the current colour (whole: the colour
// itself), the strength per unit of paint, the remaining paint and the current metallic.
struct PickShared {
  uint32_t tintTarget;
  uint32_t tintW256;
  bool tintWhole;
  bool flat;   // every cell picks at full strength, no mask read
  float ar;    // u ar + 0.5 below 2^23 for every u up to 65536
  int32_t u0;  // 0 to 65536
  int32_t metal;
};

// The pickup of `count` canvas cells into as many head cells, canvas cell k into head cell k,
// with plain blending: each head cell is picked into at most once, so the cells go eight at a
// time. `mask` holds a value a cell (unread when flat).
void PickUpRun(PaintCell* head, const PaintCell* canvas, const uint16_t* mask, int32_t count,
               const PickShared& shared);

// What every cell of a deposit row shares: the squared distance down from the pen, the ramp's
// radius, the square of its half, edge width and darkness, the remaining paint and the grain's
// low end and range (grain read only when `grain`; the range above 0).
struct DepositShared {
  float dy2, radius, inner2, we, de;
  int32_t u0;
  bool flat, grain;
  int32_t g0, gR;
};

// The deposit of `count` head cells into as many canvas cells, head cell k into canvas cell k,
// with plain blending and no selection or kept alpha: each cell's level from its mask value
// and grain (unread when flat), its ramp from its squared distance across, the cell left as it
// is below the threshold or where it already holds what would be laid. The first and last cells
// laid widen [*lo, *hi] (offsets from the run's start).
void DepositRun(PaintCell* canvas, const PaintCell* head, const uint16_t* mask,
                const int32_t* grain, const float* dx2, int32_t count, const DepositShared& shared,
                int32_t* lo, int32_t* hi);
// The same from a head colour and metallic a canvas cell, for a scaled head.
void DepositRunOf(PaintCell* canvas, const uint32_t* headColour, const uint8_t* headMetal,
                  const uint16_t* mask, const int32_t* grain, const float* dx2, int32_t count,
                  const DepositShared& shared, int32_t* lo, int32_t* hi);

// PickUpRun and then DepositRun over the same `count` cells, head cell k and canvas cell k, in
// one walk: each cell picks before it lays, as the two runs one after the other would have it.
void PickUpAndDepositRun(PaintCell* head, PaintCell* canvas, const uint16_t* mask,
                         const int32_t* grain, const float* dx2, int32_t count,
                         const PickShared& pick, const DepositShared& deposit, int32_t* lo,
                         int32_t* hi);

// HeadRowPair::At for `count` 16.16 positions along a pair of head rows, eight at a time: `top`
// and `bottom` hold width + 4 colours, two of no paint each side of the rectangle's, and fy
// is the fraction down. Every colour is Bilerp's to the bit.
void PairColours(const uint32_t* top, const uint32_t* bottom, int32_t width, uint32_t fy,
                 const int64_t* x, int32_t count, uint32_t* out);

}  // namespace waterwide
