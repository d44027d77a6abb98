/*
 * Creates the temporary file a script is recorded into, writes its opening blocks and decides
 * which stream later lines reach. WriteScriptHeader starts or resumes a recording; for a new file
 * it writes the byte order mark and the header lines, flushes them, and only then switches the
 * state to recording. Ordinary lines go through Out, which prefers the held events file while
 * there is one, whereas stroke lines go through StrokeOut and bypass it. Held lines are later
 * appended to the recording or dropped. Line writers share writeFailure_, which keeps the first
 * failure.
 */
#include <cstdint>
#include <memory>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "script/language/ScriptBlockTags.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptRealText.h"
#include "script/recording/ScriptTempFiles.h"
#include "script/recording/ScriptWriterText.h"

namespace {

constexpr uint32_t kScriptRecordingFileBlockHeader = 1;
constexpr uint32_t kScriptRecordingFileBlockVersion = 2;
constexpr uint32_t kBlockStartup = 3;
constexpr uint32_t kBlockEvents = 4;
constexpr uint32_t kFillTextureFeature = 0x800;
constexpr char16_t kRule[] =
    u"//===========================================================================";

gCString StringPart(uint32_t id, uint32_t part) {
  gCString text;
  // Without an application object the text stays empty.
  if (CAppBase* app = GetApp()) app->GetString(text, id, part);
  return text;
}

gCString Text(const char16_t* text) { return gCString(text); }

}  // namespace

gCStatus CScriptManager::CreateRecordingFile() {
  if (recordingFile_) return kStatusOk;
  // A path already set is used again; a new name is made only when there is none.
  if (recordingPath_.IsEmpty()) {
    const gCStatus made = CreateExclusiveFile(Text(u"KVmx"), &nameCounter_, &recordingPath_);
    if (made != kStatusOk) return made;
  }
  auto* file = new gCFile();
  if (!file) return kStatusNoMemory;
  std::unique_ptr<gCFile> owned(file);
  const gCFPath path(recordingPath_);
  const gCStatus opened = owned->Open(&path, FileAccessMode::kUpdate);
  if (opened != kStatusOk) return opened;
  // Handed over only once open, so a recording file that is present has been opened successfully.
  recordingFile_ = std::move(owned);
  return kStatusOk;
}

gCStream* CScriptManager::Out() {
  // While events are held they hide both the override and the recording.
  if (heldEvents_) return heldEvents_.get();
  return StrokeOut();
}

gCStream* CScriptManager::StrokeOut() {
  // The result is null when there is neither an override nor a recording; WriteLineTo turns that
  // into a failed write.
  if (outputOverride_) return outputOverride_;
  return recordingFile_.get();
}

namespace {

gCStatus WriteLineTo(gCStream* out, const gCString& text, gCStatus* failure) {
  const gCStatus status = out ? out->WriteString(text, 1) : kStatusInvalidFile;
  // A line lost makes the script incomplete: the first failure is what Stop reports.
  if (status != kStatusOk && *failure == kStatusOk) *failure = status;
  return status;
}

}  // namespace

gCStatus CScriptManager::WriteLine(const gCString& text) {
  return WriteLineTo(Out(), text, &writeFailure_);
}

gCStatus CScriptManager::WriteStrokeLine(const gCString& text) {
  // While events are held, a stroke line reaches the recording at once and so comes before lines
  // that were held earlier.
  return WriteLineTo(StrokeOut(), text, &writeFailure_);
}

gCStatus CScriptManager::HoldEvents() {
  // A second call keeps the file already in use, so its lines are not lost and holds do not nest.
  if (heldEvents_) return kStatusOk;
  gCString path;
  const gCStatus made = CreateExclusiveFile(Text(u"KVev"), &nameCounter_, &path);
  if (made != kStatusOk) return made;
  auto file = std::make_unique<gCFile>();
  const gCFPath where(path);
  const gCStatus opened = file->Open(&where, FileAccessMode::kUpdate);
  // The path is still only a local here, so the file just created has to be deleted now or nothing
  // would know of it.
  if (opened != kStatusOk) {
    (void)DeleteFileNamed(path);
    return opened;
  }
  heldEvents_ = std::move(file);
  heldEventsPath_ = path;
  return kStatusOk;
}

