#pragma once
#include <optional>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/image/CImNav.h"

class CCanvas;
class CLayer;

// The navigators of one stroke, released when the stroke ends. Live input and script playback
// build them alike, so a played stroke paints through what the live one did.
struct StrokeLocks {
  std::optional<CPaintCellNav> cells;
  std::optional<CPaintCellNav> scratchCells;
  std::optional<CImNav8> paper;
  std::optional<CImNav16> selection;
  StrokeTarget target;
};

// The layer's cells, the scratch cells and the selection mask while a selection or stencil mask
// is on, and the grain: the layer's own, else the painting's, else the canvas's fallback (at
// strength 0). kStatusNoMemory when the grain or the mask cannot be locked.
gCStatus BuildStrokeTarget(CCanvas* canvas, CLayer* layer, StrokeLocks* locks);
