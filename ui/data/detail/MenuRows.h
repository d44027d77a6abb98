#pragma once
#include <cstdint>

class gCString;

// The menu manager's layer menus and the record its layer-mode commands carry.
namespace menu_rows {

inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
inline constexpr uint32_t kFirstModeMenu = 100014u;
inline constexpr uint32_t kBumpModeMenu = 100016u;
inline constexpr uint32_t kLastModeMenu = 100018u;

inline bool IsLayerModeMenu(uint32_t menuId) {
  return menuId >= kFirstModeMenu && menuId <= kLastModeMenu;
}

// A record's address as a message parameter.
template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The label of a separator: the interface string 0xB2DFA1E1, "-" without one.
gCString SeparatorText();

}  // namespace menu_rows