void CScriptManager::WriteHeldEvents() {
  if (!heldEvents_) return;
  // Emptying the member first sends new lines to the recording again, whatever becomes of the copy
  // below.
  std::unique_ptr<gCFile> held = std::move(heldEvents_);
  // Buffered lines must reach the held file before it is copied from its start. The file is
  // deleted even if the copy fails; the failure is kept in writeFailure_.
  gCStatus status = held->Flush();
  gCStream* out = StrokeOut();
  if (status == kStatusOk)
    status = out ? out->CopyFrom(held.get(), 0, UINT64_MAX) : kStatusInvalidFile;
  if (status != kStatusOk && writeFailure_ == kStatusOk) writeFailure_ = status;
  (void)held->Close();
  (void)DeleteFileNamed(heldEventsPath_);
  heldEventsPath_ = gCString();
}

// Discards the held lines without writing them or recording a failure. The file is closed before
// it is deleted.
void CScriptManager::DropHeldEvents() {
  if (!heldEvents_) return;
  (void)heldEvents_->Close();
  heldEvents_.reset();
  (void)DeleteFileNamed(heldEventsPath_);
  heldEventsPath_ = gCString();
}

gCStatus CScriptManager::WriteLine(const char16_t* text) { return WriteLine(gCString(text)); }

