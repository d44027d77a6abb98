#pragma once

class CKV3CanvasPreset;
class CKV3Pane;

// The new painting dialog edits its canvas preset in the canvas controls pane (150850), which
// lives with the floating panes above this folder. That library answers this at start-up
// (app/InstallHooks.cpp); before it does, no canvas controls pane exists and the preview's
// click and the preset menu's entry open nothing. Main thread only.
class CanvasControlsHost {
 public:
  virtual ~CanvasControlsHost() = default;
  // A new canvas controls pane, not yet created; null when there is none.
  virtual CKV3Pane* MakeCanvasControls() { return nullptr; }
  // The pane edits this preset (the dialog's) and tells its owner 0xFF001146 when it changes.
  virtual void SetEditedPreset(CKV3Pane* pane, CKV3CanvasPreset* preset) {
    (void)pane;
    (void)preset;
  }
};

// Null puts the default back.
void SetCanvasControlsHost(CanvasControlsHost* host);
// Never null.
CanvasControlsHost* GetCanvasControlsHost();
