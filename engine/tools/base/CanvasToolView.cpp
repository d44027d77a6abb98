#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolCanvas.h"

gCStatus CanvasToolView::UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) {
  // Only paint layers have tiles to keep; the tools paint on nothing else.
  auto* paint = dynamic_cast<CLayer*>(layer);
  return paint ? canvas_->UndoSaveTilesInRect(paint, rect) : kStatusOk;
}
