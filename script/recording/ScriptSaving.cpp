/*
 * Saves the finished recording under a name the user picks, adding the author's details on the
 * way. SaveRecording asks for the destination and has WriteAuthorData write the whole script
 * through an atomic save; only after that succeeds are the recording's objects cleared and the new
 * file made the playback script. The recording itself is not rewritten: the output is its bytes up
 * to headerEnd_, the author lines, then the rest.
 */
#include <memory>

#include "framework/core/AtomicSave.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptWriterText.h"

namespace {

// Every copy goes through one buffer of this size.
constexpr uint64_t kScriptSavingCopyChunk = 10000;

// The value is escaped before the enclosing quotes are added, so those quotes are not escaped
// themselves.
gCString Quoted(const char16_t* label, const gCString& value) {
  gCString text = value.Copy();
  EscapeScriptText(text);
  return AppendClosingQuote(gCString(label).Concat(gCString(u"\"")).Concat(text));
}

}  // namespace

// The buffer must hold at least kScriptSavingCopyChunk bytes. A count of 25000 is copied as 10000,
// 10000 and 5000. The source is left wherever the last read ended.
gCStatus CopyStreamRange(gCStream* from, uint64_t start, uint64_t count, gCStream* to,
                         unsigned char* buffer) {
  gCStatus status = from->Seek(start);
  while (status == kStatusOk && count > 0) {
    const uint64_t chunk = count < kScriptSavingCopyChunk ? count : kScriptSavingCopyChunk;
    uint64_t got = 0;
    status = from->ReadCounted(buffer, chunk, &got);
    // A short read is an error, since the caller asked for a range that should exist in full.
    if (status == kStatusOk && got != chunk) status = kStatusReadWrite;
    if (status == kStatusOk) status = to->WriteBytes(buffer, chunk);
    count -= chunk;
  }
  return status;
}

gCStatus CScriptManager::WriteAuthorData(gCStream* out) {
  gCFile& recording = *recordingFile_;
  // Lines still buffered must be in the file before its length is taken and its bytes are read
  // back.
  gCStatus status = recording.Flush();
  if (status != kStatusOk) return status;
  const int64_t length = recording.GetLength();
  // Also keeps the subtraction for the last part from wrapping. With a header end of 900 and a
  // length of 5000, 900 bytes go before the author lines and 4100 after.
  if (length < 0 || headerEnd_ > static_cast<uint64_t>(length)) return kStatusReadWrite;
  std::unique_ptr<unsigned char[], void (*)(void*)> buffer(
      static_cast<unsigned char*>(gCAlloc(kScriptSavingCopyChunk)), gCFree);
  if (!buffer) return kStatusNoMemory;
  status = CopyStreamRange(&recording, 0, headerEnd_, out, buffer.get());
  // A header end of 0 has no author data to take: the recording is copied as it stands.
  const bool author = headerEnd_ > 0;
  auto line = [&](const gCString& text) {
    if (status == kStatusOk && author) status = out->WriteString(text, 1);
  };
  line(gCString(u"    // === Author data"));
  line(Quoted(u"    Author Name: ", header.authorName));
  line(Quoted(u"    Script Name: ", header.scriptName));
  line(Quoted(u"    Comment: ", header.comment));
  line(Quoted(u"    Script Type: ", header.scriptType));
  line(gCString(u"    Script Feature Flags: ").Concat(FormatFeatureFlags(header.featureFlags)));
  if (status == kStatusOk && author && header.previewImage) {
    gCMemFile png;
    // If encoding the preview fails, the line calls below write nothing, so no empty image block
    // is left behind.
    status = SaveImageAs(&png, header.previewImage.get(), gCString(u"PNG"), DefaultImageSaveParams);
    line(gCString(u"    Preview Image: {"));
    if (status == kStatusOk)
      status = WriteBinaryDataLines(out, png.GetData(), static_cast<uint64_t>(png.GetSize()));
    line(gCString(u"    }    // End of preview image binary data."));
  }
  if (status == kStatusOk)
    status = CopyStreamRange(&recording, headerEnd_, static_cast<uint64_t>(length) - headerEnd_,
                             out, buffer.get());
  // Recording goes on at the end whatever happened here.
  const gCStatus back = recording.SeekToEnd();
  // An error from the copy is reported ahead of one from seeking back.
  return status != kStatusOk ? status : back;
}

gCStatus CScriptManager::SaveRecording() {
  // With nothing recorded there is nothing to ask about, and the call succeeds.
  if (!recordingFile_ || recordingPath_.IsEmpty()) {
    unsaved_ = 0;
    return kStatusOk;
  }
  gCString destination;
  const gCStatus asked =
      GetScriptInterfaceHost()->AskScriptFile(true, header.scriptName, &destination);
  if (asked != kStatusOk) return asked;
  if (destination.IsEmpty()) return kStatusCancelled;
  // The destination is replaced only by a complete copy; until then the user's old script
  // and this recording both stay as they are, so a failed save can be tried again.
  const gCStatus saved =
      SaveFileAtomically(destination, [this](gCStream& out) { return WriteAuthorData(&out); });
  if (saved != kStatusOk) return saved;
  ClearRecordingObjects(true);
  playbackPath_ = destination;
  // The file open for playback belongs to the previous path, so it is closed once the path
  // changes.
  if (playbackFile_) (void)playbackFile_->Close();
  playbackFile_.reset();
  honourWaits = 0;
  unsaved_ = 0;
  return kStatusOk;
}
