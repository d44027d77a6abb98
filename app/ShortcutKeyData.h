#pragma once
#include <cstdint>

// Key codes a binding may hold beside characters (letters upper case).
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeyDelete = 127;
inline constexpr int32_t kKeyLeft = -256;
inline constexpr int32_t kKeyRight = -255;
inline constexpr int32_t kKeyUp = -254;
inline constexpr int32_t kKeyDown = -253;
inline constexpr int32_t kKeyHome = -252;
inline constexpr int32_t kKeyEnd = -251;
inline constexpr int32_t kKeyPageUp = -250;
inline constexpr int32_t kKeyPageDown = -249;
inline constexpr int32_t kKeyF1 = -248;
inline constexpr int32_t kKeyF12 = -237;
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
