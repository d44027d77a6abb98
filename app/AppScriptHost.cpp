#include "app/AppScriptHost.h"

#include "app/CKV3UIManager.h"
#include "content/stencils/StencilRequest.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace {

constexpr uint32_t kScriptHostStencilFromStream = 0xB2DFA1DDu;
constexpr uint32_t kScriptHostFileImportFromStream = 0xB2DFA1DFu;

CKV3UIManager* ScriptHostUiManager() { return dynamic_cast<CKV3UIManager*>(GetUiHost()); }

CWidget* ScriptHostRootWidget() {
  CWindowBase* window = GetMainWindow();
  return window != nullptr ? dynamic_cast<CWidget*>(window->GetRootWidget()) : nullptr;
}

}  // namespace

AppScriptInterfaceHost::AppScriptInterfaceHost() = default;
AppScriptInterfaceHost::~AppScriptInterfaceHost() = default;

uint32_t AppScriptInterfaceHost::FindCommandByName(const gCString& name) {
  const uint32_t id = CKV3UIManager::FindCommandByName(name);
  return id == kNoCommand ? 0 : id;
}

uint32_t AppScriptInterfaceHost::RunScriptCommand(uint32_t command,
                                                  const ScriptParameter& parameter) {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return manager != nullptr ? manager->ExecuteScriptCommand(command, parameter) : 0;
}

void AppScriptInterfaceHost::ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) {
  if (auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost()))
    (void)manager->ShowBubbleAnnotation(&record);  // failures are shown there
}

gCStatus AppScriptInterfaceHost::AskScriptFile(bool save, const gCString& proposed,
                                               gCString* path) {
  if (path == nullptr) return kStatusBadParameter;
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusCancelled;
  gCFPath chosen;
  const gCStatus shown =
      locations->ShowFileDialog(kLocationScripts, save ? 0 : 1, &chosen, proposed, 0);
  // The dialog's cancel (2) is the script manager's: the recording stays unsaved in state 2.
  if (shown == kStatusHandled) return kStatusCancelled;
  if (shown != kStatusOk) return shown;
  chosen.GetFullPath(path);
  return path->IsEmpty() ? kStatusCancelled : kStatusOk;
}

gCStatus AppScriptInterfaceHost::HandleStreamCommand(uint32_t command, gCStream* stream) {
  CKV3UIManager* manager = ScriptHostUiManager();
  if (manager == nullptr || stream == nullptr) return kStatusOk;
  if (command == kScriptHostStencilFromStream) {
    StencilRequest request;
    request.stream = stream;
    return manager->HandleStreamCommand(command, &request);
  }
  // The file import takes a path to a file, which a block of bytes is not.
  if (command == kScriptHostFileImportFromStream) return kStatusBadParameter;
  return manager->HandleStreamCommand(command, stream);
}

gCStatus AppScriptInterfaceHost::LoadTracingImage(gCStream* stream) {
  CKV3UIManager* manager = ScriptHostUiManager();
  if (manager == nullptr || stream == nullptr) return kStatusOk;
  return manager->LoadTracingImage(stream);
}

void AppScriptInterfaceHost::ShowToolTip(const gCString& text) {
  if (UiHost* host = GetUiHost())
    (void)host->ShowToolTip(text);  // a tip that cannot be made is only not shown
}

void AppScriptInterfaceHost::GetRootWidgetSize(int32_t* width, int32_t* height) {
  CWidget* root = ScriptHostRootWidget();
  *width = root != nullptr ? root->GetWidth() : 0;
  *height = root != nullptr ? root->GetHeight() : 0;
}

int32_t AppScriptInterfaceHost::ReferencePaneIndex(const CKV2Reference* pane) {
  CKV3UIManager* manager = ScriptHostUiManager();
  auto* references =
      manager != nullptr
          ? dynamic_cast<CKV3ReferenceManager*>(manager->GetManager(UiManagerSlot::kReference))
          : nullptr;
  return references != nullptr && pane != nullptr ? references->IndexOf(pane) : -1;
}

void AppScriptInterfaceHost::LockRootUpdates() {
  // Counted whether or not a window held: every lock is paired with its unlock.
  if (lockDepth_++ == 0) hold_.emplace(ScriptHostRootWidget());
}

void AppScriptInterfaceHost::UnlockRootUpdates() {
  if (lockDepth_ == 0) return;
  if (--lockDepth_ == 0) hold_.reset();  // the hold's end lowers the backdrop's count
}

AppScriptInterfaceHost& TheAppScriptInterfaceHost() {
  static AppScriptInterfaceHost host;
  return host;
}

CScriptManager* RunningScriptManager() {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine != nullptr ? dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) : nullptr;
}

CScriptManager* RecordingScriptManager() {
  CScriptManager* script = RunningScriptManager();
  return script != nullptr && script->GetState() == kScriptRecordingOn ? script : nullptr;
}
