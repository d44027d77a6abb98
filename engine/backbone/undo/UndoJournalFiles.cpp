// Naming, segments, record framing and the journal's position.
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCString.h"
#include "platform/Clock.h"

namespace {

constexpr char kRunNameLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr uint32_t kNameAttempts = 100;

uint64_t AsParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

uint32_t UndoElementSize(uint32_t type) {
  switch (type) {
    case kUndoTiles:
      return kUndoPixelElement;
    case kUndoSelectionMask:
    case kUndoSelectionMaskAlt:
      return kUndoMaskElement;
    case kUndoStickersPlaced:
    case kUndoStickers:
    case kUndoStickersChanged:
      return kUndoStickerElement;
    case kUndoStickerReordered:
      return kUndoStickerOrderElement;
    default:
      return 1;
  }
}

CDWXUndoManager::CDWXUndoManager() { nameCounter_ = plat::MilliClock() * 50u; }

CDWXUndoManager::~CDWXUndoManager() {
  if (pageHostInstalled_ && GetPageFileHost() == this) SetPageFileHost(nullptr);
  if (GetUndoJournal() == this) SetUndoJournal(nullptr);
  Close();
  folder_.Remove();
}

void CDWXUndoManager::SetScratchFolder(const char* path) {
  if (snprintf(scratch_, sizeof scratch_, "%s", path ? path : "") >=
      static_cast<int>(sizeof scratch_))
    scratch_[0] = '\0';  // a path too long for the system is no folder
}

void CDWXUndoManager::InstallPageFileHost() {
  SetPageFileHost(this);
  pageHostInstalled_ = true;
}

gCStatus CDWXUndoManager::EnsureFolder() {
  if (folder_.IsOpen()) return kStatusOk;
  const gCStatus status = folder_.Open(scratch_);
  if (folder_.FellBack()) scratchRefused_ = true;
  return status;
}

bool CDWXUndoManager::TakeScratchRefusal() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::exchange(scratchRefused_, false);
}

// A scratch folder that refused our files is dropped for good: the engine's setting is emptied
// too, so that it is neither shown as in use nor handed back to the next journal.
void CDWXUndoManager::ForgetScratchFolder() {
  scratch_[0] = '\0';
  gCFolderRef none;
  (void)ForwardToEngine(engine_msg::kScratchFolder, AsParam(this), AsParam(&none));
}

// "KVU_" and six letters drawn five bits at a time from the counter, ".tmp"; a name in use
// (or a link planted there) is passed over. Under the lock: page files ask from other code.
gCStatus CDWXUndoManager::NewName(char* name) {
  std::lock_guard<std::mutex> hold(lock_);
  const gCStatus status = EnsureFolder();
  if (status != 0) return status;
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    uint32_t bits = nameCounter_++;
    char letters[7];
    for (int i = 0; i < 6; ++i, bits >>= 5) letters[i] = kRunNameLetters[bits & 31u];
    letters[6] = '\0';
    snprintf(name, 24, "KVU_%s.tmp", letters);
    if (!folder_.Exists(name)) return kStatusOk;
  }
  name[0] = '\0';
  return kStatusReadWrite;
}

gCStatus CDWXUndoManager::MakeTempFileName(gCFRef* path) {
  if (!path) return kStatusBadParameter;
  char name[24];
  const gCStatus status = NewName(name);
  if (status != 0) return status;
  char full[4200];
  if (snprintf(full, sizeof full, "%s/%s", folder_.Path(), name) >= static_cast<int>(sizeof full))
    return kStatusReadWrite;
  gCString text;
  if (text.AssignUtf8(full) != kStatusOk) return kStatusNoMemory;
  if (path->SetPath(text) != kStatusOk || !path->IsSet()) return kStatusNoMemory;
  return kStatusOk;
}

gCStatus CDWXUndoManager::AttachCanvas(int32_t width, int32_t height, CCanvas* canvas) {
  canvas_ = canvas;
  Close();
  if (!canvas_ || canvas_->GetCanvasKind() == 0) NotifyUndoState();
  return Reset(width, height);
}

