#pragma once
#include <cstdint>

#include "framework/core/gCStream.h"

// The stream over one journal file descriptor (segment, staging or side file), made by the run
// folder exclusively. Writes gather in a 64 KB buffer, since the layers write their records
// field by field; Flush, a move of the position and every read hand them to the system, and a
// refused write is answered then with kStatusReadWrite.
class CUndoFileStream final : public gCStream {
 public:
  CUndoFileStream();
  ~CUndoFileStream() override;

  // Takes the descriptor (closing any held before).
  void Attach(int fd);
  // Writes out what is buffered and closes; kStatusReadWrite when those bytes were refused.
  gCStatus Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  gCStatus ReadBytes(void* buffer, uint64_t count) override;
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override;
  gCStatus ReadAnsiText(gCString* text) override;
  gCStatus ReadString(gCString* text) override;
  gCStatus ReadLine(gCString* text) override;
  gCStatus WriteBytes(const void* buffer, uint64_t count) override;
  gCStatus WriteAnsiText(const gCString& text, uint32_t lineEnd) override;
  gCStatus WriteString(const gCString& text, uint32_t lineEnd) override;
  gCStatus CopyFrom(gCStream* source, uint64_t offset, uint64_t count) override;
  gCStatus Rewind() override;
  gCStatus SeekToEnd() override;
  int64_t Tell() override;
  gCStatus GetPosition(uint64_t* position) override;
  gCStatus Seek(uint64_t position) override;
  // Sparse when it grows: the staging file is sized for a whole canvas at once.
  gCStatus SetLength(uint64_t length) override;
  uint32_t IsEOF() override;
  int64_t GetLength() override;
  gCStatus Flush() override;

 protected:
  bool IsUsable() const override { return fd_ >= 0; }

 private:
  gCStatus FlushBuffer();
  int fd_ = -1;
  uint64_t position_ = 0;
  uint8_t* buffer_ = nullptr;
  uint64_t bufferStart_ = 0;
  uint64_t buffered_ = 0;
};

// Writes at a fixed offset, for the staging file that worker threads fill side by side.
// kStatusReadWrite when not every byte could be written.
gCStatus UndoWriteAt(int fd, const void* bytes, uint64_t count, uint64_t offset);
gCStatus UndoReadAt(int fd, void* bytes, uint64_t count, uint64_t offset);

// Test hook standing in for a full disk: after `writes` more writes succeed, every journal write
// fails until cleared (-1). Counts WriteBytes calls, length changes and positioned writes.
void SetUndoWriteFailureAfter(int64_t writes);
