/*
 * Connects the tools, canvas, controls, engine and filter plug-ins to the interface's menu, file
 * location, settings and cursor code. No manager is kept between calls; it is looked up each time,
 * since it may not exist yet or may be gone. Menu requests are turned into a CKV3MenuInfo for the
 * menu manager, and the main window's menu messages come back to that manager through
 * HandleAppMenuMessage.
 */
#include "app/AppMenuHosts.h"

#include "app/AppCursorHooks.h"
#include "app/CDWXApp.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCFPath.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CWinWindow.h"
#include "platform/PopupMenu.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

constexpr uint32_t kCanvasMenu = 100053u;

CKV3MenuManager* Menus() { return GetUiDataManagers().GetMenus(); }

}  // namespace

void AppControlMenuHost::ForgetOwner(gCCmdTarget* owner) {
  if (CKV3MenuManager* menus = Menus()) menus->ForgetOwner(owner);
}

void AppToolUiHooks::UpdateCursor(CToolBase* tool, const PenState& sample, uint32_t painted) {
  GetAppCursorHooks()->UpdateToolCursor(tool, sample, painted);
}

gCStatus AppToolUiHooks::ShowFileDialog(uint32_t locationId, gCFRef* chosen) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  // A null result pointer is treated like a missing manager, so the manager's dialog is not opened
  // without a place for the chosen file.
  if (locations == nullptr || chosen == nullptr)
    return DefaultToolUiHooks()->ShowFileDialog(locationId, chosen);
  return locations->ShowFileDialog(locationId, 1, chosen, gCString(), 0);
}

gCStatus AppToolUiHooks::ShowMenu(uint32_t textListId, CToolBase* receiver) {
  CKV3MenuManager* menus = Menus();
  if (menus == nullptr) return DefaultToolUiHooks()->ShowMenu(textListId, receiver);
  CKV3MenuInfo request;
  request.menuId = textListId;
  return menus->ShowMenu(&request, receiver);  // reports its own failures
}

// The number travels in the pointer's own bits: data 5 arrives as address 5, to be cast back and
// never followed.
gCStatus AppToolUiHooks::HandleCommand(uint32_t commandId, int64_t data, CToolBase* sender) {
  // The data is the parameter itself, as every other sender hands its command over.
  return GetUiHost()->HandleCommand(commandId, reinterpret_cast<void*>(static_cast<intptr_t>(data)),
                                    sender);
}

void AppCanvasInterfaceHost::UpdateCursorForDrag(CWidget* view) {
  GetAppCursorHooks()->UpdateCursor(view, nullptr, 1);
}

// The view and the point serve the default host alone; the manager's request is sent without a
// position.
void AppCanvasInterfaceHost::ShowCanvasMenu(CWidget* view, IPoint root) {
  CKV3MenuManager* menus = Menus();
  if (menus == nullptr) {
    DefaultCanvasInterfaceHost()->ShowCanvasMenu(view, root);
    return;
  }
  CKV3MenuInfo request;
  request.menuId = kCanvasMenu;
  // The choice goes to every UI object through the UI manager before it runs as a command.
  (void)menus->ShowMenu(&request, GetUICommandTarget());  // reports its own failures
}

gCStatus AppCanvasInterfaceHost::RunCommand(uint32_t command, void* record) {
  return GetUiHost()->HandleCommand(command, record, nullptr);
}

gCStatus AppControlMenuShower::ShowMenu(const ControlMenuRequest& request) {
  CKV3MenuManager* menus = Menus();
  if (menus == nullptr) return kStatusOk;  // no menu manager: nothing shows, nothing is chosen
  CKV3MenuInfo info;
  // The manager fills in entries only for its own dynamic menus, never a control's list.
  info.list = const_cast<CTextList*>(request.list);
  info.menuId = request.menuId;
  gCArray<uint32_t> checked;
  // 0xFFFFFFFF means no entry is checked and leaves the list empty; a value of 7 gives a list
  // holding just 7. If the add fails, no menu is shown.
  if (request.checkedValue != 0xFFFFFFFFu && checked.Add(request.checkedValue) != kStatusOk)
    return kStatusNoMemory;
  // The info points at this local list, which lives until ShowMenu has returned.
  info.checked = &checked;
  info.anchor = request.anchor;
  info.placement = request.placement;
  info.x = request.at.x;
  info.y = request.at.y;
  return menus->ShowMenu(&info, request.owner);  // reports its own failures
}

