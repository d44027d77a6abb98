#include <cmath>

#include "engine/layers/hosts/CanvasRenderer.h"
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
  // Only the dirty rows are rendered: the dabs widened them as they painted.
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer && canvas_->GetDisplayImage()) {
    const gCStatus status = renderer->RenderTiles(canvas_->GetDisplayImage(), canvas_, 0, 0,
                                                  kRenderAllLayers, nullptr, 0);
    if (status != kStatusOk) return status;
  }
  const float zoom = canvas_->GetZoom();
  auto scaled = [zoom](int32_t v) { return RoundHalfAway(static_cast<float>(v) * zoom); };
  const IRect view{scaled(rect.left), scaled(rect.top), scaled(rect.right + 1),
                   scaled(rect.bottom + 1)};
  canvas_->GetUpdater().InvalidateCanvasRect(view, update);
  return kStatusOk;
}
