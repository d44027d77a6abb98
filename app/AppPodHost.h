#pragma once
#include "ui/pods/PodHost.h"

// The pods' answers in the running program: the stencil, stickers and presets pods held down
// show the stencil library's, the sticker library's and the current tool's preset menus; the
// refs pod counts the reference manager's panes; the menu bar's typed zoom goes into the
// script being recorded.
// Installed by InstallHooks; main thread only.
class AppPodHost final : public PodHost {
 public:
  bool ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget* owner) override;
  bool ShowStickerMenu(CWidget* anchor, gCCmdTarget* owner) override;
  // The workbench's bar (app/AppWorkbench.cpp): the main-panel toggle slides it in or out.
  bool IsWorkbenchShown() override;
  void ToggleWorkbench() override;
  // The preset manager's menu of the current tool; false without a preset manager.
  bool ShowPresetToolMenu(CWidget* anchor, gCCmdTarget* owner) override;
  // -1 without a reference manager.
  int32_t GetReferenceImageCount() override;
  // The engine's script manager while it records; paused counts as not recording.
  bool IsRecordingScript() override;
  void RecordCanvasXForm() override;
};

// The program's one host.
AppPodHost& TheAppPodHost();
