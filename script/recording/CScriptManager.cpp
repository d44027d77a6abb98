/*
 * Runs the recording and the playback of a script through one state value. SetScriptState makes
 * the changes: it closes an open stroke when recording is left and reports the new state to the
 * interface. SetPaused, Stop, EndRecording and CloseScript choose the next state and release files
 * in step with it, while the wait texts measure the time between recorded events from a shared
 * stamp. Panes, bubbles and sound are handed on to the interface host or the annotation player.
 */
#include "script/recording/CScriptManager.h"

#include "framework/core/FileSystem.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptBlockTags.h"
#include "script/language/ScriptFailure.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "script/recording/ScriptManagerMessages.h"
#include "script/recording/ScriptStrokeHold.h"
#include "script/recording/ScriptWriterText.h"

CScriptManager::CScriptManager() : nameCounter_(GetMilliseconds() * 50u) { InstallRecorders(); }

// The order matters: an open stroke is closed while the recording file is still open, and only
// then are the held events dropped and the file closed.
CScriptManager::~CScriptManager() {
  RemoveRecorders();
  annotations.StopAudio();
  // The temporary file stays on disk: a recording the program could not save is not lost.
  if (recordingFile_ && !outputOverride_) CloseOpenStroke();
  DropHeldEvents();
  if (recordingFile_) (void)recordingFile_->Close();
  recordingFile_.reset();
  ReleasePlaybackState();
}

// The cast to the base comes before the conversion to a number, because a base part can lie at
// another address than the whole object. A receiver must cast back to CScriptRuntime.
uint64_t CScriptManager::SelfParam() const {
  return static_cast<uint64_t>(
      reinterpret_cast<uintptr_t>(static_cast<const CScriptRuntime*>(this)));
}

void CScriptManager::SetScriptState(uint32_t state) {
  if (state == state_) return;
  // The pen up of a stroke still open is not recorded once recording has stopped.
  if (state_ == kScriptRecordingOn) CloseOpenStroke();
  // GetOutputStream answers only while state_ is kScriptRecordingOn, so the stroke is closed
  // before this change. The interface is told afterwards and finds the new state if it asks back.
  state_ = state;
  // Escape pressed before playing (resuming, a wait's pane closed with it) pauses nothing.
  if (state == kScriptPlaying) ForgetEscapePresses();
  (void)CScriptRuntime::ForwardToUI(scriptmsg::kState, SelfParam(), state);
}

void CScriptManager::ShowParserError(const gCString& text) {
  const gCString body =
      ScriptShownTail(ScriptPathText(), kScriptShownPath).Concat(gCString(u"\r\n")).Concat(text);
  (void)ShowMessageBox(std::u16string_view(body.Text(), static_cast<size_t>(body.GetLength())),
                       u"ScriptError");
}

void CScriptManager::ShowWriteFailure() {
  // Before the save is offered, so that nobody keeps a truncated script believing it whole.
  const gCString text =
      gCString(u"The script could not be written completely (status ")
          .Concat(gCString::FromUInt(writeFailure_))
          .Concat(gCString(u"): the recording misses what came after the failure."));
  (void)ShowMessageBox(std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
                       u"ScriptError");
}

void CScriptManager::ShowReaderError(const gCString& text) {
  // The unclosed-block report carries its path already.
  const gCString path = ScriptPathText();
  // A text that starts with the full path gets that part swapped for the shortened one instead of
  // a second path line. An empty path is excluded because it would match every text.
  const bool hasPath = !path.IsEmpty() && text.Left(path.GetLength()) == path;
  const gCString shown = ScriptShownTail(path, kScriptShownPath);
  const gCString body = hasPath ? shown.Concat(text.MidToEnd(path.GetLength()))
                                : shown.Concat(gCString(u"\r\n")).Concat(text);
  (void)ShowMessageBox(std::u16string_view(body.Text(), static_cast<size_t>(body.GetLength())),
                       u"Script Error");
}

void CScriptManager::ShowScriptToolTip(const gCString& text) {
  GetScriptInterfaceHost()->ShowToolTip(text);
}

gCStatus CScriptManager::ShowScriptInputPane(const gCString& prompt,
                                             const gCArray<CScriptVarDef::CVariable*>& variables) {
  const gCStatus shown = GetScriptInterfaceHost()->ShowScriptInputPane(prompt, variables);
  // Without a pane nobody can answer, so the state goes back to savedState_, which must have been
  // filled before this call.
  if (shown != kStatusOk) {
    SetScriptState(savedState_);
    savedState_ = 0;
  }
  return shown;
}

void CScriptManager::ResetPlaybackRuntime() {
  // The pane was handed pointers to script variables, so it is closed before the runtime is reset.
  GetScriptInterfaceHost()->CloseScriptInputPane();
  ResetRuntime();
}

