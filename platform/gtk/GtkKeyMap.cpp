/*
 * Turns a GDK key event into a virtual key, its side-neutral form, an extended mark and the
 * character the key gives without Shift. The key is sought in steps, and the first that fits wins:
 * keypad digits, function keys, the fixed table, Latin letters and digits in the current layout
 * and then in the others, punctuation, and last a catch-all code. Most steps look at the keyval
 * the key has without modifiers, so Shift does not change which key is reported. Nothing is kept
 * between calls; a key that fits nowhere comes out as 0, for which OnKey posts no key message.
 */
#include "platform/gtk/GtkKeyMap.h"

#include <iterator>

#include "platform/Input.h"

namespace plat {
namespace {

// The extended mark tells apart keys that share a code: the keypad's Enter from Return, or the
// Home key from the keypad's Home.
struct KeyEntry {
  guint keyval;
  uint32_t key;
  bool extended;
};

// Keys named by the keyval itself, whatever the layout.
constexpr KeyEntry kFixed[] = {
    {GDK_KEY_BackSpace, vk::Back, false},
    {GDK_KEY_Tab, vk::Tab, false},
    {GDK_KEY_ISO_Left_Tab, vk::Tab, false},
    {GDK_KEY_Return, vk::Return, false},
    {GDK_KEY_KP_Enter, vk::Return, true},
    {GDK_KEY_Escape, vk::Escape, false},
    {GDK_KEY_space, vk::Space, false},
    {GDK_KEY_KP_Space, vk::Space, false},
    {GDK_KEY_Pause, vk::Pause, false},
    {GDK_KEY_Break, vk::Pause, false},
    {GDK_KEY_Caps_Lock, vk::Capital, false},
    {GDK_KEY_Num_Lock, vk::NumLock, true},
    {GDK_KEY_Scroll_Lock, 0x91, false},
    {GDK_KEY_Print, 0x2C, true},
    {GDK_KEY_Page_Up, vk::Prior, true},
    {GDK_KEY_Page_Down, vk::Next, true},
    {GDK_KEY_End, vk::End, true},
    {GDK_KEY_Home, vk::Home, true},
    {GDK_KEY_Left, vk::Left, true},
    {GDK_KEY_Up, vk::Up, true},
    {GDK_KEY_Right, vk::Right, true},
    {GDK_KEY_Down, vk::Down, true},
    {GDK_KEY_Insert, vk::Insert, true},
    {GDK_KEY_Delete, vk::Delete, true},
    // The keypad's editing keys while Num Lock is off: the same codes, not extended.
    {GDK_KEY_KP_Page_Up, vk::Prior, false},
    {GDK_KEY_KP_Page_Down, vk::Next, false},
    {GDK_KEY_KP_End, vk::End, false},
    {GDK_KEY_KP_Home, vk::Home, false},
    {GDK_KEY_KP_Left, vk::Left, false},
    {GDK_KEY_KP_Up, vk::Up, false},
    {GDK_KEY_KP_Right, vk::Right, false},
    {GDK_KEY_KP_Down, vk::Down, false},
    {GDK_KEY_KP_Insert, vk::Insert, false},
    {GDK_KEY_KP_Delete, vk::Delete, false},
    {GDK_KEY_KP_Begin, 0x0C, false},
    {GDK_KEY_KP_Multiply, vk::Multiply, false},
    {GDK_KEY_KP_Add, vk::Add, false},
    {GDK_KEY_KP_Separator, 0x6C, false},
    {GDK_KEY_KP_Subtract, vk::Subtract, false},
    {GDK_KEY_KP_Decimal, vk::Decimal, false},
    {GDK_KEY_KP_Divide, vk::Divide, true},
    {GDK_KEY_Shift_L, vk::LShift, false},
    {GDK_KEY_Shift_R, vk::RShift, false},
    {GDK_KEY_Control_L, vk::LControl, false},
    {GDK_KEY_Control_R, vk::RControl, true},
    {GDK_KEY_Alt_L, vk::LMenu, false},
    {GDK_KEY_Meta_L, vk::LMenu, false},
    {GDK_KEY_Alt_R, vk::RMenu, true},
    {GDK_KEY_Meta_R, vk::RMenu, true},
    {GDK_KEY_ISO_Level3_Shift, vk::RMenu, true},
    {GDK_KEY_Super_L, vk::LWin, true},
    {GDK_KEY_Super_R, vk::RWin, true},
    {GDK_KEY_Menu, vk::Apps, true},
};

// Punctuation keys, by what they give without Shift (US layout first, then common others).
constexpr KeyEntry kPunctuation[] = {
    {GDK_KEY_semicolon, vk::Oem1, false},   {GDK_KEY_colon, vk::Oem1, false},
    {GDK_KEY_equal, vk::OemPlus, false},    {GDK_KEY_plus, vk::OemPlus, false},
    {GDK_KEY_comma, vk::OemComma, false},   {GDK_KEY_less, vk::OemComma, false},
    {GDK_KEY_minus, vk::OemMinus, false},   {GDK_KEY_underscore, vk::OemMinus, false},
    {GDK_KEY_period, vk::OemPeriod, false}, {GDK_KEY_greater, vk::OemPeriod, false},
    {GDK_KEY_slash, vk::Oem2, false},       {GDK_KEY_question, vk::Oem2, false},
    {GDK_KEY_grave, vk::Oem3, false},       {GDK_KEY_asciitilde, vk::Oem3, false},
    {GDK_KEY_dead_grave, vk::Oem3, false},  {GDK_KEY_bracketleft, vk::Oem4, false},
    {GDK_KEY_braceleft, vk::Oem4, false},   {GDK_KEY_backslash, vk::Oem5, false},
    {GDK_KEY_bar, vk::Oem5, false},         {GDK_KEY_bracketright, vk::Oem6, false},
    {GDK_KEY_braceright, vk::Oem6, false},  {GDK_KEY_apostrophe, vk::Oem7, false},
    {GDK_KEY_quotedbl, vk::Oem7, false},
};

// A printable key that none of the tables name (a national letter): the system's catch-all
// code for such keys.
constexpr uint32_t kOtherPrintable = 0xDF;

// Gives null when the keyval is not listed. A keyval of 0, meaning the layout has none, matches no
// entry of either table.
const KeyEntry* Find(const KeyEntry* begin, const KeyEntry* end, guint keyval) {
  for (const KeyEntry* e = begin; e != end; ++e)
    if (e->keyval == keyval) return e;
  return nullptr;
}

// The keyval of the key without any modifier in a layout; 0 when the layout has none there.
guint PlainKeyval(GdkKeymap* keymap, guint16 keycode, int group) {
  // The empty modifier state leaves out Num Lock too, so a keypad 7 comes back as KP_Home here
  // even while it types digits.
  guint keyval = 0;
  if (!keymap || !gdk_keymap_translate_keyboard_state(keymap, keycode, GdkModifierType(0), group,
                                                      &keyval, nullptr, nullptr, nullptr))
    return 0;
  return keyval;
}

// 'A' to 'Z' and '0' to '9' name their own keys.
uint32_t LatinKey(guint keyval) {
  // Lower and upper case fold together, so a and A both give LetterA. Digits count only when the
  // keyval is the digit itself.
  const guint upper = gdk_keyval_to_upper(keyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return vk::LetterA + (upper - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return vk::Digit0 + (keyval - GDK_KEY_0);
  return 0;
}

// The character is upper-cased: a gives A. Keys without a character and characters beyond 16 bits
// give 0.
char16_t Unshifted(guint keyval) {
  const gunichar c = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
  return c > 0 && c < 0x10000 ? static_cast<char16_t>(c) : 0;
}

}  // namespace

TranslatedKey TranslateKeyEvent(GdkKeymap* keymap, const GdkEventKey& event) {
  TranslatedKey out;
  // The event's own keyval is tried first, as it separates the keypad's digits and decimal point
  // from the editing keys on the same caps.
  const KeyEntry* fixed = Find(std::begin(kFixed), std::end(kFixed), event.keyval);
  const guint plain = PlainKeyval(keymap, event.hardware_keycode, event.group);
  // Shift+Tab and friends change the keyval; the plain one still names the key.
  if (!fixed && plain != 0) fixed = Find(std::begin(kFixed), std::end(kFixed), plain);
  if (event.keyval >= GDK_KEY_KP_0 && event.keyval <= GDK_KEY_KP_9) {
    // This must come before the fixed table. With Num Lock on, keypad 7 has the keyval KP_7, but
    // its plain keyval KP_Home was just found in the table, and the key would turn into Home.
    out.key = vk::Numpad0 + (event.keyval - GDK_KEY_KP_0);
  } else if (event.keyval >= GDK_KEY_F1 && event.keyval <= GDK_KEY_F24) {
    out.key = vk::F1 + (event.keyval - GDK_KEY_F1);
  } else if (plain >= GDK_KEY_F1 && plain <= GDK_KEY_F24 && !fixed) {
    out.key = vk::F1 + (plain - GDK_KEY_F1);  // Ctrl+Alt+F1 may arrive as a switch keyval
  } else if (fixed) {
    out.key = fixed->key;
    out.extended = fixed->extended;
    // Set for the AltGr shift alone. It reports as the right Alt key, but OnKey then leaves the
    // general Alt state as it is; an ordinary Alt_R is not marked.
    out.stateless = fixed->keyval == GDK_KEY_ISO_Level3_Shift;
  } else if (uint32_t latin = LatinKey(plain)) {
    // The letter printed by the current layout wins over the position: on a French keyboard the
    // key where a US one has Q gives A.
    out.key = latin;
  } else {
    // The current layout has no Latin letter or digit on this key, so the other groups, four at
    // most, are asked in order. With Russian in use and a US layout beside it, the key that types
    // ф gives LetterA, and Ctrl+A keeps working.
    for (int group = 0; group < 4 && out.key == 0; ++group) {
      if (group != event.group)
        out.key = LatinKey(PlainKeyval(keymap, event.hardware_keycode, group));
    }
    if (out.key == 0) {
      // Looked up by the plain keyval: Shift and the semicolon key arrive as a colon, yet the key
      // is still found as the semicolon.
      const KeyEntry* punct = Find(std::begin(kPunctuation), std::end(kPunctuation), plain);
      if (punct) {
        out.key = punct->key;
      } else if (Unshifted(plain) != 0) {
        // Reached only by keys that give some character. Others, such as media keys, keep the code
        // 0.
        out.key = kOtherPrintable;
      }
    }
  }
  // Keys without a left and a right form are their own general key; the three modifiers below are
  // folded to one.
  out.generic = out.key;
  if (out.key == vk::LShift || out.key == vk::RShift) out.generic = vk::Shift;
  if (out.key == vk::LControl || out.key == vk::RControl) out.generic = vk::Control;
  if (out.key == vk::LMenu || out.key == vk::RMenu) out.generic = vk::Menu;
  // The range runs from the keypad's digits through its operators. Their plain keyval can be an
  // editing key such as KP_Home, which has no character, so the fixed US table answers instead.
  if (out.key >= vk::Numpad0 && out.key <= vk::Divide) {
    out.unshifted = UsCharacterForKey(out.key);
  } else if (out.key != 0) {
    // Taken from the plain keyval, so the result is the same whether or not Shift was held.
    out.unshifted = Unshifted(plain);
    // Keys that give control characters rather than text.
    if (out.key == vk::Back || out.key == vk::Tab || out.key == vk::Return || out.key == vk::Escape)
      out.unshifted = UsCharacterForKey(out.key);
  }
  return out;
}

}  // namespace plat
