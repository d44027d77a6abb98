#include "engine/backbone/undo/UndoStageRing.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "engine/backbone/undo/UndoFileStream.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCStream.h"

namespace {

// 510 pixel tiles to a chunk, a page-aligned write.
constexpr uint64_t kChunkBytes = 1u << 20;
constexpr uint64_t kLeastChunkBytes = 4096;
// Twice the workers that stage side by side: each holds one chunk while it fills it and
// writes it, and those handed on wait for the next caller.
constexpr size_t kSlots = 16;
// Chunk places beyond a canvas's tiles: the chunks open at a flush and sticker records.
constexpr uint64_t kSpareChunks = kSlots + 64;
// Kept in memory by default: a whole-mask record of a 4000 x 3000 painting (twelve chunks) and
// a stroke of some 8000 tiles; the buffers stay from record to record, as the slots' do.
constexpr uint32_t kKeptChunks = 16;
// The piece the staging files are read back in, when one can be had.
constexpr size_t kReadBackPiece = size_t{1} << 20;

enum : uint8_t { kSlotFree, kSlotOpen, kSlotHeld };

}  // namespace

struct CUndoStageRing::Slot {
  uint8_t* bytes = nullptr;
  uint64_t chunk = 0;
  uint64_t used = 0;
  std::atomic<uint8_t> state{kSlotFree};
};

CUndoStageRing::CUndoStageRing()
    : chunkBytes_(kChunkBytes),
      wantedChunkBytes_(kChunkBytes),
      keptChunks_(kKeptChunks),
      wantedKeptChunks_(kKeptChunks) {}

CUndoStageRing::~CUndoStageRing() { Free(); }

void CUndoStageRing::SetFiles(const int* fds, uint32_t count, uint64_t canvasBytes) {
  fileCount_ = fds ? std::min(count, kMostFiles) : 0;
  for (uint32_t i = 0; i < kMostFiles; ++i) fds_[i] = i < fileCount_ ? fds[i] : -1;
  // A chunk is written once the next element does not fit: at least half full.
  wantedChunkPlaces_ = 2 * ChunksFor(canvasBytes) + kSpareChunks;
}

uint64_t CUndoStageRing::ChunksFor(uint64_t bytes) const {
  return (bytes + wantedChunkBytes_ - 1) / wantedChunkBytes_;
}

uint64_t CUndoStageRing::FileBytesFor(uint64_t bytes) const {
  const uint64_t files = std::max<uint64_t>(fileCount_, 1);
  return (ChunksFor(bytes) + files - 1) / files * wantedChunkBytes_;
}

void CUndoStageRing::SetChunkBytes(uint64_t bytes) {
  wantedChunkBytes_ = bytes > 0 ? std::max(bytes, kLeastChunkBytes) : kChunkBytes;
}

void CUndoStageRing::SetKeptChunks(uint32_t count) {
  wantedKeptChunks_ = std::min(count, kMostKeptChunks);
}

bool CUndoStageRing::Allocate() {
  if (slots_) return true;
  std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[kSlots]);
  if (!slots) return false;
  // A buffer each, since a kept chunk's buffer changes places with a kept buffer.
  bool all = true;
  for (size_t i = 0; i < kSlots && all; ++i) {
    slots[i].bytes = static_cast<uint8_t*>(gCAlloc(chunkBytes_));
    all = slots[i].bytes != nullptr;
  }
  slots_ = std::move(slots);
  chunkUsed_ = static_cast<uint64_t*>(gCAlloc(2 * chunkPlaces_ * sizeof(uint64_t)));
  chunkMemory_ = static_cast<uint8_t**>(gCAlloc(chunkPlaces_ * sizeof(uint8_t*)));
  if (!all || !chunkUsed_ || !chunkMemory_) {
    Free();
    return false;
  }
  chunkStart_ = chunkUsed_ + chunkPlaces_;
  return true;
}

void CUndoStageRing::Free() {
  if (slots_) {
    for (size_t i = 0; i < kSlots; ++i) gCFree(slots_[i].bytes);
  }
  slots_.reset();
  gCFree(chunkUsed_);
  gCFree(chunkMemory_);
  chunkUsed_ = nullptr;
  chunkStart_ = nullptr;
  chunkMemory_ = nullptr;
  FreeKept(0);
}

void CUndoStageRing::FreeKept(uint32_t from) {
  for (uint32_t i = from; i < kMostKeptChunks; ++i) {
    gCFree(kept_[i]);
    kept_[i] = nullptr;
  }
}

