#pragma once
#include <cstdint>

#include "framework/textwidgets/EditKeys.h"

// Key codes a binding may hold beside characters (letters upper case); the caret keys are the
// codes the window hands a focused widget.
inline constexpr int32_t kKeyCodeBackspace = 8;
inline constexpr int32_t kKeyCodeTab = 9;
inline constexpr int32_t kKeyCodeEnter = 13;
inline constexpr int32_t kKeyCodeEscape = 27;
inline constexpr int32_t kKeyCodeDelete = 127;
inline constexpr int32_t kKeyCodeLeft = kCaretLeft;
inline constexpr int32_t kKeyCodeRight = kCaretRight;
inline constexpr int32_t kKeyCodeUp = kCaretUp;
inline constexpr int32_t kKeyCodeDown = kCaretDown;
inline constexpr int32_t kKeyCodeHome = kCaretHome;
inline constexpr int32_t kKeyCodeEnd = kCaretEnd;
inline constexpr int32_t kKeyCodePageUp = kCaretPageUp;
inline constexpr int32_t kKeyCodePageDown = kCaretPageDown;
inline constexpr int32_t kKeyCodeF1 = -248;
inline constexpr int32_t kKeyCodeF12 = -237;
inline constexpr uint32_t kNoShortcutCommand = 0xFFFFFFFFu;

// One key binding: a key with the states Shift, Ctrl and Alt must have, bound to a user
// command. Copied field by field, so the panels' working copies match the table's.
class CShortcutKeyData {
 public:
  virtual ~CShortcutKeyData() = default;

  uint32_t shift = 0;
  uint32_t ctrl = 0;
  uint32_t alt = 0;
  uint32_t command = kNoShortcutCommand;
  uint32_t reserved = 0;
  int32_t key = 0;
  // Whether the key's character has no case; carried along, read by no lookup.
  uint32_t caseless = 0;
};

// 1 when the 16-bit character lower-cased equals it upper-cased (digits, punctuation, control
// characters), 0 for letters.
uint32_t IsCaselessChar(int32_t character);
