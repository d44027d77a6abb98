#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/ScriptVersion.h"
#include "framework/shell/CAppBase.h"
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
