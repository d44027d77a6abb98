#include "engine/backbone/uihost/ShortcutKeyData.h"

#include "framework/core/gCString.h"

uint32_t IsCaselessChar(int32_t character) {
  const char16_t unit[2] = {static_cast<char16_t>(character), u'\0'};
  gCString lower;
  gCString upper;
  // A text that cannot be made compares as two empty texts: caseless, as a control character.
  (void)lower.AssignN(unit, 1);
  (void)upper.AssignN(unit, 1);
  lower.MakeLower();
  upper.MakeUpper();
  return lower == upper ? 1u : 0u;
}
