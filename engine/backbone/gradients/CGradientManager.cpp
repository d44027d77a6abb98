/*
 * Keeps the current gradient, the stored and painting lists and the library, and moves them
 * between memory and tagged records. When the settings are written, a message sends the stored
 * list, the current gradient and the library state to the stream in that order. Another message
 * reads or replaces the current gradient; replacing it copies first, then tells the engine, then
 * records the change for a running script. Reading checks every announced size against the bytes
 * left before using it.
 */
#include "engine/backbone/gradients/CGradientManager.h"

#include "engine/backbone/detail/GradientRecordIO.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"

namespace {

// The data block as lists and records hold it: its leading tag, then the block.
gCStatus WriteBlock(const CGradientDef& gradient, gCMemFile* block) {
  gCStatus status = block->WriteUInt32(kGradientName);
  if (status == kStatusOk) status = gradient.WriteData(block);
  return status;
}

}  // namespace

// Entries that stay keep their contents, so a caller that refills the list must clear them itself.
gCStatus ResizeGradientList(gCArray<CGradientDef>* list, int32_t count) {
  if (count < list->Count()) {
    list->RemoveAt(count, list->Count() - count);
    return kStatusOk;
  }
  // Reserving up front puts the step that may run out of memory before the first change to the
  // list.
  if (list->Reserve(count) != kStatusOk) return kStatusNoMemory;
  const CGradientDef empty;
  while (list->Count() < count) {
    // Room was made above and an empty gradient copies without allocating.
    if (list->Add(empty) != kStatusOk) return kStatusNoMemory;
  }
  return kStatusOk;
}

CGradientManager::CGradientManager(GradientEngine& engine) : engine_(engine) {}

CGradientManager::~CGradientManager() = default;

gCStatus CGradientManager::InitCollection() {
  // The old library goes first, so after a failure there is none rather than a stale one. The new
  // one is kept in a local until Init succeeds, and an early return frees it.
  library_.reset();
  std::unique_ptr<GradientLibrary> library = engine_.MakeLibrary();
  if (!library) return kStatusCreateFailed;
  gCFolderRef folder, defaultFolder;
  gCStatus status = engine_.GetLocationFolder(kGradientFileLocation, &folder);
  if (status != kStatusOk) return status;
  // Without a default folder the library still lists the user's.
  (void)engine_.GetDefaultFolder(kGradientFileLocation, &defaultFolder, 1);
  status = library->Init(folder, defaultFolder, IsGradientFileStream, kGradientLibraryStateRecord);
  if (status != kStatusOk) return status;
  library_ = std::move(library);
  return kStatusOk;
}

int64_t CGradientManager::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  if (id == kMsgSettingsWriting) {
    // For this message b carries the stream's address; the first write that fails ends the
    // sequence and its status is the answer.
    gCStream* stream = reinterpret_cast<gCStream*>(b);
    if (!stream) return kStatusBadParameter;
    gCStatus status = WriteGradientList(stream);
    if (status == kStatusOk) status = WriteCurrentGradient(stream);
    if (status == kStatusOk && library_) status = library_->Save(stream);
    return status;
  }
  if (id == kMsgCurrentGradient) {
    CGradientDef** slot = reinterpret_cast<CGradientDef**>(b);
    // Without the flag the slot receives the address of the manager's own gradient, which the
    // caller must not delete. With the flag the slot's gradient is only copied from.
    if (flag == 0) {
      if (slot) *slot = &current_;
      return kStatusOk;
    }
    if (!slot || !*slot) return kStatusBadParameter;
    return SetCurrentGradient(**slot);
  }
  return 0;
}

gCStatus CGradientManager::SetCurrentGradient(const CGradientDef& gradient) {
  // A failed copy leaves the current gradient as it was, and nobody is told of a change.
  const gCStatus status = current_.CopyFrom(gradient);
  if (status != kStatusOk) return status;
  AnnounceCurrentGradient(reinterpret_cast<uint64_t>(this));
  // By now the gradient is replaced and announced, so a failure from here concerns the recording
  // alone.
  return engine_.IsScriptRecording() != 0 ? engine_.RecordCurrentGradient(current_) : kStatusOk;
}

void CGradientManager::AnnounceCurrentGradient(uint64_t sender) {
  // A notification: the listeners' answers carry nothing for the sender.
  (void)engine_.ForwardToEngine(kMsgGradientChanged, sender, reinterpret_cast<uint64_t>(&current_));
}

