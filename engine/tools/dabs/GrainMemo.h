#pragma once
#include <cstdint>

#include "engine/tools/dabs/GrainSampler.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scaled grain of canvas cells, kept while one stroke paints over one grain: a stroke's
// dabs step a fraction of their width, so the probe and the row walk of each dab read cells
// the dabs before them already sampled. Blocks of a tile's width and a few rows are filled
// whole on first use, in a fixed number of slots; a block found in its slot is read, any other
// replaces it. The values are the sampler's own. One thread at a time.
class GrainMemo {
 public:
  static constexpr int32_t kBlockShiftX = 7;
  static constexpr int32_t kBlockShiftY = 3;
  static constexpr int32_t kBlockWidth = 1 << kBlockShiftX;
  static constexpr int32_t kBlockRows = 1 << kBlockShiftY;
  static constexpr int32_t kSlots = 64;
  // The most rows and columns a walk may span and keep every block it reads: its blocks
  // take different slots.
  static constexpr int32_t kMaxRows = (16 - 1) * kBlockRows;
  static constexpr int32_t kMaxColumns = (4 - 1) * kBlockWidth;
  // Readable past a block's last cell: the dabs read whole lanes of four past a run.
  static constexpr int32_t kSlack = 8;

  GrainMemo() { Drop(); }
  GrainMemo(const GrainMemo&) = delete;
  GrainMemo& operator=(const GrainMemo&) = delete;
  ~GrainMemo();

  // Ties the memo to the grain `sampler` reads and to `stroke`: any other drops every block.
  // False without room for the blocks.
  bool Bind(const GrainSampler& sampler, int64_t stroke);
  // Forgets every block, as at a stroke's start.
  void Drop();
  // After a Bind that held: the grain of cell (x, y) and the cells after it to the end of its
  // block row, with at least kSlack more readable; null for a cell left of or above the canvas.
  const int32_t* Row(int32_t x, int32_t y) {
    if ((x | y) < 0) return nullptr;
    const int32_t bx = x >> kBlockShiftX, by = y >> kBlockShiftY;
    // Neighbouring blocks take different slots: a small head's rows span a few of them.
    const int32_t slot = ((by & 15) << 2) | (bx & 3);
    if (tagX_[slot] != bx || tagY_[slot] != by) Fill(slot, bx, by);
    return blocks_ + int64_t{slot} * kBlockStride + ((y & (kBlockRows - 1)) << kBlockShiftX) +
           (x & (kBlockWidth - 1));
  }
  // After a Bind that held: the grain of cells [x, x + count) of row y into `out`, which has
  // room for three more; false, out unfinished, for a cell left of or above the canvas.
  bool Copy(int32_t x, int32_t y, int32_t count, int32_t* out) {
    if ((x & (kBlockWidth - 1)) + count > kBlockWidth) return CopyAcross(x, y, count, out);
    const int32_t* from = Row(x, y);
    if (!from) return false;
    CopyLanes(from, count, out);
    return true;
  }

 private:
  static constexpr int64_t kBlockStride = int64_t{kBlockWidth} * kBlockRows + kSlack;
  void Fill(int32_t slot, int32_t bx, int32_t by);
  // Copy of cells that run on into the next block.
  bool CopyAcross(int32_t x, int32_t y, int32_t count, int32_t* out);
  // Whole lanes of four: a block row is readable past its end, and out has room past count.
  static void CopyLanes(const int32_t* from, int32_t count, int32_t* out) {
#if defined(__SSE2__)
    for (int32_t k = 0; k < count; k += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
#else
    for (int32_t k = 0; k < count; ++k) out[k] = from[k];
#endif
  }

  GrainSampler sampler_;
  GrainSampler::Key key_;
  int64_t stroke_ = 0;
  bool bound_ = false;
  int32_t* blocks_ = nullptr;  // kSlots blocks, made at the first fill
  int32_t tagX_[kSlots];
  int32_t tagY_[kSlots];
};
