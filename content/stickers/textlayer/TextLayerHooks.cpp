/*
 * Steers calls about a layer to CTextLayer when the layer passed in is one, and to the host that
 * stood there earlier when it is not. The four host classes each keep that earlier host in
 * `before`, so the hosts form a chain in which a call travels down until one answers. The choice
 * is made by a cast at the time of the call, so no list of text layers has to be kept.
 * InstallTextLayerHooks reads the current host into `before` and only then sets the single static
 * instance in its place. Calls that have nothing to do with text are forwarded as they come,
 * because a host stands in for the whole interface.
 */
#include "content/stickers/textlayer/TextLayerHooks.h"

#include <new>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "framework/image/CImage.h"

namespace {

// Gives null for a null layer as well as for one of another kind; the callers take null as the
// sign to forward.
CTextLayer* AsText(CLayerBase* layer) { return dynamic_cast<CTextLayer*>(layer); }

class TextLayerContent final : public LayerContentHost {
 public:
  // Starts at the default host, so an object fetched through TheTextLayerContent() before
  // installation already has somewhere to forward to.
  LayerContentHost* before = DefaultLayerContentHost();

  CLayer* CreateContentLayer(int32_t type) override {
    // Other layer types go down the chain. The new text layer is handed over as a plain pointer
    // and nothing here keeps hold of it.
    if (type != kLayerText) return before->CreateContentLayer(type);
    return new CTextLayer();
  }
  void InvalidateEditedLines(CLayerBase* layer, uint32_t update) override {
    if (CTextLayer* text = AsText(layer)) return text->InvalidateEditedLines(update);
    before->InvalidateEditedLines(layer, update);
  }
  // The selection is collapsed while the editor is still in editing, then editing is switched off.
  // Both results are dropped since this call has no status to return.
  void EndTextEditing(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->EndTextEditing(layer);
    (void)text->Editor().CollapseSelection(1);
    (void)text->SetEditing(0);
  }
  bool IsEditingText(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? text->Editor().editing != 0 : before->IsEditingText(layer);
  }
  void SwapTextWithSnapshot(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->SwapTextWithSnapshot(layer);
    (void)text->SwapWithSnapshot();
  }
  // Forwarded without a cast, as are the other sticker calls below: even a text layer's sticker
  // questions are answered by the earlier host.
  gCStatus RecordPlacedStickers(CLayerBase* layer, int32_t index) override {
    return before->RecordPlacedStickers(layer, index);
  }
  // For a text layer this is the same answer as IsEditingText, read from the same editor field;
  // the two differ only in which question the earlier host gets for other layers.
  bool IsEditing(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? text->Editor().editing != 0 : before->IsEditing(layer);
  }
  void SetEditing(CLayerBase* layer, uint32_t on) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->SetEditing(layer, on);
    // The content lock refuses only switching on. Switching off passes, so a layer that was locked
    // during an edit can still leave it.
    if (on && text->IsContentLocked()) {
      (void)text->LockedNotice();
      return;
    }
    (void)text->SetEditing(on);
  }
  gCStatus CopySelectedText(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? text->CopyText() : before->CopySelectedText(layer);
  }
  gCStatus CutSelectedText(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? text->CutText() : before->CutSelectedText(layer);
  }
  gCStatus PasteText(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? text->PasteText() : before->PasteText(layer);
  }
  uint32_t EditorCanPaste(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    return text ? (text->Editor().CanPaste() ? 1u : 0u) : before->EditorCanPaste(layer);
  }
  int32_t PlacedStickerCount(CLayerBase* layer) override {
    return before->PlacedStickerCount(layer);
  }
  IPoint PlacedStickerPosition(CLayerBase* layer, int32_t sticker) override {
    return before->PlacedStickerPosition(layer, sticker);
  }
  gCStatus BeginStickerXForm(CLayerBase* layer, int32_t sticker) override {
    return before->BeginStickerXForm(layer, sticker);
  }
  gCStatus TakeStickerOff(CLayerBase* layer, int32_t sticker, IRect* covered) override {
    return before->TakeStickerOff(layer, sticker, covered);
  }
  gCStatus RenderStickerRegion(CLayerBase* layer, const CRegion& region,
                               gCProgress* progress) override {
    return before->RenderStickerRegion(layer, region, progress);
  }
  gCStatus RestampStickers(CLayerBase* layer, gCProgress* progress) override {
    return before->RestampStickers(layer, progress);
  }
};

