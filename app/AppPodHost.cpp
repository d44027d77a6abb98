#include "app/AppPodHost.h"

#include "app/CKV3UIManager.h"
#include "content/stencils/CKV3FrisketManager.h"

bool AppPodHost::ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget*) {
  // The menu's choices go to the stencil manager, which owns the library.
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  auto* stencils =
      ui ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil)) : nullptr;
  return stencils != nullptr && stencils->ShowLibraryMenu(anchor) == kStatusOk;
}

AppPodHost& TheAppPodHost() {
  static AppPodHost host;
  return host;
}
