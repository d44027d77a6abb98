#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"

// Staged elements on their way to the staging file, in a few buffers used in turn. A caller
// takes room under the journal's lock (a few instructions), fills it with no lock held while
// others fill theirs, and gives it back; a full buffer is written at its place by whoever gives
// back its last room, while the next buffer fills. Elements keep the order their room was taken
// in, so one caller stages the same bytes as with a single buffer.
class CUndoStageRing {
 public:
  struct Room {
    uint8_t* bytes = nullptr;
    uint32_t buffer = 0;
  };
  static constexpr uint32_t kNoWrite = ~0u;

  CUndoStageRing();
  ~CUndoStageRing();
  CUndoStageRing(const CUndoStageRing&) = delete;
  CUndoStageRing& operator=(const CUndoStageRing&) = delete;

  // A new record staged into `fd`, nothing taken. Main thread.
  void Reset(int fd);
  // Under the caller's lock: room for `count` bytes that belong at file offset `at`. False when
  // the buffers cannot be had (the caller then writes for itself). `sealed` receives a buffer
  // that filled and that the caller writes with Write once it has let go of the lock, or
  // kNoWrite.
  bool Take(uint32_t count, uint64_t at, Room* room, uint32_t* sealed);
  // Any thread, no lock.
  void Give(const Room& room);
  void Write(uint32_t buffer);
  // Main thread, nothing taken: writes what is gathered. kStatusReadWrite when any write of
  // this record failed.
  gCStatus Flush();
  uint32_t GetFailedWrites() const { return failed_.load(); }

 private:
  struct Buffer;
  // Drops one hold; the last one writes the buffer.
  void Release(uint32_t buffer);
  bool Allocate();

  std::unique_ptr<Buffer[]> buffers_;
  uint32_t current_ = 0;
  int fd_ = -1;
  std::atomic<uint32_t> failed_{0};
};
