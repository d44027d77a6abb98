/*
 * Turns an anchor into a client point, and hands a menu to the active backend once the menu and
 * window pass the checks.
 */
#include "platform/PopupMenu.h"

#include <algorithm>

namespace plat {

void PopupAnchorPoint(const PopupAnchor& anchor, int& x, int& y) {
  const uint32_t point = std::min<uint32_t>(anchor.point, 8);
  // Point 5 gives column 2, row 1: the right edge, halfway down.
  const int column = static_cast<int>(point % 3);
  const int row = static_cast<int>(point / 3);
  x = anchor.rect.x + anchor.rect.width * column / 2 + anchor.dx;
  y = anchor.rect.y + anchor.rect.height * row / 2 + anchor.dy;
}

bool ShowPopupMenu(WindowId window, const PopupMenu& menu, const PopupAnchor& anchor) {
  Backend* backend = ActiveBackend();
  if (backend == nullptr || menu.items.empty() || !backend->WindowExists(window)) return false;
  return backend->ShowPopupMenu(window, menu, anchor);
}

}  // namespace plat
