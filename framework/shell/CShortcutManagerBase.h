#pragma once
#include <cstdint>

#include "framework/core/gCCmdTarget.h"

// Keyboard shortcuts are offered to one manager that the application holds. The windows hand it
// every key down before their own handling; an answer of 2 consumes the key.
class CShortcutManagerBase : public gCCmdTarget {
 public:
  CShortcutManagerBase() = default;
  // Clears the application's registration when it is this manager.
  ~CShortcutManagerBase() override;
  CShortcutManagerBase(const CShortcutManagerBase&) = delete;
  CShortcutManagerBase& operator=(const CShortcutManagerBase&) = delete;

  // The hook: key is a character (letters upper case) or a special key code; 2 consumes it.
  virtual uint32_t OnKey(int32_t key, uint32_t shift, uint32_t control, uint32_t alt);

  // Offers a virtual key to OnKey as the framework's key code with the modifier state; 0 when
  // the key is not offered (a modifier alone, or a widget holds the pointer and the manager
  // does not want keys then) or not taken, else the hook's answer.
  uint32_t ProcessKey(uint32_t virtualKey);

  // 1 while the last offered key was consumed and its up or character is still to come.
  uint32_t GetHandled() const { return handled_; }
  void SetHandled(uint32_t handled) { handled_ = handled; }
  uint32_t GetOfferWhileCaptured() const { return offerWhileCaptured_; }
  void SetOfferWhileCaptured(uint32_t offer) { offerWhileCaptured_ = offer; }

  // The framework's code of a key, before the keyboard layout is asked: the table's code for
  // the arrows, Home, End, the page keys, F1 to F12, Insert and Delete, else 0.
  static int32_t SpecialKeyCode(uint32_t virtualKey);

 private:
  uint32_t handled_ = 0;
  uint32_t offerWhileCaptured_ = 0;
};
