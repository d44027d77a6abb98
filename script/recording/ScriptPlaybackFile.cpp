/*
 * Opens a recorded script file, reads its lines for the script runtime and takes in the version
 * and header blocks before playback. OpenForPlayback chooses and opens the file, and
 * ReadScriptHeader then searches it for the two blocks, fills the header and playback scales, and
 * rewinds. StartPlayback later uses the same open file. The header readers share lineRest, the
 * unread part of the current line: each one takes what it knows from the front, and a new line is
 * fetched only when nothing is left.
 */
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptBlockTags.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"

namespace {

constexpr uint32_t kMaxBlankLines = 64;
// These ids go to WriteBlockTag, which builds both the opening and the closing tag of a block.
constexpr uint32_t kBlockHeader = 1;
constexpr uint32_t kBlockVersion = 2;

// The label at the front of the line: removed with the blanks after it.
bool TakeLabel(ScriptText& line, const char16_t* label) {
  // A line that does not match is left untouched, so callers can try one label after another on
  // it.
  if (!line.StartsWith(label)) return false;
  int64_t length = 0;
  while (label[length]) ++length;
  line.Skip(length);
  line.TrimFront();
  return true;
}

}  // namespace

gCStatus CScriptManager::OpenPlaybackFile() {
  if (!playbackFile_) {
    auto* file = new gCFile();
    if (!file) return kStatusCreateFailed;
    playbackFile_.reset(file);
  }
  // A file already open is kept with its position, so calling this again neither reopens nor
  // rewinds it.
  if (playbackFile_->IsOpen()) return kStatusOk;
  const gCFPath path(playbackPath_);
  // A line is read whole into memory: one past what a text may hold ends the script instead.
  playbackFile_->SetLineLimit(static_cast<int64_t>(ScriptFileReader::kMaxLineUnits));
  return playbackFile_->OpenExisting(&path, FileAccessMode::kRead);
}

gCStatus CScriptManager::ReadScriptLine(gCString* line) {
  if (!playbackFile_ || !playbackFile_->IsOpen()) return kStatusReadWrite;
  // Fewer than 4 bytes (one line end) left: the file has ended.
  const int64_t at = playbackFile_->Tell();
  // In a file of 100 bytes a line can still be read from position 96, but from 97 the file counts
  // as ended. A negative position, meaning that Tell failed, ends it too.
  if (at < 0 || at > playbackFile_->GetLength() - 4) return kStatusReadWrite;
  const gCStatus status = playbackFile_->ReadLine(line);
  // A line the stream cannot take is a damaged file, not its end.
  return status == kStatusReadWrite ? kStatusInvalidFile : status;
}

gCStatus CScriptManager::SeekPlayback(uint64_t position) {
  if (!playbackFile_ || !playbackFile_->IsOpen()) return kStatusReadWrite;
  return playbackFile_->Seek(position);
}

// Gives -1 when no file is open, a value that no real position can have.
int64_t CScriptManager::TellPlayback() {
  return playbackFile_ && playbackFile_->IsOpen() ? playbackFile_->Tell() : -1;
}

gCString CScriptManager::ScriptPathText() {
  // With a reader in the context, the path comes from the runtime; otherwise it is that of the
  // playback file.
  return context.reader ? CScriptRuntime::ScriptPathText() : playbackPath_;
}

gCStatus CScriptManager::ReadLine() {
  const gCStatus status = CScriptRuntime::ReadLine();
  // A damaged file reaches the callers as kStatusReadWrite. Other failures pass unchanged, among
  // them the kStatusCancelled that ReadScriptHeader takes as the normal end.
  if (status != kStatusOk) return status == kStatusInvalidFile ? kStatusReadWrite : status;
  // One count for all reading, restarted only at the start of a file.
  if (linePosition == 0) blankLines_ = 0;
  if (!rawLine.IsEmpty()) return kStatusOk;
  // Blank lines need not follow one another to count, since a line with text does not reset the
  // number. The 64th is still accepted and the 65th ends the reading.
  if (++blankLines_ > kMaxBlankLines) {
    ReportError(gCString(u"Too many blank lines. Probably a bad script file."));
    return kStatusReadWrite;
  }
  return kStatusOk;
}

