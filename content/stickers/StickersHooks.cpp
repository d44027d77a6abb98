#include "content/stickers/StickersHooks.h"

#include <new>

#include "content/stickers/selection/SelectionInteraction.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionOverlay.h"
#include "content/stickers/selection/SelectionState.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolOverlay.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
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
    (void)UpdateSelectionOutline(canvas, SelectionOutlineOf(canvas), 1, 1);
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
    if (const SelectionOutlineState* outline = SelectionOutlineOf(canvas))
      (void)DrawSelectionOverlay(canvas, *outline, rect, viewImage);
    // The outline of the shape the selection tool is making, until the cursor manager draws it.
    (void)DrawSelectionToolOutline(canvas, rect, viewImage);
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
  // The eraser takes whole stickers off a sticker layer; any other layer is the default's.
  gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                           IRect* rect) override {
    if (auto* stickers = dynamic_cast<CStickerLayer*>(layer))
      return stickers->EraseStickersAt(position, r, pm, rect);
    return DefaultToolContentHooks()->EraseStickersAt(layer, position, r, pm, rect);
  }
  // The failure forms (four -1, or 5 in left) have no area, so a fill then covers the canvas.
  IRect SelectionMaskBounds(CCanvas* canvas) override { return ::SelectionMaskBounds(canvas); }
};

// The canvas hands the selection tool its presses and hovers; a tool of another class (a test's
// fake) gets the default's answers.
class CSelectionToolContent final : public CanvasContentHost {
 public:
  // The tint stands over the view: another tool's press puts the ants back first.
  bool IsSelectionOutlineAnimated() override { return GetSelectionDisplayState().tintDrawn != 0; }
  gCStatus RunSelectionDrag(CCanvas* canvas, CanvasTool* tool, CWidget* view, CWidget*& handledBy,
                            IPoint pressRoot) override {
    auto* selection = dynamic_cast<CSelectionTool*>(tool);
    if (selection == nullptr)
      return Base()->RunSelectionDrag(canvas, tool, view, handledBy, pressRoot);
    handledBy = view;
    selection->SetHomeCanvas(canvas);
    const gCStatus status = RunSelectionInteraction(selection);
    selection->SetHomeCanvas(nullptr);
    return status;
  }
  gCStatus SelectionHover(CCanvas* canvas, CanvasTool* tool, IPoint point) override {
    auto* selection = dynamic_cast<CSelectionTool*>(tool);
    if (selection == nullptr) return Base()->SelectionHover(canvas, tool, point);
    selection->SetHomeCanvas(canvas);
    const gCStatus status = UpdatePolygonRubberBand(selection, canvas);
    selection->SetHomeCanvas(nullptr);
    return status;
  }
  // The holder is the canvas's pending edit while the stroke lasts, so that a canvas going away
  // mid-stroke still gives the tool its mode back. A canvas that finishes it first (the scrap
  // canvas and the view reference before their pen work, any canvas as it goes) frees it, and
  // the watch clears `open_`: the canvas is then not touched again, as it may be gone.
  void BeginSelectionEdit(CanvasTool* tool) override {
    auto* selection = dynamic_cast<CSelectionTool*>(tool);
    if (selection == nullptr || open_ != nullptr) return;
    auto* holder = new (std::nothrow) SelectionEditHolder();
    if (holder == nullptr) return;  // the stroke paints in the tool's own mode
    ::BeginSelectionEdit(holder, selection);
    open_ = holder;
    holder->watcher = &open_;
    canvas_ = selection->FindCanvas();
    if (canvas_ != nullptr && canvas_->GetPendingEdit() == nullptr)
      canvas_->SetPendingEdit(holder);
    else
      canvas_ = nullptr;
  }
  void FinishSelectionEdit(CanvasTool*) override {
    SelectionEditHolder* holder = open_;
    if (holder == nullptr) return;  // none begun, or its canvas finished it
    open_ = nullptr;
    holder->watcher = nullptr;
    if (canvas_ != nullptr && canvas_->GetPendingEdit() == holder) canvas_->SetPendingEdit(nullptr);
    canvas_ = nullptr;
    ::FinishSelectionEdit(holder);
    delete holder;
  }
  // A view tool pressed on a sticker drags that sticker; off every sticker it moves the view.
  gCStatus StickerPress(CCanvas* canvas, CLayerBase* layer, CWidget* view, CWidget*& handledBy,
                        FPoint point) override {
    auto* stickers = dynamic_cast<CStickerLayer*>(layer);
    CanvasTool* tool = canvas ? canvas->GetCurrentTool() : nullptr;
    if (!stickers || !tool || stickers->HitTestSticker(point) < 0)
      return Base()->StickerPress(canvas, layer, view, handledBy, point);
    handledBy = view;
    const gCStatus status = stickers->DragSticker(tool->GetToolId());
    return status == kStatusOk ? kStatusHandled : status;
  }
  // The topmost sticker under the point, so a right press there opens that sticker's menu.
  int32_t StickerAt(CLayerBase* layer, FPoint point) override {
    if (auto* stickers = dynamic_cast<CStickerLayer*>(layer))
      return stickers->HitTestSticker(point);
    return Base()->StickerAt(layer, point);
  }
  void SelectSticker(CLayerBase* layer, int32_t index) override {
    Base()->SelectSticker(layer, index);
  }
  bool TextAreaContains(CLayerBase* layer, FPoint point) override {
    return Base()->TextAreaContains(layer, point);
  }
  gCStatus TextClick(CLayerBase* layer, CWidget* view, CWidget*& handledBy, FPoint point) override {
    return Base()->TextClick(layer, view, handledBy, point);
  }
  gCStatus PlaceText(CLayerBase* layer, FPoint point) override {
    return Base()->PlaceText(layer, point);
  }
  void StartTextEditing(CLayerBase* layer) override { Base()->StartTextEditing(layer); }

 private:
  static CanvasContentHost* Base() { return DefaultCanvasContentHost(); }
  SelectionEditHolder* open_ = nullptr;
  CCanvas* canvas_ = nullptr;
};

}  // namespace

CanvasContentHost* TheSelectionToolContent() {
  static CSelectionToolContent content;
  return &content;
}

void RegisterSelectionToolMaker() { RegisterSelectionTool(); }

void RegisterStickerGunMaker() { RegisterStickerGun(); }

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
