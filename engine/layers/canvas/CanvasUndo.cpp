#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"

// Layers and tools reach the undo journal through the canvas, which knows the layer list.

gCStatus CCanvas::UndoSaveTilesInRect(CLayer* source, const IRect& rect) {
  return GetUndoJournal()->SaveTilesInRect(source, rect);
}

gCStatus CCanvas::UndoSaveTiles(CLayer* source, const IRect& rect) {
  return GetUndoJournal()->SaveTiles(source, rect);
}

gCStatus CCanvas::UndoBeginTileRecord(uint32_t type) {
  (void)GetCurrentLayer();  // clamps the index into the list; null on an empty list is fine
  return GetUndoJournal()->BeginTileRecord(type, layers_.GetCurrentIndex(), 0);
}

gCStatus CCanvas::UndoFlushRecord() { return GetUndoJournal()->FlushRecord(); }

gCStatus CCanvas::UndoRecordLayerState(int32_t index) {
  const int32_t count = layers_.GetLayerCount();
  if (count == 0) return kStatusOk;
  return GetUndoJournal()->RecordLayerState(index < count - 1 ? index : count - 1, &layers_);
}

gCStatus CCanvas::UndoRecordSticker27(CLayerBase* layer, uint32_t a, const void* element) {
  return GetUndoJournal()->RecordStickerElement(27, layers_.IndexOf(layer), a, element, 0);
}

gCStatus CCanvas::UndoRecordStickerState(CLayerBase* layer, uint32_t a, const void* element) {
  // The journal reads the sticker through the layer; one that is not in the list goes as null
  // so the record never names a layer the list cannot give back.
  CLayerBase* listed = layers_.IndexOf(layer) >= 0 ? layer : nullptr;
  return GetUndoJournal()->RecordStickerState(listed, static_cast<int32_t>(a), element);
}

gCStatus CCanvas::UndoRecordSticker29(CLayerBase* layer, uint32_t a, const void* element) {
  return GetUndoJournal()->RecordStickerElement(29, layers_.IndexOf(layer), a, element, 0);
}

gCStatus CCanvas::UndoRecordSticker30(CLayerBase* layer, uint32_t a, uint32_t b,
                                      const void* element) {
  return GetUndoJournal()->RecordStickerElement(30, layers_.IndexOf(layer), a, element, b);
}
