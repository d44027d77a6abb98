#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace plat {

namespace msg {
// A popup menu's choice: w the item's position in its (sub-)menu, l that menu's token.
constexpr uint32_t MenuCommand = 0x126;
// UninitMenuPopup (0x125) closes a menu without a choice: w the top menu's token.
}  // namespace msg

struct PopupMenu;

// One row of a popup menu. Texts are UTF-8; the shortcut text stands right-aligned.
struct PopupMenuItem {
  enum class Kind { Plain, Separator, SubMenu };
  Kind kind = Kind::Plain;
  std::string label;
  std::string shortcut;
  bool checked = false;
  // Shown with a radio mark rather than a check mark.
  bool radio = false;
  bool enabled = true;
  std::shared_ptr<PopupMenu> subMenu;  // Kind::SubMenu only
};

// A menu and its sub-menus. Each (sub-)menu has a token of the caller's own, which its choices
// carry back, so the caller knows which list a position belongs to.
struct PopupMenu {
  uint64_t token = 0;
  std::vector<PopupMenuItem> items;
};

// Where a menu hangs: a point of a rectangle in the window's client coordinates, on a 3 by 3
// grid (0 top-left ... 4 centre ... 8 bottom-right), moved by an offset; the alignment puts the
// menu's top-left (0), top-right (1), bottom-left (2) or bottom-right (3) corner there. At the
// pointer, the rectangle and offset are ignored.
struct PopupAnchor {
  Rect rect;
  uint32_t point = 0;
  int dx = 0, dy = 0;
  uint32_t alignment = 0;
  bool atPointer = false;
};

// The client point a non-pointer anchor names; points and alignments past the grid clamp.
void PopupAnchorPoint(const PopupAnchor& anchor, int& x, int& y);

// Shows the menu over the window and returns at once: the choice arrives later as MenuCommand,
// a close without a choice as UninitMenuPopup, both to that window. A menu still up closes
// first (without a choice). False when there is no backend, the window is unknown or the menu
// is empty.
bool ShowPopupMenu(WindowId window, const PopupMenu& menu, const PopupAnchor& anchor);

}  // namespace plat
