#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCStream.h"

class gCFPath;

// A read-only stream over a library candidate for its file test. A rescan opens every file of
// a library, so this one costs what a plain open and read cost: the first block is read on the
// first request, a file shorter than the block learns its length from that read, and only a
// test that reads past the block pays for more. Writes are refused.
class CandidateFileStream final : public gCStream {
 public:
  static constexpr uint64_t kBlock = 512;

  CandidateFileStream() : gCStream(StreamKind::kFile) {}
  ~CandidateFileStream() override;
  CandidateFileStream(const CandidateFileStream&) = delete;
  CandidateFileStream& operator=(const CandidateFileStream&) = delete;

  // Opens the file for reading without waiting on a pipe: kStatusOpenFailed when it cannot be.
  gCStatus Open(const gCFPath& path);

  gCStatus ReadBytes(void* buffer, uint64_t count) override;
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override;
  gCStatus ReadAnsiText(gCString* text) override { return AnsiLineRead(text); }
  gCStatus ReadString(gCString* text) override {
    return IsTextMode8() ? AnsiLineRead(text) : PairLineRead(text);
  }
  gCStatus ReadLine(gCString* text) override {
    return IsTextMode8() ? AnsiLineRead(text) : BreakLineRead(text);
  }
  gCStatus WriteBytes(const void*, uint64_t) override { return kStatusReadWrite; }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusReadWrite; }
  gCStatus WriteString(const gCString&, uint32_t) override { return kStatusReadWrite; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusReadWrite; }
  gCStatus Rewind() override { return Seek(0); }
  gCStatus SeekToEnd() override;
  int64_t Tell() override { return fd_ < 0 ? -1 : static_cast<int64_t>(position_); }
  gCStatus GetPosition(uint64_t* position) override;
  gCStatus Seek(uint64_t position) override;
  gCStatus SetLength(uint64_t) override { return kStatusReadWrite; }
  uint32_t IsEOF() override;
  int64_t GetLength() override;

 protected:
  bool IsUsable() const override { return fd_ >= 0; }

 private:
  // Reads the first block once; false when the read fails.
  bool Fill();

  int fd_ = -1;
  uint64_t position_ = 0;
  unsigned char block_[kBlock] = {};
  uint64_t blockBytes_ = 0;
  bool filled_ = false;
  // -1 until known: from a short first read, else from the system when asked.
  int64_t length_ = -1;
};
