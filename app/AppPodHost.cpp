#include "app/AppPodHost.h"

#include "app/CKV3UIManager.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stickers/stickers/CStickerManager.h"

bool AppPodHost::ShowStencilLibraryMenu(CWidget* anchor, gCCmdTarget*) {
  // The menu's choices go to the stencil manager, which owns the library.
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  auto* stencils =
      ui ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil)) : nullptr;
  return stencils != nullptr && stencils->ShowLibraryMenu(anchor) == kStatusOk;
}

bool AppPodHost::ShowStickerMenu(CWidget*, gCCmdTarget*) {
  // The sticker library's menu: its choices go to the sticker manager, which owns the library.
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (ui == nullptr) return false;
  CStickerManager* manager = nullptr;
  (void)ui->ForwardToEngineNoFlag(stickermsg::kManager, reinterpret_cast<uintptr_t>(ui),
                                  reinterpret_cast<uintptr_t>(&manager));
  return manager != nullptr && manager->ShowLibraryMenu() == kStatusOk;
}

AppPodHost& TheAppPodHost() {
  static AppPodHost host;
  return host;
}
