// The sticker layer's messages and the edits they make: properties read and applied, one
// sticker deleted, and a replaced sheet followed.
#include <algorithm>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CRegion.h"

namespace {

// Carries out edits to placed stickers that arrive as messages, then repaints what they touched.
// For properties and deletion the dispatcher first checks that the message names this layer's
// index, then hands over to the method that does the work; a sheet swap goes straight through.
// Applying properties and deleting share one order: lock check, undo record, change, repaint. The
// repaint region is gathered from sticker bounds, so the old bounds must be added before a record
// is changed or deleted.
CCanvas* DocumentCanvas() { return GetLayerEngineHost()->GetDocumentCanvas(); }

void AddBounds(CRegion* region, const IRect& r) {
  if (r.right > r.left && r.bottom > r.top) (void)region->AddRect(r);
}

}  // namespace

int64_t CStickerLayer::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgStickerProperties: {
      auto* props = reinterpret_cast<StickerProperties*>(b);
      CCanvas* canvas = DocumentCanvas();
      // A message whose layer index is not this layer's own place in the layer list is answered
      // with 0 and changes nothing.
      if (!props || !canvas || canvas->GetLayerManager().IndexOf(this) != props->layerIndex)
        return 0;
      return AccessStickerProperties(*props, flag ? 1 : 0);
    }
    case kMsgDeleteSticker: {
      if (PaintLockedOrAll()) return LockedNotice();
      // The payload is two integers: the layer's index, then the sticker's index on that layer.
      const auto* pair = reinterpret_cast<const int32_t*>(b);
      CCanvas* canvas = DocumentCanvas();
      if (!pair || flag == 0 || !canvas) return 0;
      if (canvas->GetLayerManager().IndexOf(this) != pair[0]) return 0;
      // Checked above: only a sticker that is there is deleted and recorded.
      const bool existed = pair[1] >= 0 && pair[1] < stickers_.Count();
      const gCStatus status = DeleteSticker(pair[1]);
      StickerScriptRecorder* recorder = GetStickerScriptRecorder();
      // DeleteSticker also returns kStatusOk for an index outside the list, so the status alone
      // would let a delete that removed nothing into the script.
      if (status == kStatusOk && existed && recorder->IsRecording())
        recorder->RecordStickerDelete(pair[0], pair[1]);
      return status;
    }
    case kMsgSheetReplaced:
      return ReplaceSheet(reinterpret_cast<const CStickerSheet*>(a),
                          reinterpret_cast<CStickerSheet*>(b));
    default:
      return CLayer::HandleMessage(id, a, b, flag);
  }
}

