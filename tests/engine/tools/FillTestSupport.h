#pragma once
// The fill as the stroke's last step runs it, on a small layer of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ToolTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/FillTool.h"

namespace filltest {

// A fill tool whose drag and seed are set as the pen events would leave them.
class CSteppedFill final : public CFillTool {
 public:
  void Line(FPoint from, FPoint to) {
    start_.x = from.x;
    start_.y = from.y;
    end_.x = to.x;
    end_.y = to.y;
  }
  void At(float x, float y) {
    currentState_.head.pen.x = x;
    currentState_.head.pen.y = y;
  }
};

// Runs the tool's fill step over a w x h layer whose every cell is `fill`; the cells after it,
// row by row.
inline std::vector<PaintCell> StepFillOnLayer(CSteppedFill& tool, int32_t w, int32_t h,
                                              const PaintCell& fill, gCStatus* status) {
  tooltest::CPlainCanvas canvas(w, h);
  tool.SetCanvas(&canvas);
  CPaintCellMap map(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 0);
      tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = fill;
    }
  CPaintCellNav cells(&map, nullptr);
  StrokeTarget target;
  target.cells = &cells;
  IRect dirty{};
  const gCStatus result = tool.StepSegment(&target, &dirty);
  if (status) *status = result;
  tool.SetCanvas(nullptr);
  std::vector<PaintCell> out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.push_back(*map.PeekCell(x, y));
  return out;
}

}  // namespace filltest
