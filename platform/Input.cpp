/*
 * Turns a virtual key code into its unshifted US-keyboard character, keeping no state. The
 * contiguous digit, letter and keypad ranges are tested first, then a switch picks out the
 * scattered codes, and whatever matches neither gives 0.
 */
#include "platform/Input.h"

namespace plat {

char16_t UsCharacterForKey(uint32_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return static_cast<char16_t>(key);
  // Keypad digits are taken as an offset from Numpad0: 0x65 - 0x60 = 5 gives u'5'.
  if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9)
    return static_cast<char16_t>(u'0' + (key - vk::Numpad0));
  switch (key) {
    case vk::Back:
      return 8;
    case vk::Tab:
      return 9;
    case vk::Return:
      return 13;
    case vk::Escape:
      return 27;
    case vk::Space:
      return u' ';
    case vk::Multiply:
      return u'*';
    case vk::Add:
      return u'+';
    case vk::Subtract:
      return u'-';
    case vk::Decimal:
      return u'.';
    case vk::Divide:
      return u'/';
    case vk::Oem1:
      return u';';
    case vk::OemPlus:
      return u'=';
    case vk::OemComma:
      return u',';
    case vk::OemMinus:
      return u'-';
    case vk::OemPeriod:
      return u'.';
    case vk::Oem2:
      return u'/';
    case vk::Oem3:
      return u'`';
    case vk::Oem4:
      return u'[';
    case vk::Oem5:
      return u'\\';
    case vk::Oem6:
      return u']';
    case vk::Oem7:
      return u'\'';
    default:
      return 0;
  }
}

}  // namespace plat
