/*
 * Carries out the longer layer commands: paper settings, solo, adding, pasting and the end of a
 * live transform. Where a step writes its undo record first, a failed record stops it before the
 * layers change. The live transform sits in the renderer that InstalledLiveView answers;
 * FinishTransform drops it or records and applies it, and CommitPendingTransform asks for the
 * second when one is pending. Results of notices to the engine and the UI are dropped, so they do
 * not alter a command's answer.
 */
#include <algorithm>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/commands/LiveTransformRecord.h"
#include "engine/layers/detail/LiveView.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/richtext/CRichText.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr uint32_t kTransformProgressSteps = 100;

// Looks at the paint lock and lock-all only; a layer with just its position locked passes.
bool StepPaintOrAllLocked(const CLayerBase* layer) {
  return layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0;
}

}  // namespace

// Index -1 addresses the canvas-wide paper, 0 and up a single layer; an index without a layer
// answers kStatusOk and changes nothing. A set runs in the order script line, undo record, change.
gCStatus CLayerManager::AccessLayerPaper(PaperSettings* record, int32_t index, int32_t set) {
  if (!record) return kStatusBadParameter;
  const int32_t count = layers_.Count();
  CLayerBase* layer = index >= 0 ? layers_.GetAtChecked(index) : nullptr;
  LayerScriptRecorder* recorder = GetLayerScriptRecorder();
  // The script line compares the record's image with the one still in place, so it has to be
  // written before the set replaces that image.
  if (set && canvas_ && canvas_->GetCanvasKind() == kCanvasDocument && recorder->IsRecording()) {
    if (index == -1) {
      recorder->RecordPaperChange(-1, *record, record->grainImage != paperImage_ ? 1 : 0);
    } else if (index >= 0 && index < count && layer) {
      if (StepPaintOrAllLocked(layer)) return layer->RefuseLocked();
      auto* paint = dynamic_cast<CLayer*>(layer);
      // This compares pointers, not pixels: the same picture in another image object counts as
      // changed.
      const bool changed = paint && IsPaintTypeLayer(layer->GetType()) &&
                           record->grainImage != paint->GetPaperImage();
      recorder->RecordPaperChange(index, *record, changed ? 1 : 0);
    }
  }
  if (index == -1) {
    const gCStatus status = AccessPaperSettings(record, set);
    if (set) (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
    return status;
  }
  if (!layer) return kStatusOk;
  if (set) {
    if (CCanvas* canvas = GetCanvasObject()) {
      const gCStatus recorded = canvas->UndoRecordLayerState(index);
      if (recorded != 0) return recorded;
    }
  }
  const int64_t answer = layer->HandleMessage(kMsgPaperSettings, static_cast<uint64_t>(index),
                                              PointerParam(record), set);
  if (answer != 0) return static_cast<uint32_t>(answer);
  if (set) (void)ForwardToEngine(kMsgPaintingModified, 0, 0);  // a notice
  return kStatusOk;
}

// Works as a toggle. With paint-type layers 0, 1 and 2 visible, solo on 1 hides 0 and 2; a second
// solo on 1 finds no other one visible and shows 0 and 2 again. The visibility of the layer at
// index itself is left alone.
gCStatus CLayerManager::SoloLayer(int32_t index) {
  const int32_t count = layers_.Count();
  // Takes -1 in place of an index because the change spans several layers, and runs before the
  // first SetVisible so that the old flags are still there to save.
  const gCStatus recorded = GetUndoJournal()->CaptureLayerState(-1, this);
  if (recorded != 0) return recorded;
  bool othersShown = false;
  for (int32_t i = 0; i < count; ++i) {
    const CLayerBase* layer = layers_.GetAtChecked(i);
    if (i != index && layer && IsPaintTypeLayer(layer->GetType()) && layer->GetVisible())
      othersShown = true;
  }
  gCStatus first = kStatusOk;
  for (int32_t i = 0; i < count; ++i) {
    CLayerBase* layer = layers_.GetAtChecked(i);
    if (i == index || !layer) continue;
    gCStatus status = kStatusOk;
    if (othersShown) {
      // Hiding passes over entries that are not paint-type, while showing takes in every other
      // entry.
      if (!IsPaintTypeLayer(layer->GetType())) continue;
      layer->SetVisible(0);
      status = layer->PageOut();
    } else {
      layer->SetVisible(1);
      status = layer->PageIn();
    }
    // The first failure is kept and the loop goes on, so one layer that cannot page does not leave
    // the rest unswitched.
    if (first == 0) first = status;
  }
  UpdateGroups();
  (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 0);  // a notice
  return first;
}

// New entries go in directly above the current layer. A type that is neither content nor a group's
// begin marker adds nothing and answers kStatusOk, though the two notices have gone out by then.
gCStatus CLayerManager::AddLayerOrGroup(uint32_t id, int32_t type) {
  // Kept as a pointer because adding shifts indices and can move current_; IndexOf confirms at the
  // end that the layer is still listed before it is used.
  CLayerBase* before = layers_.GetAtChecked(current_);
  (void)ForwardToEngine(kMsgPaintingModified, PointerParam(this), 0);  // a notice
  (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);                    // a notice
  gCStatus status = kStatusOk;
  if (type == -1 || type == kLayerPaint || type == kLayerText || type == kLayerSticker) {
    status = AddLayer(1, 1, type, current_ + 1, id == kMsgAddLayerForStroke ? 1 : 0);
    if (status != 0) return status;
    if (type == -1)
      if (CLayerBase* added = ClampCurrentLayer()) added->SetFresh(1);
    (void)ForwardToUI(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
    if (type == -1)
      if (CLayerBase* added = layers_.GetAtChecked(current_)) added->SetFresh(1);
    UpdateGroups();
  } else if (IsGroupBeginMarker(type)) {
    const int32_t at = current_;
    // The end marker goes in below the begin marker: with layer 3 current, the end lands at 4 and
    // the begin at 5, and the group's content belongs between them.
    status = AddLayer(0, 0, kLayerGroupEnd, at + 1, 0);
    if (status == 0) status = AddLayer(0, 1, type, at + 2, 0);
    if (status != 0) return status;
    (void)ForwardToUI(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
    UpdateGroups();
  } else {
    return kStatusOk;
  }
  if (before && before->GetType() == kLayerText && IndexOf(before) >= 0) {
    GetLayerContentHost()->SetEditing(before, 0);
    GetLayerContentHost()->InvalidateEditedLines(before, 1);
  }
  return kStatusOk;
}

// Text on the clipboard goes into a text layer being edited, or turns a fresh layer into a text
// layer. In the other unlocked cases, and when there is no text to paste, the layer clipboard is
// used.
gCStatus CLayerManager::PasteCommand() {
  if (!CRichText::CanPaste()) return PasteLayerFromClipboard();
  CLayerBase* layer = ClampCurrentLayer();
  if (!layer) return PasteLayerFromClipboard();
  if (StepPaintOrAllLocked(layer)) return layer->RefuseLocked();
  LayerContentHost* content = GetLayerContentHost();
  if (layer->GetType() == kLayerText && content->IsEditing(layer)) return content->PasteText(layer);
  if (!layer->GetFresh()) return PasteLayerFromClipboard();
  // A fresh layer becomes a text layer holding the text.
  const int32_t i = current_;
  UndoJournal* journal = GetUndoJournal();
  // The record is closed before the fresh layer is deleted, so a failure here leaves the list
  // untouched.
  gCStatus status = journal->BeginRecord(kUndoFirstStrokeLayer, i, kLayerText);
  if (status == 0) status = journal->EndRecord();
  if (status != 0) return status;
  DeleteLayer(i);
  // Reuses the deleted layer's index, kept in i because the deletion can move current_, so the
  // text layer takes the same place in the stack.
  if ((status = AddLayer(1, 1, kLayerText, i, 0)) != 0) return status;
  CLayerBase* text = layers_.GetAtChecked(current_);
  if (!text || text->GetType() != kLayerText) return kStatusOk;
  text->SetFresh(0);
  content->SetEditing(text, 1);
  if ((status = content->PasteText(text)) != 0) return status;
  (void)ForwardToUI(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
  return static_cast<uint32_t>(ForwardToEngine(kMsgTextLayerTool, PointerParam(this), kTextToolId));
}

// The target picks the kind of record: -1 all layers, a begin marker its group, a paint layer its
// tiles, a sticker layer one layer record. Other types, text included, write nothing here and
// answer kStatusOk.
gCStatus CLayerManager::RecordTransformUndo(int32_t target, const CellTransform& transform) {
  UndoJournal* journal = GetUndoJournal();
  uint8_t block[kLiveTransformRecordSize];
  EncodeLiveTransform(transform, block);
  if (target == -1) {
    if (layers_.Count() == 0) return kStatusOk;
    gCProgress progress(static_cast<uint32_t>(layers_.Count()), gCString(), 0);
    return journal->RecordAllLayers(block, &progress);
  }
  CLayerBase* layer = layers_.GetAtChecked(target);
  if (!layer) return kStatusOk;
  const int32_t type = layer->GetType();
  if (IsGroupBeginMarker(type)) return journal->RecordLayerGroup(target, block);
  if (type == kLayerPaint && canvas_) {
    auto* paint = static_cast<CLayer*>(layer);
    CPaintCellNav hold(&paint->Cells(), nullptr);  // the cells stay in while their tiles go
    const int32_t saved = current_;
    // The target stands in as current layer while the canvas writes its record. The steps chain on
    // status instead of returning early, so current_ is put back on failure too.
    current_ = target;
    gCStatus status = canvas_->UndoBeginTileRecord(kUndoTiles);
    if (status == 0)
      status = canvas_->UndoSaveTilesInRect(paint, {0, 0, paint->GetWidth(), paint->GetHeight()});
    if (status == 0) status = canvas_->UndoFlushRecord();
    current_ = saved;
    return status;
  }
  if (type == kLayerSticker) {
    gCProgress progress(1, gCString(), 0);
    return journal->RecordLayer(target, block, &progress);
  }
  return kStatusOk;
}

// Without commit, an ordinary transform is reset and a layer still being placed is taken out
// again. With commit, an ordinary transform is recorded first and then applied, while a placed
// layer is applied first and recorded afterwards, since its placement already has an undo record.
gCStatus CLayerManager::FinishTransform(uint32_t commit) {
  CDynamicRenderer* live = InstalledLiveView();
  if (!live) return kStatusOk;
  const int32_t target = live->layerIndex;
  const bool placing = live->wholeLayer != 0;
  const int32_t count = layers_.Count();
  CLayerBase* layer = target >= 0 ? layers_.GetAtChecked(target) : nullptr;
  const bool content = layer && IsPaintTypeLayer(layer->GetType());
  CCanvas* canvas = GetCanvasObject();
  LayerScriptRecorder* recorder = GetLayerScriptRecorder();
  if (!commit) {
    if (!placing) {
      // Marks every paint-type layer over its full size, not just the target, because a transform
      // of -1 or of a group covers several.
      for (int32_t i = 0; i < count; ++i) {
        auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i));
        if (paint && IsPaintTypeLayer(paint->GetType()))
          paint->NoteChangedRect({0, 0, paint->GetWidth(), paint->GetHeight()});
      }
    } else if (content) {
      // The placed layer goes again, with the undo record and script lines that placed it.
      DestroyLayer(layer);
      // The slot goes right after the layer it pointed to, before ClampCurrent and UpdateGroups
      // work on the list.
      layers_.RemoveAt(target);
      ClampCurrent();
      UpdateGroups();
      if (recorder->IsRecording()) {
        int64_t start = 0, end = 0;
        recorder->GetPlacementMarks(&start, &end);
        // Cuts only when the placement is the last thing in the script. Start 120, end 200 and
        // length 200 cut back to 120; with length 260 something was written later and the script
        // stays whole.
        if (start > 0 && end > start && end == recorder->GetScriptLength())
          recorder->CutScriptTo(start);
      }
      recorder->SetPlacementMarks(0, 0);
      (void)GetUndoJournal()->RewindLastRecord();  // nothing more to take back when it fails
    }
    live->ResetLiveTransform();
    (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
    if (CWidget* view = canvas ? canvas->GetViewWidget() : nullptr) view->Update();
    return kStatusOk;
  }
  gCProgress progress(kTransformProgressSteps, gCString(), 0);
  // Taken before ApplyLayersTransform, because the placing path records it only after the apply.
  const CellTransform transform = LiveTransformOf(*live);
  if (!placing) {
    if (recorder->IsRecording()) recorder->RecordLayerXForm(target, transform);
    // The undo record comes before the conversion, so that it is taken from the layers as they
    // were.
    gCStatus status = RecordTransformUndo(target, transform);
    if (status == 0 && live->convertFlag) status = ConvertRangeToPaint(target);
    if (status != 0) {
      // Without its undo record (or its conversion) the transform is not applied: nothing may
      // change that could not be taken back.
      live->ResetLiveTransform();
      (void)ForwardToEngine(kMsgRenderCanvas, PointerParam(this), 1);  // a notice
      return status;
    }
    return ApplyLayersTransform();
  }
  const gCStatus status = ApplyLayersTransform();
  if (target >= 0 && target < count) {
    if (recorder->IsRecording()) {
      recorder->RecordLayerXForm(target, transform);
      int64_t start = 0, end = 0;
      recorder->GetPlacementMarks(&start, &end);
      // Moves the end mark past the transform line just written, so that line counts as part of
      // the placement; the start stays.
      recorder->SetPlacementMarks(start, recorder->GetScriptLength());
    }
    (void)SetCurrentLayer(target);  // always kStatusOk
    (void)ForwardToUI(kMsgCurrentLayerChanged, PointerParam(this), static_cast<uint64_t>(current_));
    if (content && count > 1) {
      const gCStatus recorded =
          GetUndoJournal()->RecordLayerSnapshot(layers_.GetAtChecked(target), target);
      // A failed apply outranks a failed snapshot, so the snapshot's status is answered only when
      // the apply went well.
      if (status == 0 && recorded != 0) return recorded;
    }
  }
  return status;
}

// FinishTransform does not test for kNoLiveTransform itself, so an idle renderer has to be turned
// away here or the commit path would run with no transform to commit.
gCStatus CLayerManager::CommitPendingTransform() {
  const CDynamicRenderer* live = InstalledLiveView();
  if (!live || live->layerIndex == kNoLiveTransform) return kStatusOk;
  return FinishTransform(1);
}
