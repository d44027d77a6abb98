/*
 * Answers the layer manager's calls about placed stickers and passes calls for other layers to the
 * host that stood before. Each method casts the layer first and, when the cast fails, forwards the
 * same arguments to before_. For a sticker layer the work goes to the layer itself, except that
 * undo recording packs each placement and hands it to the document canvas. InstallStickerHooks
 * links this host into the chain and must run before sticker layers can be created through it.
 */
#include "content/stickers/stickers/StickerLayerContent.h"

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "content/stickers/stickers/StickerUndoPeer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"

namespace {

// Null for a null layer as well as for another kind, so both take the forwarding path.
CStickerLayer* AsStickers(CLayerBase* layer) { return dynamic_cast<CStickerLayer*>(layer); }

}  // namespace

CLayer* StickerLayerContent::CreateContentLayer(int32_t type) {
  if (type != kLayerSticker) return before_->CreateContentLayer(type);
  return new CStickerLayer();
}

// Records every sticker on the layer; index matters only to the earlier host. Without a document
// canvas there is no journal to write to, and that counts as success. The first failure ends the
// loop, with the earlier elements already recorded.
gCStatus StickerLayerContent::RecordPlacedStickers(CLayerBase* layer, int32_t index) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->RecordPlacedStickers(layer, index);
  CCanvas* canvas = GetLayerEngineHost()->GetDocumentCanvas();
  if (!canvas) return kStatusOk;
  for (int32_t i = 0; i < stickers->GetStickerCount(); ++i) {
    StickerUndoElement element;
    PackPlacement(*stickers->GetPlacedSticker(i), element.Placement());
    const gCStatus status = canvas->UndoRecordStickerState(layer, uint32_t(i), element.bytes);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

int32_t StickerLayerContent::PlacedStickerCount(CLayerBase* layer) {
  CStickerLayer* stickers = AsStickers(layer);
  return stickers ? stickers->GetStickerCount() : before_->PlacedStickerCount(layer);
}

// Rounds the record's position to whole pixels. An index without a record gives a default point,
// which the caller cannot tell from a real position.
IPoint StickerLayerContent::PlacedStickerPosition(CLayerBase* layer, int32_t sticker) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->PlacedStickerPosition(layer, sticker);
  const PlacedSticker* record = stickers->GetPlacedSticker(sticker);
  if (!record) return {};
  const FPoint at = GetPlacedStickerPosition(*record);
  return {RoundHalfAway(at.x), RoundHalfAway(at.y)};
}

gCStatus StickerLayerContent::BeginStickerXForm(CLayerBase* layer, int32_t sticker) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->BeginStickerXForm(layer, sticker);
  return stickers->BeginStickerXForm(sticker);
}

gCStatus StickerLayerContent::TakeStickerOff(CLayerBase* layer, int32_t sticker, IRect* covered) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->TakeStickerOff(layer, sticker, covered);
  return stickers->RemoveSticker(sticker, covered, 1);
}

gCStatus StickerLayerContent::RenderStickerRegion(CLayerBase* layer, const CRegion& region,
                                                  gCProgress* progress) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->RenderStickerRegion(layer, region, progress);
  return stickers->RenderRegion(region, progress);
}

// Repaints the whole layer from its records, where RenderStickerRegion repaints only the given
// region.
gCStatus StickerLayerContent::RestampStickers(CLayerBase* layer, gCProgress* progress) {
  CStickerLayer* stickers = AsStickers(layer);
  if (!stickers) return before_->RestampStickers(layer, progress);
  return stickers->RenderAllStickers(progress);
}

void InstallStickerHooks() {
  static StickerLayerContent content(DefaultLayerContentHost());
  // Skipped when this host is already on top: making it its own before_ would send every forwarded
  // call round for ever. If another host is on top, that one becomes the fallback.
  if (GetLayerContentHost() != &content) {
    content.SetBefore(GetLayerContentHost());
    SetLayerContentHost(&content);
  }
  // Made once and never deleted: peers installed later keep it as the one before them.
  static StickerUndoPeer peer;
  (void)peer;
}
