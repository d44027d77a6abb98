/*
 * Flips the canvas for as long as a shortcut key is down, by running a nested message loop inside
 * the command. TemporaryFlip switches the flip on, pumps messages while StillHeld agrees, then
 * switches it off and updates the backdrop. The manager's keyHoldGuard spans the whole call.
 */
#include "app/TemporaryFlip.h"

#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"

namespace {

constexpr uint32_t kHorizontalFlipCommand = 0xB2DFA099u;

// Key state comes from events: a release lost to a focus change, or a quit inside the loop,
// must not keep it turning for ever.
bool StillHeld(CAppBase* app, uint32_t virtualKey) {
  if (app->IsQuitting() != 0 || app->IsKeyDown(virtualKey) == 0) return false;
  const plat::WindowId main = MainWindowHandle();
  const plat::Backend* backend = plat::ActiveBackend();
  return main != 0 && backend != nullptr && backend->FocusedWindow() == main;
}

}  // namespace

uint32_t VirtualKeyOf(int32_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ' ||
      key == kKeyCodeBackspace || key == kKeyCodeTab || key == kKeyCodeEnter ||
      key == kKeyCodeEscape)
    return static_cast<uint32_t>(key);
  // Lower case folds to the capital's code: 'c' (99) gives 99 - 97 + 65 = 67, which is 'C'.
  if (key >= 'a' && key <= 'z') return static_cast<uint32_t>(key - 'a' + 'A');
  // The other keys are searched in reverse through SpecialKeyCode; the lowest virtual key that
  // matches wins.
  for (uint32_t vk = 1; vk < 256; ++vk)
    if (CShortcutManagerBase::SpecialKeyCode(vk) == key && key != 0) return vk;
  return 0;
}

gCStatus TemporaryFlip(CKV3UIManager& manager, const CKV3ShortcutManager* shortcuts,
                       uint32_t command) {
  // The pump below can deliver the same command again, so a nested call has to leave here before
  // it flips anything.
  if (manager.keyHoldGuard != 0) return kStatusOk;
  manager.keyHoldGuard = 1;
  const CShortcutKeyData* binding =
      shortcuts != nullptr ? shortcuts->FindBindingForCommand(command) : nullptr;
  CAppBase* app = GetApp();
  if (binding != nullptr && app != nullptr) {
    // Whatever is not the horizontal command flips vertically.
    const uint32_t flip = command == kHorizontalFlipCommand ? kMsgFlipHorizontal : kMsgFlipVertical;
    uint32_t on = 1;
    uint32_t off = 0;
    (void)manager.ForwardToUI(engine_msg::kCanvasCommandStarts, 0, 0);
    (void)manager.ForwardToEngine(flip, 0, reinterpret_cast<uintptr_t>(&on));
    (void)manager.ForwardToEngine(kMsgViewChange, 0, 0);
    // The binding is last read here, before messages run. With no virtual key the loop is skipped
    // and the flip is undone at once.
    const uint32_t virtualKey = VirtualKeyOf(binding->key);
    while (virtualKey != 0 && StillHeld(app, virtualKey)) (void)app->PumpMessages();
    app->FlushKeyMessages();  // the held key types nothing
    (void)manager.ForwardToEngine(flip, 0, reinterpret_cast<uintptr_t>(&off));
    (void)manager.ForwardToEngine(kMsgViewChange, 1, 0);
    // The pump blocks on an empty queue; what the flip back posted is handled, nothing awaited.
    plat::Message waiting;
    plat::Backend* backend = plat::ActiveBackend();
    if (app->IsQuitting() == 0 && backend != nullptr &&
        backend->PeekMessage(waiting, 0, 0, 0xFFFFFFFFu, false))
      (void)app->PumpMessages();
    if (CBackdrop* backdrop = manager.GetBackdrop()) backdrop->Update();
  }
  manager.keyHoldGuard = 0;
  return kStatusOk;
}
