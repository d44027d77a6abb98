/*
 * Stores a recording in progress inside a painting and brings it back when the painting is loaded.
 * SaveToPainting writes one outer record holding the recording's text, followed by small records
 * for the paused flag, header end, features, tools and fill texture. LoadFromPainting walks those
 * records, handing each to ReadPaintingRecord, which fills a newly created recording file and the
 * manager's fields. Loading does not start the recording again: ResumeRecordingFromPainting does
 * so afterwards, from the state that was restored.
 */
#include <memory>

#include "framework/core/ChunkHeader.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"

namespace {

constexpr uint32_t kTagRecording = 0xFF004280;
constexpr uint32_t kTagFile = 0xFF004281;
constexpr uint32_t kTagPaused = 0xFF004282;
constexpr uint32_t kTagHeaderEnd = 0xFF004283;
constexpr uint32_t kTagFeatures = 0xFF004284;
constexpr uint32_t kTagTools = 0xFF004286;
constexpr uint32_t kTagFillTexture = 0xFF004287;
// Both directions allocate a buffer of this size for CopyStreamRange, so the memory needed does
// not grow with the recording.
constexpr uint64_t kCopyChunk = 10000;

}  // namespace

gCStatus CopyStreamRange(gCStream* from, uint64_t start, uint64_t count, gCStream* to,
                         unsigned char* buffer);

// Does nothing and reports success when no recording is running or paused, so that a painting
// without one saves normally. Once a step has failed, the later writing steps are skipped and the
// first error is returned.
gCStatus CScriptManager::SaveToPainting(gCStream* stream) {
  if ((state_ != kScriptRecordingOn && state_ != kScriptRecordingPaused) || !recordingFile_ ||
      recordingPath_.IsEmpty())
    return kStatusOk;
  // The painting keeps the recording as it stands: a stroke still open is closed first.
  CloseOpenStroke();
  gCFile& recording = *recordingFile_;
  gCStatus status = recording.Flush();
  const int64_t length = recording.GetLength();
  // A negative length has to be caught here, since the copy below casts it to an unsigned count.
  if (status == kStatusOk && length < 0) status = kStatusReadWrite;
  std::unique_ptr<unsigned char[], void (*)(void*)> buffer(
      static_cast<unsigned char*>(gCAlloc(kCopyChunk)), gCFree);
  if (status == kStatusOk && !buffer) status = kStatusNoMemory;
  // The file record lies inside the outer one, so it has to be ended first.
  ChunkSizePatch outer;
  ChunkSizePatch file;
  if (status == kStatusOk) status = BeginChunk(stream, kTagRecording, &outer);
  if (status == kStatusOk) status = BeginChunk(stream, kTagFile, &file);
  if (status == kStatusOk)
    status = CopyStreamRange(&recording, 0, static_cast<uint64_t>(length), stream, buffer.get());
  // Done even after a failed copy: the recording goes on after the save, and its next line belongs
  // at the end of the file, not where the copy stopped reading.
  const gCStatus back = recording.SeekToEnd();
  if (status == kStatusOk) status = back;
  if (status == kStatusOk) status = EndChunk(stream, file);
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagPaused, state_ == kScriptRecordingPaused ? 1 : 0);
  if (status == kStatusOk) status = WriteChunkUInt64(stream, kTagHeaderEnd, headerEnd_);
  if (status == kStatusOk) status = WriteChunkUInt32(stream, kTagFeatures, header.featureFlags);
  // The record holds a count and then one 32-bit id for each tool: 3 tools take 4 + 4 * 3 = 16
  // bytes. With no tools the record is left out.
  if (status == kStatusOk && recordedTools_.Count() > 0) {
    const int64_t size = 4 + 4 * static_cast<int64_t>(recordedTools_.Count());
    status = WriteChunkHeader(stream, kTagTools, size);
    if (status == kStatusOk)
      status = stream->WriteUInt32(static_cast<uint32_t>(recordedTools_.Count()));
    for (int32_t i = 0; status == kStatusOk && i < recordedTools_.Count(); ++i)
      status = stream->WriteUInt32(recordedTools_[i]);
  }
  if (status == kStatusOk)
    status = WriteChunkInt32(stream, kTagFillTexture, static_cast<int32_t>(fillTextureRecorded));
  if (status == kStatusOk) status = EndChunk(stream, outer);
  stampValid_ = 0;
  return status;
}

gCStatus CScriptManager::ReadFromPainting(gCStream* stream, int64_t size) {
  return LoadFromPainting(stream, size);
}

