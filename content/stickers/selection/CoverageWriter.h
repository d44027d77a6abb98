#pragma once
#include <cstdint>

#include "content/stickers/selection/SelectionMask.h"
#include "engine/layers/canvas/CCanvas.h"

// How the rasterisers put one pixel's coverage: stored as it is into a scratch (direct), or
// combined into the mask's upper byte with the pixel's tile saved before it changes. Pool
// threads save through the journal's locking variant.
struct CoverageWriter {
  CCanvas* canvas = nullptr;
  uint32_t mode = 0;  // the combine mode of the commit
  uint32_t direct = 0;
  bool pooled = false;
  mutable int64_t lastTile = -1;

  // True when the pixel is left with m != 0 (direct: the coverage is non-zero).
  bool Put(uint16_t* pixel, int32_t x, int32_t y, uint32_t c16) const {
    if (direct != 0) {
      *pixel = static_cast<uint16_t>(c16);
      return c16 != 0;
    }
    const uint32_t m = *pixel >> 8;
    const uint32_t s = CombineSelectionAmount(mode, c16 >> 8, 255 - m);
    const uint32_t m2 = 255 - (s > 255 ? 255 : s);
    if (m2 != m) {
      const IRect one{x, y, x + 1, y + 1};
      // The journal keeps a 16 x 16 tile once per record: a run of pixels in one tile asks once.
      const int64_t tile = (static_cast<int64_t>(y >> 4) << 32) | static_cast<uint32_t>(x >> 4);
      if (canvas != nullptr && tile != lastTile) {
        lastTile = tile;
        if (pooled)
          (void)canvas->UndoSaveTiles(nullptr, one);  // a journal that refuses keeps no undo
        else
          (void)canvas->UndoSaveTilesInRect(nullptr, one);
      }
      *pixel = static_cast<uint16_t>((*pixel & 0xFFu) | m2 << 8);
    }
    return m2 != 0;
  }
};

inline uint32_t RoundCoverage(double f) {
  if (!(f > 0.0)) return 0;
  const double v = f * 65535.0 + 0.5;
  return v >= 65535.0 ? 65535u : static_cast<uint32_t>(v);
}
