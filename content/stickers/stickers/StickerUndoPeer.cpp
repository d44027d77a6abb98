/*
 * Answers the undo journal's sticker calls on sticker layers and hands the same calls for other
 * layers to the peers that stood before. A call casts the layer, converts the packed placement
 * where it has one, lets the layer make the change and grows the caller's rectangle by the area
 * touched. That rectangle adds up over several calls, so one RenderStickers can repaint it all.
 */
#include "content/stickers/stickers/StickerUndoPeer.h"

#include <algorithm>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "framework/widgets/CRegion.h"

namespace {

CStickerLayer* StickerUndoPeerAsStickers(CLayerBase* layer) {
  return dynamic_cast<CStickerLayer*>(layer);
}

// An empty rectangle counts as nothing, not as a point: {0,0,0,0} grown by {10,10,20,20} gives
// {10,10,20,20}, where a plain union would stretch to the origin. A null target is accepted and
// ignored.
void Grow(IRect* into, const IRect& r) {
  if (!into || r.right <= r.left || r.bottom <= r.top) return;
  if (into->right <= into->left || into->bottom <= into->top) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

}  // namespace

// The earlier peers must be fetched before this object takes their place; the other way round
// before_ would point at this object and forwarded calls would recurse without end.
StickerUndoPeer::StickerUndoPeer() : before_(GetUndoRecordPeers()) { SetUndoRecordPeers(this); }

StickerUndoPeer::~StickerUndoPeer() {
  // If another peer has been installed since, it stays in place.
  if (GetUndoRecordPeers() == this) SetUndoRecordPeers(before_);
}

gCStatus StickerUndoPeer::GetStickerPlacement(CLayerBase* layer, int32_t index,
                                              uint8_t* placement) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) return before_->GetStickerPlacement(layer, index, placement);
  const PlacedSticker* record = stickers->GetPlacedSticker(index);
  if (!record) return kStatusBadParameter;
  PackPlacement(*record, placement);
  return kStatusOk;
}

gCStatus StickerUndoPeer::SetStickerPlacement(CLayerBase* layer, int32_t index,
                                              const uint8_t* placement, IRect* changed) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) return before_->SetStickerPlacement(layer, index, placement, changed);
  CRegion region;
  const gCStatus status = stickers->SetStickerState(UnpackPlacement(placement), index, &region);
  Grow(changed, region.Bounds());
  return status;
}

gCStatus StickerUndoPeer::InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* placement,
                                        IRect* changed) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) return before_->InsertSticker(layer, index, placement, changed);
  IRect painted;
  const gCStatus status = stickers->InsertSticker(UnpackPlacement(placement), index, &painted, 0);
  // Looked up after the insert, because before it the index holds another sticker or none.
  if (const PlacedSticker* record = stickers->GetPlacedSticker(index))
    Grow(changed, record->bounds);
  return status;
}

gCStatus StickerUndoPeer::RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) return before_->RemoveSticker(layer, index, changed);
  IRect bounds;
  const gCStatus status = stickers->RemoveSticker(index, &bounds, 0);
  Grow(changed, bounds);
  return status;
}

gCStatus StickerUndoPeer::MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect* changed) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) return before_->MoveSticker(layer, from, to, changed);
  const PlacedSticker* record = stickers->GetPlacedSticker(from);
  // Both ends are checked before the area grows, so a move refused here leaves the caller's
  // rectangle untouched. The bounds are taken before the move, while the index still names this
  // sticker.
  if (!record || !stickers->GetPlacedSticker(to)) return kStatusBadParameter;
  Grow(changed, record->bounds);
  return stickers->MoveStickerInList(from, to);
}

void StickerUndoPeer::RenderStickers(CLayerBase* layer, const IRect& area) {
  CStickerLayer* stickers = StickerUndoPeerAsStickers(layer);
  if (!stickers) {
    before_->RenderStickers(layer, area);
    return;
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  CRegion region;
  if (region.AddRect(area) != kStatusOk) return;
  (void)stickers->RenderRegion(region, nullptr);
}
