#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/detail/PageFileIO.h"
#include "engine/cells/detail/TilePool.h"
#include "framework/core/gCFPath.h"

// Page file: the u32 slot count, then each present tile's 131072 bytes in slot order, raw.

namespace {
constexpr uint32_t kTileRun = 64;
// Maps paging in at least this many tiles (8 MB) take them from the tile pool.
constexpr uint32_t kPoolFrom = 64;

// Paging out is there to shrink the process. Once the C library has raised its mapping threshold
// (at the first free of a mapped block), tiles come from its heap, and freed heap blocks stay
// with the process until it is told to hand back their pages: one call, which releases each
// free run of pages, so the tiles of a map, freed side by side, go back in a few system calls.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);  // 0 only says nothing could be released
#endif
}
}  // namespace

gCStatus CPaintCellMap::PageOut() {
  std::lock_guard<std::mutex> hold(lock_);
  if (pageFile_) return kStatusOk;
  // Walkers hold pointers into the tiles.
  if (holders_ != 0) return kStatusInvalidObject;
  return PageOutLocked();
}

gCStatus CPaintCellMap::PageOutLocked() {
  auto* ref = new gCFRef();
  if (!ref) return kStatusCreateFailed;
  int fd = -1;
  gCStatus status = pagefile::Create(ref, &fd);
  if (status != kStatusOk) {
    delete ref;
    return status;
  }
  const auto count = static_cast<uint32_t>(tileCount_);
  const uint8_t countBytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count >> 16),
                                 static_cast<uint8_t>(count >> 24)};
  status = pagefile::Write(fd, 0, countBytes, 4);
  // Tiles go out in runs, a few system calls for the whole map.
  uint64_t offset = 4;
  const void* run[kTileRun];
  uint32_t inRun = 0;
  for (int32_t i = 0; i <= tileCount_ && status == kStatusOk; ++i) {
    const CPaintCellTile* tile =
        i < tileCount_ ? tiles_[i].load(std::memory_order_acquire) : nullptr;
    if (tile) run[inRun++] = tile->cells;
    if (inRun == kTileRun || (i == tileCount_ && inRun != 0)) {
      status = pagefile::WriteBlocks(fd, offset, run, inRun, kPaintTileBytes);
      offset += inRun * kPaintTileBytes;
      inRun = 0;
    }
  }
  const gCStatus closed = pagefile::Close(fd);
  if (status == kStatusOk) status = closed;
  if (status != kStatusOk) {
    pagefile::Delete(*ref);
    delete ref;
    return status;
  }
  offset = 4;
  {
    tilepool::ReleaseBatch batch;
    for (int32_t i = 0; i < tileCount_; ++i) {
      CPaintCellTile* tile = tiles_[i].exchange(nullptr, std::memory_order_acq_rel);
      if (!tile) continue;
      delete tile;
      pageOffsets_[i] = offset;
      offset += kPaintTileBytes;
    }
  }
  pageFile_ = ref;
  ReturnFreedMemory();
  return kStatusOk;
}

gCStatus CPaintCellMap::PageIn() {
  std::lock_guard<std::mutex> hold(lock_);
  // Whoever asks now wants the map resident after the holders are done too.
  holdersPagedIn_ = false;
  if (!pageFile_) return kStatusOk;
  return PageInLocked();
}

gCStatus CPaintCellMap::PageInLocked() {
  int fd = -1;
  gCStatus status = pagefile::Open(*pageFile_, false, &fd);
  if (status != kStatusOk) return status;
  uint32_t count = 0;
  for (int32_t i = 0; i < tileCount_; ++i) count += pageOffsets_[i] != 0 ? 1u : 0u;
  // A large map's tiles all at once from the pool's blocks, which the reads fault in a block at
  // a time instead of a page at a time. A small map's few faults cost little, and a block
  // mostly empty would still hold a whole large page: its tiles come one by one.
  void** memory = nullptr;
  if (count >= kPoolFrom) {
    memory = static_cast<void**>(gCAlloc(static_cast<uint64_t>(count) * sizeof(void*)));
    if (!memory || !tilepool::Take(memory, count)) {
      gCFree(memory);
      (void)pagefile::Close(fd);  // read only
      return kStatusCreateFailed;
    }
  }
  // Tiles that lie one after the other in the file come back in one system call.
  void* run[kTileRun];
  uint32_t inRun = 0;
  uint64_t runStart = 0;
  auto flush = [&] {
    if (inRun != 0 && status == kStatusOk)
      status = pagefile::ReadBlocks(fd, runStart, run, inRun, kPaintTileBytes);
    inRun = 0;
  };
  uint32_t made = 0;
  for (int32_t i = 0; i < tileCount_ && status == kStatusOk; ++i) {
    if (pageOffsets_[i] == 0) continue;
    // Not cleared: the read fills every byte.
    auto* tile = memory ? new (memory[made++]) CPaintCellTile : new CPaintCellTile;
    if (!tile) {
      status = kStatusCreateFailed;
      break;
    }
    tiles_[i].store(tile, std::memory_order_release);
    if (inRun == kTileRun || (inRun != 0 && pageOffsets_[i] != runStart + inRun * kPaintTileBytes))
      flush();
    if (inRun == 0) runStart = pageOffsets_[i];
    run[inRun++] = tile->cells;
  }
  flush();
  // Read only: a failed close loses nothing.
  (void)pagefile::Close(fd);
  if (status != kStatusOk) {
    // Back to paged and whole: the offsets were never touched.
    DeleteTiles();
    if (memory) {
      for (uint32_t i = made; i < count; ++i) (void)tilepool::Give(memory[i]);  // pool tiles
    }
    gCFree(memory);
    return status;
  }
  gCFree(memory);
  pagefile::Delete(*pageFile_);
  delete pageFile_;
  pageFile_ = nullptr;
  std::memset(pageOffsets_, 0, static_cast<size_t>(tileCount_) * 8);
  return kStatusOk;
}

gCStatus CPaintCellMap::StoreTile(int32_t index, const CPaintCellTile* tile) {
  if (index < 0 || index >= tileCount_) return kStatusBadParameter;
  if (!tile) return kStatusOk;
  if (!pageFile_) {
    CPaintCellTile* target = GetTileUnlocked(index, 0);
    if (!target) return kStatusNoMemory;
    if (target != tile) std::memcpy(target->cells, tile->cells, kPaintTileBytes);
    return kStatusOk;
  }
  int fd = -1;
  gCStatus status = pagefile::Open(*pageFile_, true, &fd);
  if (status != kStatusOk) return status;
  uint64_t offset = pageOffsets_[index];
  if (offset == 0) status = pagefile::Length(fd, &offset);
  if (status == kStatusOk) status = pagefile::Write(fd, offset, tile->cells, kPaintTileBytes);
  const gCStatus closed = pagefile::Close(fd);
  if (status == kStatusOk) status = closed;
  if (status == kStatusOk) pageOffsets_[index] = offset;
  return status;
}

gCStatus CPaintCellMap::HoldResident() {
  std::lock_guard<std::mutex> hold(lock_);
  ++holders_;
  if (!pageFile_) return kStatusOk;
  const gCStatus status = PageInLocked();
  if (status == kStatusOk) holdersPagedIn_ = true;
  return status;
}

void CPaintCellMap::ReleaseResident() {
  std::lock_guard<std::mutex> hold(lock_);
  if (holders_ == 0 || --holders_ != 0 || !holdersPagedIn_) return;
  holdersPagedIn_ = false;
  // A failure leaves the map resident and whole; paging out again is only a saving of memory.
  (void)PageOutLocked();
}
