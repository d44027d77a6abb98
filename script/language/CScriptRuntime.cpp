#include "script/language/CScriptRuntime.h"

#include "framework/shell/CAppBase.h"

CScriptRuntime::CScriptRuntime() { globals.reuseOnRedeclare = 1; }

CScriptRuntime::~CScriptRuntime() {
  for (CScriptExecContext* c : includeStack) delete c;
}

ScriptLookup CScriptRuntime::Lookup() {
  ScriptLookup lookup;
  lookup.scope = &context.frame.current;
  lookup.savedScopes = &context.frame.savedScopes;
  lookup.globals = &globals;
  lookup.functions = &context.functions;
  lookup.runtime = this;
  return lookup;
}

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
gCStatus CScriptRuntime::ReadEventBlock(const gCString&) { return kStatusBadParameter; }
gCStatus CScriptRuntime::ReadDataBlock(const gCString&) { return kStatusBadParameter; }
gCStatus CScriptRuntime::PlayStroke() { return kStatusBadParameter; }
void CScriptRuntime::ReleasePlaybackState() {
  FinishHeldSelectionEdit();
  RebuildHeldClones();
  FlushHeldUndoRecord();
  if (!IsApplicationQuitting()) ReleaseHeldCanvas();
}

void CScriptRuntime::FinishHeldSelectionEdit() {}
void CScriptRuntime::RebuildHeldClones() {}
void CScriptRuntime::FlushHeldUndoRecord() {}
void CScriptRuntime::ReleaseHeldCanvas() {}

bool CScriptRuntime::IsApplicationQuitting() {
  CAppBase* app = GetApp();
  return app && app->IsQuitting() != 0;
}

gCStatus CScriptRuntime::RunFunctionForValue() { return kStatusBadParameter; }
int64_t CScriptRuntime::CallInterface(uint32_t, uint64_t, uint64_t) { return 0; }
bool CScriptRuntime::AskOpenPath(gCString*) { return false; }
bool CScriptRuntime::AskSavePath(const gCString&, gCString*) { return false; }
bool CScriptRuntime::ConfirmFileChange(const gCString&) { return false; }

bool CScriptRuntime::MayChangeFile(const gCString& path) {
  if (fileChangeAnswer_ == FileChangeAnswer::kNotAsked) {
    fileChangeAnswer_ = ConfirmFileChange(path) ? FileChangeAnswer::kYes : FileChangeAnswer::kNo;
  }
  return fileChangeAnswer_ == FileChangeAnswer::kYes;
}
