#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"

gCString CKV3UIManager::GetShortcutText(uint32_t id) {
  auto* shortcuts = dynamic_cast<CKV3ShortcutManager*>(GetManager(UiManagerSlot::kShortcut));
  if (shortcuts == nullptr) return gCString();
  return CKV3ShortcutManager::KeyName(shortcuts->FindBindingForCommand(id));
}

bool CKV3UIManager::IsCommandAvailable(uint32_t id) { return IsCommandListable(id); }
