#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/gCProgress.h"
#include "platform/Clock.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptFailure.h"

namespace {

constexpr uint32_t kMsgScriptState = 0xFF001166;                 // b: the state
constexpr uint32_t kScriptIncludesMsgPaintingInfo = 0xFF000005;  // b: CProjectInfo**
constexpr uint32_t kScriptIncludesMsgMetallic = 0xFF00107A;      // b: f32*
constexpr uint32_t kScriptIncludesMsgColour = 0xFF001174;        // b: CColourValue*
constexpr int32_t kMaxUnwoundFrames = 300;

uint64_t ScriptIncludesSelf(const void* object) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
}

}  // namespace

gCStatus CScriptRuntime::ReadCurrentFileLine(gCString* line) {
  return context.reader ? context.reader->ReadLine(line) : ReadScriptLine(line);
}

gCStatus CScriptRuntime::SeekCurrentFile(uint64_t position) {
  return context.reader ? context.reader->Seek(position) : SeekPlayback(position);
}

int64_t CScriptRuntime::TellCurrentFile() {
  return context.reader ? context.reader->Tell() : TellPlayback();
}

gCString CScriptRuntime::ScriptPathText() {
  return context.reader ? context.reader->Path() : gCString();
}

gCStatus CScriptRuntime::ReadLine() {
  // A unit reading line after line (a skipped block, a list) gives the interface its turn too.
  if (parseDepth_ > 0 || activeDepth_ > 1) {
    const gCStatus checked = Checkpoint();
    if (checked != kStatusOk) return checked;
  }
  for (;;) {
    linePosition = TellCurrentFile();
    gCString text;
    const gCStatus status = ReadCurrentFileLine(&text);
    if (status == kStatusOk) {
      ++currentLine;
      rawLine = text;
      rawLineLength = text.GetLength();
      SetCurrentLine(text);
      return kStatusOk;
    }
    if (status == kStatusNoMemory) {
      // A line no text may hold: the script stops with what the line was.
      NoteScriptFailure(kStatusNoMemory,
                        gCString(u"A line of the script is longer than the 16777216 "
                                 u"characters a line may be."));
      ++currentLine;
      rawLine.Free();
      rawLineLength = 0;
      return ReportAndStop(FailureMessage(kStatusNoMemory));
    }
    if (status != kStatusReadWrite) return status;
    // The file has ended.
    if (GetScriptState() != 3) return kStatusCancelled;
    const int32_t block = context.frame.current.blockId;
    if (block != 0 && block != 4) {
      ReportUnclosedBlock();
      while (includeStack.Count() > 0) (void)PopIncludeFile();  // always kStatusOk
      StopScript();
      return kStatusCancelled;
    }
    if (includeStack.Count() == 0) {
      StopScript();
      (void)ForwardToUI(kMsgScriptState, ScriptIncludesSelf(this), 9);
      return kStatusCancelled;
    }
    (void)PopIncludeFile();  // always kStatusOk
    const gCStatus seek = SeekCurrentFile(context.frame.current.resumePosition);
    if (seek != kStatusOk) return seek;
    currentLine = context.frame.current.resumeLine - 1;
  }
}

void CScriptRuntime::ReportUnclosedBlock() {
  // The block opened last is the innermost scope that a tag named.
  const CScriptVarList* named = &context.frame.current;
  for (int32_t i = context.frame.savedScopes.Count() - 1; named->name.IsEmpty() && i >= 0; --i)
    named = &context.frame.savedScopes[i];
  gCString text = ScriptPathText().Concat(gCString(u"\r\nat file end:  <"));
  text = text.Concat(ScriptShownText(named->name, kScriptShownLine))
             .Concat(gCString(u"> block not closed.  Was opened on line: "));
  text = text.Concat(gCString::FromUInt(named->openLine));
  ReleasePlaybackState();
  ShowReaderError(text);
}

gCStatus CScriptRuntime::PushIncludeFile(const gCString& path) {
  if (includeStack.Count() >= kMaxIncludeDepth) {
    (void)ShowMessageBox(u"File Stack overflow", u"Message");
    NoteScriptFailure(kStatusReadWrite,
                      gCString(u"Script files include one another more than 11 deep."));
    return kStatusReadWrite;
  }
  // The file is read before anything of the including script moves: one that cannot be read
  // leaves the script where it stands, so that its report names the include's line.
  auto* reader = new ScriptFileReader();
  if (!reader) return kStatusNoMemory;
  const gCStatus opened = OpenIncludeFile(path, *reader);
  if (opened != kStatusOk) {
    const gCString why =
        reader->Refusal().IsEmpty() ? gCString(u"it cannot be opened.") : reader->Refusal();
    NoteScriptFailure(opened, gCString(u"The script file ")
                                  .Concat(ScriptQuotedPath(path))
                                  .Concat(gCString(u" cannot be included: "))
                                  .Concat(why));
    delete reader;
    return opened;
  }
  // Reading comes back just after what the include statement consumed.
  const int64_t remaining =
      lineBuffer.GetLength() - static_cast<int64_t>(lineRest.Data() - lineBuffer.Text());
  int64_t consumed = rawLineLength - remaining;
  if (consumed < 0) consumed = 0;
  context.frame.current.resumePosition = static_cast<uint64_t>(linePosition + 2 + 2 * consumed);
  context.frame.current.resumeLine = currentLine;
  auto* saved = new CScriptExecContext();
  if (!saved || includeStack.Add(saved) != 0) {
    delete saved;
    delete reader;
    return kStatusNoMemory;
  }
  saved->SwapWith(context);
  saved->frame.line = currentLine;
  // The included file starts in the block the include stood in, with nothing of the
  // includer's scopes, frames or functions.
  context.frame.current.blockId = saved->frame.current.blockId;
  currentLine = 0;
  lineRest.Clear();
  context.reader = reader;
  return kStatusOk;
}

