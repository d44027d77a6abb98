/*
 * Samples scaled grain a whole block at a time and serves later reads from the slots. Bind must
 * succeed first, as it makes the storage and sets the sampler Fill reads.
 */
#include "engine/tools/dabs/GrainMemo.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/core/AllocHooks.h"

GrainMemo::~GrainMemo() { gCFree(blocks_); }

bool GrainMemo::Bind(const GrainSampler& sampler, int64_t stroke) {
  const GrainSampler::Key key = sampler.GetKey();
  if (bound_ && stroke == stroke_ && key == key_) return true;
  // Dropped before the allocation, so a failure leaves the memo unbound and the next Bind tries
  // again.
  Drop();
  if (!blocks_) {
    const uint64_t bytes = uint64_t{kSlots} * static_cast<uint64_t>(kBlockStride) * sizeof(int32_t);
    blocks_ = static_cast<int32_t*>(gCAlloc(bytes));
    if (!blocks_) return false;
    // The slack past each block is read, never used: zeroed so every read is of set memory.
    std::memset(blocks_, 0, static_cast<size_t>(bytes));
  }
  sampler_ = sampler;
  key_ = key;
  stroke_ = stroke;
  bound_ = true;
  return true;
}

void GrainMemo::Drop() {
  bound_ = false;
  // Row turns negative cells away, so no block it looks up can match this tag.
  std::fill_n(tagX_, kSlots, INT32_MIN);
  std::fill_n(tagY_, kSlots, INT32_MIN);
}

void GrainMemo::Fill(int32_t slot, int32_t bx, int32_t by) {
  int32_t* out = blocks_ + int64_t{slot} * kBlockStride;
  const int64_t u = sampler_.PhaseU(bx << kBlockShiftX);
  int64_t v = sampler_.PhaseV(by << kBlockShiftY);
  for (int32_t row = 0; row < kBlockRows; ++row, v = sampler_.NextV(v))
    (void)sampler_.FillRow(sampler_.RowsAt(v), u, kBlockWidth, out + row * kBlockWidth);
  tagX_[slot] = bx;
  tagY_[slot] = by;
}

bool GrainMemo::CopyAcross(int32_t x, int32_t y, int32_t count, int32_t* out) {
  while (count > 0) {
    const int32_t* from = Row(x, y);
    if (!from) return false;
    // From x = 120, a count of 20 goes as 8 cells, then 12 from the next block.
    const int32_t n = std::min(count, kBlockWidth - (x & (kBlockWidth - 1)));
    // Lanes written past n are overwritten by the next run or land in the caller's spare room.
    CopyLanes(from, n, out);
    out += n;
    x += n;
    count -= n;
  }
  return true;
}
