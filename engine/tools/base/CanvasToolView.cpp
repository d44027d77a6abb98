#include <cmath>

#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolCanvas.h"

gCStatus CanvasToolView::UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) {
  // Only paint layers have tiles to keep; the tools paint on nothing else.
  auto* paint = dynamic_cast<CLayer*>(layer);
  return paint ? canvas_->UndoSaveTilesInRect(paint, rect) : kStatusOk;
}

gCStatus CanvasToolView::RefreshRect(const IRect& rect, uint32_t update) {
  // Only the dirty rows are rendered: the dabs widened them as they painted.
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer && canvas_->GetDisplayImage()) {
    const gCStatus status = renderer->RenderTiles(canvas_->GetDisplayImage(), canvas_, 0, 0,
                                                  kRenderAllLayers, nullptr, 0);
    if (status != kStatusOk) return status;
  }
  // Held to the canvas first: a head far off it reports saturated coordinates.
  const int32_t width = canvas_->GetWidth(), height = canvas_->GetHeight();
  const int32_t left = rect.left < 0 ? 0 : rect.left, top = rect.top < 0 ? 0 : rect.top;
  const int32_t right = rect.right >= width ? width - 1 : rect.right;
  const int32_t bottom = rect.bottom >= height ? height - 1 : rect.bottom;
  if (left > right || top > bottom) return kStatusOk;
  const float zoom = canvas_->GetZoom();
  auto scaled = [zoom](int32_t v) { return RoundHalfAway(static_cast<float>(v) * zoom); };
  const IRect view{scaled(left), scaled(top), scaled(right + 1), scaled(bottom + 1)};
  canvas_->GetUpdater().InvalidateCanvasRect(view, update);
  return kStatusOk;
}
