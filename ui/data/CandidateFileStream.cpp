/*
 * Serves reads from a buffered 512-byte block at the start of the file and goes to the descriptor
 * only for bytes beyond it. Fill loads that block once, on the first read, length or end query
 * after Open. position_ is the stream's only position, since pread leaves the descriptor's own
 * offset alone.
 */
#include "ui/data/CandidateFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/core/gCFPath.h"

CandidateFileStream::~CandidateFileStream() {
  if (fd_ >= 0) (void)::close(fd_);
}

gCStatus CandidateFileStream::Open(const gCFPath& path) {
  // A second Open on the same object is refused, so the buffered block and the length belong to
  // one file.
  if (fd_ >= 0) return kStatusOpenFailed;
  gCString text;
  path.GetPath(&text);
  const gCByteString name = text.ToFileName();
  if (text.IsEmpty() || name.Failed()) return kStatusOpenFailed;
  fd_ = ::open(name.CStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return fd_ < 0 ? kStatusOpenFailed : kStatusOk;
}

bool CandidateFileStream::Fill() {
  if (filled_) return true;
  if (fd_ < 0) return false;
  ssize_t got;
  do {
    got = ::pread(fd_, block_, kBlock, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  filled_ = true;
  blockBytes_ = static_cast<uint64_t>(got);
  // A 200-byte file gets its length here without an fstat. A full 512-byte read leaves length_ at
  // -1, as more may follow.
  if (blockBytes_ < kBlock) length_ = static_cast<int64_t>(blockBytes_);
  return true;
}

int64_t CandidateFileStream::GetLength() {
  if (fd_ < 0 || !Fill()) return -1;
  if (length_ < 0) {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    length_ = static_cast<int64_t>(st.st_size);
  }
  return length_;
}

uint32_t CandidateFileStream::IsEOF() {
  if (fd_ < 0 || !Fill()) return 1;
  if (position_ < blockBytes_) return 0;
  const int64_t length = GetLength();
  return length < 0 || position_ >= static_cast<uint64_t>(length) ? 1 : 0;
}

gCStatus CandidateFileStream::ReadCounted(void* buffer, uint64_t count, uint64_t* got) {
  if (got) *got = 0;
  if (fd_ < 0) return kStatusInvalidFile;
  if (!Fill()) return kStatusReadWrite;
  auto* out = static_cast<unsigned char*>(buffer);
  uint64_t done = 0;
  // At position 500 a request for 20 bytes takes 12 from the block, and the loop below asks the
  // file for the other 8 from offset 512.
  if (position_ < blockBytes_) {
    const uint64_t n = std::min(count, blockBytes_ - position_);
    std::memcpy(out, block_ + position_, static_cast<size_t>(n));
    done = n;
  }
  // Past the first block: straight from the file, only for a file that is longer.
  while (done < count && (length_ < 0 || position_ + done < static_cast<uint64_t>(length_))) {
    const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done),
                              static_cast<off_t>(position_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kStatusReadWrite;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  position_ += done;
  if (got) *got = done;
  return kStatusOk;
}

gCStatus CandidateFileStream::ReadBytes(void* buffer, uint64_t count) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (count == 0) return kStatusOk;
  const uint64_t start = position_;
  uint64_t got = 0;
  if (const gCStatus status = ReadCounted(buffer, count, &got)) return status;
  if (got == count) return kStatusOk;
  // A partial read is undone, so callers see either all the bytes or an unmoved position.
  position_ = start;  // nothing read
  return kStatusReadWrite;
}

gCStatus CandidateFileStream::GetPosition(uint64_t* position) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (position == nullptr) return kStatusBadParameter;
  *position = position_;
  return kStatusOk;
}

gCStatus CandidateFileStream::Seek(uint64_t position) {
  if (fd_ < 0) return kStatusInvalidFile;
  // The limit keeps position_ within the signed value Tell returns. Positions past the end are
  // accepted, and IsEOF then reports 1.
  if (position > static_cast<uint64_t>(INT64_MAX)) return kStatusBadParameter;
  position_ = position;
  return kStatusOk;
}

gCStatus CandidateFileStream::SeekToEnd() {
  const int64_t length = GetLength();
  if (length < 0) return kStatusReadWrite;
  position_ = static_cast<uint64_t>(length);
  return kStatusOk;
}
