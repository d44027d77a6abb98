/*
 * Turns the canvas's selection mask into a one-bit-per-view-pixel outline and keeps the marching
 * ants moving along it. RenderSelectionOutline samples the mask at each view pixel through the
 * walk from MakeViewToMaskWalk, fills the bitmap, records its box and then thins the bitmap to an
 * edge in place. UpdateSelectionOutline only repaints: it invalidates the parts of that box which
 * hold bits and, when timed, requests its own next tick. The two meet in SelectionOutlineState,
 * whose rectangle and valid flag must be set before a refresh does anything, and in the shared
 * display state, which carries the drag offset, phase and timings.
 */
#include "content/stickers/selection/SelectionOutline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "content/stickers/selection/SelectionState.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/TickDemand.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kMsgSelectionHidden = 0xFF0010C9;
// In view pixels. The blocks start at the outline rectangle's corner, not at a word boundary,
// which is why BlockBitsBox has to mask its first and last words.
constexpr int32_t kRefreshBlock = 100;
// Written only by RenderSelectionOutline, so it keeps its last answer while the selection is off.
uint32_t gSelectionHidden = 0;

int64_t RoundToInt64(double v) { return static_cast<int64_t>(std::llround(v)); }

// Bit x of the row as seen from its left (bit x - 1) and right (bit x + 1) neighbours.
uint32_t FromLeft(const uint32_t* row, int32_t i) { return row[i] << 1 | row[i - 1] >> 31; }
// Bit 0 is the leftmost pixel of a word, so the right neighbour of bit 31 is bit 0 of the next
// word. Both shifts read one word past `i`, so a row needs a padding word at either end.
uint32_t FromRight(const uint32_t* row, int32_t i) { return row[i] >> 1 | row[i + 1] << 31; }
// Keeps a bit only if it and both its side neighbours are set: 01110 becomes 00100. The AND of
// three such rows tests the whole 3 x 3 square.
uint32_t Across(const uint32_t* row, int32_t i) {
  return row[i] & FromLeft(row, i) & FromRight(row, i);
}

// Clears every set bit whose eight neighbours are set, judged on the bits before thinning. The
// scratch rows hold one padding word at each end so that columns beyond the box count as clear.
gCStatus ThinOutline(SelectionOutlineState* state, const IRect& box) {
  // `right` is exclusive, hence the - 1: a box from 30 to 65 spans words 0 to 2, three in all.
  const int32_t w0 = box.left >> 5, w1 = (box.right - 1) >> 5;
  const int32_t words = w1 - w0 + 1;
  std::vector<uint32_t> scratch;
  try {
    scratch.assign(static_cast<size_t>(words + 2) * 3, 0u);
  } catch (...) {
    return kStatusNoMemory;
  }
  uint32_t* above = scratch.data();
  uint32_t* here = above + words + 2;
  uint32_t* below = here + words + 2;
  // Rows outside the box load as clear, which is right because the box encloses every set bit. A
  // selection that runs off the view is therefore outlined along the view's border.
  auto load = [&](uint32_t* into, int32_t y) {
    if (y < box.top || y >= box.bottom) {
      std::fill(into, into + words + 2, 0u);
      return;
    }
    const uint32_t* row = state->Row(y) + w0;
    std::copy(row, row + words, into + 1);
  };
  load(here, box.top);
  for (int32_t y = box.top; y < box.bottom; ++y) {
    load(below, y + 1);
    uint32_t* row = state->Row(y) + w0;
    for (int32_t i = 1; i <= words; ++i) {
      const uint32_t inside = Across(above, i) & Across(here, i) & Across(below, i);
      // Overwrites the bitmap in place. The row below was copied before this, and `above` and
      // `here` are copies too, so no later row is judged on thinned bits.
      row[i - 1] = here[i] & ~inside;
    }
    // Rotates the three buffers without copying: `here` becomes `above`, `below` becomes `here`,
    // and the old `above` is left to be overwritten by the next load.
    std::swap(above, here);
    std::swap(here, below);
  }
  return kStatusOk;
}

// The box around the set bits inside `block` (within the bitmap), empty when none is set. Read
// a word at a time: each ants step looks at every block of the outline's rectangle, which for a
// large selection is most of the window.
IRect BlockBitsBox(const SelectionOutlineState& state, const IRect& block) {
  // Reversed limits, so that the first set bit replaces them all; `right` still at -1 means no bit
  // was found.
  IRect box{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  const int32_t w0 = block.left >> 5, w1 = (block.right - 1) >> 5;
  // For a block from 100 to 200 the first word is 3 and loses bits 0 to 3, the last word is 6 and
  // keeps bits 0 to 7. When both ends fall in one word, both masks apply to it.
  const uint32_t firstMask = ~0u << (block.left & 31);
  const uint32_t lastMask = ~0u >> (31 - ((block.right - 1) & 31));
  for (int32_t y = block.top; y < block.bottom; ++y) {
    const uint32_t* row = state.Row(y);
    for (int32_t i = w0; i <= w1; ++i) {
      uint32_t word = row[i];
      if (i == w0) word &= firstMask;
      if (i == w1) word &= lastMask;
      if (word == 0) continue;
      // The lowest set bit gives the left edge, one past the highest gives the right: bits 4 and 9
      // of word 3 make 100 and 106.
      box.left = std::min(box.left, i * 32 + std::countr_zero(word));
      box.right = std::max(box.right, i * 32 + 32 - std::countl_zero(word));
      box.top = std::min(box.top, y);
      box.bottom = y + 1;
    }
  }
  return box.right < 0 ? IRect{0, 0, 0, 0} : box;
}

}  // namespace

