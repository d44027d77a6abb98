#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/PointRect.h"

inline bool RectHasNoArea(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// How the selection is shown, process-wide and main thread only.
struct SelectionDisplayState {
  // How far the outline is drawn shifted while the selection is dragged (view pixels).
  IPoint dragOffset{0, 0};
  // Marching ants' step: the millisecond clock / 16 at the last outline refresh.
  uint32_t antsPhase = 0;
  uint32_t outlineRefreshTime = 0;
  // What the last refresh took; the least time between timed refreshes.
  uint32_t outlineRefreshCost = 0;
  // 1 after the tinted overlay was drawn: the next refresh repaints the whole view.
  uint32_t tintDrawn = 0;
  // Set by the selection tool while its brush is the mode in use: the tint replaces the ants.
  uint32_t brushMode = 0;
  // The selection brush's combine mode, which the tint shows the stroke under way with.
  uint32_t brushCombineMode = 0;
  // When OffsetSelection last ran (milliseconds), for joining nudges into one record.
  uint32_t lastOffsetTime = 0;
  uint32_t offsetEverRun = 0;
};
SelectionDisplayState& GetSelectionDisplayState();

class CWidget;

// The one-bit outline in view pixels: each row (width + 31) / 32 words, pixel x in bit x mod 32
// of word x / 32. Its words are its own (Resize) or another owner's bitmap of that layout
// (Bind), as the main window's backdrop keeps it.
struct SelectionOutlineState {
  std::vector<uint32_t> bits;  // the own words
  uint32_t* bound = nullptr;   // the owner's words, when bound
  int32_t boundStride = 0;     // words a row of the owner's bitmap
  int32_t width = 0;           // in pixels
  int32_t height = 0;
  IRect outlineRect{0, 0, 0, 0};
  uint32_t outlineValid = 0;

  int32_t WordsPerRow() const { return (width + 31) / 32; }
  // Sizes its own words for a view; a new size clears the bits and the rectangle, valid as at
  // creation.
  bool Resize(int32_t w, int32_t h);
  // Takes an owner's bitmap of `h` rows of `stride` words (at least (w + 31) / 32), cleared by
  // the owner; the rectangle is emptied and the outline valid, as at creation.
  void Bind(uint32_t* words, int32_t stride, int32_t w, int32_t h);
  bool HasWords() const {
    return bound ? boundStride >= WordsPerRow()
                 : bits.size() == static_cast<size_t>(WordsPerRow()) * static_cast<size_t>(height);
  }
  bool Matches(int32_t w, int32_t h) const { return h == height && w == width && HasWords(); }
  uint32_t* Row(int32_t y) {
    return bound ? bound + static_cast<size_t>(y) * static_cast<size_t>(boundStride)
                 : bits.data() + static_cast<size_t>(y) * static_cast<size_t>(WordsPerRow());
  }
  const uint32_t* Row(int32_t y) const { return const_cast<SelectionOutlineState*>(this)->Row(y); }
  bool Bit(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (Row(y)[x >> 5] >> (x & 31)) & 1u;
  }
};
// The library's own outline, which the default owner sizes to the view it is asked for.
SelectionOutlineState& GetSelectionOutlineState();

// Who keeps the document view's outline: the main window's backdrop, whose answer the
// application installs (InstallHooks), sized with the window. Before that, and in the tests of
// this library, the library's own outline, sized to the view on each call. Null when none can
// be had (no memory, or a view the owner keeps none for).
using SelectionOutlineOwner = SelectionOutlineState* (*)(CWidget* view);
void SetSelectionOutlineOwner(SelectionOutlineOwner owner);  // null: the default
SelectionOutlineOwner GetSelectionOutlineOwner();
SelectionOutlineState* SelectionOutlineFor(CWidget* view);
SelectionOutlineState* DefaultSelectionOutlineFor(CWidget* view);
class CCanvas;
// The one outline is the document canvas's; any other canvas has none (null).
SelectionOutlineState* SelectionOutlineOf(CCanvas* canvas);