void CUndoStageRing::Reset() {
  if (wantedChunkBytes_ != chunkBytes_ || wantedChunkPlaces_ != chunkPlaces_) {
    Free();
    chunkBytes_ = wantedChunkBytes_;
    chunkPlaces_ = wantedChunkPlaces_;
  }
  if (wantedKeptChunks_ < keptChunks_) FreeKept(wantedKeptChunks_);
  keptChunks_ = wantedKeptChunks_;
  nextKept_.store(0);
  nextChunk_.store(0);
  nextDirect_.store(0);
  staged_.store(0);
  failed_.store(0);
  flushedChunks_ = 0;
  if (slots_) {
    for (size_t i = 0; i < kSlots; ++i) {
      slots_[i].used = 0;
      slots_[i].state.store(kSlotFree);
    }
  }
  // Buffers missing before are asked for again by the record's first caller.
  mode_.store(slots_ ? kBuffered : kUndecided);
}

// Decided once per record, so that no record is part buffered and part written straight.
bool CUndoStageRing::Buffered() {
  uint8_t mode = mode_.load(std::memory_order_acquire);
  if (mode == kUndecided) {
    std::lock_guard<std::mutex> hold(modeLock_);
    mode = mode_.load(std::memory_order_relaxed);
    if (mode == kUndecided) {
      mode = Allocate() ? kBuffered : kDirect;
      mode_.store(mode, std::memory_order_release);
    }
  }
  return mode == kBuffered;
}

// A chunk handed on first, so that chunks fill whole; else a free buffer starts the next
// chunk. Waits only while every buffer is held by a caller filling or writing it.
CUndoStageRing::Slot* CUndoStageRing::Acquire() {
  for (;;) {
    for (size_t i = 0; i < kSlots; ++i) {
      uint8_t open = kSlotOpen;
      if (slots_[i].state.load(std::memory_order_relaxed) == kSlotOpen &&
          slots_[i].state.compare_exchange_strong(open, kSlotHeld, std::memory_order_acquire))
        return &slots_[i];
    }
    for (size_t i = 0; i < kSlots; ++i) {
      uint8_t free = kSlotFree;
      if (slots_[i].state.load(std::memory_order_relaxed) == kSlotFree &&
          slots_[i].state.compare_exchange_strong(free, kSlotHeld, std::memory_order_acquire)) {
        slots_[i].chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed);
        slots_[i].used = 0;
        return &slots_[i];
      }
    }
    std::this_thread::yield();
  }
}

// Each kept buffer is claimed by one caller alone, by its index, so keeping takes no lock.
bool CUndoStageRing::Keep(Slot* slot) {
  const uint32_t i = nextKept_.fetch_add(1, std::memory_order_relaxed);
  if (i >= keptChunks_) return false;
  if (!kept_[i]) kept_[i] = static_cast<uint8_t*>(gCAlloc(chunkBytes_));
  if (!kept_[i]) return false;
  std::swap(slot->bytes, kept_[i]);
  chunkMemory_[slot->chunk] = kept_[i];
  return true;
}

// Keeps or writes a held chunk and frees its buffer.
gCStatus CUndoStageRing::Seal(Slot* slot) {
  gCStatus status = kStatusOk;
  if (slot->chunk >= chunkPlaces_) {
    status = kStatusReadWrite;  // more than the canvas's tiles: the record fails
  } else {
    chunkUsed_[slot->chunk] = slot->used;
    chunkMemory_[slot->chunk] = nullptr;
    if (slot->used > 0 && !Keep(slot))
      status = UndoWriteAt(FileOf(slot->chunk), slot->bytes, slot->used, PlaceOf(slot->chunk));
  }
  if (status != 0) failed_.fetch_add(1);
  slot->state.store(kSlotFree, std::memory_order_release);
  return status;
}

CUndoStageRing::Caller::Caller(CUndoStageRing& ring) : ring_(ring), buffered_(ring.Buffered()) {
  ring_.active_.fetch_add(1, std::memory_order_relaxed);
}

CUndoStageRing::Caller::~Caller() {
  if (slot_) slot_->state.store(kSlotOpen, std::memory_order_release);
  ring_.staged_.fetch_add(added_, std::memory_order_relaxed);
  ring_.active_.fetch_sub(1, std::memory_order_release);
}

uint8_t* CUndoStageRing::Caller::Room(uint32_t count) {
  if (!buffered_ || count > ring_.chunkBytes_) return nullptr;
  if (!slot_) slot_ = ring_.Acquire();
  // A chunk handed on may be too full for this element as well.
  while (slot_->used + count > ring_.chunkBytes_) {
    const gCStatus status = ring_.Seal(slot_);
    if (status != 0) status_ = status;
    slot_ = ring_.Acquire();
  }
  uint8_t* room = slot_->bytes + slot_->used;
  slot_->used += count;
  added_ += count;
  return room;
}

void CUndoStageRing::Caller::Unroom(uint32_t count) {
  if (!slot_) return;
  slot_->used -= count;
  added_ -= count;
}

