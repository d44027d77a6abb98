#pragma once
// How a run's cells that share one averaged window are blended: cell by cell, four at a time in
// two-wide SSE2 lanes, or four at a time in one AVX2 lane group where the processor has it, which
// also sums and averages the window of both loads side by side in one lane group. Every way
// gives the cell-by-cell bits; tests pick each in turn.
#include <cstdint>

namespace headsampling {

enum class RunBlendLanes : int32_t { kCells = 1, kPairs = 2, kWide = 4 };

// The widest the processor allows; kWide falls back to kPairs where it has no AVX2.
RunBlendLanes WidestRunBlendLanes();
// Sets the lanes used from now on (held to what the processor allows) and returns the old.
RunBlendLanes SetRunBlendLanes(RunBlendLanes lanes);

}  // namespace headsampling
