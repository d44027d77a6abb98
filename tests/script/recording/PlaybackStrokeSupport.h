#pragma once
// The hand strokes the playback tests record: a tool's pen down, moves 4 ms apart on the manual
// clock and pen up on a canvas's layer, as the canvas drives a live stroke.
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "platform/Clock.h"
#include "tests/engine/tools/ToolStrokeScripts.h"

namespace kvrec {
namespace playback {

inline gCStatus PlayHandStroke(CCanvas& canvas, CLayer* layer, CToolBase& tool,
                               const std::vector<PenState>& path) {
  StrokeLocks locks;
  gCStatus status = BuildStrokeTarget(&canvas, layer, &locks);
  if (status != kStatusOk) return status;
  if (tool.GetToolId() == kToolPencil) tool.SetMode(0);
  PenState pen = path.front();
  status = tool.PenDown(&canvas, &locks.target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    plat::AdvanceManualClock(4'000);
    pen = path[k];
    status = tool.PenMove(&canvas, &locks.target, &pen, 0);
  }
  if (status != kStatusOk) return status;
  plat::AdvanceManualClock(4'000);
  pen = path.back();
  return tool.PenUp(&canvas, &locks.target, &pen);
}

// A stroke script at half size, moved by (dx, dy).
inline std::vector<PenState> HalfPathAt(strokescripts::StrokeScript script, float dx, float dy) {
  std::vector<PenState> path = strokescripts::ScriptPath(script);
  for (PenState& pen : path) {
    pen.x = pen.x * 0.5f + dx;
    pen.y = pen.y * 0.5f + dy;
  }
  return path;
}

// The first cell of a side x side painting where the two layers differ, or "" when none does.
inline std::string FirstDifferentCell(CLayer& a, CLayer& b, int32_t side = 128) {
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const PaintCell* p = a.Cells().PeekCell(x, y);
      const PaintCell* q = b.Cells().PeekCell(x, y);
      const PaintCell pc = p ? *p : PaintCell{};
      const PaintCell qc = q ? *q : PaintCell{};
      if (!(pc == qc))
        return "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): colour " +
               std::to_string(pc.colour) + " vs " + std::to_string(qc.colour) + ", amount " +
               std::to_string(pc.amount) + " vs " + std::to_string(qc.amount);
    }
  return "";
}

}  // namespace playback
}  // namespace kvrec