gCStatus CScriptManager::OpenForPlayback(const gCString* path) {
  // Another script cannot be loaded under one whose step is still on the stack: it is stopped
  // first (the strip's Stop).
  if (IsBusy()) return kStatusBusy;
  honourWaits = 0;
  SetScriptState(kScriptIdle);
  gCString chosen;
  if (path) {
    chosen = path->Copy();
  } else {
    // The old script is closed only after this question, so a cancelled choice returns with it
    // still open, though already set to idle.
    const gCStatus asked = GetScriptInterfaceHost()->AskScriptFile(false, gCString(), &chosen);
    if (asked != kStatusOk) return asked;
  }
  (void)CloseScript();
  // An empty choice is refused only after the old script has been closed, so no script is loaded
  // then.
  if (chosen.IsEmpty()) return kStatusCreateFailed;
  playbackPath_ = chosen;
  SetScriptState(kScriptLoaded);
  return ReadScriptHeader();
}

gCStatus CScriptManager::StartPlayback(uint32_t honour) {
  if (playbackPath_.IsEmpty()) return kStatusOk;
  if (IsBusy()) return kStatusBusy;
  // Normally the header reading has left the file open, and this just confirms it.
  const gCStatus opened = OpenPlaybackFile();
  if (opened != kStatusOk) return opened;
  SetScriptState(kScriptPlaying);
  honourWaits = honour;
  context.frame.current.blockId = 0;
  ResetPlaybackRuntime();
  BeginPlayedScript();
  return kStatusOk;
}

// The two blocks may come in either order, and other lines are passed over. The search ends once
// both have been read or the file runs out, so a script lacking one of them is searched to its end
// and still succeeds.
gCStatus CScriptManager::ReadScriptHeader() {
  if (playbackPath_.IsEmpty()) return kStatusOk;
  const gCStatus opened = OpenPlaybackFile();
  if (opened != kStatusOk) return opened;
  bool versionRead = false;
  bool headerRead = false;
  blankLines_ = 0;
  // The search has moved through the file and changed the reading state, so both are put back for
  // playback to begin at the first line.
  auto finish = [&]() {
    (void)playbackFile_->Rewind();
    context.frame.current.blockId = 0;
    pendingWait = 0;
    ResetPlaybackRuntime();
    return kStatusOk;
  };
  lineRest.Clear();
  // Not the end of a script read before: this file starts at its first line.
  linePosition = 0;
  for (;;) {
    if ((versionRead && headerRead) || linePosition > playbackFile_->GetLength() - 4)
      return finish();
    // Text may follow a closing tag on the same line, so the next line is read only when this one
    // is used up.
    if (lineRest.IsEmpty()) {
      const gCStatus read = ReadLine();
      if (read == kStatusCancelled) return finish();
      if (read != kStatusOk && read != kStatusHandled) return read;
    }
    bool skipped = false;
    const gCStatus comment = SkipBlankOrComment(&skipped);
    if (comment != kStatusOk) return comment;
    if (skipped) continue;
    bool version = true;
    gCString tag = WriteBlockTag(kBlockVersion, false);
    if (!lineRest.StartsWith(tag.Text())) {
      tag = WriteBlockTag(kBlockHeader, false);
      version = false;
      if (!lineRest.StartsWith(tag.Text())) {
        // A line that opens neither block is dropped whole; a tag further along in it is not
        // looked for.
        lineRest.Clear();
        continue;
      }
    }
    lineRest.Skip(tag.GetLength());
    lineRest.TrimFront();
    const gCStatus block = ReadHeaderBlock(version);
    if (block != kStatusOk) return block;
    (version ? versionRead : headerRead) = true;
  }
}

// When skipped comes back true, the caller must start its loop again and look at lineRest afresh,
// because it may be empty or hold text that follows a comment. When it is false, lineRest starts
// with something to read.
gCStatus CScriptManager::SkipBlankOrComment(bool* skipped) {
  lineRest.TrimFront();
  *skipped = true;
  if (lineRest.IsEmpty()) return kStatusOk;
  if (lineRest.StartsWith(u"//")) {
    lineRest.Clear();
    return kStatusOk;
  }
  if (lineRest.StartsWith(u"/*")) {
    lineRest.Skip(2);
    return SkipCommentBlock();
  }
  *skipped = false;
  return kStatusOk;
}

