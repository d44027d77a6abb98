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

// The one-bit outline in view pixels: each row (width + 31) / 32 words, pixel x in bit x mod 32
// of word x / 32. Sized with the view it is drawn over.
struct SelectionOutlineState {
  std::vector<uint32_t> bits;
  int32_t width = 0;  // in pixels
  int32_t height = 0;
  IRect outlineRect{0, 0, 0, 0};
  uint32_t outlineValid = 0;

  int32_t WordsPerRow() const { return (width + 31) / 32; }
  // Sizes for a view; a new size clears the bits and the rectangle, valid as at creation.
  bool Resize(int32_t w, int32_t h);
  bool Matches(int32_t w, int32_t h) const {
    return h == height && w == width && bits.size() == static_cast<size_t>(WordsPerRow()) * h;
  }
  bool Bit(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (bits[static_cast<size_t>(y) * WordsPerRow() + (x >> 5)] >> (x & 31)) & 1u;
  }
};
// Until the main window's backdrop keeps the outline, the document view's is kept here.
SelectionOutlineState& GetSelectionOutlineState();
