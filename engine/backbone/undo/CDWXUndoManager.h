#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/undo/UndoFileStream.h"
#include "engine/backbone/undo/UndoRunFolder.h"
#include "engine/backbone/undo/UndoStageRing.h"
#include "engine/cells/PageFileHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"

class CCanvas;
class CLayer;
class CLayerBase;
class CPaintCellMap;
class gCProgress;
class CRegion;

// The 16 bytes before and after every record's data.
struct UndoRecordHeader {
  uint32_t type = 0;
  uint32_t p1 = 0;
  uint32_t p2 = 0;
  uint32_t size = 0;
  bool operator==(const UndoRecordHeader&) const = default;
};

inline constexpr uint32_t kUndoHeaderSize = 16;
inline constexpr uint32_t kUndoPixelElement = 2056;
inline constexpr uint32_t kUndoMaskElement = 264;
inline constexpr uint32_t kUndoStickerElement = 76;
inline constexpr uint32_t kUndoStickerOrderElement = 80;
inline constexpr int64_t kUndoSegmentLimit = 20971520;
inline constexpr uint32_t kUndoLayerChunkTag = 31;
inline constexpr uint32_t kUndoStencilChunkTag = 0xFF003800;
inline constexpr uint32_t kUndoPaperSideTag = 0xFF004400;

// The undo-state notification to the UI: undo or redo availability may have changed.
inline constexpr uint32_t kMsgUndoState = 0xFF001081;

// Bytes of one element of a record of that type; 1 for the byte-counted types.
uint32_t UndoElementSize(uint32_t type);