ViewToMaskWalk MakeViewToMaskWalk(const CCanvas& canvas) {
  // A zoom of zero or less counts as 1, which keeps the division below defined.
  const double z = canvas.GetZoom() > 0.0f ? canvas.GetZoom() : 1.0;
  // The rotation is in whole turns, and negated because the walk goes from the view back to the
  // canvas. At 0.25 and zoom 1, one view column to the right is one canvas row up.
  const double theta = static_cast<double>(canvas.GetRotation()) * -2.0 * M_PI;
  const double c = std::cos(theta), s = std::sin(theta);
  const IPoint centre = RectCenter(canvas.GetViewRect());
  // Canvas pixels per view pixel in 16.16: 32768, half a pixel, at zoom 2.
  const double step = std::round(65536.0 / z);
  ViewToMaskWalk walk;
  walk.columnU = RoundToInt64(step * c);
  walk.columnV = RoundToInt64(step * s);
  walk.rowU = RoundToInt64(-step * s);
  walk.rowV = RoundToInt64(step * c);
  const double x = -centre.x, y = -centre.y;
  // Width x 32768 is half the width in 16.16, so the view's centre lands on the canvas's centre. A
  // canvas 800 wide at zoom 2, unrotated, with the view centred at 400, starts at canvas column
  // 200.
  walk.u0 = RoundToInt64(canvas.GetWidth() * 32768.0 + (x * c - y * s) * step);
  walk.v0 = RoundToInt64(canvas.GetHeight() * 32768.0 + (x * s + y * c) * step);
  return walk;
}

bool SelectionBrushInUse(const CCanvas* canvas) {
  const CanvasTool* tool = canvas ? canvas->GetCurrentTool() : nullptr;
  return tool && tool->GetToolId() == kToolSelection && GetSelectionDisplayState().brushMode;
}

uint32_t SelectionHiddenInView() { return gSelectionHidden; }

