/*
 * Translates a virtual key into the framework's code, adds the modifier state and offers both to
 * the overridable hook. The fixed table is asked first, then the keyboard layout, and the hook's
 * answer is remembered for the key events that follow.
 */
#include "framework/shell/CShortcutManagerBase.h"

#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "platform/Backend.h"

namespace {

struct SpecialKey {
  uint32_t virtualKey;
  int32_t code;
};

// Searched in this order; F1 to F12 count down from F12.
constexpr SpecialKey kSpecialKeys[] = {
    {0x7B, -237},
    {0x7A, -238},
    {0x79, -239},
    {0x78, -240},
    {0x77, -241},
    {0x76, -242},
    {0x75, -243},
    {0x74, -244},
    {0x73, -245},
    {0x72, -246},
    {0x71, -247},
    {0x70, -248},
    {plat::vk::Delete, 127},
    {plat::vk::Insert, -228},
    {plat::vk::Left, -256},
    {plat::vk::Right, -255},
    {plat::vk::Up, -254},
    {plat::vk::Down, -253},
    {plat::vk::Home, -252},
    {plat::vk::End, -251},
    {plat::vk::Prior, -250},
    {plat::vk::Next, -249},
};

bool IsModifier(uint32_t key) {
  using namespace plat::vk;
  // The left and right variants of Shift, Control and Menu have consecutive codes, so one range
  // covers them.
  return key == Shift || key == Control || key == Menu || key == LWin || key == RWin ||
         (key >= LShift && key <= RMenu);
}

}  // namespace

CShortcutManagerBase::~CShortcutManagerBase() {
  CAppBase* app = GetApp();
  // Another manager may have been registered since; its registration must stay.
  if (app != nullptr && app->GetShortcutManager() == this) app->SetShortcutManager(nullptr);
}

uint32_t CShortcutManagerBase::OnKey(int32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// F5, 0x74, gives -244. Apart from Delete the codes are negative and cannot collide with
// characters; 0 tells ProcessKey to ask the layout.
int32_t CShortcutManagerBase::SpecialKeyCode(uint32_t virtualKey) {
  for (const SpecialKey& k : kSpecialKeys)
    if (k.virtualKey == virtualKey) return k.code;
  return 0;
}

uint32_t CShortcutManagerBase::ProcessKey(uint32_t virtualKey) {
  if (IsModifier(virtualKey)) return 0;
  plat::Backend* backend = plat::ActiveBackend();
  int32_t code = SpecialKeyCode(virtualKey);
  // Anything else is the key's character without Shift in the user's layout.
  if (code == 0 && backend != nullptr) code = backend->CharacterForKey(virtualKey);
  // Keys turned away here or as modifiers leave handled_ as the previous key set it.
  if (offerWhileCaptured_ == 0 && IsPointerHeld() != 0) return 0;
  // The modifiers as they were when the key was pressed, not as they are now.
  auto held = [backend](uint32_t key) -> uint32_t {
    return backend != nullptr && backend->KeyDownAtMessage(key) ? 1 : 0;
  };
  const uint32_t r =
      OnKey(code, held(plat::vk::Shift), held(plat::vk::Control), held(plat::vk::Menu));
  // Other non-zero answers reach the caller but do not count as consumed.
  handled_ = r == 2 ? 1 : 0;
  return r;
}