// The undo journal of one canvas: records in segment files of a private per-run folder, walked
// back (undo) and forth (redo) from the logical end. Pixel and mask tiles of a stroke are staged
// in a canvas-sized file first (a record's first megabytes in memory when it can be had), each
// 16 x 16 tile at most once per record, then copied into the journal when the stroke ends. Main
// thread only, except SaveTiles (tile staging from dab
// workers) and the names it hands out.
//
// A record that cannot be written whole is rewound, and a history floor is set where it stood:
// the painting may already hold a change no record describes, so undo never walks below it. The
// user is told once.
class CDWXUndoManager final : public gCCmdTarget,
                              public UndoJournal,
                              public PageFileHost,
                              public EngineJournal {
 public:
  CDWXUndoManager();
  ~CDWXUndoManager() override;
  CDWXUndoManager(const CDWXUndoManager&) = delete;
  CDWXUndoManager& operator=(const CDWXUndoManager&) = delete;

  // The manager takes no messages; callers call its operations.
  int64_t HandleMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }

  // The folder the run's private folder is made in (UTF-8; empty: the default under
  // $XDG_CACHE_HOME). Read when the run folder is next made.
  void SetScratchFolder(const char* path) override;
  const char* GetRunFolder() const { return folder_.Path(); }

  // Binds the canvas and drops all history.
  gCStatus AttachCanvas(int32_t width, int32_t height, CCanvas* canvas);
  gCStatus Reset(int32_t width, int32_t height) override;

  // The engine's journal: these records, bound to each new painting.
  UndoJournal* Records() override { return this; }
  gCStatus AttachCanvas(CCanvas* canvas, int32_t width, int32_t height) override {
    return AttachCanvas(width, height, canvas);
  }
  void Close();
  CCanvas* GetCanvas() const { return canvas_; }

  // Framing (UndoJournal).
  gCStatus BeginRecord(uint32_t type, int32_t p1, int32_t p2) override;
  gCStatus EndRecord() override;
  // The open direct record's stream, positioned for its data; null when none is open.
  gCStream* GetRecordStream();
  gCStatus WritePairRecord(const LayerPairRecord& pair) override;
  gCStatus WriteValue(uint32_t value) override;
  gCStatus WriteLayerData(CLayerBase* layer) override;
  gCStatus WriteLayerData(CLayerBase* layer, gCStream* stream, gCProgress* progress);
  gCStatus BeginTileRecord(uint32_t type, int32_t layerIndex, int32_t p2) override;
  gCStatus SaveTilesInRect(CLayer* source, const IRect& rect) override;
  gCStatus SaveTiles(CLayer* source, const IRect& rect) override;
  gCStatus SaveTilesInRectLocked(CLayer* source, const IRect& rect) {
    return SaveTiles(source, rect);
  }
  gCStatus SaveTilesFrom(const UndoTileSource& source, const IRect& rect, uint32_t locked) override;
  gCStatus FlushRecord() override;
  gCStatus RewindLastRecord() override;
  uint32_t CanUndo();
  uint32_t CanRedo() const;
  gCStatus MakeTempFileName(gCFRef* path) override;
  gCStatus NewPageFileName(gCFRef* out) override { return MakeTempFileName(out); }
  // Paint-cell page files take their names from this manager while it lives.
  void InstallPageFileHost();

  // Writers (UndoJournal).
  gCStatus RecordLayerState(int32_t index, CLayerManager* layers) override;
  gCStatus RecordLayer(int32_t index, const uint8_t* block, gCProgress* progress) override;
  gCStatus RecordAllLayers(const uint8_t* block, gCProgress* progress) override;
  gCStatus RecordLayerGroup(int32_t beginIndex, const uint8_t* block) override;
  gCStatus RecordLayerSnapshot(CLayerBase* layer, int32_t index) override;
  gCStatus RecordGroupDelete(int32_t beginIndex, int32_t endIndex, CLayerManager* layers) override;
  gCStatus RecordGroupMerge(const LayerPairRecord& pair, CLayerManager* layers,
                            gCProgress* progress) override;
  gCStatus CaptureLayerState(int32_t index, CLayerManager* layers) override;
  gCStatus RecordConvertToPaint(int32_t index) override;
  gCStatus RecordPaperChange(uint32_t withImage) override;
  gCStatus RecordLayerAdjustment(int32_t index, CLayerBase* layer, uint32_t message,
                                 const void* block, uint32_t length) override;
  gCStatus RecordStickerState(CLayerBase* layer, int32_t index, const void* sticker) override;
  gCStatus RecordStickerElement(uint32_t type, int32_t layerIndex, uint32_t stickerIndex,
                                const void* sticker, uint32_t otherIndex) override;
  gCStatus RecordResize(CLayerManager* layers, const CellResizeRequest* request,
                        gCProgress* progress) override;
  gCStatus RecordLayerAdded(int32_t index, int32_t type) override;
  gCStatus RecordLayerAddedChained(int32_t index, int32_t type) override;
  // Stencils by id (0xFFFFFFFF: every stencil); symmetry settings.
  gCStatus RecordStencils(uint32_t id, uint32_t removed);
  gCStatus RecordStencilAdded(uint32_t id);
  gCStatus RecordStencilCreated(uint32_t value, uint32_t id);
  gCStatus RecordSymmetryState() override;
  gCStatus WritePendingLayerState();

  // The engine.
  void Step(uint32_t undo);
  // kStatusOk with the stream at the record's data and the header read; kStatusHandled when
  // there is nothing to apply (or the record there is damaged: the floor is then set there).
  gCStatus ReadRecord(gCStream** stream, uint32_t undo);

  // The backbone's undo rows: 0xFF000007/8 (undo, redo), 0xFF00107F/80 (availability),
  // 0xFF001084 to 0xFF001087 (stencils). `b` as the message carries it; stencils by id.
  // Answers kStatusOk for a row it handled and did nothing for; -1 for a message not its own.
  int64_t HandleEngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // A failed painting resize or turn: one undo, only when the journal moved past the mark taken
  // before the command.
  void UndoFailedCommand(const UndoJournalMark& before) override;
  UndoJournalMark GetMark() const override { return {segmentIndex_, endOffset_}; }

  // State, for the backbone and tests.
  const UndoRecordHeader& GetHeader() const { return header_; }
  int32_t GetSegmentCount() const { return segments_.Count(); }
  int64_t GetSegmentEnd(int32_t index) const;
  // The path of a segment file (empty when out of range).
  gCStatus GetSegmentPath(int32_t index, char* out, uint32_t size) const;
  int64_t GetEndOffset() const { return endOffset_; }
  int32_t GetSegmentIndex() const { return segmentIndex_; }
  int32_t GetLastType() const { return lastType_; }
  int32_t NewestRecordType() override { return lastType_; }
  int32_t GetPendingLayer() const { return pendingLayer_; }
  uint32_t GetHistoryLostNotices() const { return lostNotices_; }
  // Test hook: segments close after this many bytes instead of 20 MiB.
  void SetSegmentLimit(int64_t bytes) { segmentLimit_ = bytes; }
  // Test hook: staged elements gather in chunks of this many bytes (0: a megabyte; at least
  // 4096) from the next Reset on; a canvas is spread over as many staging files as it fills
  // chunks, at most CUndoStageRing::kMostFiles.
  void SetStageChunkBytes(uint64_t bytes) { ring_.SetChunkBytes(bytes); }
  uint32_t GetStagingFileCount() const { return ring_.GetFileCount(); }
  // Test hook: chunks of a record kept in memory at most instead of on the staging files (0:
  // none), from the next record on; and those the last record kept.
  void SetKeptStageChunks(uint32_t count) { ring_.SetKeptChunks(count); }
  uint64_t GetKeptStageChunks() const { return ring_.GetKeptChunks(); }

 private:
  struct FileEntry {
    char name[24];
    int64_t end;
  };
  struct Position {
    int32_t segment;
    int64_t offset;
  };

  // Framing.
  gCStatus EnsureFolder();
  gCStatus NewName(char* name);
  bool TakeScratchRefusal();
  void ForgetScratchFolder();
  gCStatus PrepareJournal();
  gCStatus OpenSegment(int32_t index);
  void DropSegmentsAfter(int32_t index);
  gCStatus WriteHeaderAt(gCStream* stream, const UndoRecordHeader& header);
  gCStatus ReadHeaderAt(int64_t offset, UndoRecordHeader* header);
  bool BackToLastRecord();
  bool LastRecord(UndoRecordHeader* head, int64_t* start);
  void RecordFailed();
  void NotifyUndoState();
  Position Normalised(Position p) const;
  bool AboveFloor() const;
  bool JournalEmpty() const;
  void ClearTileMap();
  std::atomic<uint8_t>& TileByte(int32_t column, int32_t row) {
    return tileMap_[static_cast<size_t>(row) * static_cast<size_t>(mapColumns_) +
                    static_cast<size_t>(column)];
  }
  bool ValidHeader(const UndoRecordHeader& h, uint64_t* dataLength) const;

  // Staging.
  // One element of the open staged record for tile (column, row) at `out`; its size.
  uint32_t FillTileElement(int32_t column, int32_t row, const UndoTileSource& source, uint8_t* out);
  gCStatus StageTiles(const UndoTileSource& source, const IRect& rect);
  // Any thread.
  gCStatus StageBytes(const void* bytes, uint32_t count);
  void ClearStaging() { ring_.Reset(); }
  gCStatus OpenStagingFiles(uint64_t canvasBytes);
  void CloseStagingFiles(uint32_t first);
  gCStatus StageStickerElement(uint32_t type, int32_t layerIndex, int32_t stickerIndex,
                               const void* sticker, const int32_t* otherIndex);
  gCStatus WriteStickerElement(uint32_t type, int32_t layerIndex, int32_t stickerIndex,
                               const void* sticker, const int32_t* otherIndex);

  // Writers.
  gCStatus WriteLayerStates(gCStream* stream, int32_t index, CLayerManager* layers);
  gCStatus WriteStencilChunk(gCStream* stream, uint32_t id, uint32_t flag);
  gCStatus WriteMaskTiles(gCStream* stream);
  gCStatus WriteChunks(CLayerManager* layers, int32_t from, int32_t to, gCProgress* progress);

  // The engine.
  bool StepOnce(uint32_t undo, int32_t depth);
  void ApplyRecord(gCStream* stream, uint32_t undo, int32_t depth);
  void UndoChainedRecord(int32_t depth);
  gCStatus SwapPixelTiles(gCStream* stream, uint32_t undo);
  gCStatus SwapMaskTiles(gCStream* stream, uint32_t undo);
  gCStatus ApplyStickerRecord(gCStream* stream, uint32_t undo);
  gCStatus SwapPaperRecord(gCStream* stream);
  gCStatus SwapLayerStates(gCStream* stream);
  gCStatus SwapStencilStates(gCStream* stream);
  gCStatus SwapSymmetryState(gCStream* stream);
  gCStatus ApplyStencilRecord(gCStream* stream, uint32_t undo);
  gCStatus ApplyLayerRecord(gCStream* stream, uint32_t undo);
  gCStatus ApplyAdjustmentRecord(gCStream* stream, uint32_t undo);
  gCStatus ApplyResize(gCStream* stream, uint32_t undo);
  gCStatus ApplyTurn(uint32_t undo);
  gCStatus ApplyLayerMessage(gCStream* stream, uint32_t undo);
  gCStatus ReadLayerData(CLayerBase* layer, gCStream* stream, gCProgress* progress);
  int32_t PeekLayerType(gCStream* stream, bool hasChunkHeader);
  gCStatus InsertChunkLayer(gCStream* stream, int32_t at, int32_t type, gCProgress* progress);
  gCStatus ReplaceLayerFromChunk(gCStream* stream, int32_t index, gCProgress* progress);
  gCStatus RestoreStencil(uint32_t id, gCStream* stream, gCMemFile* swap);
  gCStatus SkipChunk(gCStream* stream);
  gCStatus ReadMaskTilesInto(gCStream* stream, int32_t count);
  // Tells the interface that the layer list changed, and has the canvas drawn again when the
  // step ends: the display (which the view and an export read) shows what the step restored.
  void NotifyLayers();
  void FinishSwap(uint32_t undo);
  CLayerManager* Layers();

  CUndoRunFolder folder_;
  char scratch_[4096] = {};
  bool scratchRefused_ = false;  // guarded by lock_
  std::unique_ptr<std::atomic<uint8_t>[]> tileMap_;
  int32_t mapColumns_ = 0;
  int32_t mapRows_ = 0;
  UndoRecordHeader header_;
  // The staging file, and for a large canvas more of them: staged chunks are spread over the
  // files so that workers write them side by side.
  CUndoFileStream staging_;
  CUndoFileStream moreStaging_[CUndoStageRing::kMostFiles - 1];
  char stagingNames_[CUndoStageRing::kMostFiles][24] = {};
  // Staged elements gather here and reach the staging files a megabyte at a time: a stroke
  // over a whole canvas stages tens of thousands of tiles, copied by the workers side by side.
  CUndoStageRing ring_;
  std::atomic<bool> stagingFailed_{false};
  int32_t segmentIndex_ = -1;
  int64_t endOffset_ = 0;
  uint32_t nameCounter_ = 0;
  uint32_t recordOpen_ = 0;
  bool recordFailed_ = false;
  CUndoFileStream journal_;
  gCArray<FileEntry> segments_;
  gCArray<FileEntry> sideFiles_;
  CCanvas* canvas_ = nullptr;
  gCMemFile pendingState_;
  int32_t pendingLayer_ = -2;
  int32_t lastType_ = -1;
  uint32_t keptLastLayer_ = 0;
  std::mutex lock_;
  Position floor_{0, 0};
  uint32_t lostNotices_ = 0;
  int64_t segmentLimit_ = kUndoSegmentLimit;
  bool pageHostInstalled_ = false;
  bool viewChanging_ = false;
  bool redrawAfterStep_ = false;
};