gCStatus CScriptManager::ReadHeaderBlock(bool version) {
  const gCString closing = WriteBlockTag(version ? kBlockVersion : kBlockHeader, true);
  for (;;) {
    if (lineRest.IsEmpty()) {
      const gCStatus read = ReadLine();
      // A file that ends inside a block fails here, since the closing tag has not been found.
      if (read != kStatusOk) return read;
    }
    bool skipped = false;
    const gCStatus comment = SkipBlankOrComment(&skipped);
    if (comment != kStatusOk) return comment;
    if (skipped) continue;
    if (lineRest.StartsWith(closing.Text())) {
      lineRest.Skip(closing.GetLength());
      lineRest.TrimFront();
      return kStatusOk;
    }
    // Both readers must use up lineRest or return a failure. A line reported as handled but left
    // unchanged would come round again without end.
    const gCStatus status = version ? ReadVersionLine() : ReadHeaderLine();
    if (status == kStatusHandled || status == kStatusCancelled) continue;
    // The failure is reported here with its own message, and the caller gets kStatusCancelled in
    // place of the original status.
    ReportError(FailureMessage(status));
    return kStatusCancelled;
  }
}

gCStatus CScriptManager::ReadVersionLine() {
  const auto rest = [this]() {
    gCString text = lineRest.Rest();
    text.TrimSet(gCString(kScriptBlanks));
    return text;
  };
  gCStatus status = kStatusHandled;
  if (TakeLabel(lineRest, u"Kolvane Version:")) {
    header.versionText = rest();
  } else if (TakeLabel(lineRest, u"Kolvane Build:")) {
    header.buildText = rest();
  } else if (TakeLabel(lineRest, u"Professional Edition:")) {
    const gCString value = lineRest.Rest();
    const gCStatus read = CScriptRuntime::ReadFlagField(value, 0, &header.professionalEdition);
    if (read != kStatusOk) status = read;
  } else if (TakeLabel(lineRest, u"Script Version:")) {
    header.scriptVersionText = rest();
  }
  // The line is cleared whether or not a label matched, so unknown version lines are ignored. Only
  // the edition flag can make this method fail.
  lineRest.Clear();
  return status;
}