gCStatus CDWXUndoManager::Reset(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return kStatusBadParameter;
  // Tiles staged before the canvas changed were cut at its old edges and cannot be laid back.
  if (recordOpen_ && UndoElementSize(header_.type) > 1 && ring_.GetStaged() > 0) RecordFailed();
  tileMap_.reset();
  mapColumns_ = (width + 15) >> 4;
  mapRows_ = (height + 15) >> 4;
  const auto tiles = static_cast<uint64_t>(mapColumns_) * static_cast<uint64_t>(mapRows_);
  // At most 2000 x 2000 tiles: a 32000-pixel square.
  tileMap_.reset(new (std::nothrow)
                     std::atomic<uint8_t>[tiles > 0 ? static_cast<size_t>(tiles) : 1]);
  if (!tileMap_) {
    mapColumns_ = 0;
    mapRows_ = 0;
    return kStatusNoMemory;
  }
  ClearTileMap();
  if (!staging_.IsOpen()) {
    char* name = stagingNames_[0];
    gCStatus status = NewName(name);
    int fd = status == 0 ? folder_.CreateFile(name) : -1;
    bool refused = TakeScratchRefusal();
    if (fd < 0 && scratch_[0] != '\0') {
      // The chosen scratch folder failed: the default one from now on.
      refused = true;
      scratch_[0] = '\0';
      folder_.Remove();
      status = NewName(name);
      fd = status == 0 ? folder_.CreateFile(name) : -1;
    }
    if (refused) ForgetScratchFolder();
    if (fd < 0) {
      name[0] = '\0';
      return status != 0 ? status : kStatusReadWrite;
    }
    staging_.Attach(fd);
  }
  return OpenStagingFiles(tiles * kUndoPixelElement);
}

// One staging file per chunk of the canvas up to the ring's most; a file that cannot be made
// leaves fewer, which only stages slower. Sparse: enough to stage every tile of the canvas
// once, costing disk only as it is used.
gCStatus CDWXUndoManager::OpenStagingFiles(uint64_t canvasBytes) {
  const uint64_t chunks = ring_.ChunksFor(canvasBytes);
  const auto wanted =
      static_cast<uint32_t>(std::clamp<uint64_t>(chunks, 1, CUndoStageRing::kMostFiles));
  int fds[CUndoStageRing::kMostFiles] = {staging_.Fd()};
  uint32_t count = 1;
  for (; count < wanted; ++count) {
    CUndoFileStream& file = moreStaging_[count - 1];
    char* name = stagingNames_[count];
    if (!file.IsOpen()) {
      const int fd = NewName(name) == 0 ? folder_.CreateFile(name) : -1;
      if (fd < 0) {
        name[0] = '\0';
        break;
      }
      file.Attach(fd);
    }
    fds[count] = file.Fd();
  }
  CloseStagingFiles(count);
  ring_.SetFiles(fds, count, canvasBytes);
  const uint64_t each = count == 1 ? canvasBytes : ring_.FileBytesFor(canvasBytes);
  gCStatus status = staging_.SetLength(each);
  for (uint32_t i = 1; i < count && status == 0; ++i) status = moreStaging_[i - 1].SetLength(each);
  return status;
}

// The staging files from `first` on are closed and deleted.
void CDWXUndoManager::CloseStagingFiles(uint32_t first) {
  for (uint32_t i = first; i < CUndoStageRing::kMostFiles; ++i) {
    if (i == 0) {
      (void)staging_.Close();  // scratch bytes, deleted next
    } else {
      (void)moreStaging_[i - 1].Close();  // scratch bytes, deleted next
    }
    if (stagingNames_[i][0] != '\0') folder_.Unlink(stagingNames_[i]);
    stagingNames_[i][0] = '\0';
  }
}

void CDWXUndoManager::Close() {
  recordOpen_ = 0;
  recordFailed_ = false;
  tileMap_.reset();
  mapColumns_ = 0;
  mapRows_ = 0;
  (void)journal_.Close();  // the segments go next
  for (const FileEntry& entry : segments_) folder_.Unlink(entry.name);
  (void)segments_.RemoveAll();  // always kStatusOk
  ClearStaging();
  stagingFailed_.store(false);
  endOffset_ = 0;
  segmentIndex_ = -1;
  pendingLayer_ = -2;
  (void)pendingState_.Clear();
  lastType_ = -1;
  keptLastLayer_ = 0;
  for (const FileEntry& entry : sideFiles_) folder_.Unlink(entry.name);
  (void)sideFiles_.RemoveAll();  // always kStatusOk
  CloseStagingFiles(0);
  ring_.SetFiles(nullptr, 0, 0);
  floor_ = {0, 0};
  header_ = {};
  // Page files named here may still be in use; the folder goes once nothing else is left.
  if (folder_.IsOpen() && folder_.HoldsOnlyLock()) folder_.Remove();
}

void CDWXUndoManager::ClearTileMap() {
  const size_t tiles = static_cast<size_t>(mapColumns_) * static_cast<size_t>(mapRows_);
  for (size_t i = 0; i < tiles; ++i) tileMap_[i].store(0, std::memory_order_relaxed);
}

