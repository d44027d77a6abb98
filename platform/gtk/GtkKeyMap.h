#pragma once
#include <gdk/gdk.h>

#include <cstdint>

namespace plat {

// A GDK key event in the program's terms.
struct TranslatedKey {
  uint32_t key = 0;      // the virtual key; left/right codes for the modifiers
  uint32_t generic = 0;  // what key messages carry: Shift, Ctrl and Alt without a side
  bool extended = false;
  // The key's character without Shift in the current layout (letters upper case); 0 if none.
  char16_t unshifted = 0;
  // The key sets no modifier state of its own (AltGr: it chooses characters, not commands).
  bool stateless = false;
};

// Keys are named by what they give without Shift, so Shift+1 is still the '1' key; keypad keys
// follow Num Lock as the event reports it. A key whose unshifted keyval in the active layout is
// no Latin letter or digit is looked up in the other layouts first (the Latin key in the same
// place), as a non-Latin layout's letter keys keep their Latin codes.
TranslatedKey TranslateKeyEvent(GdkKeymap* keymap, const GdkEventKey& event);

}  // namespace plat