gCStatus CScriptManager::ReadHeaderLine() {
  struct StringField {
    const char16_t* label;
    gCString ScriptHeaderInfo::*field;
  };
  // Each row ties a label to the header member it fills, so a new plain text field needs only a
  // row here.
  static const StringField kStrings[] = {
      {u"Painting Name:", &ScriptHeaderInfo::paintingName},
      {u"Author Name:", &ScriptHeaderInfo::authorName},
      {u"Script Name:", &ScriptHeaderInfo::scriptName},
      {u"Comment:", &ScriptHeaderInfo::comment},
      {u"Script Type:", &ScriptHeaderInfo::scriptType},
  };
  struct UIntField {
    const char16_t* label;
    uint32_t ScriptHeaderInfo::*field;
    int factor;  // 1: the x factor follows, 2: the y factor
  };
  static const UIntField kNumbers[] = {
      {u"Painting Width:", &ScriptHeaderInfo::paintingWidth, 1},
      {u"Painting Height:", &ScriptHeaderInfo::paintingHeight, 2},
      {u"Mask Edge Map Width:", &ScriptHeaderInfo::maskEdgeWidth, 0},
      {u"Mask Edge Map Height:", &ScriptHeaderInfo::maskEdgeHeight, 0},
  };
  for (const StringField& row : kStrings) {
    if (!TakeLabel(lineRest, row.label)) continue;
    const gCStatus read = ReadStringField(lineRest.Rest(), 0, &(header.*row.field));
    if (read != kStatusOk) return read;
    lineRest.Clear();
    return kStatusHandled;
  }
  for (const UIntField& row : kNumbers) {
    if (!TakeLabel(lineRest, row.label)) continue;
    const gCStatus read = CScriptRuntime::ReadUIntField(lineRest.Rest(), 0, &(header.*row.field));
    if (read != kStatusOk) return read;
    lineRest.Clear();
    if (row.factor != 0) {
      if (row.factor == 1)
        recordedWidth = header.paintingWidth;
      else
        recordedHeight = header.paintingHeight;
      // Stays null when the engine is not asked or gives no project, and the playback scale is
      // then left alone. The flags tested next are those held at this moment, so a feature flags
      // line counts only if it stands before the size lines.
      CProjectInfo* info = nullptr;
      if (applyStartupScale && (header.featureFlags & 0xFFFFu) != 0xFFFFu)
        (void)CScriptRuntime::ForwardToEngineNoFlag(scriptmsg::kPaintingInfo, 0,
                                                    scriptmsg::Param(&info));
      const uint32_t recorded = header.*row.field;
      // A recorded size of 0 is kept in the header but must not be divided by. Otherwise each axis
      // gets its own scale from its own line: a width recorded as 800 and played on a project 1200
      // wide gives 1.5.
      if (info && recorded != 0) {
        if (row.factor == 1)
          playbackScaleX = static_cast<float>(info->width) / static_cast<float>(recorded);
        else
          playbackScaleY = static_cast<float>(info->height) / static_cast<float>(recorded);
      }
    }
    return kStatusHandled;
  }
  if (TakeLabel(lineRest, u"Painting DPI:")) {
    const gCStatus read = CScriptRuntime::ReadRealField(lineRest.Rest(), 0, &header.paintingDpi);
    if (read != kStatusOk) return read;
    lineRest.Clear();
    return kStatusHandled;
  }
  if (TakeLabel(lineRest, u"Script Feature Flags:")) {
    int32_t flags = 0;
    const gCStatus read = ReadIntField(lineRest.Rest(), 0, &flags);
    if (read != kStatusOk) return read;
    // The signed value keeps its bits, so -1 becomes 0xFFFFFFFF. Its low 16 bits are then all set,
    // which stops size lines read later from asking for the project.
    header.featureFlags = static_cast<uint32_t>(flags);
    featureFlags = header.featureFlags;
    lineRest.Clear();
    return kStatusHandled;
  }
  if (TakeLabel(lineRest, u"Preview Image:")) {
    // The opening brace must stand on the same line as the label.
    if (lineRest.Front() != u'{') return kStatusReadWrite;
    lineRest.Skip(1);
    lineRest.TrimFront();
    const gCStatus pushed = context.frame.PushScope(gCString());
    if (pushed != kStatusOk) return pushed;
    BeginProgress(gCString(u"Preview Image"));
  }
  // Reached by falling through from the label above and again on the following lines, so data
  // right after the brace is read as well.
  if (context.frame.current.blockId == 5) {
    if (lineRest.Front() == u'}') {
      lineRest.Skip(1);
      lineRest.TrimFront();
      // The closing brace hands the collected bytes on; the rest of its line is dropped.
      const gCStatus ended = ReadBinaryData();
      if (ended != kStatusOk) return ended;
      lineRest.Clear();
      return kStatusHandled;
    }
    if (lineRest.IsEmpty()) return kStatusHandled;
    const gCStatus data = ReadBinaryLine();
    if (data != kStatusHandled) return data;
    // "}" may follow the data on the same line.
    if (lineRest.Front() == u'}') return ReadHeaderLine();
    lineRest.Clear();
    return kStatusHandled;
  }
  lineRest.Clear();
  return kStatusHandled;
}

gCStatus CScriptManager::ReadBinaryLine() {
  if (progress) (void)progress->SetStep(1);
  int64_t count = 0;
  // Each character from U+2500 to U+25FF carries one byte in its low eight bits, so U+2541 stands
  // for 0x41. The first character outside that range ends the run.
  while (count < lineRest.Length() && lineRest.At(count) >= 0x2500 && lineRest.At(count) <= 0x25FF)
    ++count;
  const uint64_t had = binaryData.GetSize();
  if (count > 0) {
    // The buffer grows behind the bytes of earlier lines, and its address is fetched only
    // afterwards, because growing may move it.
    if (!binaryData.SetSize(had + static_cast<uint64_t>(count), 0)) return kStatusNoMemory;
    unsigned char* bytes = binaryData.GetData() + had;
    for (int64_t i = 0; i < count; ++i)
      bytes[i] = static_cast<unsigned char>(lineRest.At(i) & 0xFF);
  }
  lineRest.Skip(count);
  lineRest.TrimFront();
  // After the data only blanks or the closing brace may follow; anything else makes the line bad,
  // though its bytes have already been added.
  if (!lineRest.IsEmpty() && lineRest.Front() != u'}') return kStatusBadParameter;
  return kStatusHandled;
}

// ReadBinaryLine appends to what is there, so the buffer has to be emptied before the data of
// another block is collected.
void CScriptManager::FreeBlockData() { (void)binaryData.SetSize(0, 0); }
