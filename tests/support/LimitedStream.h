#pragma once
// A memory stream that cannot be written beyond `limit` bytes, like a full disk: a write that
// would pass it answers `failure` and writes nothing. Writes below the limit (a length field
// filled in later) still go through.
#include <cstdint>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"

namespace testsupport {

class LimitedStream final : public gCStream {
 public:
  explicit LimitedStream(uint64_t limit, gCStatus failure = kStatusNotWritten)
      : gCStream(StreamKind::kMemory), limit_(limit), failure_(failure) {}
  gCStatus WriteBytes(const void* buffer, uint64_t count) override {
    const int64_t at = inner_.Tell();
    if (at < 0 || static_cast<uint64_t>(at) + count > limit_) return failure_;
    return inner_.WriteBytes(buffer, count);
  }
  gCStatus ReadBytes(void* buffer, uint64_t count) override {
    return inner_.ReadBytes(buffer, count);
  }
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override {
    return inner_.ReadCounted(buffer, count, got);
  }
  gCStatus ReadAnsiText(gCString* text) override { return inner_.ReadAnsiText(text); }
  gCStatus ReadString(gCString* text) override { return inner_.ReadString(text); }
  gCStatus ReadLine(gCString* text) override { return inner_.ReadLine(text); }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return failure_; }
  gCStatus WriteString(const gCString&, uint32_t) override { return failure_; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return failure_; }
  gCStatus Rewind() override { return inner_.Rewind(); }
  gCStatus SeekToEnd() override { return inner_.SeekToEnd(); }
  int64_t Tell() override { return inner_.Tell(); }
  gCStatus GetPosition(uint64_t* position) override { return inner_.GetPosition(position); }
  gCStatus Seek(uint64_t position) override { return inner_.Seek(position); }
  gCStatus SetLength(uint64_t length) override { return inner_.SetLength(length); }
  uint32_t IsEOF() override { return inner_.IsEOF(); }
  int64_t GetLength() override { return inner_.GetLength(); }

 protected:
  bool IsUsable() const override { return true; }

 private:
  gCMemFile inner_;
  uint64_t limit_;
  gCStatus failure_;
};

}  // namespace testsupport
