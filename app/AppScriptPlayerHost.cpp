#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/ScriptVersion.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "script/recording/CScriptManager.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"

namespace {

// The program's build number: part 1 of its build text.
constexpr uint32_t kBuildVersionText = 100u;

CDWXApp* PlaybackApp() { return dynamic_cast<CDWXApp*>(GetApp()); }

}  // namespace

gCStatus AppScriptInterfaceHost::SavePlaybackSettings() {
  CDWXApp* app = PlaybackApp();
  return app != nullptr ? app->BackUpSettings() : kStatusOk;
}

void AppScriptInterfaceHost::RestorePlaybackSettings() {
  if (CDWXApp* app = PlaybackApp()) (void)app->RestoreBackedUpSettings();
}

bool AppScriptInterfaceHost::IsScriptFromNewerBuild(const ScriptHeaderInfo& header) {
  gCString build;
  if (CAppBase* app = GetApp()) app->GetString(build, kBuildVersionText, 1);
  return IsNewerScript(header.scriptVersionText, header.buildText, build);
}

gCStatus AppScriptInterfaceHost::ShowScriptInputPane(
    const gCString& prompt, const gCArray<CScriptVarDef::CVariable*>& variables) {
  return ::ShowScriptInputPane(prompt, variables);
}

void AppScriptInterfaceHost::CloseScriptInputPane() { ::CloseScriptInputPane(); }

bool AppScriptInterfaceHost::RunInterface() {
  CAppBase* app = GetApp();
  if (app == nullptr || app->IsQuitting() != 0) return false;
  const gCStatus pass = app->PumpMessages();
  if (pass != kStatusOk) {
    // The loop would end the program on a failed pass; with a script on the stack the failure
    // is shown and the script stops instead.
    ReportErrorCode(pass);
    if (CScriptManager* scripts = RunningScriptManager()) (void)scripts->Stop();
    return false;
  }
  return app->IsQuitting() == 0;
}
