/*
 * Copies one row of cells between a navigator and a flat array, a run at a time as Span hands them
 * out; where there is no run, reading gives empty cells.
 */
#include "engine/cells/detail/CellRows.h"

#include <algorithm>

#include "engine/cells/PaintCellNav.h"

namespace cellrows {

void Read(CPaintCellNav* nav, int32_t y, PaintCell* out) {
  for (int32_t x = 0, n = 0; x < nav->GetWidth(); x += n) {
    const PaintCell* run = nav->Span(x, y, &n, false);
    if (run)
      std::copy_n(run, n, out + x);
    else
      std::fill_n(out + x, n, PaintCell{});
  }
}

bool Write(CPaintCellNav* nav, int32_t x, int32_t y, const PaintCell* cells, int32_t count) {
  bool whole = true;
  const int32_t end = std::min(x + count, nav->GetWidth());
  for (int32_t at = x, n = 0; at < end; at += n) {
    PaintCell* run = nav->Span(at, y, &n, false);
    n = std::min(n, end - at);
    const PaintCell* from = cells + (at - x);
    if (!run) {
      // Empty cells over a missing run would change nothing, so no storage is asked for.
      if (std::all_of(from, from + n, IsEmptyPaintCell)) continue;
      int32_t ignored;
      run = nav->Span(at, y, &ignored, true);
      if (!run) {
        // Later runs are still tried, so false can mean a row partly written.
        whole = false;
        continue;
      }
    }
    std::copy_n(from, n, run);
  }
  return whole;
}

}  // namespace cellrows
