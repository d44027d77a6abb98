/*
 * Journal bytes pass through here between the undo manager and a raw file descriptor. Sequential
 * writes gather in one memory block that stands for a run of the file beginning at bufferStart_,
 * while position_ tracks where the next read or write falls. Reads, length changes and closing
 * write that run out first, so the file holds it before they act. UndoWriteAt and UndoReadAt
 * bypass the block and the position, which lets several threads use one descriptor at separate
 * offsets. The stream's own state has no lock, so a stream serves one thread at a time.
 */
#include "engine/backbone/undo/UndoFileStream.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCString.h"

namespace {

constexpr uint64_t kBufferSize = 65536;
// One system call moves at most this much, so counts fit a 32-bit size_t.
constexpr uint64_t kMostPerCall = 1u << 30;

size_t PerCall(uint64_t count) {
  return static_cast<size_t>(count < kMostPerCall ? count : kMostPerCall);
}
constexpr uint64_t kCopyPiece = 16384;
constexpr char16_t kLineEnd[] = {u'\r', u'\n'};

// Negative means no limit; zero refuses each further counted write until the hook is set again.
std::atomic<int64_t> gWritesLeft{-1};

// Takes one write from the budget. A failed exchange reloads `left`, so two threads cannot both
// spend the last one. From 2, two calls pass and bring it to 0; the third is refused and leaves it
// at 0.
bool WriteAllowed() {
  int64_t left = gWritesLeft.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return false;
    if (gWritesLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}

// Every byte at the offset, through interruptions and short writes.
gCStatus WriteFully(int fd, const void* bytes, uint64_t count, uint64_t offset) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, p, PerCall(count), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A result of zero counts as failure too; otherwise a write that makes no progress would loop
    // forever.
    if (n <= 0) return kStatusReadWrite;
    p += n;
    count -= static_cast<uint64_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return kStatusOk;
}

}  // namespace

void SetUndoWriteFailureAfter(int64_t writes) { gWritesLeft.store(writes); }

gCStatus UndoWriteAt(int fd, const void* bytes, uint64_t count, uint64_t offset) {
  if (fd < 0) return kStatusInvalidFile;
  if (!WriteAllowed()) return kStatusReadWrite;
  return WriteFully(fd, bytes, count, offset);
}

