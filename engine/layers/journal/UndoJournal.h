#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage16;
class CLayer;
class CLayerBase;
class CLayerManager;
class CPaintCellMap;
class gCFRef;
class gCProgress;
class gCStream;
struct CellResizeRequest;
struct LayerPairRecord;

// Record types of the undo journal.
enum UndoRecordType : uint32_t {
  kUndoTiles = 0,
  kUndoLayerAdded = 1,
  kUndoWholeLayer = 2,
  kUndoLayerAddedChained = 3,
  kUndoRemoveLayer = 4,
  kUndoMoveLayer = 5,
  kUndoMergeLayer = 6,
  kUndoDuplicateLayer = 7,
  kUndoOneLayer = 8,
  kUndoFirstStrokeLayer = 9,
  kUndoClearLayer = 10,
  kUndoFlatten = 11,
  kUndoResize = 12,
  kUndoGroupMerge = 13,
  kUndoGroup = 14,
  kUndoAllLayers = 15,
  kUndoLayerSettings = 16,
  kUndoGroupAdded = 17,
  kUndoGroupRemoved = 18,
  kUndoStencilsChanged = 19,
  kUndoStencilsRemoved = 20,
  kUndoStencilRestored = 21,
  kUndoStencilNew = 22,
  kUndoLayerMessage = 23,
  kUndoRasterise = 24,
  kUndoSelectionMask = 25,
  kUndoSelectionMaskAlt = 26,
  kUndoStickersPlaced = 27,
  kUndoStickers = 28,
  kUndoStickersChanged = 29,
  kUndoStickerReordered = 30,
  kUndoUnused = 31,
  kUndoSymmetry = 32,
  kUndoQuarterTurn = 33,
  kUndoHalfTurn = 34,
  kUndoCanvasImage = 35,
};
inline constexpr uint32_t kUndoLastType = 35;
// The layer-adjustment block the adjustment records carry unread.
inline constexpr uint32_t kUndoAdjustmentBlockSize = 84;

// What the tile savers read: the layer being changed and, for tools that lay a second source
// over it under a mask (the clone brush, the smudge), that source's cells: where the mask is set
// the saved cell is the layer's mixed toward the second source's by the mask's weight.
struct UndoTileSource {
  CLayer* layer = nullptr;
  CPaintCellMap* second = nullptr;
  CImage16* mask = nullptr;
};

// What the layer code asks of the undo journal, which lives in the engine above the layers.
// The journal installs itself when it is made; until then (and in a program without one) the
// default journal keeps nothing and answers kStatusOk to every call, so layer operations run as
// with recording switched off. Main thread only.
class UndoJournal {
 public:
  virtual ~UndoJournal() = default;

  virtual gCStatus BeginRecord(uint32_t type, int32_t p1, int32_t p2) = 0;
  virtual gCStatus EndRecord() = 0;
  // A record's first data: the 16-byte pair record, field by field.
  virtual gCStatus WritePairRecord(const LayerPairRecord& pair) = 0;
  // One u32 into the open record (a count that precedes layers' data).
  virtual gCStatus WriteValue(uint32_t value) = 0;
  // The value 31, then the layer's own serialisation, into the open record.
  virtual gCStatus WriteLayerData(CLayerBase* layer) = 0;

  // Pixel records: tiles of a source's rectangle, each tile at most once per record.
  virtual gCStatus BeginTileRecord(uint32_t type, int32_t layerIndex, int32_t p2) = 0;
  virtual gCStatus SaveTilesInRect(CLayer* source, const IRect& rect) = 0;
  // The tiles a tool saves of its own while it paints, into the open record.
  virtual gCStatus SaveTiles(CLayer* source, const IRect& rect) = 0;
  // The same from a full tile source; `locked` for dab workers.
  virtual gCStatus SaveTilesFrom(const UndoTileSource& source, const IRect& rect,
                                 uint32_t locked) = 0;
  virtual gCStatus FlushRecord() = 0;

