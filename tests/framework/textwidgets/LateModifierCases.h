#pragma once
// Keys the edits take late: the modifiers held with each key and, where the keyboard has run
// ahead, as they stand since. Every edit answers them alike from the end of "one two".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edittest {

struct LateModifierCase {
  const char* name;
  int32_t key;
  bool shift, control;  // held with the key
  std::optional<bool> shiftNow, controlNow;
  std::u16string text;
  int32_t caret, anchor;
};

inline constexpr char16_t kLateModifierText[] = u"one two";

inline std::vector<LateModifierCase> LateModifierCases() {
  constexpr int32_t left = -256;
  return {
      {"b typed, control pressed since", u'b', false, false, {}, true, u"one twob", 8, 8},
      {"control with left, let go since", left, false, true, {}, false, u"one two", 4, 4},
      {"left, control pressed since", left, false, false, {}, true, u"one two", 6, 6},
      {"shift with left, let go since", left, true, false, false, {}, u"one two", 6, 7},
      {"left, shift pressed since", left, false, false, true, {}, u"one two", 6, 6},
  };
}

}  // namespace edittest