gCStatus UndoReadAt(int fd, void* bytes, uint64_t count, uint64_t offset) {
  if (fd < 0) return kStatusInvalidFile;
  auto* p = static_cast<uint8_t*>(bytes);
  while (count > 0) {
    const ssize_t n = ::pread(fd, p, PerCall(count), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // End of file before `count` bytes is a failure here, and the front of `bytes` may already be
    // filled.
    if (n <= 0) return kStatusReadWrite;
    p += n;
    count -= static_cast<uint64_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return kStatusOk;
}

CUndoFileStream::CUndoFileStream() : gCStream(StreamKind::kFile) {}

// The close must come before the free, since it may still write from buffer_.
CUndoFileStream::~CUndoFileStream() {
  (void)Close();  // the journal's files are scratch: a lost tail matters only while it runs
  gCFree(buffer_);
}

void CUndoFileStream::Attach(int fd) {
  (void)Close();  // a new file replaces the old whatever became of its last bytes
  fd_ = fd;
  position_ = 0;
}

gCStatus CUndoFileStream::Close() {
  if (fd_ < 0) return kStatusOk;
  // The status is kept until the descriptor is closed, so a refused flush still releases it.
  const gCStatus status = FlushBuffer();
  ::close(fd_);
  fd_ = -1;
  position_ = 0;
  return status;
}

gCStatus CUndoFileStream::FlushBuffer() {
  if (buffered_ == 0) return kStatusOk;
  const uint64_t count = buffered_;
  // Emptied before the write, so a refused block is dropped and its failure answered once; a later
  // flush does not retry it.
  buffered_ = 0;
  // Writes were counted as they were buffered.
  return WriteFully(fd_, buffer_, count, bufferStart_);
}

gCStatus CUndoFileStream::Flush() {
  if (fd_ < 0) return kStatusInvalidFile;
  return FlushBuffer();
}

gCStatus CUndoFileStream::ReadBytes(void* buffer, uint64_t count) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (count == 0) return kStatusOk;
  if (!buffer) return kStatusBadParameter;
  // pread sees the file and not the buffer, so bytes just written must go out before they can be
  // read back.
  if (FlushBuffer() != 0) return kStatusReadWrite;
  if (UndoReadAt(fd_, buffer, count, position_) != 0) return kStatusReadWrite;
  position_ += count;
  return kStatusOk;
}

// Unlike ReadBytes, meeting the end of the file is kStatusOk with a smaller *got. On a read error
// the position stays put, though *got may already count some bytes.
gCStatus CUndoFileStream::ReadCounted(void* buffer, uint64_t count, uint64_t* got) {
  if (got) *got = 0;
  if (fd_ < 0) return kStatusInvalidFile;
  if (!got || (!buffer && count > 0)) return kStatusBadParameter;
  if (FlushBuffer() != 0) return kStatusReadWrite;
  auto* p = static_cast<uint8_t*>(buffer);
  while (*got < count) {
    const ssize_t n =
        ::pread(fd_, p + *got, PerCall(count - *got), static_cast<off_t>(position_ + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kStatusReadWrite;
    if (n == 0) break;
    *got += static_cast<uint64_t>(n);
  }
  position_ += *got;
  return kStatusOk;
}

gCStatus CUndoFileStream::ReadAnsiText(gCString* text) { return AnsiLineRead(text); }

gCStatus CUndoFileStream::ReadString(gCString* text) {
  return IsTextMode8() ? ReadAnsiText(text) : PairLineRead(text);
}

gCStatus CUndoFileStream::ReadLine(gCString* text) {
  return IsTextMode8() ? ReadAnsiText(text) : BreakLineRead(text);
}

gCStatus CUndoFileStream::WriteBytes(const void* buffer, uint64_t count) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (count == 0) return kStatusOk;
  if (!buffer) return kStatusBadParameter;
  // One call spends one from the test budget, even if its bytes stay buffered; the later flush is
  // not counted again.
  if (!WriteAllowed()) return kStatusReadWrite;
  if (!buffer_) {
    buffer_ = static_cast<uint8_t*>(gCAlloc(kBufferSize));
    if (!buffer_) return kStatusNoMemory;
  }
  // The buffer holds one unbroken run, so a write elsewhere or one that would overflow it sends
  // the old run out first. With 16 bytes buffered from 0, a seek to 12 and a 4-byte write find 12
  // != 16: the 16 go out, and the 4 start a new run that lands over them later.
  if (buffered_ > 0 && (position_ != bufferStart_ + buffered_ || buffered_ + count > kBufferSize)) {
    if (FlushBuffer() != 0) return kStatusReadWrite;
  }
  // Nothing is buffered by now: any earlier bytes plus this count exceeded kBufferSize and were
  // flushed above, so file order holds.
  if (count >= kBufferSize) {
    // Straight to the file: a large block gains nothing from the buffer.
    if (WriteFully(fd_, buffer, count, position_) != 0) return kStatusReadWrite;
    position_ += count;
    return kStatusOk;
  }
  if (buffered_ == 0) bufferStart_ = position_;
  std::memcpy(buffer_ + buffered_, buffer, static_cast<size_t>(count));  // below the buffer's size
  buffered_ += count;
  position_ += count;
  return kStatusOk;
}

gCStatus CUndoFileStream::WriteAnsiText(const gCString& text, uint32_t lineEnd) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (!text.IsEmpty()) {
    const gCByteString bytes = text.ToAnsi();
    if (bytes.Failed()) return kStatusNoMemory;
    const gCStatus status = WriteBytes(bytes.CStr(), bytes.Size());
    if (status) return status;
  }
  return lineEnd ? WriteBytes("\r\n", 2) : kStatusOk;
}

gCStatus CUndoFileStream::WriteString(const gCString& text, uint32_t lineEnd) {
  if (IsTextMode8()) return WriteAnsiText(text, lineEnd);
  if (fd_ < 0) return kStatusInvalidFile;
  if (!text.IsEmpty()) {
    // The length is in 16-bit units, so three units make 6 bytes; the line end adds 4.
    const gCStatus status =
        WriteBytes(text.Text(), static_cast<uint64_t>(text.GetLength()) * sizeof(char16_t));
    if (status) return status;
  }
  return lineEnd ? WriteBytes(kLineEnd, sizeof kLineEnd) : kStatusOk;
}

gCStatus CUndoFileStream::CopyFrom(gCStream* source, uint64_t offset, uint64_t count) {
  if (fd_ < 0) return kStatusInvalidFile;
  return CopyFromStream(source, offset, count, kCopyPiece);
}

gCStatus CUndoFileStream::Rewind() { return Seek(0); }

gCStatus CUndoFileStream::SeekToEnd() {
  if (fd_ < 0) return kStatusInvalidFile;
  // This length includes buffered bytes, so the end is right without a flush.
  const int64_t length = GetLength();
  if (length < 0) return kStatusReadWrite;
  return Seek(static_cast<uint64_t>(length));
}

int64_t CUndoFileStream::Tell() { return fd_ < 0 ? -1 : static_cast<int64_t>(position_); }

gCStatus CUndoFileStream::GetPosition(uint64_t* position) {
  if (fd_ < 0) return kStatusInvalidFile;
  if (!position) return kStatusBadParameter;
  *position = position_;
  return kStatusOk;
}

gCStatus CUndoFileStream::Seek(uint64_t position) {
  if (fd_ < 0) return kStatusInvalidFile;
  // The buffer stays: it is written out where it began, whatever the position now.
  position_ = position;
  return kStatusOk;
}

// Flushed before the cut, since a run written afterwards could make the file grow again. The
// position moves to the new end, so a caller wanting another place must seek.
gCStatus CUndoFileStream::SetLength(uint64_t length) {
  if (fd_ < 0) return kStatusBadParameter;
  if (!WriteAllowed()) return kStatusReadWrite;
  if (FlushBuffer() != 0) return kStatusReadWrite;
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) return kStatusReadWrite;
  position_ = length;
  return kStatusOk;
}

// A closed stream or an unreadable length also answers 1, so a loop reading until the end stops.
uint32_t CUndoFileStream::IsEOF() {
  if (fd_ < 0) return 1;
  const int64_t length = GetLength();
  return length < 0 || position_ >= static_cast<uint64_t>(length) ? 1 : 0;
}

int64_t CUndoFileStream::GetLength() {
  if (fd_ < 0) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  const auto onDisk = static_cast<uint64_t>(st.st_size);
  // The buffered run may reach past the file or lie inside it, so the larger end counts. With 100
  // bytes on disk, 30 buffered from 90 give 120, while 4 buffered from 12 leave it at 100.
  const uint64_t end = buffered_ > 0 ? bufferStart_ + buffered_ : 0;
  return static_cast<int64_t>(onDisk > end ? onDisk : end);
}
