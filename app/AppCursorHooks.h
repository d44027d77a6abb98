#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/shell/PenState.h"

class CImage;
class CToolBase;
class CWidget;

// What the application asks of the cursor manager, which ranks above it (app/cursor): the
// backdrop's heartbeat, the window's cursor request for shape 6, the cursor rows of the menus
// and scripts, and the canvas's and tools' cursor calls. The cursor manager installs its
// answer while it lives (app/cursor/Hooks.md); before one is installed, or once it has gone,
// the default answers as a program without cursors of its own: the system's arrow, nothing
// drawn, the rows unchecked.
class AppCursorHooks {
 public:
  virtual ~AppCursorHooks() = default;
  // Chooses the cursor for the widget under the pointer (null: none of the main window's).
  virtual void UpdateCursor(CWidget* widget, CImage* target, uint32_t redraw) = 0;
  // The window's cursor request while the application's cursor shape is 6.
  virtual void ApplySystemCursor() = 0;
  // A tool's sample as it paints (painted 1 once its dab is down).
  virtual void UpdateToolCursor(CToolBase* tool, const PenState& sample, uint32_t painted) = 0;
  // The selection tool's unfinished polygon or lasso.
  virtual bool HasOutlinePoints() = 0;
  // Joins its last point to its first and draws it.
  virtual void CloseOutline() = 0;
  // The rows of "Cursor Commands" (0xB2DFA125 to 0xB2DFA129).
  virtual bool IsEntryChecked(uint32_t entry) = 0;
  // The script commands: 0 precise, 1 outline, 2 tool cursors; the two flags; the opacity.
  virtual void SetCursorStyle(uint32_t style) = 0;
  virtual void SetFadeToolCursors(uint32_t on) = 0;
  virtual void SetMagnifyPreciseCursors(uint32_t on) = 0;
  virtual void SetPreciseCursorOpacity(int32_t opacity) = 0;
  // What the settings pages show: the style, the magnify flag and the precise opacity; a new
  // user's values (1, 0, 255) without a manager.
  virtual uint32_t CursorStyle() const = 0;
  virtual uint32_t MagnifyPreciseCursors() const = 0;
  virtual uint32_t PreciseCursorOpacity() const = 0;
};
AppCursorHooks* DefaultAppCursorHooks();
// Null puts the default back; the getter never answers null. Main thread only.
void SetAppCursorHooks(AppCursorHooks* hooks);
AppCursorHooks* GetAppCursorHooks();
