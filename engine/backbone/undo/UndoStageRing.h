#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/core/gCStatus.h"

class gCStream;

// The staged elements of one record, on their way to the staging files. They gather in chunk
// buffers that a caller holds while it stages: no lock and no shared counter per element, and
// a caller that is held up stalls nobody. A full chunk is written by the caller that filled it,
// chunk c into file c % files at (c / files) x chunk bytes, so that workers write side by side:
// the system lets only one buffered write into a file at a time. A caller done hands its chunk
// on for the next to go on filling, so a stroke of many small stagings still fills whole
// chunks; one caller's elements lie in the order it staged them. When the buffers cannot be
// had, every element of the record is written to its place in the first file on its own.
//
// A full chunk is kept in memory instead, while a record's first few chunks fit in kept buffers
// (reused from record to record): a whole-mask record then reaches the journal without passing
// through the staging files. A kept buffer that cannot be had sends its chunk to the file.
class CUndoStageRing {
 public:
  static constexpr uint32_t kMostFiles = 8;
  static constexpr uint32_t kMostKeptChunks = 64;
  struct Slot;

  // One thread's run of elements, from its first to the end of its call; not shared.
  class Caller {
   public:
    explicit Caller(CUndoStageRing& ring);
    ~Caller();
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    // Room for `count` bytes (at most a chunk) to fill in place; null without the buffers,
    // the caller then hands its bytes to Put.
    uint8_t* Room(uint32_t count);
    // Gives back the room just taken, unfilled.
    void Unroom(uint32_t count);
    gCStatus Put(const void* bytes, uint32_t count);
    // kStatusReadWrite when a write this caller made failed; the record is failed then.
    gCStatus GetStatus() const { return status_; }

   private:
    CUndoStageRing& ring_;
    Slot* slot_ = nullptr;
    uint64_t added_ = 0;
    gCStatus status_ = kStatusOk;
    bool buffered_;
  };

  CUndoStageRing();
  ~CUndoStageRing();
  CUndoStageRing(const CUndoStageRing&) = delete;
  CUndoStageRing& operator=(const CUndoStageRing&) = delete;

  // The files the chunks are spread over (at least one) and the bytes a record may stage
  // without running out of chunk places (a canvas's every tile). Main thread, between records.
  void SetFiles(const int* fds, uint32_t count, uint64_t canvasBytes);
  uint32_t GetFileCount() const { return fileCount_; }
  // Chunks a stream of `bytes` fills, and the bytes one file needs to hold it.
  uint64_t ChunksFor(uint64_t bytes) const;
  uint64_t FileBytesFor(uint64_t bytes) const;
  // Test hook: chunks of this many bytes (0: the default; at least 4096), from the next
  // SetFiles on.
  void SetChunkBytes(uint64_t bytes);
  // Chunks of one record kept in memory at most (at most kMostKeptChunks; 0: every chunk goes
  // to the files), from the next Reset on; a smaller count frees the buffers beyond it.
  void SetKeptChunks(uint32_t count);
  // Chunks of the last flushed record that were kept in memory.
  uint64_t GetKeptChunks() const { return lastKept_; }

  // A new record, nothing staged. Main thread, no caller alive.
  void Reset();
  // Bytes staged by callers that have ended.
  uint64_t GetStaged() const { return staged_.load(std::memory_order_acquire); }
  // Main thread, once the callers end (waited for): writes the chunks still open. Then the
  // staged bytes read back as one stream. kStatusReadWrite when any write of this record
  // failed.
  gCStatus Flush();
  gCStatus Read(void* bytes, uint64_t count, uint64_t at) const;
  // The staged bytes appended to `to` in their order: kept chunks straight from memory, the
  // rest read back through `piece` (`pieceBytes` long, or larger when one can be had).
  gCStatus WriteTo(gCStream* to, uint8_t* piece, uint64_t pieceBytes) const;

 private:
  enum : uint8_t { kUndecided, kBuffered, kDirect };

  bool Buffered();
  bool Allocate();
  void Free();
  void FreeKept(uint32_t from);
  // The chunk kept in memory when a kept buffer can be had; else false, the chunk unchanged.
  bool Keep(Slot* slot);
  Slot* Acquire();
  gCStatus Seal(Slot* slot);
  int FileOf(uint64_t chunk) const { return fds_[chunk % fileCount_]; }
  uint64_t PlaceOf(uint64_t chunk) const { return chunk / fileCount_ * chunkBytes_; }

  int fds_[kMostFiles] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t fileCount_ = 0;
  uint64_t chunkBytes_;
  uint64_t wantedChunkBytes_;
  uint64_t chunkPlaces_ = 0;
  uint64_t wantedChunkPlaces_ = 0;
  std::unique_ptr<Slot[]> slots_;
  // Per chunk: its bytes (set when it is written), then its start in the stream (at Flush).
  uint64_t* chunkUsed_ = nullptr;
  uint64_t* chunkStart_ = nullptr;
  // Per chunk: its bytes in memory when kept, else null (set when it is sealed).
  uint8_t** chunkMemory_ = nullptr;
  // Buffers that take the place of a slot's buffer whose chunk is kept; claimed by index.
  uint8_t* kept_[kMostKeptChunks] = {};
  uint64_t lastKept_ = 0;
  uint32_t keptChunks_;
  uint32_t wantedKeptChunks_;
  std::atomic<uint32_t> nextKept_{0};
  uint64_t flushedChunks_ = 0;
  std::mutex modeLock_;
  std::atomic<uint8_t> mode_{kUndecided};
  std::atomic<uint64_t> nextChunk_{0};
  std::atomic<uint64_t> nextDirect_{0};
  std::atomic<uint64_t> staged_{0};
  std::atomic<uint32_t> active_{0};
  std::atomic<uint32_t> failed_{0};
};
