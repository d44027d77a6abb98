#include "engine/cells/detail/TilePool.h"

#include <sys/mman.h>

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

struct Block {
  uintptr_t base;
  uint32_t freeSlots;  // one bit a tile
};

// Blocks sorted by address, so a freed tile finds its block by a binary search.
std::mutex gLock;
Block** gBlocks = nullptr;
uint32_t gBlockCount = 0;
uint32_t gBlockRoom = 0;

// A 2 MB mapping on a 2 MB boundary: mapped twice as large, the ends given back.
uintptr_t MapBlock() {
  const size_t span = 2 * kBlockBytes;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return 0;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t base = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
  if (base != start) (void)::munmap(mapped, base - start);  // unmapping a part cannot fail here
  const uintptr_t tail = start + span - (base + kBlockBytes);
  if (tail != 0) (void)::munmap(reinterpret_cast<void*>(base + kBlockBytes), tail);
#if defined(MADV_HUGEPAGE)
  // Only advice: where large pages are off or short, the block faults in small pages.
  (void)::madvise(reinterpret_cast<void*>(base), kBlockBytes, MADV_HUGEPAGE);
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

void* TakeSlot(Block* block) {
  const auto slot = static_cast<uint32_t>(__builtin_ctz(block->freeSlots));
  block->freeSlots &= ~(1u << slot);
  return reinterpret_cast<void*>(block->base + slot * kPaintTileBytes);
}

void GiveLocked(void* tile) {
  const auto address = reinterpret_cast<uintptr_t>(tile);
  const uint32_t at = Find(address & ~(kBlockBytes - 1));
  Block* block = gBlocks[at];
  block->freeSlots |= 1u << ((address - block->base) / kPaintTileBytes);
  if (block->freeSlots == kAllFree) Release(at);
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
    auto* block = static_cast<Block*>(gCAlloc(sizeof(Block)));
    const uintptr_t base = block ? MapBlock() : 0;
    bool listed = false;
    if (base != 0) {
      block->base = base;
      block->freeSlots = kAllFree;
      listed = Insert(block);
    }
    if (!listed) {
      if (base != 0) (void)::munmap(reinterpret_cast<void*>(base), kBlockBytes);
      gCFree(block);
      while (taken != 0) GiveLocked(out[--taken]);
      return false;
    }
    while (block->freeSlots != 0 && taken < count) out[taken++] = TakeSlot(block);
  }
  return true;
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

uint32_t BlockCount() {
  std::lock_guard<std::mutex> hold(gLock);
  return gBlockCount;
}

}  // namespace tilepool
