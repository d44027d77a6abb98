#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolCanvas.h"

gCStatus CanvasToolView::UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) {
  // Only paint layers have tiles to keep; the tools paint on nothing else.
  auto* paint = dynamic_cast<CLayer*>(layer);
  return paint ? canvas_->UndoSaveTilesInRect(paint, rect) : kStatusOk;
}

void ToolCanvas::ResetDirtyRows() {
  CanvasDirtyRows* rows = GetDirtyRows();
  int32_t* starts = DirtyRowStarts(rows, GetHeight());
  if (!starts) return;
  int32_t* ends = rows->rowMaximum.GetData();
  const int32_t last = rows->lastRow < GetHeight() - 1 ? rows->lastRow : GetHeight() - 1;
  for (int32_t row = rows->firstRow < 0 ? 0 : rows->firstRow; row <= last; ++row) {
    starts[row] = 0x7FFFFFFF;
    ends[row] = -1;
  }
  rows->firstRow = rows->firstColumn = 0x7FFFFFFF;
  rows->lastRow = rows->lastColumn = -1;
}

gCStatus CanvasToolView::RefreshRect(const IRect& rect, uint32_t update) {
  // Held to the canvas first: a head far off it reports saturated coordinates, and a rectangle
  // wholly off it has nothing to show.
  const int32_t width = canvas_->GetWidth(), height = canvas_->GetHeight();
  IRect held{rect.left < 0 ? 0 : rect.left, rect.top < 0 ? 0 : rect.top,
             rect.right >= width ? width - 1 : rect.right,
             rect.bottom >= height ? height - 1 : rect.bottom};
  if (held.left > held.right || held.top > held.bottom) return kStatusOk;
  return canvas_->RefreshRect(&held, static_cast<int32_t>(update));
}