bool CScriptManager::RunInterface() { return GetScriptInterfaceHost()->RunInterface(); }

bool CScriptManager::ConfirmFileChange(FileChange change, const gCString& path,
                                       const gCString& target) {
  // The question runs the interface until it is answered: the script's own tick stays out.
  ActiveScope asking(this);
  return GetScriptInterfaceHost()->ConfirmFileChange(change, path, target);
}

void CScriptManager::ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) {
  GetScriptInterfaceHost()->ShowBubbleAnnotation(record);
}

gCStatus CScriptManager::PlayScriptAudioFile(const gCString& path) {
  return annotations.PlayAudioFile(path);
}

void CScriptManager::StampEventTime() {
  stampMilliseconds_ = GetMilliseconds();
  stampValid_ = 1;
}

gCString CScriptManager::MakeWaitText() {
  // An event while the pen is down is written after the stroke and plays at once there; the
  // stroke's own lines keep their pace.
  if (!strokeBlockClosed_) return gCString(u"Wait: ").Concat(FormatScriptTime(0));
  // Only this branch moves the stamp; time that passes during a zero wait is counted by the next
  // StrokeWaitText.
  return StrokeWaitText();
}

gCString CScriptManager::StrokeWaitText() {
  if (!stampValid_) StampEventTime();
  const uint32_t now = GetMilliseconds();
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms.
  const uint32_t elapsed = now - stampMilliseconds_;
  stampMilliseconds_ = now;
  return gCString(u"Wait: ").Concat(FormatScriptTime(elapsed));
}

gCString CScriptManager::BeginCommandEvent() {
  return MakeWaitText().Concat(gCString(u"\tEvType: Command"));
}

gCString CScriptManager::CommandEventPrefix() { return BeginCommandEvent(); }

gCStatus CScriptManager::SetPaused(bool paused) {
  uint32_t next = state_;
  if (paused) {
    if (state_ == kScriptRecordingOn) {
      (void)CScriptRuntime::ForwardToEngine(scriptmsg::kRecordingPaused, 0, 0);
      next = kScriptRecordingPaused;
    } else if (state_ == kScriptPlaying) {
      next = kScriptPlaybackPaused;
    } else if (state_ != kScriptIdle && state_ != kScriptLoaded) {
      // Reached by an already paused state as well: pausing twice ends in idle.
      next = kScriptIdle;
    }
  } else {
    if (state_ == kScriptRecordingPaused) {
      next = kScriptRecordingOn;
      StampEventTime();
    } else if (state_ == kScriptPlaybackPaused || state_ == kScriptLoaded) {
      next = kScriptPlaying;
    } else if (state_ != kScriptIdle) {
      next = kScriptIdle;
    }
    pendingWait = 0;
  }
  // Time spent paused must not enter the recording. With the stamp invalid, the next
  // StrokeWaitText stamps afresh and measures about zero.
  stampValid_ = 0;
  SetScriptState(next);
  return kStatusOk;
}

gCStatus CScriptManager::Stop() {
  if (strokePlaybackOpen) {
    strokePlaybackOpen = 0;
    (void)CScriptRuntime::ForwardToEngine(scriptmsg::kStrokeFinished, 0, 0);
  }
  // Relies on the numbering of the states: one added between these two would be stopped as
  // playback too.
  if (state_ >= kScriptPlaying && state_ <= kScriptWaitPointerSample) {
    // Tool properties read inside strokes are announced once, now.
    if (toolPropertiesChanged != 0) {
      toolPropertiesChanged = 0;
      (void)CScriptRuntime::ForwardToEngine(scriptmsg::kStrokeFinished, 0, 0);
    }
    // The file is closed but its object and path are kept, because the script stays loaded and
    // SetPaused(false) can start it again from kScriptLoaded.
    if (playbackFile_) (void)playbackFile_->Close();
    context.frame.current.blockId = 0;
    pendingWait = 0;
    ResetPlaybackRuntime();
    SetScriptState(kScriptLoaded);
    return kStatusOk;
  }
  if (state_ == kScriptRecordingOn || state_ == kScriptRecordingPaused) {
    if (state_ == kScriptRecordingOn)
      (void)CScriptRuntime::ForwardToEngine(scriptmsg::kRecordingPaused, 0, 0);
    // Pausing first makes SetScriptState close an open stroke before the save. If the save fails,
    // the method returns with the recording still paused and its file kept.
    SetScriptState(kScriptRecordingPaused);
    if (writeFailure_ != kStatusOk) ShowWriteFailure();
    if (unsaved_) {
      const gCStatus saved = SaveRecording();
      if (saved != kStatusOk) return saved;
    }
    SetScriptState(kScriptIdle);
  }
  return kStatusOk;
}