void CDWXUndoManager::NotifyUndoState() { (void)ForwardToUI(kMsgUndoState, AsParam(this), 0); }

void CDWXUndoManager::DropSegmentsAfter(int32_t index) {
  for (int32_t i = segments_.Count() - 1; i > index; --i) folder_.Unlink(segments_[i].name);
  const int32_t keep = index + 1 < 0 ? 0 : index + 1;
  if (segments_.Count() > keep) segments_.RemoveAt(keep, segments_.Count() - keep);
}

gCStatus CDWXUndoManager::OpenSegment(int32_t index) {
  if (index < 0 || index >= segments_.Count()) return kStatusBadParameter;
  (void)journal_.Close();  // every record was flushed when it ended
  const int fd = folder_.OpenFile(segments_[index].name, true);
  if (fd < 0) return kStatusOpenFailed;
  journal_.Attach(fd);
  segmentIndex_ = index;
  return kStatusOk;
}

gCStatus CDWXUndoManager::PrepareJournal() {
  DropSegmentsAfter(segmentIndex_);
  if (journal_.IsOpen() && segmentIndex_ >= 0 && endOffset_ <= segmentLimit_) {
    // The redo side of this segment is overwritten from here on.
    segments_[segmentIndex_].end = endOffset_;
    return kStatusOk;
  }
  (void)journal_.Close();
  const int32_t next = segmentIndex_ + 1;
  if (next >= segments_.Count()) {
    FileEntry entry{};
    if (segments_.Add(entry) != 0) return kStatusNoMemory;
    const gCStatus status = NewName(segments_[next].name);
    const int fd = status == 0 ? folder_.CreateFile(segments_[next].name) : -1;
    if (fd < 0) {
      segments_.RemoveAt(next);
      // The open segment stays the journal's end.
      if (segmentIndex_ >= 0) (void)OpenSegment(segmentIndex_);
      return status != 0 ? status : kStatusReadWrite;
    }
    journal_.Attach(fd);
  } else if (OpenSegment(next) != 0) {
    return kStatusOpenFailed;
  }
  if (segmentIndex_ >= 0) segments_[segmentIndex_].end = endOffset_;
  segmentIndex_ = next;
  endOffset_ = 0;
  segments_[next].end = 0;
  return kStatusOk;
}

gCStatus CDWXUndoManager::WriteHeaderAt(gCStream* stream, const UndoRecordHeader& h) {
  gCStatus status = stream->WriteUInt32(h.type);
  if (status == 0) status = stream->WriteUInt32(h.p1);
  if (status == 0) status = stream->WriteUInt32(h.p2);
  if (status == 0) status = stream->WriteUInt32(h.size);
  return status;
}

