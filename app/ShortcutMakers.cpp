/*
 * Enters the shortcut manager's maker and four user commands in the UI manager's tables. Nothing
 * is created or carried out here: the functions stored run later, each with the manager it is to
 * act on. The two flips share one function, told apart by their command id.
 */
#include "app/ShortcutMakers.h"

#include "app/CDWXBackdrop.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "app/TemporaryFlip.h"

namespace {

constexpr uint32_t kHorizontalFlip = 0xB2DFA099u;
constexpr uint32_t kVerticalFlip = 0xB2DFA09Au;
constexpr uint32_t kFootprintsCommand = 0xB2DFA117u;
constexpr uint32_t kToggleWindowSize = 0xB2DFA11Fu;
// The application backdrop walks its footprints across the window on this notice.
constexpr uint32_t kMsgFootprints = 0xFF001089u;

uint32_t FlipCase(CKV3UIManager& manager, uint32_t id, gCCmdTarget*) {
  // The cast gives null when the slot holds no shortcut manager, and TemporaryFlip is then called
  // with that null.
  const auto* shortcuts =
      dynamic_cast<const CKV3ShortcutManager*>(manager.GetManager(UiManagerSlot::kShortcut));
  return TemporaryFlip(manager, shortcuts, id);
}

}  // namespace

void RegisterShortcutMakers() {
  SetUiManagerMaker(UiManagerSlot::kShortcut, [](CKV3UIManager&) -> CKV3UIBaseObject* {
    auto* shortcuts = new CKV3ShortcutManager();
    if (shortcuts == nullptr) return nullptr;
    (void)shortcuts->LoadShortcuts();  // reports its own failures; the program runs on
    // Returned even when loading failed, so the slot is filled in either case.
    return shortcuts;
  });
  (void)SetUserCommandCase(kHorizontalFlip, {FlipCase, UserCommandEnd::kReturnsResult});
  (void)SetUserCommandCase(kVerticalFlip, {FlipCase, UserCommandEnd::kReturnsResult});
  UserCommandCase footprints;
  footprints.action = [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    (void)manager.ForwardToUI(kMsgFootprints, 0, 0);
    return 0;
  };
  footprints.end = UserCommandEnd::kRecorded;
  (void)SetUserCommandCase(kFootprintsCommand, std::move(footprints));
  UserCommandCase windowSize;
  windowSize.action = [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    auto* backdrop = dynamic_cast<CDWXBackdrop*>(manager.GetBackdrop());
    // Without an application backdrop there is no window to toggle, and the command answers 0.
    if (backdrop == nullptr) return 0;
    return backdrop->ToggleWindowSize();
  };
  windowSize.end = UserCommandEnd::kReturnsResult;
  (void)SetUserCommandCase(kToggleWindowSize, std::move(windowSize));
}
