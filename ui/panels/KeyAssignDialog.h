#pragma once
#include <cstdint>

#include "engine/backbone/uihost/ShortcutKeyTaker.h"
#include "ui/panes/CKV3YesNoDialog.h"

class CTxWidget;

// The assign-shortcut dialog: a question box that takes the next key combination while it is
// open. The shortcut handler stays in capture mode from its opening to its clean-up, so the keys
// reach the dialog and run no command; what it captured is in its custom data when it answers.
class CKV3AssignShortcutDialog : public CKV3YesNoDialog, public ShortcutKeyTaker {
 public:
  CKV3AssignShortcutDialog();
  ~CKV3AssignShortcutDialog() override = default;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;

  // Always 2: Escape closes with no answer, Enter answers 1, Space and F13 and up are ignored,
  // Backspace is recorded as Delete, any other key is recorded.
  uint32_t OnKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt);
  uint32_t TakeShortcutKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt) override {
    return OnKey(key, shift, ctrl, alt);
  }
  void RecordKey(int32_t key, uint32_t ctrl, uint32_t alt, uint32_t shift);
  void ShowKeyText(uint32_t redraw);

 private:
  CTxWidget* keyText_ = nullptr;
};