gCStatus RenderSelectionOutline(CCanvas* canvas, CWidget* view, SelectionOutlineState* state) {
  if (!canvas || !view) return kStatusOk;
  if (!state || !state->Matches(view->GetWidth(), view->GetHeight())) return kStatusBadParameter;
  CImage16* mask = canvas->GetSelectionMask();
  if (!mask) return kStatusNoMemory;
  CImNav16 nav(mask);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const ViewToMaskWalk walk = MakeViewToMaskWalk(*canvas);
  const int64_t maskW = nav.GetWidth(), maskH = nav.GetHeight();
  const int32_t perRow = state->WordsPerRow();
  IRect box{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  int64_t rowU = walk.u0, rowV = walk.v0;
  for (int32_t y = 0; y < state->height; ++y, rowU += walk.rowU, rowV += walk.rowV) {
    uint32_t* words = state->Row(y);
    int64_t u = rowU, v = rowV;
    for (int32_t i = 0; i < perRow; ++i) {
      uint32_t word = 0;
      // The last word may be partly used: a width of 70 leaves 6 bits in word 2, and the bits
      // above them stay clear.
      const int32_t end = std::min(32, state->width - i * 32);
      for (int32_t b = 0; b < end; ++b, u += walk.columnU, v += walk.columnV) {
        // The shift rounds down, so a position just left of or above the canvas gives -1 and is
        // rejected instead of landing on pixel 0.
        const int64_t cx = u >> 16, cy = v >> 16;
        if (cx < 0 || cy < 0 || cx >= maskW || cy >= maskH) continue;
        const uint32_t m = nav.Row(static_cast<int32_t>(cy))[static_cast<int32_t>(cx)] >> 8;
        if (m == 255) continue;
        // Two thresholds: a pixel with m = 200 widens the box but sets no bit, one with m = 100
        // does both. The box therefore always encloses the bits, as ThinOutline requires.
        if (m < 128) word |= 1u << b;
        const int32_t x = i * 32 + b;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
      }
      words[i] = word;
    }
  }
  nav.Release();
  const bool shown = box.right > 0;
  gSelectionHidden = shown ? 0 : 1;
  if (!shown) {
    (void)canvas->ForwardToUI(kMsgSelectionHidden, reinterpret_cast<uint64_t>(canvas), 0);
    box = IRect{0, 0, 0, 0};
  }
  // The old rectangle is invalidated as well, or ants drawn where the outline used to be would
  // stay on screen.
  const IRect old = state->outlineRect;
  state->outlineRect = box;
  state->outlineValid = 1;
  if (!RectHasNoArea(box)) view->InvalidateRect(box, 0);
  if (!RectHasNoArea(old)) view->InvalidateRect(old, 0);
  if (shown) {
    const gCStatus thinned = ThinOutline(state, box);
    if (thinned != 0) return thinned;
  }
  // The tint also covers unselected pixels outside the box, so invalidating the two rectangles is
  // not enough for it.
  if (SelectionBrushInUse(canvas)) view->InvalidateContent(1);
  return kStatusOk;
}

gCStatus RedrawSelectionOutline(CCanvas* canvas) {
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  // The one outline is the document view's; another canvas's view never takes it over.
  if (!view || canvas->GetCanvasKind() != kCanvasDocument) return kStatusOk;
  SelectionOutlineState* state = SelectionOutlineOf(canvas);
  if (!state) return kStatusNoMemory;
  gCStatus status = kStatusOk;
  if (canvas->GetSelectionOn()) {
    status = RenderSelectionOutline(canvas, view, state);
  } else {
    // Only the rectangle is emptied, not the bitmap; refreshing and drawing both stop at an empty
    // rectangle.
    const IRect old = state->outlineRect;
    state->outlineRect = IRect{0, 0, 0, 0};
    if (!RectHasNoArea(old)) view->InvalidateRect(old, 0);
    view->InvalidateContent(0);
  }
  // The canvas reads it back to repaint where the outline was while the view changes.
  MainBackdropViewValues().outlineRect = state->outlineRect;
  // Nothing paints invalid areas by itself: the new outline (or its absence) shows at once.
  canvas->UpdateView();
  return status;
}

gCStatus UpdateSelectionOutline(CCanvas* canvas, SelectionOutlineState* state, uint32_t timed,
                                uint32_t updateNow) {
  CWidget* view = canvas ? canvas->GetViewWidget() : nullptr;
  if (!view || !state || !state->outlineValid || RectHasNoArea(state->outlineRect) ||
      !canvas->GetSelectionOn())
    return kStatusOk;
  if (SelectionBrushInUse(canvas)) return kStatusOk;
  SelectionDisplayState& shown = GetSelectionDisplayState();
  // DrawTint sets this flag. The first refresh after the brush is put away repaints the whole
  // content once to remove the tint.
  if (shown.tintDrawn) {
    view->InvalidateContent(1);
    (void)canvas->ForwardToUI(kMsgLayersAboutToChange, 0, 0);
    shown.tintDrawn = 0;
  }
  const uint32_t start = plat::MilliClock();
  // Waits at least as long as the last refresh took: one that cost 40 ms and ended at 1000 makes a
  // call at 1010 ask for a tick in 30 ms.
  if (timed && start - shown.outlineRefreshTime < shown.outlineRefreshCost) {
    RequestTickIn(shown.outlineRefreshCost - (start - shown.outlineRefreshTime));
    return kStatusOk;
  }
  // The ants move once every 16 ms: a timed refresh within the step they show would draw them
  // as they are, so it waits for the tick that starts the next step.
  if (timed && start / 16 == shown.antsPhase && shown.outlineRefreshTime != 0) {
    // At 1000 the step began at 992, so the tick is asked for in 8 ms.
    RequestTickIn(16 - start % 16);
    return kStatusOk;
  }
  if (state->Matches(view->GetWidth(), view->GetHeight())) {
    const IRect& r = state->outlineRect;
    for (int32_t top = r.top; top < r.bottom; top += kRefreshBlock) {
      const int32_t bottom = std::min(r.bottom, top + kRefreshBlock);
      for (int32_t left = r.left; left < r.right; left += kRefreshBlock) {
        const int32_t right = std::min(r.right, left + kRefreshBlock);
        // Blocks wholly inside or outside the selection hold no bits after thinning and are
        // skipped.
        const IRect bits = BlockBitsBox(*state, IRect{left, top, right, bottom});
        if (RectHasNoArea(bits)) continue;
        // The bitmap stays where it was built during a drag; DrawAnts shifts it by the same
        // offset.
        view->InvalidateRect(RectOffset(bits, shown.dragOffset), 0);
      }
    }
  }
  if (updateNow) {
    if (auto* backdrop = dynamic_cast<CBackdrop*>(view->GetBackdrop())) backdrop->Update();
  }
  // Read again after the optional paint, so that the cost includes it.
  const uint32_t now = plat::MilliClock();
  shown.outlineRefreshCost = now - start;
  shown.outlineRefreshTime = now;
  shown.antsPhase = now / 16;
  if (timed) RequestTickIn(16 - now % 16);
  return kStatusOk;
}