gCStatus CStickerLayer::AccessStickerProperties(StickerProperties& props, uint32_t apply) {
  // An index outside the list counts as nothing to do, not as an error, and props stays as the
  // caller filled it.
  if (props.index < 0 || props.index >= stickers_.Count()) return kStatusOk;
  PlacedSticker* record = stickers_[props.index];
  if (!apply) {
    props.sheet = record->sheet;
    props.bounds = record->bounds;
    props.stickerIndex = record->stickerIndex;
    props.position = record->position;
    props.scale = record->scale;
    props.rotation = record->rotation;
    props.hueShift = record->hueShift;
    props.lightnessShift = record->lightnessShift;
    props.saturationShift = record->saturationShift;
    props.opacity = record->opacity;
    props.shadowColour = record->shadowColour;
    props.shadowBlur = record->shadowBlur;
    props.shadowOffset = record->shadowOffset;
    // Starting newIndex at the current index means that a caller who reads, changes a value and
    // applies does not move the sticker.
    props.newIndex = props.index;
    return kStatusOk;
  }
  if (PaintLockedOrAll()) return LockedNotice();
  // The target is held inside the list: with 5 stickers, a newIndex of 9 becomes 4. The early
  // return above guarantees at least one sticker, so the upper limit is never below 0.
  const int32_t target = std::clamp(props.newIndex, 0, stickers_.Count() - 1);
  CCanvas* canvas = DocumentCanvas();
  StickerUndoElement element;
  // The placement is packed before anything changes, so both undo calls below get the old state.
  PackPlacement(*record, element.Placement());
  gCStatus status = kStatusOk;
  if (target != props.index) {
    if (canvas)
      status =
          canvas->UndoRecordSticker30(this, uint32_t(props.index), uint32_t(target), element.bytes);
    // The undo record comes first; if it fails, the list keeps its order. The record pointer stays
    // usable after the move because the list holds pointers.
    if (status == kStatusOk) status = MoveStickerInList(props.index, target);
    if (status != kStatusOk) return status;
    props.index = target;
  } else if (canvas && (status = canvas->UndoRecordSticker29(this, uint32_t(props.index),
                                                             element.bytes)) != kStatusOk) {
    return status;
  }
  CRegion region;
  AddBounds(&region, record->bounds);
  // Starting from a copy keeps what props does not set here, such as the sheet and the sticker
  // index, which are reported on reading but not applied.
  PlacedStickerState state = *record;
  state.position = props.position;
  state.scale = props.scale;
  state.rotation = props.rotation;
  state.hueShift = props.hueShift;
  state.lightnessShift = props.lightnessShift;
  state.saturationShift = props.saturationShift;
  state.opacity = props.opacity;
  state.shadowColour = props.shadowColour;
  state.shadowBlur = props.shadowBlur;
  state.shadowOffset = props.shadowOffset;
  status = record->SetState(state, 0);
  if (status != kStatusOk) return status;
  // The bounds may have moved or grown with the new state, so both old and new areas are
  // repainted.
  AddBounds(&region, record->bounds);
  // One step per piece cleared and per sticker painted again, as RenderRegion steps.
  int32_t pieces = 0;
  for (const IRect& piece : region) pieces += piece.right > piece.left ? 1 : 0;
  gCProgress progress(uint32_t(pieces + stickers_.Count()), gCString(), 0);
  return RenderRegion(region, &progress);
}

gCStatus CStickerLayer::DeleteSticker(int32_t index) {
  if (PaintLockedOrAll()) return LockedNotice();
  if (index < 0 || index >= stickers_.Count()) return kStatusOk;
  PlacedSticker* record = stickers_[index];
  CRegion region;
  AddBounds(&region, record->bounds);
  if (CCanvas* canvas = DocumentCanvas()) {
    StickerUndoElement element;
    PackPlacement(*record, element.Placement());
    gCStatus status = canvas->UndoRecordStickerState(this, uint32_t(index), element.bytes);
    // The undo record is written and flushed before the sticker goes; if either step fails, the
    // sticker stays in place.
    if (status == kStatusOk) status = GetUndoJournal()->FlushRecord();
    if (status != kStatusOk) return status;
  }
  // EraseStickerCells refuses a record with no image, so such a record is deleted and taken off
  // the list here.
  if (record->image) {
    const gCStatus status = EraseStickerCells(index, 1);
    if (status != kStatusOk) return status;
  } else {
    delete record;
    stickers_.RemoveAt(index);
  }
  return region.IsEmpty() ? kStatusOk : RenderRegion(region, nullptr);
}

gCStatus CStickerLayer::ReplaceSheet(const CStickerSheet* old, CStickerSheet* replacement) {
  if (!old || !replacement || old == replacement) return kStatusOk;
  CRegion region;
  // Walking from the end keeps the indices still to be visited valid when RemoveAt closes a gap.
  for (int32_t i = stickers_.Count() - 1; i >= 0; --i) {
    PlacedSticker* record = stickers_[i];
    if (record->sheet != old) continue;
    AddBounds(&region, record->bounds);
    // A sticker keeps its index on the new sheet. With 6 stickers there, index 5 is carried over,
    // while index 6 has no counterpart and its record is removed.
    if (record->stickerIndex < replacement->GetStickerCount()) {
      if (CSticker* sticker = replacement->GetSticker(record->stickerIndex))
        (void)sticker->Prepare();  // always kStatusOk
      PlacedStickerState state = *record;
      state.sheet = replacement;
      (void)record->SetState(state, 0);  // a failed build keeps the old image
      AddBounds(&region, record->bounds);
    } else {
      delete record;
      stickers_.RemoveAt(i);
    }
  }
  // The records changed without their cells: the whole area is painted again from them.
  return region.IsEmpty() ? kStatusOk : RenderRegion(region, nullptr);
}