gCStatus CDWXUndoManager::ReadHeaderAt(int64_t offset, UndoRecordHeader* h) {
  if (offset < 0) return kStatusReadWrite;
  uint8_t bytes[kUndoHeaderSize];
  if (journal_.Seek(static_cast<uint64_t>(offset)) != 0 ||
      journal_.ReadBytes(bytes, sizeof bytes) != 0)
    return kStatusReadWrite;
  const auto u32 = [&](int at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  *h = {u32(0), u32(4), u32(8), u32(12)};
  return kStatusOk;
}

bool CDWXUndoManager::ValidHeader(const UndoRecordHeader& h, uint64_t* dataLength) const {
  if (h.type > kUndoLastType) return false;
  *dataLength = static_cast<uint64_t>(h.size) * UndoElementSize(h.type);
  return true;
}

gCStatus CDWXUndoManager::BeginRecord(uint32_t type, int32_t p1, int32_t p2) {
  if (type > kUndoLastType) return kStatusBadParameter;
  // Elements a caller left unflushed become a record of their own, as before a tile record.
  if (recordOpen_ && ring_.GetStaged() > 0 && UndoElementSize(header_.type) > 1)
    (void)FlushRecord();
  (void)WritePendingLayerState();  // a failed capture has set the floor itself
  gCStatus status = PrepareJournal();
  if (status != 0) {
    RecordFailed();
    return status;
  }
  header_ = {type, static_cast<uint32_t>(p1), static_cast<uint32_t>(p2), 0};
  lastType_ = static_cast<int32_t>(type);
  status = journal_.Seek(static_cast<uint64_t>(endOffset_));
  if (status == 0) status = WriteHeaderAt(&journal_, header_);
  if (status != 0) {
    RecordFailed();
    return status;
  }
  ClearStaging();
  recordOpen_ = 1;
  recordFailed_ = false;
  return kStatusOk;
}

gCStream* CDWXUndoManager::GetRecordStream() {
  return recordOpen_ && journal_.IsOpen() && !recordFailed_ ? &journal_ : nullptr;
}

gCStatus CDWXUndoManager::EndRecord() {
  if (!recordOpen_) return kStatusInvalidObject;
  recordOpen_ = 0;
  ClearStaging();
  const int64_t end = journal_.Tell();
  const int64_t length = end - static_cast<int64_t>(kUndoHeaderSize) - endOffset_;
  // A byte-counted record cannot frame 4 GiB of data.
  gCStatus status = recordFailed_ || length < 0 || length > static_cast<int64_t>(UINT32_MAX)
                        ? kStatusReadWrite
                        : kStatusOk;
  if (status == 0) {
    header_.size = static_cast<uint32_t>(length) / UndoElementSize(header_.type);
    uint8_t size[4];
    PutU32(size, header_.size);
    status = journal_.Seek(static_cast<uint64_t>(endOffset_ + 12));
    if (status == 0) status = journal_.WriteBytes(size, sizeof size);
    if (status == 0) status = journal_.Seek(static_cast<uint64_t>(end));
    if (status == 0) status = WriteHeaderAt(&journal_, header_);
    if (status == 0) status = journal_.Flush();
  }
  if (status != 0) {
    RecordFailed();
    return status;
  }
  endOffset_ = end + kUndoHeaderSize;
  segments_[segmentIndex_].end = endOffset_;
  NotifyUndoState();
  return kStatusOk;
}

// The record is rewound (endOffset never moved) and history below it closed off: the change it
// was meant to describe may already be in the painting.
void CDWXUndoManager::RecordFailed() {
  recordOpen_ = 0;
  recordFailed_ = false;
  ClearStaging();
  if (segmentIndex_ >= 0) segments_[segmentIndex_].end = endOffset_;
  DropSegmentsAfter(segmentIndex_);
  floor_ = {segmentIndex_ < 0 ? 0 : segmentIndex_, endOffset_};
  if (lostNotices_++ == 0) {
    gCString text;
    (void)text.AssignUtf8("The undo history could not be written; earlier steps cannot be undone.");
    ReportError(kStatusReadWrite, text);
  }
  NotifyUndoState();
}

CDWXUndoManager::Position CDWXUndoManager::Normalised(Position p) const {
  while (p.segment > 0 && p.offset < 2 * static_cast<int64_t>(kUndoHeaderSize) &&
         p.segment - 1 < segments_.Count()) {
    --p.segment;
    p.offset = segments_[p.segment].end;
  }
  return p;
}

bool CDWXUndoManager::AboveFloor() const {
  const Position here = Normalised({segmentIndex_, endOffset_});
  const Position floor = Normalised(floor_);
  return here.segment > floor.segment ||
         (here.segment == floor.segment && here.offset > floor.offset);
}

bool CDWXUndoManager::JournalEmpty() const {
  return endOffset_ < 1 && segmentIndex_ < 1 && pendingLayer_ == -2;
}

uint32_t CDWXUndoManager::CanUndo() {
  if (pendingLayer_ != -2) return 1;
  if (segmentIndex_ < 0 || (endOffset_ <= 0 && segmentIndex_ <= 0)) return 0;
  return AboveFloor() ? 1 : 0;
}

uint32_t CDWXUndoManager::CanRedo() const {
  if (segmentIndex_ < 0 || pendingLayer_ != -2) return 0;
  if (segmentIndex_ + 1 < segments_.Count()) return 1;
  return segments_[segmentIndex_].end > endOffset_ ? 1 : 0;
}

int64_t CDWXUndoManager::GetSegmentEnd(int32_t index) const {
  return index >= 0 && index < segments_.Count() ? segments_[index].end : 0;
}

gCStatus CDWXUndoManager::GetSegmentPath(int32_t index, char* out, uint32_t size) const {
  if (!out || size == 0) return kStatusBadParameter;
  out[0] = '\0';
  if (index < 0 || index >= segments_.Count()) return kStatusBadParameter;
  const int n = snprintf(out, size, "%s/%s", folder_.Path(), segments_[index].name);
  return n >= 0 && static_cast<uint32_t>(n) < size ? kStatusOk : kStatusBadParameter;
}

// Moves back over segment starts to the end of the record before the logical end; false when
// there is none (the journal's start) or its segment cannot be opened (the floor is set there).
bool CDWXUndoManager::BackToLastRecord() {
  while (endOffset_ - static_cast<int64_t>(kUndoHeaderSize) <
         static_cast<int64_t>(kUndoHeaderSize)) {
    if (segmentIndex_ == 0) {
      endOffset_ = 0;
      return false;
    }
    if (OpenSegment(segmentIndex_ - 1) != 0) {
      floor_ = {segmentIndex_, endOffset_};
      return false;
    }
    endOffset_ = segments_[segmentIndex_].end;
  }
  return true;
}

// The record ending at the logical end: its trailer must fit the segment, name a known type
// and equal its header. A record that does not ends the walk there (the floor is set).
bool CDWXUndoManager::LastRecord(UndoRecordHeader* head, int64_t* start) {
  UndoRecordHeader trailer;
  uint64_t length = 0;
  bool ok = ReadHeaderAt(endOffset_ - kUndoHeaderSize, &trailer) == 0 &&
            ValidHeader(trailer, &length) &&
            length + 2 * kUndoHeaderSize <= static_cast<uint64_t>(endOffset_);
  *start = ok ? endOffset_ - static_cast<int64_t>(length + 2 * kUndoHeaderSize) : 0;
  ok = ok && ReadHeaderAt(*start, head) == 0 && *head == trailer;
  if (!ok) floor_ = {segmentIndex_, endOffset_};
  return ok;
}

gCStatus CDWXUndoManager::RewindLastRecord() {
  (void)journal_.Flush();  // a failure shows in the reads below
  lastType_ = -1;
  if (JournalEmpty() || segmentIndex_ < 0 || !BackToLastRecord()) return kStatusOk;
  UndoRecordHeader head;
  int64_t start = 0;
  if (!LastRecord(&head, &start)) return kStatusDamaged;
  endOffset_ = start;
  segments_[segmentIndex_].end = start;
  ClearStaging();
  const Position floor = Normalised(floor_);
  const Position here = Normalised({segmentIndex_, endOffset_});
  if (here.segment < floor.segment || (here.segment == floor.segment && here.offset < floor.offset))
    floor_ = {segmentIndex_, endOffset_};
  NotifyUndoState();
  return kStatusOk;
}

gCStatus CDWXUndoManager::ReadRecord(gCStream** stream, uint32_t undo) {
  if (!stream) return kStatusBadParameter;
  *stream = nullptr;
  (void)journal_.Flush();  // a failure shows in the reads below
  if (segmentIndex_ < 0) return kStatusHandled;
  if (undo) {
    if (JournalEmpty() || !AboveFloor() || !BackToLastRecord()) return kStatusHandled;
    UndoRecordHeader head;
    int64_t start = 0;
    // A damaged record ends the walk here; everything above it stays as it was.
    if (!LastRecord(&head, &start)) return kStatusHandled;
    header_ = head;
    endOffset_ = start;
    if (journal_.Seek(static_cast<uint64_t>(start + kUndoHeaderSize)) != 0) return kStatusHandled;
    *stream = &journal_;
    return kStatusOk;
  }
  if (!CanRedo()) return kStatusHandled;
  while (endOffset_ + static_cast<int64_t>(kUndoHeaderSize) > segments_[segmentIndex_].end) {
    if (segmentIndex_ + 1 >= segments_.Count()) {
      endOffset_ = segments_[segmentIndex_].end;
      return kStatusHandled;
    }
    if (OpenSegment(segmentIndex_ + 1) != 0) {
      (void)OpenSegment(segments_.Count() - 1);
      endOffset_ = segments_[segmentIndex_].end;
      return kStatusHandled;
    }
    endOffset_ = 0;
  }
  const int64_t mark = segments_[segmentIndex_].end;
  UndoRecordHeader head;
  UndoRecordHeader trailer;
  uint64_t length = 0;
  bool ok = ReadHeaderAt(endOffset_, &head) == 0 && ValidHeader(head, &length) &&
            length + 2 * kUndoHeaderSize <= static_cast<uint64_t>(mark - endOffset_);
  ok = ok &&
       ReadHeaderAt(endOffset_ + static_cast<int64_t>(length + kUndoHeaderSize), &trailer) == 0 &&
       head == trailer;
  if (!ok) {
    // The redo side ends before a damaged record.
    segments_[segmentIndex_].end = endOffset_;
    DropSegmentsAfter(segmentIndex_);
    return kStatusHandled;
  }
  header_ = head;
  if (journal_.Seek(static_cast<uint64_t>(endOffset_ + kUndoHeaderSize)) != 0)
    return kStatusHandled;
  endOffset_ += static_cast<int64_t>(length + 2 * kUndoHeaderSize);
  *stream = &journal_;
  return kStatusOk;
}