void ShowPaneTitleMenu(uint32_t menuId, const uint32_t* marked, int32_t count,
                       gCCmdTarget* target) {
  CKV3MenuManager* menus = Menus();
  if (menus == nullptr) return;
  CKV3MenuInfo info;
  info.menuId = menuId;
  gCArray<uint32_t> checked;
  // A null array or a count of 0 or less marks nothing and the menu still shows. If memory runs
  // out, no menu shows, rather than one with marks missing.
  for (int32_t i = 0; i < count && marked != nullptr; ++i)
    if (checked.Add(marked[i]) != kStatusOk) return;
  info.checked = &checked;
  (void)menus->ShowMenu(&info, target);  // reports its own failures; the choice comes back
}

// Made on the first call, so it does not depend on the order in which other files' globals are
// built. The hosts below are made the same way.
AppControlMenuShower& TheAppControlMenuShower() {
  static AppControlMenuShower shower;
  return shower;
}

AppControlMenuHost& TheAppControlMenuHost() {
  static AppControlMenuHost host;
  return host;
}

AppToolUiHooks& TheAppToolUiHooks() {
  static AppToolUiHooks hooks;
  return hooks;
}

AppCanvasInterfaceHost& TheAppCanvasInterfaceHost() {
  static AppCanvasInterfaceHost host;
  return host;
}

// A menu choice of the main window counts as handled even without a menu manager, and whatever the
// manager's own result is. The same message for another window is refused.
bool HandleAppMenuMessage(const plat::Message& message) {
  if (message.id != plat::msg::MenuCommand || message.window != MainWindowHandle()) return false;
  if (CKV3MenuManager* menus = Menus()) (void)menus->HandleMenuMessage(message);  // reported
  return true;
}

gCStatus AppEngineHost::ShowListMenu(const EngineMenuRequest& request) {
  CKV3MenuManager* menus = Menus();
  // Naming the base class runs the default answer; a plain call would come back here without end.
  if (menus == nullptr) return EngineHost::ShowListMenu(request);
  CKV3MenuInfo info;
  info.list = request.list;
  info.menuId = request.menuId;
  gCArray<uint32_t> checked, disabled;
  // Both lists must be copied before the menu shows, so a failure cannot leave entries wrongly
  // enabled or unchecked.
  if (checked.Copy(request.checked) != kStatusOk || disabled.Copy(request.disabled) != kStatusOk)
    return kStatusNoMemory;
  info.checked = &checked;
  info.disabled = &disabled;
  info.x = request.at.x;
  info.y = request.at.y;
  return menus->ShowMenu(&info, request.owner);
}

bool AppCanvasInterfaceHost::HasOutlinePoints() { return GetAppCursorHooks()->HasOutlinePoints(); }

void AppCanvasInterfaceHost::CloseOutline() { GetAppCursorHooks()->CloseOutline(); }

// Both lookups are static and need no file location manager object. Each fills a local first, so a
// failed one cannot disturb the caller's reference. Either argument may be null to skip that
// folder.
void AppFilterPluginHost::GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) {
  // A folder that cannot be had is left unset and so not searched; the other still is.
  gCFolderRef found;
  if (folder != nullptr &&
      CKV3FileLocationManager::GetFolder(kLocationFilterPlugins, &found) == kStatusOk)
    *folder = found;
  gCFolderRef own;
  if (defaultFolder != nullptr &&
      CKV3FileLocationManager::GetDefaultFolder(kLocationFilterPlugins, &own, 1) == kStatusOk)
    *defaultFolder = own;
}

gCStatus AppFilterPluginHost::ReadFolderRecord(gCMemFile* payload) {
  // Before the interface has read its settings file (or with none) there is no record.
  CKV3PersistencyManager* settings = GetUiDataManagers().GetPersistency();
  return settings != nullptr ? settings->ReadBlob(kFilterFolderRecord, payload)
                             : kStatusResourceNotFound;
}

void AppFilterPluginHost::SetSplashStatus(uint32_t textId) {
  // The result is dropped, so a status line that cannot be shown does not reach the plug-in code
  // as an error.
  if (auto* app = dynamic_cast<CDWXApp*>(GetApp())) (void)app->SetSplashStatus(textId);
}

AppFilterPluginHost& TheAppFilterPluginHost() {
  static AppFilterPluginHost host;
  return host;
}
