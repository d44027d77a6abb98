#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CToolBase;
class gCFRef;

// What the tools ask of the user interface, which sits in ui/: the brush outline follows the
// pen after every move, and the fill tool's texture menu opens a file dialog, a popup menu and
// the interface's commands. ui/ installs its hooks when the cursor manager is made; until then
// nothing is drawn or shown, as in a program without an interface: a dialog answers cancelled,
// a menu never opens and a command does nothing.
class ToolUiHooks {
 public:
  virtual ~ToolUiHooks() = default;

  // Redraws the tool's outline at the sample; `painted` is non-zero when the move laid paint.
  virtual void UpdateCursor(CToolBase* tool, const PenState& sample, uint32_t painted) = 0;

  // The open dialog of a file location: kStatusOk with `chosen` set, kStatusHandled when
  // cancelled, another status when the dialog failed.
  virtual gCStatus ShowFileDialog(uint32_t /*locationId*/, gCFRef* /*chosen*/) {
    return kStatusHandled;
  }
  // A popup menu of a text list's entries; the choice comes back to `receiver` as 0xFF001126
  // (sender: the list id, data: the entry's value).
  virtual gCStatus ShowMenu(uint32_t /*textListId*/, CToolBase* /*receiver*/) { return kStatusOk; }
  // Runs an interface command with its data as the command's parameter (a value in the
  // parameter itself, or an address), the tool as sender.
  virtual gCStatus HandleCommand(uint32_t /*commandId*/, int64_t /*data*/, CToolBase* /*sender*/) {
    return kStatusOk;
  }
};

ToolUiHooks* DefaultToolUiHooks();
// Main thread only. Null puts the default back.
void SetToolUiHooks(ToolUiHooks* hooks);
// Never null.
ToolUiHooks* GetToolUiHooks();
