#pragma once
// How a run's cells that share one averaged window are blended: cell by cell, four at a time in
// two-wide SSE2 lanes, or four at a time in one AVX2 lane group where the processor has it, which
// also sums and averages the window of both loads side by side in one lane group. Every way
// gives the cell-by-cell bits; tests pick each in turn.
#include <cstdint>

struct PaintLoadEntry;

namespace headsampling {

enum class RunBlendLanes : int32_t { kCells = 1, kPairs = 2, kWide = 4 };

// The widest the processor allows; kWide falls back to kPairs where it has no AVX2.
RunBlendLanes WidestRunBlendLanes();
// Sets the lanes used from now on (held to what the processor allows) and returns the old.
RunBlendLanes SetRunBlendLanes(RunBlendLanes lanes);

// Whether the AVX2 window sums add a window's whole entries in 32-bit lanes where every partial
// sum is exact, the same bits as adding them one by one; returns the old setting.
bool SetWholeEntrySums(bool allow);
// A window of the load tables: the border entries `first` and `last` (0 to 119) at their
// shares, and every entry between them whole; `last` is counted when its share is not 0 or it
// is not `first`.
struct WindowShares {
  int32_t first, last;
  float firstShare, lastShare;
};
// Both loads' sums over a window as the AVX2 run blend takes them: (alpha, weight), (red,
// green), (blue, amount), (value, metallic), each pair the current load's then the previous
// load's, 16 in all; and the profile's sum. False without AVX2.
bool WideWindowSums(const float (*profile)[2], const PaintLoadEntry* load,
                    const PaintLoadEntry* previous, const WindowShares& window, double* sums,
                    float* profileSum);

}  // namespace headsampling
