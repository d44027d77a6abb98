#include "content/stickers/selection/SelectionState.h"

#include <new>

SelectionDisplayState& GetSelectionDisplayState() {
  static SelectionDisplayState state;
  return state;
}

SelectionOutlineState& GetSelectionOutlineState() {
  static SelectionOutlineState state;
  return state;
}

bool SelectionOutlineState::Resize(int32_t w, int32_t h) {
  if (w < 0 || h < 0) return false;
  if (w == width && h == height && Matches(w, h)) return true;
  try {
    bits.assign(static_cast<size_t>((w + 31) / 32) * static_cast<size_t>(h), 0u);
  } catch (const std::bad_alloc&) {
    bits.clear();
    width = height = 0;
    return false;
  }
  width = w;
  height = h;
  outlineRect = IRect{0, 0, 0, 0};
  outlineValid = 1;
  return true;
}
