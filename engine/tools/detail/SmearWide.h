#pragma once
// 256-bit forms of the smear's four-cell steps, eight cells at a time: compiled for AVX2 alone
// and entered only when the processor reports it (Available); their cells and weights are the
// 128-bit steps' to the bit. Where the processor has AVX-512 (F and BW) and `widest` is on, the
// steps take sixteen cells at a time, to the same bits.
#include <cstdint>

#include "engine/cells/PaintCell.h"

namespace smearwide {

bool Available();
// Whether the sixteen-cell steps are there (with Available).
bool WidestAvailable();

// Picks up eight cells at a time from the start while all sixteen hold opaque paint, each
// carried cell mixed with its source by one weight's shares; the number of cells done. A last
// group of fewer than eight goes as one step too, no cell past `count` read or written.
int32_t PickUpOpaque(PaintCell* carried, const PaintCell* source, int32_t count, uint32_t opaque256,
                     uint32_t w256, bool widest);

// The deposit weights of `count` columns from their squared distances across (readable eight
// past count, rounded up) and the row's down: as the 128-bit fill leaves them.
void FillWeights(float* w, int32_t* w256, int32_t* opaque256, const float* across, int32_t count,
                 float down, const float* falloff, float k);

// Lays eight carried cells at a time into `cells` from the start while their weights lie in
// [0, 1) and all sixteen hold opaque paint (a weight of 0 leaves the cell as it was); the
// number of cells done. The first and last changed offsets widen [*lo, *hi]. A last group of
// fewer than eight goes as one step too, no cell or weight past `count` read or written.
int32_t DepositOpaque(PaintCell* cells, const PaintCell* carried, const float* w,
                      const int32_t* w256, const int32_t* opaque256, int32_t count, int32_t* lo,
                      int32_t* hi, bool widest);

}  // namespace smearwide