// The stream must stand just past the outer record's header, with size counting the bytes that
// follow. Once the recording file has been made, the stream is moved to the end of the record on
// success and on failure alike.
gCStatus CScriptManager::LoadFromPainting(gCStream* stream, int64_t size) {
  // The record is checked before anything is made: a damaged one leaves no recording behind.
  const int64_t start = stream->Tell();
  const int64_t length = stream->GetLength();
  // Compared by subtraction, because start + size could overflow when size comes from damaged
  // data.
  if (start < 0 || size < 0 || size > length - start) return kStatusReadWrite;
  // The file has to exist before the loop, as the reader of the text record writes straight into
  // it.
  const gCStatus created = CreateRecordingFile();
  if (created != kStatusOk) return created;
  const int64_t end = start + size;
  gCStatus status = kStatusOk;
  bool haveFile = false;
  bool haveHeaderEnd = false;
  // Leftover bytes too few to hold a header end the walk without an error.
  while (status == kStatusOk && stream->Tell() + static_cast<int64_t>(kChunkHeaderSize) <= end) {
    ChunkHeader record;
    status = ReadChunkHeader(stream, &record);
    if (status != kStatusOk) break;
    const int64_t payloadAt = stream->Tell();
    // A record that claims more than is left ends the walk but sets no error; what was read before
    // it counts if the text and the header end are both among it.
    if (record.size < 0 || record.size > end - payloadAt) break;
    status = ReadPaintingRecord(stream, record.tag, record.size);
    if (record.tag == kTagFile) haveFile = status == kStatusOk;
    if (record.tag == kTagHeaderEnd) haveHeaderEnd = status == kStatusOk;
    // Measured from where the payload began, so an unknown tag, or a reader that took only part of
    // its record, still leaves the stream at the next header.
    if (status == kStatusOk) status = stream->Seek(static_cast<uint64_t>(payloadAt + record.size));
  }
  // Without the recorded text, or with a header end it does not hold, there is nothing to
  // resume: the half-restored recording goes.
  if (status == kStatusOk && (!haveFile || !haveHeaderEnd)) status = kStatusReadWrite;
  if (status == kStatusOk) {
    // Flushed so that the length includes all the restored text. In a text of 800 bytes a header
    // end of 800 is accepted and 801 refused.
    status = recordingFile_->Flush();
    if (status == kStatusOk && headerEnd_ > static_cast<uint64_t>(recordingFile_->GetLength()))
      status = kStatusReadWrite;
  }
  if (status == kStatusOk) status = recordingFile_->SeekToEnd();
  if (status != kStatusOk) {
    ClearRecordingObjects(true);
    (void)recordedTools_.RemoveAll();
    headerEnd_ = 0;
    restoredState_ = 0;
    fillTextureRecorded = 0;
  }
  // An error from the records takes precedence over one from this seek.
  const gCStatus positioned = stream->Seek(static_cast<uint64_t>(end));
  return status != kStatusOk ? status : positioned;
}

gCStatus CScriptManager::ReadPaintingRecord(gCStream* stream, uint32_t tag, int64_t size) {
  switch (tag) {
    case kTagFile: {
      if (size <= 0) return kStatusReadWrite;
      std::unique_ptr<unsigned char[], void (*)(void*)> buffer(
          static_cast<unsigned char*>(gCAlloc(kCopyChunk)), gCFree);
      if (!buffer) return kStatusNoMemory;
      const int64_t at = stream->Tell();
      gCStatus status = recordingFile_->Rewind();
      if (status == kStatusOk)
        status = CopyStreamRange(stream, static_cast<uint64_t>(at), static_cast<uint64_t>(size),
                                 recordingFile_.get(), buffer.get());
      // Cuts off anything the file held beyond the restored text.
      if (status == kStatusOk) status = recordingFile_->SetLength(static_cast<uint64_t>(size));
      return status;
    }
    case kTagPaused: {
      int32_t paused = 0;
      const gCStatus status = stream->ReadInt32(&paused);
      // Only remembered here; the manager's state changes when the recording is resumed.
      if (status == kStatusOk)
        restoredState_ = paused != 0 ? kScriptRecordingPaused : kScriptRecordingOn;
      return status;
    }
    case kTagHeaderEnd: {
      uint64_t value = 0;
      const gCStatus status = stream->ReadUInt64(&value);
      if (status != kStatusOk) return status;
      // Zero is refused at once. The upper bound is checked after the loop, since the text record
      // may come later than this one.
      if (value == 0) return kStatusReadWrite;
      headerEnd_ = value;
      return kStatusOk;
    }
    case kTagFeatures:
      return stream->ReadUInt32(&header.featureFlags);
    case kTagTools: {
      // A continued recording selects its next stroke's tool anew.
      toolSelectedInRecording_ = 0;
      uint32_t count = 0;
      gCStatus status = stream->ReadUInt32(&count);
      if (status != kStatusOk) return status;
      // Formed in 64 bits: a huge count must not wrap to a small size.
      if (static_cast<uint64_t>(count) * 4u + 4u > static_cast<uint64_t>(size)) return kStatusOk;
      // A count too large for its record has already returned, dropping the tool list but not the
      // recording. A tool listed twice is harmless: kStatusDuplicateKey is passed over, and other
      // errors stop the reading.
      for (uint32_t i = 0; status == kStatusOk && i < count; ++i) {
        uint32_t tool = 0;
        status = stream->ReadUInt32(&tool);
        if (status == kStatusOk) {
          const gCStatus added = AddRecordedTool(tool);
          if (added != kStatusOk && added != kStatusDuplicateKey) status = added;
        }
      }
      return status;
    }
    case kTagFillTexture:
      return stream->ReadUInt32(&fillTextureRecorded);
    default:
      return kStatusOk;
  }
}

// To be called after a successful load; without a recording file it does nothing. A restored state
// other than paused, including the 0 of a record that had no paused flag, resumes as recording.
gCStatus CScriptManager::ResumeRecordingFromPainting() {
  if (!recordingFile_) return kStatusOk;
  GetScriptInterfaceHost()->ShowRecordStrip();
  unsaved_ = 1;
  SetScriptState(restoredState_ == kScriptRecordingPaused ? kScriptRecordingPaused
                                                          : kScriptRecordingOn);
  stampValid_ = 0;
  return kStatusOk;
}
