/*
 * Answers the interface's questions about shortcut texts, available commands and menus filled at
 * run time, and changes the language. The work is passed to the shortcut manager or the
 * application; when the one needed is not there, the answer is empty or zero, or nothing happens.
 */
#include "app/CDWXApp.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"

namespace {

constexpr uint32_t kLanguageMenu = 100010u;
constexpr uint32_t kRecentFilesMenu = 100011u;
constexpr uint32_t kFilterMenu = 100012u;

}  // namespace

gCString CKV3UIManager::GetShortcutText(uint32_t id) {
  auto* shortcuts = dynamic_cast<CKV3ShortcutManager*>(GetManager(UiManagerSlot::kShortcut));
  if (shortcuts == nullptr) return gCString();
  return CKV3ShortcutManager::KeyName(shortcuts->FindBindingForCommand(id));
}

bool CKV3UIManager::IsCommandAvailable(uint32_t id) { return IsCommandListable(id); }

int32_t CKV3UIManager::FillDynamicMenu(uint32_t menuId, CTextList* list) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  if (app == nullptr) return 0;
  // Here the filler returns a status, so the count comes from the list; the other two return their
  // count directly.
  if (menuId == kLanguageMenu) return app->FillLanguageList(list) == 0 ? list->Count() : 0;
  if (menuId == kRecentFilesMenu) return app->FillRecentFileList(list);
  if (menuId == kFilterMenu) return app->FillFilterMenuList(list);
  return 0;
}

void CKV3UIManager::SetLanguage(uint32_t value) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  if (app == nullptr) return;
  // A nonzero result doubles as the id of the text to show.
  const uint32_t failure = app->SetLanguage(value);
  if (failure == 0) return;
  gCString text;
  app->GetString(text, failure, 0);
  (void)app->ShowErrorMessage(kStatusBadParameter, text);  // OK only
}
