#pragma once
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/tools/base/ToolUiHooks.h"
#include "platform/Message.h"
#include "plugins/FilterPluginHost.h"
#include "ui/controls/ControlMenuHost.h"
#include "ui/controls/ControlPopupMenu.h"

// The hosts through which lower folders reach the menu manager, the file location manager and
// the UI manager's commands. Each answers as its default while the manager it needs is gone.

// A control that goes is forgotten as the owner of the menu that is up.
class AppControlMenuHost final : public ControlMenuHost {
 public:
  void ForgetOwner(gCCmdTarget* owner) override;
};

// The fill tool's texture menu, its file dialog and the interface's commands; the brush outline
// through the cursor manager (app/AppCursorHooks.h).
class AppToolUiHooks final : public ToolUiHooks {
 public:
  void UpdateCursor(CToolBase* tool, const PenState& sample, uint32_t painted) override;
  // The file location manager's open dialog of the location; cancelled without one.
  gCStatus ShowFileDialog(uint32_t locationId, gCFRef* chosen) override;
  // The list at the pointer, the tool its owner.
  gCStatus ShowMenu(uint32_t textListId, CToolBase* receiver) override;
  // The command with a pointer to the data as its parameter, the tool as sender.
  gCStatus HandleCommand(uint32_t commandId, int64_t data, CToolBase* sender) override;
};

// The canvas's context menu (100053 at the pointer) and its commands; the drag cursor and the
// unfinished outline through the cursor manager (app/AppCursorHooks.h).
class AppCanvasInterfaceHost final : public CanvasInterfaceHost {
 public:
  void UpdateCursorForDrag(CWidget* view) override;
  bool HasOutlinePoints() override;
  void CloseOutline() override;
  void ShowCanvasMenu(CWidget* view, IPoint root) override;
  gCStatus RunCommand(uint32_t command, void* record) override;
};

// The popup list's, type control's and tab control's menus through the menu manager; nothing
// shows without one.
class AppControlMenuShower final : public ControlMenuShower {
 public:
  gCStatus ShowMenu(const ControlMenuRequest& request) override;
};

// A pane's title-bar menu through the menu manager, at the pointer, the marked ids checked.
void ShowPaneTitleMenu(uint32_t menuId, const uint32_t* marked, int32_t count, gCCmdTarget* target);

AppControlMenuHost& TheAppControlMenuHost();
AppControlMenuShower& TheAppControlMenuShower();
AppToolUiHooks& TheAppToolUiHooks();
AppCanvasInterfaceHost& TheAppCanvasInterfaceHost();

// The application's per-message hook: a menu choice of the main window goes to the menu manager.
// False for other messages.
bool HandleAppMenuMessage(const plat::Message& message);

// The filter plug-ins' folders from the file location for filters: the program's own and the
// user's, the latter made when missing; the user's extra folders from the settings file; the
// scan's line on the splash screen. The rest as the registry's default host.
class AppFilterPluginHost final : public FilterPluginHost {
 public:
  void GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) override;
  gCStatus ReadFolderRecord(gCMemFile* payload) override;
  void SetSplashStatus(uint32_t textId) override;
};

AppFilterPluginHost& TheAppFilterPluginHost();
