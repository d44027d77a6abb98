#pragma once
#include <cstdint>

#include "engine/backbone/uihost/CKV3UIBaseObject.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCStatus.h"

class CWindowBase;

// What the panel states need of a pane; the pane base of the interface implements it. The
// panel state manager keeps such panes in its lists only while they live: it forgets a pane
// when the pane leaves the UI manager.
class PanelPane : public CKV3UIBaseObject {
 public:
  // The pane's resource id.
  virtual PaneId GetPaneId() const = 0;
  // The pane's own top-level window, or null for a pane on the main surface.
  virtual CWindowBase* GetPaneWindow() = 0;
  // Fades the pane to the opacity; with `immediately` at once.
  virtual void FadeTo(float opacity, uint32_t immediately) = 0;
  // Brings the pane's contents up to date before it is shown again.
  virtual gCStatus RefreshContents() = 0;
  // Opens the pane again as the user last left it.
  virtual gCStatus Open() = 0;
};
