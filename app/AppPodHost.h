#pragma once
#include "ui/pods/PodHost.h"

// The pods' answers in the running program: the stencil pod held down shows the stencil
// library's menu, the stickers pod the sticker library's. The other entries keep the base's
// answers until their parts are built.
// Installed by InstallHooks; main thread only.
class AppPodHost final : public PodHost {
 public:
  bool ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget* owner) override;
  bool ShowStickerMenu(CWidget* anchor, gCCmdTarget* owner) override;
  // The workbench's bar (app/AppWorkbench.cpp): the main-panel toggle slides it in or out.
  bool IsWorkbenchShown() override;
  void ToggleWorkbench() override;
};

// The program's one host.
AppPodHost& TheAppPodHost();