  // Whole-layer and list records; `index` -1 means every layer.
  virtual gCStatus RecordLayerState(int32_t index, CLayerManager* layers) = 0;
  // Adjustment records: the 84-byte block, then the layers as they were.
  virtual gCStatus RecordLayer(int32_t index, const uint8_t* block, gCProgress* progress) = 0;
  virtual gCStatus RecordAllLayers(const uint8_t* block, gCProgress* progress) = 0;
  virtual gCStatus RecordLayerGroup(int32_t beginIndex, const uint8_t* block) = 0;
  // A layer made with content (an adjustment applied as a new layer), after it is in the list.
  virtual gCStatus RecordLayerSnapshot(CLayerBase* layer, int32_t index) = 0;
  // Record 18: the pair {end, 0, begin type, 0}, the layer count, each layer from the begin
  // marker down to the end marker.
  virtual gCStatus RecordGroupDelete(int32_t beginIndex, int32_t endIndex,
                                     CLayerManager* layers) = 0;
  virtual gCStatus RecordGroupMerge(const LayerPairRecord& pair, CLayerManager* layers,
                                    gCProgress* progress) = 0;
  // Keeps the layer's state (-1: every layer's) until the next record begins; a second capture
  // of the same index before then cancels both (a switch turned twice leaves no record).
  virtual gCStatus CaptureLayerState(int32_t index, CLayerManager* layers) = 0;
  virtual gCStatus RecordConvertToPaint(int32_t index) = 0;
  // The canvas paper as it is, in a side file of the journal.
  virtual gCStatus RecordPaperChange(uint32_t withImage) = 0;
  // An adjustment dialog's change of a layer: the message and its parameter block, replayed on
  // redo, and the layer as it was. `layer` is the one at the index: the record keeps the index.
  virtual gCStatus RecordLayerAdjustment(int32_t index, CLayerBase* layer, uint32_t message,
                                         const void* block, uint32_t length) = 0;
  // One placed sticker's state into a record of type 28, begun on first use.
  virtual gCStatus RecordStickerState(CLayerBase* layer, int32_t index, const void* sticker) = 0;
  virtual gCStatus RecordStickerElement(uint32_t type, int32_t index, uint32_t value,
                                        const void* element, uint32_t extra) = 0;
  virtual gCStatus RecordResize(CLayerManager* layers, const CellResizeRequest* request,
                                gCProgress* progress) = 0;

  // A layer was added (-1: a fresh paint layer): record 1 for a content layer, 17 for a group's
  // begin marker, nothing for an end marker. The chained form (record 3) binds the record to the
  // one that follows, so that both are undone as one step.
  virtual gCStatus RecordLayerAdded(int32_t index, int32_t type) = 0;
  virtual gCStatus RecordLayerAddedChained(int32_t index, int32_t type) = 0;
  virtual gCStatus RewindLastRecord() = 0;
  // The type of the newest record written (-1 when none, or after an undo or redo).
  virtual int32_t NewestRecordType() { return -1; }
  // A new unique temporary file name in the journal's folder.
  virtual gCStatus MakeTempFileName(gCFRef* path) = 0;
};

// The journal that keeps nothing; a journal of its own may derive from it.
class CNoUndoJournal : public UndoJournal {
 public:
  gCStatus BeginRecord(uint32_t, int32_t, int32_t) override { return kStatusOk; }
  gCStatus EndRecord() override { return kStatusOk; }
  gCStatus WritePairRecord(const LayerPairRecord&) override { return kStatusOk; }
  gCStatus WriteValue(uint32_t) override { return kStatusOk; }
  gCStatus WriteLayerData(CLayerBase*) override { return kStatusOk; }
  gCStatus BeginTileRecord(uint32_t, int32_t, int32_t) override { return kStatusOk; }
  gCStatus SaveTilesInRect(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus SaveTiles(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus SaveTilesFrom(const UndoTileSource&, const IRect&, uint32_t) override {
    return kStatusOk;
  }
  gCStatus FlushRecord() override { return kStatusOk; }
  gCStatus RecordLayerState(int32_t, CLayerManager*) override { return kStatusOk; }
  gCStatus RecordLayer(int32_t, const uint8_t*, gCProgress*) override { return kStatusOk; }
  gCStatus RecordAllLayers(const uint8_t*, gCProgress*) override { return kStatusOk; }
  gCStatus RecordLayerGroup(int32_t, const uint8_t*) override { return kStatusOk; }
  gCStatus RecordLayerSnapshot(CLayerBase*, int32_t) override { return kStatusOk; }
  gCStatus RecordGroupDelete(int32_t, int32_t, CLayerManager*) override { return kStatusOk; }
  gCStatus RecordGroupMerge(const LayerPairRecord&, CLayerManager*, gCProgress*) override {
    return kStatusOk;
  }
  gCStatus CaptureLayerState(int32_t, CLayerManager*) override { return kStatusOk; }
  gCStatus RecordConvertToPaint(int32_t) override { return kStatusOk; }
  gCStatus RecordPaperChange(uint32_t) override { return kStatusOk; }
  gCStatus RecordLayerAdjustment(int32_t, CLayerBase*, uint32_t, const void*, uint32_t) override {
    return kStatusOk;
  }
  gCStatus RecordStickerState(CLayerBase*, int32_t, const void*) override { return kStatusOk; }
  gCStatus RecordStickerElement(uint32_t, int32_t, uint32_t, const void*, uint32_t) override {
    return kStatusOk;
  }
  gCStatus RecordResize(CLayerManager*, const CellResizeRequest*, gCProgress*) override {
    return kStatusOk;
  }
  gCStatus RecordLayerAdded(int32_t, int32_t) override { return kStatusOk; }
  gCStatus RecordLayerAddedChained(int32_t, int32_t) override { return kStatusOk; }
  gCStatus RewindLastRecord() override { return kStatusOk; }
  // Without a journal there is no folder of its own to name files in.
  gCStatus MakeTempFileName(gCFRef*) override { return kStatusNotWritten; }
};

// The journal that keeps nothing.
UndoJournal* DefaultUndoJournal();
// Main thread only. Null puts the default back.
void SetUndoJournal(UndoJournal* journal);
// Never null.
UndoJournal* GetUndoJournal();
