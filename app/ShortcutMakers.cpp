#include "app/ShortcutMakers.h"

#include <new>

#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"

void RegisterShortcutMakers() {
  SetUiManagerMaker(UiManagerSlot::kShortcut, [](CKV3UIManager&) -> CKV3UIBaseObject* {
    auto* shortcuts = new CKV3ShortcutManager();
    if (shortcuts == nullptr) return nullptr;
    (void)shortcuts->LoadShortcuts();  // reports its own failures; the program runs on
    return shortcuts;
  });
}