gCStatus CUndoStageRing::Caller::Put(const void* bytes, uint32_t count) {
  if (buffered_) {
    uint8_t* room = Room(count);
    if (!room) {
      ring_.failed_.fetch_add(1);
      status_ = kStatusReadWrite;
      return status_;
    }
    std::memcpy(room, bytes, count);
    return status_;
  }
  gCStatus status = kStatusInvalidFile;
  if (ring_.fileCount_ > 0) {
    const uint64_t at = ring_.nextDirect_.fetch_add(count, std::memory_order_relaxed);
    status = UndoWriteAt(ring_.fds_[0], bytes, count, at);
  }
  added_ += count;
  if (status != 0) {
    ring_.failed_.fetch_add(1);
    status_ = status;
  }
  return status;
}

gCStatus CUndoStageRing::Flush() {
  // Callers still staging are waited for.
  lastKept_ = 0;
  while (active_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  if (mode_.load(std::memory_order_acquire) == kBuffered) {
    for (size_t i = 0; i < kSlots; ++i) {
      Slot& slot = slots_[i];
      if (slot.state.load(std::memory_order_acquire) != kSlotOpen) continue;
      slot.state.store(kSlotHeld, std::memory_order_relaxed);
      (void)Seal(&slot);  // counted in failed_
    }
    flushedChunks_ = std::min(nextChunk_.load(), chunkPlaces_);
    uint64_t start = 0;
    lastKept_ = 0;
    for (uint64_t c = 0; c < flushedChunks_; ++c) {
      chunkStart_[c] = start;
      start += chunkUsed_[c];
      lastKept_ += chunkMemory_[c] != nullptr;
    }
  }
  return failed_.load() != 0 ? kStatusReadWrite : kStatusOk;
}

gCStatus CUndoStageRing::Read(void* bytes, uint64_t count, uint64_t at) const {
  if (fileCount_ == 0) return kStatusInvalidFile;
  if (mode_.load(std::memory_order_acquire) != kBuffered)
    return UndoReadAt(fds_[0], bytes, count, at);
  auto* to = static_cast<uint8_t*>(bytes);
  uint64_t chunk = static_cast<uint64_t>(
      std::upper_bound(chunkStart_, chunkStart_ + flushedChunks_, at) - chunkStart_);
  chunk = chunk > 0 ? chunk - 1 : 0;
  for (uint64_t left = count; left > 0; ++chunk) {
    if (chunk >= flushedChunks_) return kStatusReadWrite;
    const uint64_t inside = at - chunkStart_[chunk];
    if (inside >= chunkUsed_[chunk]) continue;  // an empty chunk
    const uint64_t n = std::min(left, chunkUsed_[chunk] - inside);
    if (chunkMemory_[chunk]) {
      std::memcpy(to, chunkMemory_[chunk] + inside, static_cast<size_t>(n));
    } else {
      const gCStatus status = UndoReadAt(FileOf(chunk), to, n, PlaceOf(chunk) + inside);
      if (status != 0) return status;
    }
    to += n;
    at += n;
    left -= n;
  }
  return kStatusOk;
}

gCStatus CUndoStageRing::WriteTo(gCStream* to, uint8_t* piece, uint64_t pieceBytes) const {
  if (fileCount_ == 0) return kStatusInvalidFile;
  const bool buffered = mode_.load(std::memory_order_acquire) == kBuffered;
  // Pieces that pass the stream's buffer go to the file as they are; the large one is asked
  // for only when a chunk lies on a file.
  uint8_t* large = nullptr;
  bool askedLarge = false;
  const auto readBack = [&](int fd, uint64_t at, uint64_t count) {
    if (!askedLarge && count > pieceBytes) {
      askedLarge = true;
      large = static_cast<uint8_t*>(gCAlloc(kReadBackPiece));
    }
    uint8_t* through = large ? large : piece;
    const uint64_t size = large ? kReadBackPiece : pieceBytes;
    gCStatus status = kStatusOk;
    for (uint64_t done = 0; status == 0 && done < count; done += size) {
      const uint64_t n = std::min(size, count - done);
      status = UndoReadAt(fd, through, n, at + done);
      if (status == 0) status = to->WriteBytes(through, n);
    }
    return status;
  };
  gCStatus status = kStatusOk;
  if (!buffered) {
    status = readBack(fds_[0], 0, GetStaged());
  } else {
    for (uint64_t c = 0; c < flushedChunks_ && status == 0; ++c) {
      if (chunkUsed_[c] == 0) continue;
      status = chunkMemory_[c] ? to->WriteBytes(chunkMemory_[c], chunkUsed_[c])
                               : readBack(FileOf(c), PlaceOf(c), chunkUsed_[c]);
    }
  }
  gCFree(large);
  return status;
}