// Answers the canvas for the text tool: hit test, click, placing a new text and starting an edit.
// Selection and sticker calls go through untouched.
class TextCanvasContent final : public CanvasContentHost {
 public:
  CanvasContentHost* before = DefaultCanvasContentHost();

  bool IsSelectionOutlineAnimated() override { return before->IsSelectionOutlineAnimated(); }
  gCStatus RunSelectionDrag(CCanvas* canvas, CanvasTool* tool, CWidget* view, CWidget*& handledBy,
                            IPoint pressRoot) override {
    return before->RunSelectionDrag(canvas, tool, view, handledBy, pressRoot);
  }
  gCStatus SelectionHover(CCanvas* canvas, CanvasTool* tool, IPoint point) override {
    return before->SelectionHover(canvas, tool, point);
  }
  void BeginSelectionEdit(CanvasTool* tool) override { before->BeginSelectionEdit(tool); }
  void FinishSelectionEdit(CanvasTool* tool) override { before->FinishSelectionEdit(tool); }
  gCStatus StickerPress(CCanvas* canvas, CLayerBase* layer, CWidget* view, CWidget*& handledBy,
                        FPoint point) override {
    return before->StickerPress(canvas, layer, view, handledBy, point);
  }
  int32_t StickerAt(CLayerBase* layer, FPoint point) override {
    return before->StickerAt(layer, point);
  }
  void SelectSticker(CLayerBase* layer, int32_t index) override {
    before->SelectSticker(layer, index);
  }
  // The canvas's points are canvas pixels; the text layer's hit test takes view points.
  bool TextAreaContains(CLayerBase* layer, FPoint point) override {
    CTextLayer* text = AsText(layer);
    CCanvas* canvas = TextLayerCanvas();
    // Without a canvas the point cannot be converted to view pixels, so the question is forwarded
    // even for a text layer.
    if (!text || !canvas) return before->TextAreaContains(layer, point);
    const FPoint v = canvas->CanvasToView(point);
    return text->HitTestFrame({RoundHalfAway(v.x), RoundHalfAway(v.y)});
  }
  gCStatus TextClick(CLayerBase* layer, CWidget* view, CWidget*& handledBy, FPoint point) override {
    CTextLayer* text = AsText(layer);
    CCanvas* canvas = TextLayerCanvas();
    if (!text || !canvas) return before->TextClick(layer, view, handledBy, point);
    FPoint v = canvas->CanvasToView(point);
    // A local of its own, so that handledBy is overwritten only when the text layer names a
    // widget; otherwise the caller's value stays.
    CWidget* capture = nullptr;
    const uint32_t answer = text->HandleTextToolClick(view, &capture, v);
    if (capture) handledBy = capture;
    return answer;
  }
  gCStatus PlaceText(CLayerBase* layer, FPoint point) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->PlaceText(layer, point);
    // Unlike TextClick, the point is passed in canvas pixels, from which StartNewText subtracts
    // the layer's centre. It also rewrites the point it is given, which here is this method's
    // copy, so the caller's point does not change.
    return text->StartNewText(point);
  }
  void StartTextEditing(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->StartTextEditing(layer);
    (void)text->SetEditing(1);
  }
};

// Takes only the heartbeat that animates the caret; strokes, hover, symmetry clones and the
// selection outline go to the earlier host.
class TextPenHost final : public CanvasPenHost {
 public:
  CanvasPenHost* before = DefaultCanvasPenHost();