gCStatus CScriptRuntime::OpenIncludeFile(const gCString& path, ScriptFileReader& reader) {
  return reader.Open(gCFPath(path));
}

gCStatus CScriptRuntime::PopIncludeFile() {
  const int32_t n = includeStack.Count();
  if (n == 0) return kStatusOk;
  context.Clear();
  CScriptExecContext* saved = includeStack[n - 1];
  context.SwapWith(*saved);
  currentLine = context.frame.line;
  delete saved;
  includeStack.RemoveAt(n - 1);
  return kStatusOk;
}

void CScriptRuntime::UnwindFrames() {
  for (int32_t i = 0; i < kMaxUnwoundFrames && context.frames.Count() > 0; ++i) {
    context.PopFrame();
    // The call's own scope; no seek, since nothing is read again.
    context.frame.PopScope();
  }
}

void CScriptRuntime::ResetRuntime() {
  if (activeDepth_ > 0) {
    // Frames, scopes and variables that are in use on the stack go once the steps have ended.
    unwinding_ = true;
    return;
  }
  while (includeStack.Count() > 0) {
    UnwindFrames();
    (void)PopIncludeFile();  // always kStatusOk
  }
  UnwindFrames();
  PrepareWorkImage();

  pendingWait = 0;
  SetCurrentLine(gCString());
  (void)context.frames.RemoveAll();  // always kStatusOk
  context.functions.RemoveAll();
  const int32_t block = context.frame.current.blockId;
  context.frame.Reset();
  context.frame.current.blockId = block;
  context.eventsStart = 0;
  if (TellCurrentFile() > 0) (void)SeekCurrentFile(0);  // a closed file has nothing to rewind
  currentLine = 0;
  linePosition = 0;
  rawLine.Free();
  rawLineLength = 0;

  FreeBlockData();
  stepStampSeconds = plat::CalendarSeconds();
  stepStampMilliseconds = GetMilliseconds();
  stepStampMicroseconds = GetMicroseconds();
  SetSavedScriptState(0);
  placeNextStroke = 0;
  placePoint = FPoint{-1e20f, -1e20f};
  playbackScaleX = 1.0f;
  playbackScaleY = 1.0f;
  delete progress;
  progress = nullptr;
  strokePlaybackOpen = 0;
  globals.RemoveAll();
  (void)stateStack.RemoveAll();  // always kStatusOk
  ReleasePlaybackState();
  braceDepth = 0;
  context.frame.returnSlot = nullptr;

  scriptState.transform = ScriptPlaybackTransform{};
  CProjectInfo* painting = nullptr;
  (void)ForwardToEngineNoFlag(kScriptIncludesMsgPaintingInfo, ScriptIncludesSelf(this),
                              ScriptIncludesSelf(&painting));
  if (painting) {
    scriptState.transform.centreX = static_cast<float>(painting->width) / 2.0f;
    scriptState.transform.centreY = static_cast<float>(painting->height) / 2.0f;
  }
  float metallic = 0.0f;
  (void)ForwardToEngineNoFlag(kScriptIncludesMsgMetallic, ScriptIncludesSelf(this),
                              ScriptIncludesSelf(&metallic));
  CColourValue colour;
  colour.alpha = 1.0f;
  (void)ForwardToEngineNoFlag(kScriptIncludesMsgColour, ScriptIncludesSelf(this),
                              ScriptIncludesSelf(&colour));
  scriptState.colour = colour;
  scriptState.metallic = metallic;
}

void CScriptRuntime::BeginProgress(const gCString& text) {
  delete progress;
  progress = new gCProgress(100, text, 1);
  FreeBlockData();
  (void)binaryKind.Assign(text);  // on exhaustion the kind stays empty; the block still switches
  context.frame.current.blockId = 5;
}

gCStatus CScriptRuntime::RunFunctionForValue(CScriptVarDef::CVariable** result) {
  // The call's frame is the newest: its return takes the frame count below this.
  const int32_t callFrames = context.frames.Count();
  for (;;) {
    returnRan_ = false;
    const gCStatus status = PlayStep();
    if (status != kStatusOk && status != kStatusHandled) {
      // A playing script pauses; one already stopped by the failure stays stopped, so that
      // the steps around this call read nothing more of it.
      if (GetScriptState() == 3) {
        SetScriptState(4);
        (void)ForwardToUI(kMsgScriptState, ScriptIncludesSelf(this), 4);
      }
      return status;
    }
    if (*result || context.frame.current.controlState == kScriptCallScope) break;
    // Stopped ("exit", Stop), or returned without a value: no further step will give one.
    if (GetScriptState() != 3) return kStatusCancelled;
    if (returnRan_ && context.frames.Count() < callFrames) return kStatusCancelled;
  }
  if (context.frame.current.controlState != kScriptCallScope)
    return *result ? kStatusOk : kStatusBadParameter;
  gCString callerText = std::move(context.frame.callerText);
  context.PopFrame();
  SetCurrentLine(callerText);
  context.frame.callerText.Free();
  const gCStatus status = CloseCallScope();
  if (status != kStatusOk) return status;
  return *result ? kStatusOk : kStatusBadParameter;
}
