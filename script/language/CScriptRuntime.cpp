/*
 * Gives the script runtime its behaviour before a derived class or the interface answers: most
 * hooks refuse, report an idle state or do nothing. Real logic sits around them, in letting go of
 * a played stroke, asking after a failed assert and remembering the answer about file changes.
 * These call the virtual hooks, so an override changes their effect without touching their order.
 */
#include "script/language/CScriptRuntime.h"

#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCProgress.h"
#include "script/language/ScriptFailure.h"

CScriptRuntime::CScriptRuntime() { globals.reuseOnRedeclare = 1; }

CScriptRuntime::~CScriptRuntime() {
  // Include contexts still stacked when the runtime goes, as when a script ends inside an included
  // file, are freed here. The highlight overlay is only borrowed and is left alone.
  for (CScriptExecContext* c : includeStack) delete c;
  delete progress;
}

// Hands out addresses of the runtime's own members, not copies, so the result must not outlive the
// runtime.
ScriptLookup CScriptRuntime::Lookup() {
  ScriptLookup lookup;
  lookup.scope = &context.frame.current;
  lookup.savedScopes = &context.frame.savedScopes;
  lookup.globals = &globals;
  lookup.functions = &context.functions;
  lookup.runtime = this;
  return lookup;
}

// A runtime without a player looks like a file already at its end.
gCStatus CScriptRuntime::ReadScriptLine(gCString*) { return kStatusReadWrite; }
gCStatus CScriptRuntime::SeekPlayback(uint64_t) { return kStatusReadWrite; }
int64_t CScriptRuntime::TellPlayback() { return -1; }
uint32_t CScriptRuntime::GetScriptState() { return 0; }
void CScriptRuntime::SetScriptState(uint32_t) {}
uint32_t CScriptRuntime::GetSavedScriptState() { return 0; }
void CScriptRuntime::SetSavedScriptState(uint32_t) {}
void CScriptRuntime::StopScript() {}
void CScriptRuntime::ShowParserError(const gCString&) {}
void CScriptRuntime::ShowReaderError(const gCString&) {}
gCStatus CScriptRuntime::ReadBinaryLine() { return kStatusBadParameter; }
gCStatus CScriptRuntime::ReadBinaryData() { return kStatusBadParameter; }
gCStatus CScriptRuntime::ReadPointsArrayLine() { return kStatusBadParameter; }
gCStatus CScriptRuntime::FinishPointsArray() { return kStatusBadParameter; }
gCStatus CScriptRuntime::ReadStrokeEventLine() { return kStatusBadParameter; }
gCStatus CScriptRuntime::ReadCommandEvent() { return kStatusBadParameter; }
gCStatus CScriptRuntime::PlayStrokeSample(uint32_t) { return kStatusBadParameter; }
void CScriptRuntime::ForgetHeldCanvasAndPaper() {}
void CScriptRuntime::PrepareWorkImage() {}
void CScriptRuntime::FreeBlockData() {}
void CScriptRuntime::ReleasePlaybackState() {
  FinishHeldSelectionEdit();
  RebuildHeldClones();
  FlushHeldUndoRecord();
  // Only this last step depends on quitting; the edit, the clones and the undo record are dealt
  // with either way.
  if (!IsApplicationQuitting()) ReleaseHeldCanvas();
}

void CScriptRuntime::FinishHeldSelectionEdit() {}
void CScriptRuntime::RebuildHeldClones() {}
void CScriptRuntime::FlushHeldUndoRecord() {}
void CScriptRuntime::ReleaseHeldCanvas() {}

bool CScriptRuntime::IsApplicationQuitting() {
  CAppBase* app = GetApp();
  // With no application object the answer is false, so the canvas hook still runs.
  return app && app->IsQuitting() != 0;
}

// A yes returns with the playback untouched. A no releases what the stroke holds first and only
// then makes the state 0, so whoever gets the state message finds the release done.
gCStatus CScriptRuntime::ShowAssertFailure() {
  gCString text =
      ScriptShownTail(ScriptPathText(), kScriptShownPath).Concat(gCString(u"\r\nLine: "));
  text = text.Concat(gCString::FromUInt(currentLine)).Concat(gCString(u"  String: "));
  text = text.Concat(ScriptShownText(rawLine, kScriptShownLine))
             .Concat(gCString(u"\r\n\r\nWould you like to keep running the script?"));
  // The view borrows the characters of the local string, which has to live until the question is
  // answered.
  if (AskYesNo(std::u16string_view(text.Text(), static_cast<size_t>(text.GetLength())),
               u"Debug 'Assert' failed"))
    return kStatusOk;
  ReleasePlaybackState();
  // Setting the state also sends a message, so a script that is already idle is not announced
  // again.
  if (GetScriptState() != 0) SetScriptState(0);
  return kStatusCancelled;
}

void CScriptRuntime::ShowScriptToolTip(const gCString&) {}
void CScriptRuntime::ShowBubbleAnnotation(const CKV3BubbleAnnotationData&) {}

void CScriptRuntime::SetScriptHighlight(const FPoint& centre, float radius, uint32_t colour) {
  // The overlay's status is dropped: a highlight that fails does not fail the script.
  if (highlightOverlay) (void)highlightOverlay->SetHighlight(centre, radius, colour, 1);
}

void CScriptRuntime::DismissScriptHighlight() {
  if (highlightOverlay) (void)highlightOverlay->StartAnimation();
}

gCStatus CScriptRuntime::PlayScriptAudioFile(const gCString&) { return kStatusBadParameter; }
gCStatus CScriptRuntime::ShowScriptInputPane(const gCString&,
                                             const gCArray<CScriptVarDef::CVariable*>&) {
  // No pane opens to put the saved state back, so it is done here before the failure is returned.
  SetScriptState(GetSavedScriptState());
  return kStatusCreateFailed;
}

int64_t CScriptRuntime::CallInterface(uint32_t, uint64_t, uint64_t) { return 0; }
bool CScriptRuntime::AskOpenPath(gCString*) { return false; }
bool CScriptRuntime::AskSavePath(const gCString&, gCString*) { return false; }
// Refusing is the default, so a runtime with nobody to ask gets a no from MayChangeFile.
bool CScriptRuntime::ConfirmFileChange(FileChange, const gCString&, const gCString&) {
  return false;
}

bool CScriptRuntime::MayChangeFile(FileChange change, const gCString& path,
                                   const gCString& target) {
  // The change and both paths matter only to the first question. Later calls return the stored
  // answer whatever file they name, until BeginPlayedScript sets it back to kNotAsked.
  if (fileChangeAnswer_ == FileChangeAnswer::kNotAsked) {
    fileChangeAnswer_ =
        ConfirmFileChange(change, path, target) ? FileChangeAnswer::kYes : FileChangeAnswer::kNo;
  }
  return fileChangeAnswer_ == FileChangeAnswer::kYes;
}
