#pragma once
#include <cstdint>

#include "framework/shell/CShortcutManagerBase.h"

class CKV3ShortcutManager;

// The application's key hook: a key press goes to the assign-shortcut dialog, a canvas
// interaction, a text being edited, the transform overlay or the selection's nudge before it
// becomes a shortcut.
class CKV3ShortcutHandler : public CShortcutManagerBase {
 public:
  explicit CKV3ShortcutHandler(CKV3ShortcutManager* manager) : manager_(manager) {}
  ~CKV3ShortcutHandler() override = default;

  // 2 consumes the key, 0 lets the window's own key handling have it.
  uint32_t OnKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt) override;

  CKV3ShortcutManager* GetManager() const { return manager_; }

 private:
  CKV3ShortcutManager* manager_;
};