gCStatus CScriptManager::EndRecording(bool offerSave) {
  if (state_ != kScriptRecordingOn && state_ != kScriptRecordingPaused) return kStatusOk;
  // Without an offer, a file, a path or unsaved content there is nothing to ask, and the state
  // goes straight to idle. A failed save leaves the recording paused.
  if (offerSave && recordingFile_ && !recordingPath_.IsEmpty() && unsaved_) {
    if (state_ == kScriptRecordingOn)
      (void)CScriptRuntime::ForwardToEngine(scriptmsg::kRecordingPaused, 0, 0);
    SetScriptState(kScriptRecordingPaused);
    if (writeFailure_ != kStatusOk) ShowWriteFailure();
    const gCStatus saved = SaveRecording();
    if (saved != kStatusOk) return saved;
  }
  SetScriptState(kScriptIdle);
  return kStatusOk;
}

void CScriptManager::ClearRecordingObjects(bool deleteFile) {
  DropHeldEvents();
  if (recordingFile_) (void)recordingFile_->Close();
  recordingFile_.reset();
  // The deletion comes after the close and before the path is cleared, since it needs the name.
  if (deleteFile && !recordingPath_.IsEmpty()) (void)DeleteFileNamed(recordingPath_);
  recordingPath_ = gCString();
}

gCStatus CScriptManager::CloseScript() {
  ClearRecordingObjects(true);
  (void)recordedTools_.RemoveAll();
  toolSelectedInRecording_ = 0;
  fillTextureRecorded = 0;
  if (playbackFile_) (void)playbackFile_->Close();
  playbackFile_.reset();
  playbackPath_ = gCString();
  // Set before SetScriptState, which calls CloseOpenStroke when recording was on: the recording
  // file is already gone by then, and the block must count as closed.
  strokeBlockClosed_ = 1;
  writeFailure_ = kStatusOk;
  SetScriptState(kScriptIdle);
  unsaved_ = 0;
  headerEnd_ = 0;
  stampValid_ = 0;
  restoredState_ = 0;
  honourWaits = 0;
  context.frame.current.blockId = 0;
  header.Reset();
  ResetPlaybackRuntime();
  return kStatusOk;
}

// EndRecording has to come first, because it offers the save and CloseScript deletes the recording
// file.
void CScriptManager::DiscardRecording() {
  (void)EndRecording(true);
  (void)CloseScript();
}

gCStatus CScriptManager::ResumeRecording() { return ResumeRecordingFromPainting(); }

gCStream* CScriptManager::GetOutputStream() {
  return state_ == kScriptRecordingOn ? Out() : nullptr;
}

gCStatus CScriptManager::ReadUIntField(const gCString& text, int64_t index, uint32_t* value) {
  return CScriptRuntime::ReadUIntField(text, index, value);
}

gCStatus CScriptManager::ReadFlagField(const gCString& text, int64_t index, uint32_t* value) {
  return CScriptRuntime::ReadFlagField(text, index, value);
}

gCStatus CScriptManager::ReadRealField(const gCString& text, int64_t index, float* value) {
  return CScriptRuntime::ReadRealField(text, index, value);
}

gCStatus CScriptManager::ReadRealPoint2D(const gCString& text, int64_t index, float* x, float* y) {
  // Read into a local pair, so x and y keep their old values on failure.
  float pair[2] = {0.0f, 0.0f};
  const gCStatus status = CScriptRuntime::ReadRealPoint2D(text, index, pair);
  if (status == kStatusOk) {
    *x = pair[0];
    *y = pair[1];
  }
  return status;
}

gCStatus CScriptManager::AddRecordedTool(uint32_t toolId) {
  // Keeps the list ascending and free of duplicates: adding 5 to 3, 8 inserts at index 1, and
  // adding 8 again returns kStatusDuplicateKey without a change.
  int32_t at = 0;
  while (at < recordedTools_.Count() && recordedTools_[at] < toolId) ++at;
  if (at < recordedTools_.Count() && recordedTools_[at] == toolId) return kStatusDuplicateKey;
  return recordedTools_.InsertAt(at, toolId);
}

bool CScriptManager::IsScriptFile(const gCString& path) {
  if (path.IsEmpty()) return false;
  const gCByteString name = path.ToFileName();
  if (name.Failed() || name.Size() == 0) return false;
  if (!FileExists(gCFPath(path))) return false;
  gCString extension;
  // Without an application object the expected extension stays empty.
  if (CAppBase* app = GetApp()) app->GetString(extension, 292, 0);
  gCString own;
  gCFPath(path).GetExtension(&own);
  return ScriptExtensionMatches(own, extension);
}
