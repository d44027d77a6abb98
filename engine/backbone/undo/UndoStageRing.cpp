#include "engine/backbone/undo/UndoStageRing.h"

#include <new>
#include <thread>

#include "engine/backbone/undo/UndoFileStream.h"
#include "framework/core/AllocHooks.h"

namespace {

constexpr uint32_t kBuffers = 4;
// 510 pixel tiles to a write.
constexpr uint64_t kBufferBytes = 1u << 20;

}  // namespace

struct CUndoStageRing::Buffer {
  Buffer() = default;
  ~Buffer() { gCFree(bytes); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  uint8_t* bytes = nullptr;
  uint64_t at = 0;    // where its first byte belongs in the file
  uint64_t used = 0;  // bytes of room taken
  bool open = false;  // taking room; under the caller's lock
  // One hold while open, one per room not yet given back; the last release writes it.
  std::atomic<uint32_t> holds{0};
  // From opening until its bytes are written.
  std::atomic<bool> busy{false};
};

CUndoStageRing::CUndoStageRing() = default;
CUndoStageRing::~CUndoStageRing() = default;

bool CUndoStageRing::Allocate() {
  if (buffers_) return true;
  std::unique_ptr<Buffer[]> buffers(new (std::nothrow) Buffer[kBuffers]);
  if (!buffers) return false;
  for (uint32_t i = 0; i < kBuffers; ++i) {
    buffers[i].bytes = static_cast<uint8_t*>(gCAlloc(kBufferBytes));
    if (!buffers[i].bytes) return false;
  }
  buffers_ = std::move(buffers);
  return true;
}

void CUndoStageRing::Reset(int fd) {
  fd_ = fd;
  failed_.store(0);
  current_ = 0;
  if (!buffers_) return;
  for (uint32_t i = 0; i < kBuffers; ++i) {
    Buffer& b = buffers_[i];
    b.open = false;
    b.used = 0;
    b.holds.store(0);
    b.busy.store(false);
  }
}

bool CUndoStageRing::Take(uint32_t count, uint64_t at, Room* room, uint32_t* sealed) {
  *sealed = kNoWrite;
  if (count > kBufferBytes || !Allocate()) return false;
  Buffer* b = &buffers_[current_];
  if (b->open && b->used + count > kBufferBytes) {
    b->open = false;
    // Its rooms all given back already: the caller writes it once out of the lock.
    if (b->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) *sealed = current_;
    current_ = (current_ + 1) % kBuffers;
    b = &buffers_[current_];
  }
  if (!b->open) {
    // Rarely waited for: three more buffers fill while this one is written.
    while (b->busy.load(std::memory_order_acquire)) std::this_thread::yield();
    b->open = true;
    b->at = at;
    b->used = 0;
    b->holds.store(1, std::memory_order_relaxed);
    b->busy.store(true, std::memory_order_relaxed);
  }
  room->bytes = b->bytes + b->used;
  room->buffer = current_;
  b->used += count;
  b->holds.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void CUndoStageRing::Give(const Room& room) { Release(room.buffer); }

void CUndoStageRing::Release(uint32_t buffer) {
  if (buffers_[buffer].holds.fetch_sub(1, std::memory_order_acq_rel) == 1) Write(buffer);
}

void CUndoStageRing::Write(uint32_t buffer) {
  if (buffer == kNoWrite) return;
  Buffer& b = buffers_[buffer];
  if (UndoWriteAt(fd_, b.bytes, b.used, b.at) != 0) failed_.fetch_add(1);
  b.busy.store(false, std::memory_order_release);
}

gCStatus CUndoStageRing::Flush() {
  if (buffers_) {
    Buffer& b = buffers_[current_];
    if (b.open) {
      b.open = false;
      Release(current_);
    }
    for (uint32_t i = 0; i < kBuffers; ++i)
      while (buffers_[i].busy.load(std::memory_order_acquire)) std::this_thread::yield();
  }
  return failed_.load() != 0 ? kStatusReadWrite : kStatusOk;
}
