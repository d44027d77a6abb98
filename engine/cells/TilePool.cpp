#include "engine/cells/detail/TilePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/cells/PaintCell.h"
#include "framework/core/AllocHooks.h"

namespace tilepool {

namespace {

constexpr uintptr_t kBlockBytes = uintptr_t{2} << 20;
constexpr uint32_t kTilesPerBlock = static_cast<uint32_t>(kBlockBytes / kPaintTileBytes);
constexpr uint32_t kAllFree = (1u << kTilesPerBlock) - 1;
static_assert(kBlockBytes % kPaintTileBytes == 0 && kTilesPerBlock <= 32);
// At most this many blocks a mapping, so that a span's size fits the 32-bit build too.
constexpr uint32_t kBlocksPerMapping = 64;

struct Block {
  uintptr_t base;
  uint32_t freeSlots;  // one bit a tile
  uint32_t usedSlots;  // slots handed out since the block was mapped; the others still read 0
};

// Blocks sorted by address, so a freed tile finds its block by a binary search.
std::mutex gLock;
Block** gBlocks = nullptr;
uint32_t gBlockCount = 0;
uint32_t gBlockRoom = 0;
// Release batches alive; while any is, free blocks wait for the last one.
uint32_t gBatches = 0;

// `count` 2 MB blocks side by side from a 2 MB boundary: mapped a block larger, the ends given
// back. 0 when the system refuses.
uintptr_t MapBlocks(uint32_t count) {
  const size_t bytes = static_cast<size_t>(count) * kBlockBytes;
  const size_t span = bytes + kBlockBytes;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return 0;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t base = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
  if (base != start) (void)::munmap(mapped, base - start);  // unmapping a part cannot fail here
  const uintptr_t tail = start + span - (base + bytes);
  if (tail != 0) (void)::munmap(reinterpret_cast<void*>(base + bytes), tail);
#if defined(MADV_HUGEPAGE)
  // Only advice: where large pages are off or short, the blocks fault in small pages.
  (void)::madvise(reinterpret_cast<void*>(base), bytes, MADV_HUGEPAGE);
#endif
  return base;
}

uint32_t Find(uintptr_t base) {
  uint32_t low = 0, high = gBlockCount;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    if (gBlocks[mid]->base < base)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

bool Insert(Block* block) {
  if (gBlockCount == gBlockRoom) {
    const uint32_t room = gBlockRoom ? gBlockRoom * 2 : 64;
    void* grown = gCRealloc(gBlocks, static_cast<uint64_t>(room) * sizeof(Block*));
    if (!grown) return false;
    gBlocks = static_cast<Block**>(grown);
    gBlockRoom = room;
  }
  const uint32_t at = Find(block->base);
  std::memmove(gBlocks + at + 1, gBlocks + at, (gBlockCount - at) * sizeof(Block*));
  gBlocks[at] = block;
  ++gBlockCount;
  return true;
}

void Release(uint32_t at) {
  Block* block = gBlocks[at];
  (void)::munmap(reinterpret_cast<void*>(block->base), kBlockBytes);  // a whole mapping
  gCFree(block);
  std::memmove(gBlocks + at, gBlocks + at + 1, (gBlockCount - at - 1) * sizeof(Block*));
  --gBlockCount;
}

// Every free block back to the system, each run of neighbours in one call, in one pass.
void ReleaseFreeBlocks() {
  uint32_t kept = 0;
  uintptr_t runStart = 0, runEnd = 0;
  auto unmapRun = [&] {
    if (runEnd != runStart) (void)::munmap(reinterpret_cast<void*>(runStart), runEnd - runStart);
    runStart = runEnd = 0;
  };
  for (uint32_t i = 0; i < gBlockCount; ++i) {
    Block* block = gBlocks[i];
    if (block->freeSlots != kAllFree) {
      gBlocks[kept++] = block;
      continue;
    }
    if (block->base != runEnd) unmapRun();
    if (runStart == runEnd) runStart = block->base;
    runEnd = block->base + kBlockBytes;
    gCFree(block);
  }
  unmapRun();
  gBlockCount = kept;
}

void* TakeSlot(Block* block) {
  const auto slot = static_cast<uint32_t>(__builtin_ctz(block->freeSlots));
  block->freeSlots &= ~(1u << slot);
  block->usedSlots |= 1u << slot;
  return reinterpret_cast<void*>(block->base + slot * kPaintTileBytes);
}

void GiveLocked(void* tile) {
  const auto address = reinterpret_cast<uintptr_t>(tile);
  const uint32_t at = Find(address & ~(kBlockBytes - 1));
  Block* block = gBlocks[at];
  block->freeSlots |= 1u << ((address - block->base) / kPaintTileBytes);
  if (block->freeSlots == kAllFree && gBatches == 0) Release(at);
}

// `count` new blocks, listed: the first one's address, or 0 with nothing mapped or listed when
// memory runs out.
uintptr_t AddBlocks(uint32_t count) {
  const uintptr_t base = MapBlocks(count);
  if (base == 0) return 0;
  for (uint32_t k = 0; k < count; ++k) {
    auto* block = static_cast<Block*>(gCAlloc(sizeof(Block)));
    if (block) {
      block->base = base + k * kBlockBytes;
      block->freeSlots = kAllFree;
      block->usedSlots = 0;
    }
    if (!block || !Insert(block)) {
      gCFree(block);
      // The ones listed already go again; none of their slots was handed out.
      for (uint32_t j = 0; j < k; ++j) {
        const uint32_t at = Find(base + j * kBlockBytes);
        gCFree(gBlocks[at]);
        std::memmove(gBlocks + at, gBlocks + at + 1, (gBlockCount - at - 1) * sizeof(Block*));
        --gBlockCount;
      }
      (void)::munmap(reinterpret_cast<void*>(base), count * kBlockBytes);  // our own mapping
      return 0;
    }
  }
  return base;
}

}  // namespace

bool Take(void** out, uint32_t count) {
  std::lock_guard<std::mutex> hold(gLock);
  uint32_t taken = 0;
  // Free slots of partly used blocks first, then new blocks.
  for (uint32_t b = 0; b < gBlockCount && taken < count; ++b) {
    while (gBlocks[b]->freeSlots != 0 && taken < count) out[taken++] = TakeSlot(gBlocks[b]);
  }
  while (taken < count) {
    const uint32_t blocks =
        std::min((count - taken + kTilesPerBlock - 1) / kTilesPerBlock, kBlocksPerMapping);
    const uintptr_t base = AddBlocks(blocks);
    if (base == 0) {
      while (taken != 0) GiveLocked(out[--taken]);
      return false;
    }
    for (uint32_t b = Find(base); b < gBlockCount && gBlocks[b]->base < base + blocks * kBlockBytes;
         ++b) {
      while (gBlocks[b]->freeSlots != 0 && taken < count) out[taken++] = TakeSlot(gBlocks[b]);
    }
  }
  return true;
}

void* TakeOne(bool* zeroed) {
  if (gAllocHooks.allocate != DefaultAlloc) {
    *zeroed = false;
    return gCAlloc(kPaintTileBytes);
  }
  std::lock_guard<std::mutex> hold(gLock);
  // A slot never used first, so that its first touch is the caller's.
  Block* best = nullptr;
  for (uint32_t b = 0; b < gBlockCount; ++b) {
    Block* block = gBlocks[b];
    if (block->freeSlots == 0) continue;
    if ((block->freeSlots & ~block->usedSlots) != 0) {
      best = block;
      break;
    }
    if (!best) best = block;
  }
  if (!best) {
    const uintptr_t base = AddBlocks(1);
    if (base == 0) return nullptr;
    best = gBlocks[Find(base)];
  }
  const uint32_t fresh = best->freeSlots & ~best->usedSlots;
  if (fresh != 0) {
    const auto slot = static_cast<uint32_t>(__builtin_ctz(fresh));
    best->freeSlots &= ~(1u << slot);
    best->usedSlots |= 1u << slot;
    *zeroed = true;
    return reinterpret_cast<void*>(best->base + slot * kPaintTileBytes);
  }
  *zeroed = false;
  return TakeSlot(best);
}

bool Give(void* tile) {
  if (!tile) return false;
  const auto address = reinterpret_cast<uintptr_t>(tile);
  const uintptr_t base = address & ~(kBlockBytes - 1);
  std::lock_guard<std::mutex> hold(gLock);
  const uint32_t at = Find(base);
  if (at == gBlockCount || gBlocks[at]->base != base) return false;
  GiveLocked(tile);
  return true;
}

ReleaseBatch::ReleaseBatch() {
  std::lock_guard<std::mutex> hold(gLock);
  ++gBatches;
}

ReleaseBatch::~ReleaseBatch() {
  std::lock_guard<std::mutex> hold(gLock);
  if (--gBatches == 0) ReleaseFreeBlocks();
}

uint32_t BlockCount() {
  std::lock_guard<std::mutex> hold(gLock);
  return gBlockCount;
}

}  // namespace tilepool