  bool SymmetryOn() override { return before->SymmetryOn(); }
  void RoutePenDown(CCanvas* c, StrokeTarget* t, PenState* p) override {
    before->RoutePenDown(c, t, p);
  }
  void RoutePenMove(CCanvas* c, StrokeTarget* t, PenState* p) override {
    before->RoutePenMove(c, t, p);
  }
  gCStatus RoutePenUp(CanvasTool* tool, CCanvas* c, StrokeTarget* t, PenState* p) override {
    return before->RoutePenUp(tool, c, t, p);
  }
  void RouteHover(CCanvas* c, PenState* p) override { before->RouteHover(c, p); }
  void RebuildClones(uint32_t flag) override { before->RebuildClones(flag); }
  void ShowStraightLine(const FPoint& a, const FPoint& b, uint32_t final) override {
    before->ShowStraightLine(a, b, final);
  }
  gCStatus AnimateTextCaret(CLayerBase* layer) override {
    CTextLayer* text = AsText(layer);
    if (!text) return before->AnimateTextCaret(layer);
    return text->Editor().OnHeartbeat();
  }
  void UpdateSelectionOutline() override { before->UpdateSelectionOutline(); }
  uint32_t GetScriptState() override { return before->GetScriptState(); }
  void TakePenPress(const FPoint& point, const PenState& pen, uint32_t inverted) override {
    before->TakePenPress(point, pen, inverted);
  }
  void TakePenSample(const PenState& pen, uint32_t inverted, uint32_t phase) override {
    before->TakePenSample(pen, inverted, phase);
  }
};

class TextViewOverlays final : public CanvasViewOverlayHost {
 public:
  CanvasViewOverlayHost* before = DefaultCanvasViewOverlayHost();

  void DrawTextLayerFrame(CLayerBase* layer, CCanvas* canvas, const IRect& rect,
                          CImage* viewImage) override {
    CTextLayer* text = AsText(layer);
    // DrawOnCanvas takes the canvas and the image by reference, so both must exist before they are
    // dereferenced.
    if (!text || !canvas || !viewImage)
      return before->DrawTextLayerFrame(layer, canvas, rect, viewImage);
    text->DrawOnCanvas(*canvas, rect, *viewImage);
  }
  void DrawSelectionOutline(CCanvas* canvas, CBackdrop* backdrop, const IRect& rect,
                            CImage* viewImage) override {
    before->DrawSelectionOutline(canvas, backdrop, rect, viewImage);
  }
  void DrawSelectionPolyline(const IRect& rect, CImage* viewImage) override {
    before->DrawSelectionPolyline(rect, viewImage);
  }
  void DrawCursor(const IRect& rect, CImage* viewImage) override {
    before->DrawCursor(rect, viewImage);
  }
};

// Built on first use and the same object from then on. InstallTextLayerHooks relies on that when
// it compares addresses to see whether the host is already in place.
TextLayerContent& TheTextContent() {
  static TextLayerContent content;
  return content;
}
TextCanvasContent& TheTextCanvasContent() {
  static TextCanvasContent content;
  return content;
}
TextPenHost& TheTextPen() {
  static TextPenHost pen;
  return pen;
}
TextViewOverlays& TheTextOverlays() {
  static TextViewOverlays overlays;
  return overlays;
}

}  // namespace

// These four only hand out the instances as their interfaces; calling them installs nothing.
LayerContentHost* TheTextLayerContent() { return &TheTextContent(); }
CanvasContentHost* TheTextLayerCanvasContent() { return &TheTextCanvasContent(); }
CanvasPenHost* TheTextLayerPenHost() { return &TheTextPen(); }
CanvasViewOverlayHost* TheTextLayerViewOverlays() { return &TheTextOverlays(); }

void InstallTextLayerHooks() {
  TextLayerContent& content = TheTextContent();
  TextCanvasContent& canvasContent = TheTextCanvasContent();
  TextPenHost& pen = TheTextPen();
  TextViewOverlays& overlays = TheTextOverlays();
  // If the host is already current, storing it in its own `before` would make the next forwarded
  // call run into itself without end. Inside the branch the old host must be read first, since
  // after the set the getter would return this one.
  if (GetLayerContentHost() != &content) {
    content.before = GetLayerContentHost();
    SetLayerContentHost(&content);
  }
  // Each slot is tested separately, so one that is already in place does not keep the others from
  // being installed.
  if (GetCanvasContentHost() != &canvasContent) {
    canvasContent.before = GetCanvasContentHost();
    SetCanvasContentHost(&canvasContent);
  }
  if (GetCanvasPenHost() != &pen) {
    pen.before = GetCanvasPenHost();
    SetCanvasPenHost(&pen);
  }
  if (GetCanvasViewOverlayHost() != &overlays) {
    overlays.before = GetCanvasViewOverlayHost();
    SetCanvasViewOverlayHost(&overlays);
  }
  // Set without a test: the file host keeps no earlier host, so setting it again changes nothing.
  SetTextLayerFileHost(TheTextLayerFiles());
}
