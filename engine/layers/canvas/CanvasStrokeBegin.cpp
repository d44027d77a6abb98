/*
 * Decides what a press on the canvas starts: a stroke, a layer transform, a text click or nothing.
 * BeginStroke first settles the type of a fresh layer, then offers the press to the move tool and
 * to text, and last brings the current layer to the type the sticker gun needs. An OK from
 * RunTextClick lets BeginStroke carry on, while any other answer ends it there. These steps can
 * replace or convert the layer, so the current one is fetched again after them instead of keeping
 * the old pointer.
 */
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/CanvasPointer.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/shell/CAppBase.h"

namespace {

bool StrokePaintLocked(const CLayerBase* layer) {
  return layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0;
}

// The type a fresh layer takes for its first stroke with a tool.
int32_t FirstStrokeType(CanvasTool* tool) {
  if (PlacesStickers(tool)) return kLayerSticker;
  return tool->GetToolId() == kToolTextTool ? kLayerText : kLayerPaint;
}

}  // namespace

bool PlacesStickers(CanvasTool* tool) {
  return tool != nullptr && tool->GetToolId() == kToolStickerGun &&
         tool->GetMode() == kStickerGunPlacing;
}

gCStatus CCanvas::BeginStroke(CanvasTool* tool, CWidget*& handledBy, IPoint press) {
  CLayerBase* layer = GetCurrentLayer();
  if (tool == nullptr || layer == nullptr) return kStatusHandled;
  const uint32_t toolId = tool->GetToolId();
  const auto refuse = [this] { return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, 0, 0)); };
  // These tools leave a fresh layer fresh: they lay no paint of their own on it.
  const bool keepsFresh = toolId == kToolMove || toolId == kToolSelection ||
                          toolId == kToolSampler || toolId == kToolEraser;
  if (layer->GetFresh() != 0) {
    // The lock is tested before anything is recorded, and also for tools that would leave the
    // layer fresh.
    if (StrokePaintLocked(layer)) return refuse();
    if (!keepsFresh) {
      const int32_t index = layers_.IndexOf(layer);
      const int32_t newType = FirstStrokeType(tool);
      UndoJournal* journal = GetUndoJournal();
      // The record is written and closed before the type changes, so a journal failure leaves the
      // layer fresh and of its old type.
      const gCStatus begun = journal->BeginRecord(kUndoFirstStrokeLayer, index, newType);
      if (begun != 0) return begun;
      const gCStatus ended = journal->EndRecord();
      if (ended != 0) return ended;
      if (newType != kLayerPaint) {
        const gCStatus replaced = layers_.ReplaceLayerType(index, newType);
        if (replaced != 0) return replaced;
        (void)ForwardToUI(kMsgRenderAgain, 0, 0);  // a notice to the interface
        layer = GetCurrentLayer();
        if (layer == nullptr) return kStatusHandled;
      }
      layer->SetFresh(0);
    }
  }
  FPoint at{static_cast<float>(press.x), static_cast<float>(press.y)};
  ViewToCanvasPoint(&at);
  CanvasLayerTransformHost* transforms = GetCanvasLayerTransformHost();
  if (toolId == kToolMove) {
    if (StrokePaintLocked(layer) || layer->GetPositionLocked() != 0) return refuse();
    const gCStatus begun = transforms->BeginLayerTransformAt(this, at, tool->GetMode());
    // Here handled means go on: any other answer, OK included, ends the method at this point.
    if (begun != kStatusHandled) return begun;
  }
  if (layer->GetType() != kLayerText) {
    if (toolId == kToolTextTool) {
      // The current layer is no text layer, so null skips the direct click and goes straight to
      // searching the list for text under the press.
      const gCStatus clicked = RunTextClick(tool, nullptr, handledBy, press);
      if (clicked != 0) return clicked;
    }
  } else {
    if (StrokePaintLocked(layer)) return refuse();
    const bool viewTool = toolId == kToolRotate || toolId == kToolZoom || toolId == kToolMove;
    // Rotate, zoom and move pass over the text when they are set to act on the layer, so the press
    // does not reach RunTextClick.
    if (!(viewTool && transforms->GetMoveTarget() == kMoveTargetLayer)) {
      const gCStatus clicked = RunTextClick(tool, layer, handledBy, press);
      if (clicked != 0) return clicked;
    }
  }
  if (toolId == kToolStickerGun && layers_.GetLayerCount() > 0) {
    layer = GetCurrentLayer();
    if (layer == nullptr) return kStatusHandled;
    if (StrokePaintLocked(layer)) return refuse();
    const bool placing = PlacesStickers(tool);
    // A sticker gun in any mode but placing works on a paint layer, so the current layer may be
    // converted either way.
    const int32_t wanted = placing ? kLayerSticker : kLayerPaint;
    if (layer->GetType() != wanted) {
      // The type in both words: the layer manager reads it from the second.
      const int64_t answer = ForwardToEngine(kMsgConvertCurrentLayer, static_cast<uint64_t>(wanted),
                                             static_cast<uint64_t>(wanted));
      if (answer != 0 && answer != kStatusHandled) return static_cast<uint32_t>(answer);
      if (GetCurrentLayer() == nullptr) return kStatusHandled;
    }
  }
  return kStatusOk;
}

// Tries the given text layer, then the shown text layers from the top down, and for the text tool
// alone turns the current layer into text. An OK sends the press on to the next steps of
// BeginStroke.
gCStatus CCanvas::RunTextClick(CanvasTool* tool, CLayerBase* layer, CWidget*& handledBy,
                               IPoint press) {
  CanvasContentHost* content = GetCanvasContentHost();
  CWidget* view = GetViewWidget();
  FPoint at{static_cast<float>(press.x), static_cast<float>(press.y)};
  ViewToCanvasPoint(&at);
  if (layer != nullptr) {
    if (CAppBase* app = GetApp()) app->ShowCursor();
    const gCStatus clicked = content->TextClick(layer, view, handledBy, at);
    if (clicked != 0) return clicked;
  }
  const uint32_t toolId = tool->GetToolId();
  if (toolId != kToolTextTool && toolId != kToolMove) return kStatusOk;
  // The topmost shown text layer whose text lies under the press takes it.
  for (int32_t i = layers_.GetLayerCount() - 1; i >= 0; --i) {
    CLayerBase* candidate = layers_.GetLayer(i);
    if (candidate == nullptr || candidate->GetType() != kLayerText ||
        candidate->effectiveVisible == 0 || !(candidate->GetOpacity() > 0.0f) ||
        !content->TextAreaContains(candidate, at))
      continue;
    // A copy, so that the message carries the address of something other than the loop counter.
    int32_t index = i;
    (void)ForwardToEngine(kMsgSelectLayer, 0, reinterpret_cast<uint64_t>(&index));  // a notice
    return content->TextClick(candidate, view, handledBy, at);
  }
  if (toolId != kToolTextTool) return kStatusOk;
  // The type in both words: the layer manager reads it from the second.
  const int64_t converted = ForwardToEngine(kMsgConvertCurrentLayer, kLayerText, kLayerText);
  if (converted != 0 && converted != kStatusHandled) return static_cast<uint32_t>(converted);
  CLayerBase* made = GetCurrentLayer();
  if (made == nullptr) return kStatusHandled;
  const gCStatus placed = content->PlaceText(made, at);
  if (placed != 0) return placed;
  content->StartTextEditing(made);
  UpdateView();
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  if (recorder->IsRecording()) recorder->RecordTextLayerAutoAdded();
  // Handled, not OK, so BeginStroke stops and no stroke starts on the new text.
  return kStatusHandled;
}
