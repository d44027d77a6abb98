/*
 * Edits the list of placed stickers and keeps the layer's cells and the undo record in step with
 * it. Inserting, removing, restating and clearing first ask whether the layer is locked and, if it
 * is, change nothing. Inserting paints the new sticker at once, whereas removing and restating
 * erase the old cells and hand back the areas for the caller to repaint. The list runs from bottom
 * to top, so a higher index lies over a lower one.
 */
#include "content/stickers/stickers/CStickerLayer.h"

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace {

// The journal's element for a record, written into the document canvas's undo record.
template <typename Write>
gCStatus RecordElement(const PlacedStickerState& state, Write write) {
  // Without a document canvas there is nothing to record into. That counts as success, so the edit
  // itself still goes through.
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas) return kStatusOk;
  StickerUndoElement element;
  PackPlacement(state, element.Placement());
  return write(canvas, element.bytes);
}

void AddToRegion(CRegion* region, const IRect& rect) {
  if (region && rect.right > rect.left && rect.bottom > rect.top) (void)region->AddRect(rect);
}

}  // namespace

CStickerLayer::CStickerLayer() { SetType(kLayerSticker); }

CStickerLayer::~CStickerLayer() { DeleteAll(); }

void CStickerLayer::DeleteAll() {
  for (PlacedSticker* record : stickers_) delete record;
  (void)stickers_.RemoveAll();
}

gCStatus CStickerLayer::LockedNotice() {
  return static_cast<uint32_t>(ForwardToUI(kMsgLayerLocked, reinterpret_cast<uint64_t>(this), 0));
}

gCStatus CStickerLayer::Clear() {
  if (PaintLockedOrAll()) return LockedNotice();
  DeleteAll();
  Cells().FreeTiles();
  MarkWholeChanged();
  return kStatusOk;
}

int32_t CStickerLayer::HitTestSticker(FPoint point) const {
  const IPoint at{RoundHalfAway(point.x), RoundHalfAway(point.y)};
  // Searched from the end because the last record is on top; the first hit is the one the user
  // sees.
  for (int32_t i = stickers_.Count() - 1; i >= 0; --i)
    if (stickers_[i]->HitTest(at)) return i;
  return -1;
}

gCStatus CStickerLayer::InsertSticker(const PlacedStickerState& state, int32_t index,
                                      IRect* changed, uint32_t recordUndo) {
  if (changed) *changed = {};
  if (PaintLockedOrAll()) return LockedNotice();
  // An index equal to the count is allowed and puts the sticker on top of the others.
  if (index < 0 || index > stickers_.Count() || !state.sheet) return kStatusOk;
  CSticker* sticker = state.sheet->GetSticker(state.stickerIndex);
  if (!sticker) return kStatusOk;
  gCStatus status = sticker->Prepare();
  if (status != kStatusOk) return status;
  auto* record = new PlacedSticker();
  if (!record) return kStatusNoMemory;
  if ((status = stickers_.InsertAt(index, record)) != kStatusOk) {
    delete record;
    return status;
  }
  if ((status = record->SetState(state, 0)) != kStatusOk) return status;
  IRect painted;
  status = RenderSticker(index, {0, 0, GetWidth(), GetHeight()}, &painted);
  if (changed) *changed = painted;
  // Recorded last, so a sticker that failed to render leaves no undo element behind.
  if (status == kStatusOk && recordUndo)
    status = RecordElement(*record, [&](CCanvas* canvas, const uint8_t* element) {
      return canvas->UndoRecordSticker27(this, uint32_t(index), element);
    });
  return status;
}

gCStatus CStickerLayer::RemoveSticker(int32_t index, IRect* bounds, uint32_t recordUndo) {
  if (PaintLockedOrAll()) return LockedNotice();
  if (index < 0 || index >= stickers_.Count()) return kStatusOk;
  // Recorded while the record still exists, since the element is packed from its state. If
  // recording fails, the sticker stays in place.
  if (recordUndo) {
    const gCStatus status =
        RecordElement(*stickers_[index], [&](CCanvas* canvas, const uint8_t* element) {
          return canvas->UndoRecordStickerState(this, uint32_t(index), element);
        });
    if (status != kStatusOk) return status;
  }
  // Copied out before the record goes, as the caller needs the area to repaint what lay beneath.
  if (bounds) *bounds = stickers_[index]->bounds;
  if (!stickers_[index]->image) {
    delete stickers_[index];
    stickers_.RemoveAt(index);
    return kStatusOk;
  }
  return EraseStickerCells(index, 1);
}

gCStatus CStickerLayer::SetStickerState(const PlacedStickerState& state, int32_t index,
                                        CRegion* changed) {
  if (PaintLockedOrAll()) return LockedNotice();
  if (index < 0 || index >= stickers_.Count()) return kStatusOk;
  PlacedSticker* record = stickers_[index];
  AddToRegion(changed, record->bounds);
  // The old cells are erased before SetState, because afterwards the record describes the new
  // placement and the old one could no longer be found from it. The old bounds are noted first for
  // the same reason.
  if (record->image) (void)EraseStickerCells(index, 0);
  const gCStatus status = record->SetState(state, 0);
  AddToRegion(changed, record->bounds);
  return status;
}

// The target index counts in the list after the removal: with A B C D, moving 0 to 2 first leaves
// B C D and then gives B C A D.
gCStatus CStickerLayer::MoveStickerInList(int32_t from, int32_t to) {
  if (from < 0 || from >= stickers_.Count() || to < 0 || to >= stickers_.Count())
    return kStatusBadParameter;
  PlacedSticker* record = stickers_[from];
  stickers_.RemoveAt(from);
  return stickers_.InsertAt(to, record);  // the slot just freed: no growth, no failure
}
