#pragma once
// Cell and mask access shared by the smudge kernels.
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "framework/image/CImNav.h"

namespace smudge {

// Reads and writes a band's layer cells a tile run at a time, so a row does not look its tile
// up again for every cell.
class CellRun {
 public:
  explicit CellRun(CPaintCellMap* map) : nav_(map, nullptr), origin_(nav_.GetRect()) {}
  ~CellRun() { nav_.ReleaseTiles(); }
  CellRun(const CellRun&) = delete;
  CellRun& operator=(const CellRun&) = delete;

  // The cell at (x, y), null where no tile exists and `create` is off or creation failed.
  PaintCell* At(int32_t x, int32_t y, bool create) {
    if (y != row_ || x < start_ || x >= end_ || (create && !run_)) {
      int32_t n = 0;
      run_ = nav_.Span(x - origin_.left, y - origin_.top, &n, create);
      row_ = y;
      start_ = x;
      end_ = n > 0 ? x + n : x + 1;
    }
    return run_ ? run_ + (x - start_) : nullptr;
  }
  // The same, with the number of cells from x on that lie in its tile (or tile gap) in `count`.
  PaintCell* At(int32_t x, int32_t y, bool create, int32_t* count) {
    PaintCell* cell = At(x, y, create);
    *count = end_ - x;
    return cell;
  }

 private:
  CPaintCellNav nav_;
  IRect origin_;
  PaintCell* run_ = nullptr;
  int32_t row_ = -1;
  int32_t start_ = 0;
  int32_t end_ = 0;
};

// The mask's channels at a canvas cell; 0 (free) outside the mask.
inline uint32_t MaskAt(const CImNav16* mask, int32_t x, int32_t y) {
  if (!mask || x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight()) return 0;
  return mask->Row(y)[x];
}

inline bool MaskBlocks(uint32_t pixel) { return (pixel >> 8) == 255u || (pixel & 255u) == 255u; }

inline uint32_t MaskAllowed(uint32_t pixel) {
  return (255u - (pixel >> 8)) * (255u - (pixel & 255u)) / 255u;
}

inline const CImNav16* ProtectionMask(const StrokeTarget& target) {
  return target.scratchCells && target.selection && target.selection->IsLocked() ? target.selection
                                                                                 : nullptr;
}

}  // namespace smudge