gCStatus CScriptManager::WriteHeaderLines(uint32_t flags) {
  gCStatus status = kStatusOk;
  // After the first failure the remaining calls do nothing, so the status need only be checked
  // where other work depends on it.
  auto line = [&](const gCString& text) {
    if (status == kStatusOk) status = WriteLine(text);
  };
  const gCString rule(kRule);
  const gCString blank;
  line(rule);
  line(rule);
  line(Text(u"//                            Kolvane Script File."));
  line(rule);
  line(rule);
  line(blank);
  line(blank);
  line(rule);
  line(Text(u"// Version Block - Script version and Kolvane version:"));
  line(rule);
  line(blank);
  line(WriteBlockTag(kScriptRecordingFileBlockVersion, false));
  line(Text(u"    Kolvane Version: ")
           .Concat(StringPart(200, 0))
           .Concat(Text(u" "))
           .Concat(StringPart(100, 0)));
  line(Text(u"    Kolvane Build: ").Concat(StringPart(100, 1)));
  line(Text(u"    Professional Edition: Yes"));
  line(Text(u"    Script Version: 1"));
  line(WriteBlockTag(kScriptRecordingFileBlockVersion, true));
  line(blank);
  line(blank);
  line(rule);
  line(Text(u"// Header block - Info about the painting/person who generated this script:"));
  line(rule);
  line(blank);
  line(WriteBlockTag(kScriptRecordingFileBlockHeader, false));
  CProjectInfo* info = nullptr;
  (void)CScriptRuntime::ForwardToEngineNoFlag(scriptmsg::kPaintingInfo, 0, scriptmsg::Param(&info));
  // Without painting information these lines are left out and the header goes on; only a recording
  // with feature flags is cancelled for it further down.
  if (info) {
    // Escaping changes the text in place, so it works on a copy and leaves the project's own name
    // alone.
    gCString name = info->name.Copy();
    EscapeScriptText(name);
    line(Text(u"    // === Project data"));
    line(AppendClosingQuote(Text(u"    Painting Name: \"").Concat(name)));
    line(
        Text(u"    Painting Width: ").Concat(gCString::FromInt(static_cast<int32_t>(info->width))));
    line(Text(u"    Painting Height: ")
             .Concat(gCString::FromInt(static_cast<int32_t>(info->height))));
    // Read back through the evaluator: its form keeps every digit ("%g" kept six).
    line(Text(u"    Painting DPI: ").Concat(FormatScriptReal(info->resolution)));
  }
  int32_t edgeWidth = 0;
  int32_t edgeHeight = 0;
  GetScriptInterfaceHost()->GetRootWidgetSize(&edgeWidth, &edgeHeight);
  line(Text(u"    Mask Edge Map Width: ").Concat(gCString::FromInt(edgeWidth)));
  line(Text(u"    Mask Edge Map Height: ").Concat(gCString::FromInt(edgeHeight)));
  if (status != kStatusOk) return status;
  // Marks the place just before the header block's closing tag, where WriteAuthorData later
  // inserts the author's lines. Moving this after the tag would put them outside the block. The
  // position is that of the recording itself, so the lines above must have gone there and not to a
  // held file or an override.
  const int64_t end = recordingFile_->Tell();
  if (end < 0) return kStatusReadWrite;
  headerEnd_ = static_cast<uint64_t>(end);
  line(WriteBlockTag(kScriptRecordingFileBlockHeader, true));
  line(blank);
  line(blank);
  // Kept for WriteAuthorData, which writes the flags into the saved script.
  header.featureFlags = flags;
  if (flags != 0 && status == kStatusOk) {
    auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
    CCanvas* canvas = nullptr;
    (void)CScriptRuntime::ForwardToEngineNoFlag(kMsgGetCanvas, 0, scriptmsg::Param(&canvas));
    if (!engine || !canvas || !info) return kStatusCancelled;
    // The project is saved to memory first, because its bytes go into the script as text lines
    // between the braces below.
    gCMemFile painting;
    status = SaveProjectFile(engine->GetDocument(), canvas, info, &painting, flags);
    if (status != kStatusOk) return status;
    if (flags & kFillTextureFeature) fillTextureRecorded = 1;
    line(rule);
    line(Text(u"// Kolvane project features. Sets the startup state of the script:"));
    line(rule);
    line(blank);
    line(WriteBlockTag(kBlockStartup, false));
    line(Text(u"    Script Startup Features: {"));
    // Written straight to the recording, while the lines around it go through WriteLine; both must
    // be the same stream for the data to stand between its braces.
    if (status == kStatusOk)
      status = WriteBinaryDataLines(recordingFile_.get(), painting.GetData(),
                                    static_cast<uint64_t>(painting.GetSize()));
    line(Text(u"    }    // End of Script startup feature binary data."));
    line(WriteBlockTag(kBlockStartup, true));
    line(blank);
    line(blank);
  }
  line(rule);
  line(Text(u"// Script data follows:"));
  line(rule);
  line(blank);
  // The events block is left open, so the lines recorded from here on fall inside it.
  line(WriteBlockTag(kBlockEvents, false));
  return status;
}

gCStatus CScriptManager::WriteScriptHeader(uint32_t flags) {
  // A script still running on the stack cannot be discarded under it.
  if (IsBusy()) return kStatusBusy;
  // A recording that is on or paused is kept; in any other state the current script is closed
  // first.
  if (state_ != kScriptRecordingOn && state_ != kScriptRecordingPaused) (void)CloseScript();
  // A file that already exists means the recording is resumed: no second header is written, and a
  // write failure from before the pause is still remembered.
  if (!recordingFile_) {
    const gCStatus created = CreateRecordingFile();
    if (created != kStatusOk) return created;
    writeFailure_ = kStatusOk;
    // The mark has to be the first thing in the file, ahead of the header lines.
    gCStatus status = recordingFile_->WriteBOM();
    if (status == kStatusOk) status = WriteHeaderLines(flags);
    if (status == kStatusOk) status = recordingFile_->Flush();
    if (status != kStatusOk) return status;
    unsaved_ = 1;
  }
  // Done for new and resumed recordings alike, so neither goes on from an earlier stamp.
  stampValid_ = 0;
  SetScriptState(kScriptRecordingOn);
  return kStatusOk;
}
