#pragma once
// The soft extremes of the grain under a head: rows of the head's box are walked top to
// bottom, the cells of each row inside the head's disc left to right, and every cell that lies
// beyond an extreme pulls it toward itself by the fall-off at its distance from the centre.
// The walk's order shows in the result, so a band of rows always starts from nothing.
#include <cstdint>

#include "engine/tools/dabs/GrainMemo.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "framework/core/PointRect.h"

inline constexpr int32_t kGrainUnmeasured = 999999999;

struct GrainExtremes {
  int64_t highest = 0;
  int64_t lowest = kGrainUnmeasured;
};

// The head's disc: its centre and diameter in canvas units.
struct GrainDisc {
  double x = 0.0;
  double y = 0.0;
  float diameter = 0.0f;
};

// How a band is walked: Walk's run skipping, or every cell of the disc pulled without a branch;
// kChosen picks by the head's width. Every way gives ProbeGrainCells' extremes.
enum class GrainWalk { kChosen, kSkipping, kEveryCell };

// Rows [firstRow, firstRow + rowCount) of `head`, counted from its top. Skipping, runs of cells
// that lie within both extremes change nothing and are passed over eight at a time; every
// cell, each pulls without a branch. The texel rows interpolated across are kept while the walk
// stays on them. Falls back to ProbeGrainCells when its scratch rows cannot be had.
GrainExtremes ProbeGrainRows(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                             int32_t firstRow, int32_t rowCount,
                             GrainWalk walk = GrainWalk::kChosen);
// Bands of `per` rows from the head's top, `count` of them, each walked from nothing as
// ProbeGrainRows walks it, and the extremes merged: the highest highest and lowest lowest.
// With `memo` (bound to `grain`) the every-cell walk reads its cells' grain from it.
GrainExtremes ProbeGrainBandRows(const GrainSampler& grain, const IRect& head,
                                 const GrainDisc& disc, int32_t per, int32_t count,
                                 GrainWalk walk = GrainWalk::kChosen, GrainMemo* memo = nullptr);
// The same walk cell by cell, every cell sampled in full: the reference for ProbeGrainRows.
GrainExtremes ProbeGrainCells(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                              int32_t firstRow, int32_t rowCount);
// Whether the every-cell walk may pull grain past 16 bits in AVX2 lanes (held to what the
// processor allows) instead of one chain at a time in 64 bits, and grain within them in one AVX2
// lane group instead of two SSE2 ones; returns the old setting. Every way gives the same
// extremes: tests try each.
bool SetGrainPullsWide(bool allow);
// Whether the AVX2 pulls within 16 bits take each step's multiply-add and add as one AVX-VNNI
// instruction (held to what the processor allows); returns the old setting. The same extremes
// either way: tests try both.
bool SetGrainPullsDot(bool allow);
