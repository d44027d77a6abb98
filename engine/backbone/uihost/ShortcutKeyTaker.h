#pragma once
#include <cstdint>

// A pane that takes keys before any shortcut runs while it is open (the assign-shortcut
// dialog). The key hook finds the pane through the UI host and asks it by this interface, so
// the dialog's library needs nothing of the application's.
class ShortcutKeyTaker {
 public:
  virtual ~ShortcutKeyTaker() = default;
  // 2 when the pane took the key.
  virtual uint32_t TakeShortcutKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt) = 0;
};
