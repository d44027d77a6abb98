#include "app/AppPodHost.h"

#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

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

bool AppPodHost::ShowPresetToolMenu(CWidget*, gCCmdTarget*) {
  // The preset manager's menu is its own: it takes the choices and places the menu itself.
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  return presets != nullptr && presets->ShowToolMenu() == kStatusOk;
}

int32_t AppPodHost::GetReferenceImageCount() {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  auto* references =
      ui != nullptr ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
                    : nullptr;
  return references != nullptr ? references->Count() : -1;
}

bool AppPodHost::IsRecordingScript() { return RecordingScriptManager() != nullptr; }

void AppPodHost::RecordCanvasXForm() {
  // Without a canvas the recorder writes nothing, which is all a typed zoom can lose.
  if (CScriptManager* script = RecordingScriptManager()) (void)script->RecordCanvasXForm();
}

AppPodHost& TheAppPodHost() {
  static AppPodHost host;
  return host;
}
