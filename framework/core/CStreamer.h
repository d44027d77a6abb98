#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;

// Where a CStreamer seek is measured from.
enum class StreamerOrigin : uint32_t { kSet = 0, kCurrent = 1, kEnd = 2 };

// The window through which image codecs read and write a stream: position 0 of the adapter is
// the stream's position when the adapter was made, so a codec works the same on a file, on a
// memory stream, or on an image embedded in a larger stream. The stream is not owned; the
// adapter lives in the scope of the code that hands it to a codec. Without a stream every
// operation does nothing and answers kStatusOk.
class CStreamer {
 public:
  explicit CStreamer(gCStream* stream);
  CStreamer(const CStreamer&) = delete;
  CStreamer& operator=(const CStreamer&) = delete;

  // Up to `count` bytes from the stream's position; `*got` says how many (0 at the end). A
  // failed read answers its status and leaves `*got` 0.
  gCStatus Read(void* buffer, uint64_t count, uint64_t* got);
  // All `count` bytes at the stream's position, or the stream's failure.
  gCStatus Write(const void* buffer, uint64_t count, uint64_t* written);
  // Moves to `move` from the adapter's start, the position or the stream's end (an unknown
  // origin means the start) and reports the new adapter position. kStatusBadParameter for a
  // place before the adapter's start; else the stream's seek status.
  gCStatus Seek(int64_t move, uint32_t origin, uint64_t* newPosition);
  // Makes the data end `size` bytes after the adapter's start: a file is cut or extended, an
  // owned memory stream only extended, a caller's memory block left alone. The position stays.
  gCStatus SetSize(uint64_t size);
  // The size of the stream past the adapter's start when the adapter was made.
  gCStatus Stat(uint64_t* size) const;

  int64_t GetBase() const { return base_; }

 private:
  gCStream* stream_;
  int64_t base_ = 0;
  uint64_t createdSize_ = 0;
};
