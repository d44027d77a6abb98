/*
 * Holds the process-wide display state of the selection and finds the outline bitmap for a canvas.
 * A lookup goes from the canvas to its view, then to the installed owner or, without one, to the
 * library's own outline, which is resized to that view.
 */
#include "content/stickers/selection/SelectionState.h"

#include <new>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/widgets/CWidget.h"

SelectionDisplayState& GetSelectionDisplayState() {
  static SelectionDisplayState state;
  return state;
}

SelectionOutlineState& GetSelectionOutlineState() {
  static SelectionOutlineState state;
  return state;
}

namespace {
SelectionOutlineOwner gOutlineOwner = nullptr;
}  // namespace

void SetSelectionOutlineOwner(SelectionOutlineOwner owner) { gOutlineOwner = owner; }
SelectionOutlineOwner GetSelectionOutlineOwner() { return gOutlineOwner; }

SelectionOutlineState* DefaultSelectionOutlineFor(CWidget* view) {
  if (view == nullptr) return nullptr;
  SelectionOutlineState& state = GetSelectionOutlineState();
  return state.Resize(view->GetWidth(), view->GetHeight()) ? &state : nullptr;
}

SelectionOutlineState* SelectionOutlineFor(CWidget* view) {
  return gOutlineOwner ? gOutlineOwner(view) : DefaultSelectionOutlineFor(view);
}

SelectionOutlineState* SelectionOutlineOf(CCanvas* canvas) {
  if (canvas == nullptr || canvas->GetCanvasKind() != kCanvasDocument) return nullptr;
  return SelectionOutlineFor(canvas->GetViewWidget());
}

void SelectionOutlineState::Bind(uint32_t* words, int32_t stride, int32_t w, int32_t h) {
  bits.clear();
  bound = words;
  boundStride = stride;
  width = w;
  height = h;
  outlineRect = IRect{0, 0, 0, 0};
  outlineValid = 1;
}

bool SelectionOutlineState::Resize(int32_t w, int32_t h) {
  if (w < 0 || h < 0) return false;
  // An unchanged size keeps the drawn bits, so repeated lookups do not wipe the outline. A bound
  // bitmap never takes this way out, since Resize must end with its own words.
  if (w == width && h == height && !bound && Matches(w, h)) return true;
  bound = nullptr;
  boundStride = 0;
  try {
    // Rows are rounded up to whole words: 33 pixels take 2.
    bits.assign(static_cast<size_t>((w + 31) / 32) * static_cast<size_t>(h), 0u);
  } catch (const std::bad_alloc&) {
    // The size goes to zero with the words, so Row is not used with a stale size.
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
