// What the layer manager asks of its canvas beyond size and undo: the composite, the active
// selection, and rectangles of the painting on the view.
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"

CImage16* CCanvas::GetActiveSelectionMask() const {
  return selectionOn_ || stencilMaskOn_ ? selection_ : nullptr;
}

gCStatus CCanvas::RenderIntoComposite(int32_t layerLimit, bool* rendered) {
  *rendered = false;
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (!renderer || !display_) return kStatusOk;
  const gCStatus status = renderer->RenderTiles(display_, this, 1, 0, layerLimit, nullptr, 0);
  *rendered = status == 0;
  return status;
}

IRect CCanvas::CanvasRectToView(const IRect& rect) const {
  // The zoomed rectangle takes every view pixel the canvas pixels touch.
  const IRect zoomed{static_cast<int32_t>(std::floor(static_cast<float>(rect.left) * zoom_)),
                     static_cast<int32_t>(std::floor(static_cast<float>(rect.top) * zoom_)),
                     static_cast<int32_t>(std::ceil(static_cast<float>(rect.right) * zoom_)),
                     static_cast<int32_t>(std::ceil(static_cast<float>(rect.bottom) * zoom_))};
  return updater_.CanvasRectToViewRect(zoomed);
}
