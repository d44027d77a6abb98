#include "content/stickers/StickersHooks.h"

#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionOverlay.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/tools/base/ToolContentHooks.h"

namespace {

class CSelectionCommands final : public CanvasSelectionHost {
 public:
  void SelectAll(CCanvas* canvas) override { (void)SelectionSelectAll(canvas); }
  void Deselect(CCanvas* canvas) override { (void)SelectionDeselectAll(canvas); }
  void InvertSelection(CCanvas* canvas) override { (void)::InvertSelection(canvas); }
  void SelectFromLayer(CCanvas* canvas, CLayerBase* layer) override {
    (void)SelectLayerContents(canvas, layer);
  }
  void DrawOutline(CCanvas* canvas) override { (void)RedrawSelectionOutline(canvas); }
  void RefreshOutline(CCanvas* canvas) override {
    (void)UpdateSelectionOutline(canvas, &GetSelectionOutlineState(), 1, 1);
  }
  gCStatus LoadFromImage(CCanvas* canvas, gCStream* stream) override {
    return LoadSelectionFromImage(canvas, stream);
  }
};

// Only the selection is drawn here; the text frame, the polyline and the cursor stay as the
// default draws them until their code lands.
class CSelectionViewOverlays final : public CanvasViewOverlayHost {
 public:
  void DrawTextLayerFrame(CLayerBase* layer, CCanvas* canvas, const IRect& rect,
                          CImage* viewImage) override {
    DefaultCanvasViewOverlayHost()->DrawTextLayerFrame(layer, canvas, rect, viewImage);
  }
  void DrawSelectionOutline(CCanvas* canvas, CBackdrop*, const IRect& rect,
                            CImage* viewImage) override {
    (void)DrawSelectionOverlay(canvas, GetSelectionOutlineState(), rect, viewImage);
  }
  void DrawSelectionPolyline(const IRect& rect, CImage* viewImage) override {
    DefaultCanvasViewOverlayHost()->DrawSelectionPolyline(rect, viewImage);
  }
  void DrawCursor(const IRect& rect, CImage* viewImage) override {
    DefaultCanvasViewOverlayHost()->DrawCursor(rect, viewImage);
  }
};

// The stencil and sticker answers stay the default's until those land here.
class CSelectionToolHooks final : public ToolContentHooks {
 public:
  uint32_t StencilSnappingOn(CCanvas* canvas) override {
    return DefaultToolContentHooks()->StencilSnappingOn(canvas);
  }
  void SnapToRuler(CCanvas* canvas, PenState* sample, uint32_t cloneIndex) override {
    DefaultToolContentHooks()->SnapToRuler(canvas, sample, cloneIndex);
  }
  gCStatus SnapToStencilEdge(CCanvas* canvas, const PenState& sample, uint32_t cloneIndex,
                             gCArray<FPoint>* points) override {
    return DefaultToolContentHooks()->SnapToStencilEdge(canvas, sample, cloneIndex, points);
  }
  gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                           IRect* rect) override {
    return DefaultToolContentHooks()->EraseStickersAt(layer, position, r, pm, rect);
  }
  // The failure forms (four -1, or 5 in left) have no area, so a fill then covers the canvas.
  IRect SelectionMaskBounds(CCanvas* canvas) override { return ::SelectionMaskBounds(canvas); }
};

}  // namespace

CanvasSelectionHost* TheSelectionCommands() {
  static CSelectionCommands commands;
  return &commands;
}

CanvasViewOverlayHost* TheSelectionViewOverlays() {
  static CSelectionViewOverlays overlays;
  return &overlays;
}

ToolContentHooks* TheSelectionToolHooks() {
  static CSelectionToolHooks hooks;
  return &hooks;
}