void CGradientManager::GetCurrentColourAt(float out[4], float position, uint32_t reverse) {
  current_.GetColourAt(out, position, reverse, engine_.GetColours());
}

gCStatus CGradientManager::WriteGradientList(gCStream* stream) {
  if (storedList_.Count() == 0) return kStatusOk;
  // The list's total size is known only after its gradients are written, so EndChunk fills it in
  // at the end.
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, kRecordGradientList, &patch);
  if (status == kStatusOk) status = stream->WriteUInt32(static_cast<uint32_t>(storedList_.Count()));
  for (const CGradientDef& gradient : storedList_) {
    if (status != kStatusOk) break;
    // Each gradient is built in memory first, which gives its record a known length before it goes
    // to the stream.
    gCMemFile block;
    status = WriteBlock(gradient, &block);
    if (status == kStatusOk)
      status = gradientio::WriteWholeRecord(stream, kRecordGradientListItem, &block);
  }
  if (status == kStatusOk) status = EndChunk(stream, patch);
  return status;
}

gCStatus CGradientManager::WriteCurrentGradient(gCStream* stream) {
  gCMemFile block;
  gCStatus status = WriteBlock(current_, &block);
  if (status == kStatusOk)
    status = gradientio::WriteWholeRecord(stream, kRecordCurrentGradient, &block);
  return status;
}

gCStatus CGradientManager::ReadCurrentGradient(gCStream* stream, int64_t size) {
  return current_.ReadData(stream, size);
}

gCStatus CGradientManager::ReadGradientList(gCStream* stream, int64_t size, uint32_t stored) {
  // Sizes are held to what the stream and the payload hold, never to fixed caps: a list the
  // writer made always reads back.
  if (size < 1 || static_cast<uint64_t>(size) > gradientio::Remaining(stream))
    return kStatusInvalidFile;
  // Absolute positions, so the end of the payload can be reached however far the reading got.
  const uint64_t start = gradientio::Position(stream);
  const uint64_t end = start + static_cast<uint64_t>(size);
  gCArray<CGradientDef>& list = stored != 0 ? storedList_ : paintingList_;
  uint32_t count = 0;
  gCStatus status =
      size >= 4 && stream->ReadUInt32(&count) == kStatusOk ? kStatusOk : kStatusInvalidFile;
  // Every gradient takes at least a record header: a count the payload cannot hold is damage.
  const uint64_t room = size >= 4 ? (static_cast<uint64_t>(size) - 4) / kChunkHeaderSize : 0;
  // A size of 100 leaves 96 bytes after the count, room for 8 headers of 12 bytes (a 4-byte tag
  // and an 8-byte length); a count of 9 is refused before the list is resized.
  if (status == kStatusOk && (count > kMaxListCount || count > room)) status = kStatusInvalidFile;
  if (status == kStatusOk) status = ResizeGradientList(&list, static_cast<int32_t>(count));
  // Skips the loop but not the final seek past the payload.
  if (status != kStatusOk) count = 0;
  for (uint32_t i = 0; i < count && status == kStatusOk; ++i) {
    CGradientDef& gradient = list[static_cast<int32_t>(i)];
    // The resized list may still hold earlier gradients at these places.
    gradient.Clear();
    // Cannot wrap below zero: each length is held to what is left, so the next record starts at or
    // before the end.
    const uint64_t left = end - gradientio::Position(stream);
    uint32_t tag = 0;
    uint64_t length = 0;
    if (left < kChunkHeaderSize || stream->ReadUInt32(&tag) != kStatusOk ||
        stream->ReadUInt64(&length) != kStatusOk || tag != kRecordGradientListItem || length < 1 ||
        length > left - kChunkHeaderSize) {
      status = kStatusInvalidFile;
      break;
    }
    // The next record is found from the announced length, not from where ReadData stopped.
    const uint64_t next = gradientio::Position(stream) + length;
    status = gradient.ReadData(stream, static_cast<int64_t>(length));
    if (status != kStatusOk) {
      // A gradient that failed part way is emptied, while those read before it stay.
      gradient.Clear();
      break;
    }
    status = stream->Seek(next);
  }
  // Done after failures too, so the caller can go on with the record that follows; an earlier
  // failure outranks that of the seek.
  const gCStatus placed = stream->Seek(end);
  return status != kStatusOk ? status : placed;
}
