#pragma once
#include <cstdint>

// Keyboard and pointer numbers the framework keeps exactly: virtual key codes, the key flags
// of mouse messages and the system cursor shapes. Backends translate native events into them.
namespace plat {

namespace vk {
constexpr uint32_t LButton = 0x01;
constexpr uint32_t RButton = 0x02;
constexpr uint32_t MButton = 0x04;
constexpr uint32_t XButton1 = 0x05;
constexpr uint32_t XButton2 = 0x06;
constexpr uint32_t Back = 0x08;
constexpr uint32_t Tab = 0x09;
constexpr uint32_t Return = 0x0D;
constexpr uint32_t Shift = 0x10;
constexpr uint32_t Control = 0x11;
constexpr uint32_t Menu = 0x12;  // Alt
constexpr uint32_t Pause = 0x13;
constexpr uint32_t Capital = 0x14;
constexpr uint32_t Escape = 0x1B;
constexpr uint32_t Space = 0x20;
constexpr uint32_t Prior = 0x21;  // Page Up
constexpr uint32_t Next = 0x22;   // Page Down
constexpr uint32_t End = 0x23;
constexpr uint32_t Home = 0x24;
constexpr uint32_t Left = 0x25;
constexpr uint32_t Up = 0x26;
constexpr uint32_t Right = 0x27;
constexpr uint32_t Down = 0x28;
constexpr uint32_t Insert = 0x2D;
constexpr uint32_t Delete = 0x2E;
constexpr uint32_t Digit0 = 0x30;   // '0' to '9' are their own codes
constexpr uint32_t LetterA = 0x41;  // 'A' to 'Z' likewise
constexpr uint32_t LWin = 0x5B;
constexpr uint32_t RWin = 0x5C;
constexpr uint32_t Apps = 0x5D;
constexpr uint32_t Numpad0 = 0x60;  // to Numpad9 0x69
constexpr uint32_t Multiply = 0x6A;
constexpr uint32_t Add = 0x6B;
constexpr uint32_t Subtract = 0x6D;
constexpr uint32_t Decimal = 0x6E;
constexpr uint32_t Divide = 0x6F;
constexpr uint32_t F1 = 0x70;  // to F20 0x83
constexpr uint32_t F4 = 0x73;
constexpr uint32_t F12 = 0x7B;
constexpr uint32_t F20 = 0x83;
constexpr uint32_t NumLock = 0x90;
constexpr uint32_t LShift = 0xA0;
constexpr uint32_t RShift = 0xA1;
constexpr uint32_t LControl = 0xA2;
constexpr uint32_t RControl = 0xA3;
constexpr uint32_t LMenu = 0xA4;
constexpr uint32_t RMenu = 0xA5;
constexpr uint32_t Oem1 = 0xBA;  // ';' on a US keyboard
constexpr uint32_t OemPlus = 0xBB;
constexpr uint32_t OemComma = 0xBC;
constexpr uint32_t OemMinus = 0xBD;
constexpr uint32_t OemPeriod = 0xBE;
constexpr uint32_t Oem2 = 0xBF;  // '/'
constexpr uint32_t Oem3 = 0xC0;  // '`'
constexpr uint32_t Oem4 = 0xDB;  // '['
constexpr uint32_t Oem5 = 0xDC;  // '\'
constexpr uint32_t Oem6 = 0xDD;  // ']'
constexpr uint32_t Oem7 = 0xDE;  // '\''
}  // namespace vk

// Key and button flags that mouse messages carry in the low word of w.
namespace mk {
constexpr uint32_t LButton = 0x01;
constexpr uint32_t RButton = 0x02;
constexpr uint32_t Shift = 0x04;
constexpr uint32_t Control = 0x08;
constexpr uint32_t MButton = 0x10;
}  // namespace mk

// Key messages carry this bit of l for keys of the extended block (the keypad's Enter and '/',
// the right-hand Ctrl and Alt, the arrow and editing block).
constexpr int64_t kExtendedKeyBit = int64_t{1} << 24;

// One wheel notch.
constexpr int kWheelDelta = 120;

// The system cursor shapes; the program's own cursor (6) is drawn by the program.
enum class CursorShape : uint32_t {
  Arrow = 0,
  Hand = 1,
  Wait = 2,
  Cross = 3,
  Forbidden = 4,
  TextBeam = 5,
  Custom = 6,
  // The diagonal resize arrows, set only by the cursor manager's answer for another window.
  SizeNwse = 7,
  SizeNesw = 8,
};

// The character a key gives without Shift on a US keyboard (letters upper case); 0 for a key
// without one. Backends that know the user's layout answer from it instead.
char16_t UsCharacterForKey(uint32_t virtualKey);

}  // namespace plat
