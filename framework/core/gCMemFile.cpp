/*
 * Keeps a byte stream in a CMemBlock, with one position shared by reading and writing. The data
 * are the first length_ bytes of the block: reads stop there, while writes and seeks past it go
 * through Grow, which has MakeRoomFor enlarge the block and then zeroes the new bytes. GetBlock
 * lets a caller resize the block between calls, so methods run ClampToBlock before they rely on
 * length_. Strings are stored with a terminating zero, which the string readers look for.
 */
#include "framework/core/gCMemFile.h"

#include <cstring>
#include <new>

#include "framework/core/gCString.h"

namespace {
// Stays 2048 below INT64_MAX, so that needed + kSpareRoom in MakeRoomFor still fits an int64_t.
constexpr uint64_t kMaxLength = static_cast<uint64_t>(INT64_MAX) - gCMemFile::kSpareRoom;
constexpr uint64_t kMemFileCopyPiece = 1024;
// An array and not a string literal, so sizeof gives the 4 bytes of CR and LF without a
// terminating unit.
constexpr char16_t kLineEndUnits[2] = {0x0D, 0x0A};
}  // namespace

gCMemFile::gCMemFile() : gCStream(StreamKind::kMemory) {
  // When this allocation fails, block_ stays null and ownsBlock_ false, which leaves the
  // destructor nothing to free.
  void* place = gCAlloc(sizeof(CMemBlock));
  if (!place) return;
  block_ = new (place) CMemBlock();
  ownsBlock_ = true;
  block_->SetSize(kSpareRoom, 0);
}

gCMemFile::gCMemFile(CMemBlock* block)
    : gCStream(StreamKind::kWrappedMemory), length_(block ? block->GetSize() : 0), block_(block) {}

gCMemFile::~gCMemFile() {
  // Undoes the placement new by hand: destructor first, then gCFree to match gCAlloc. A wrapped
  // block stays with its caller.
  if (ownsBlock_ && block_) {
    block_->~CMemBlock();
    gCFree(block_);
  }
}

unsigned char* gCMemFile::GetData() { return block_ ? block_->GetData() : nullptr; }

const unsigned char* gCMemFile::GetData() const { return block_ ? block_->GetData() : nullptr; }

bool gCMemFile::IsUsable() const { return block_ && block_->GetData(); }

// Only lowers length_. position_ may then lie past the end, which is why Remaining tests for that
// before it subtracts.
void gCMemFile::ClampToBlock() {
  const uint64_t size = block_ ? block_->GetSize() : 0;
  if (length_ > size) length_ = size;
}

int64_t gCMemFile::GetSize() {
  ClampToBlock();
  return static_cast<int64_t>(length_);
}

// The comparison is strict, so a byte beyond the data stays spare. In a block of 2048, 2047 bytes
// fit; 2048 bytes give least 4096 and more 3072, so 4096 is asked for. In a block of 8192, needing
// 8192 gives least 10240 and more 12288, so 12288 wins. Callers check block_ and kMaxLength first.
gCStatus gCMemFile::MakeRoomFor(uint64_t needed) {
  const uint64_t size = block_->GetSize();
  if (needed < size) return 0;
  // Half again the block's size when that is more: a long run of small writes or lengthenings
  // then copies its bytes a few times over, not once for every call. Short of memory for that,
  // the least growth is still tried.
  const uint64_t least = needed + kSpareRoom;
  const uint64_t more = size <= kMaxLength / 2 ? size + size / 2 : least;
  const uint64_t wanted = more > least ? more : least;
  if (!block_->SetSize(wanted, 0) && (wanted == least || !block_->SetSize(least, 0))) {
    return kStatusNoMemory;
  }
  block_->GetData()[block_->GetSize() - 1] = 0;
  return 0;
}

gCStatus gCMemFile::Grow(uint64_t count) {
  if (!block_) return kStatusNoMemory;
  ClampToBlock();
  if (count > kMaxLength - length_) return kStatusNoMemory;
  const uint64_t needed = length_ + count;
  const gCStatus room = MakeRoomFor(needed);
  if (room) return room;
  // Fetched only after MakeRoomFor, because resizing may move the bytes.
  unsigned char* data = block_->GetData();
  if (!data) return kStatusInvalidFile;
  // Whatever the block held there before must not reach a file.
  std::memset(data + length_, 0, static_cast<size_t>(count));
  length_ = needed;
  return 0;
}

gCStatus gCMemFile::Clear() {
  if (!block_) return kStatusInvalidFile;
  // Reset before the resize, so the stream is empty even if SetSize fails. A wrapped block is
  // resized too.
  length_ = 0;
  position_ = 0;
  return block_->SetSize(kSpareRoom, 0) ? kStatusOk : kStatusNoMemory;
}

gCStatus gCMemFile::CopyTo(gCMemFile* target, uint32_t fromPosition, uint32_t count) {
  if (!target || target == this) return kStatusBadParameter;
  if (!IsUsable()) return kStatusInvalidFile;
  if (target->block_) target->block_->SetSize(kSpareRoom, 0);
  target->length_ = 0;
  target->position_ = 0;
  ClampToBlock();
  const uint64_t position = position_ < length_ ? position_ : length_;
  // fromPosition is a flag, not an offset. With length 100 and position 30, flag 0 and count 20
  // copy bytes 0 to 19 and leave the target at 20, while count 50 leaves it at 30. With the flag
  // set, copying starts at byte 30 and the target ends at 0.
  const uint64_t start = fromPosition ? position : 0;
  const uint64_t available = length_ - start;
  const uint64_t n = (count == 0xFFFFFFFFu || count > available) ? available : count;
  const gCStatus status = target->WriteBytes(GetData() + start, n);
  if (status) return status;
  const uint64_t matching = position - start;
  return target->Seek(matching < n ? matching : n);
}

gCStatus gCMemFile::ReadBytes(void* buffer, uint64_t count) {
  if (!IsUsable()) return kStatusInvalidFile;
  if (count == 0) return 0;
  if (!buffer) return kStatusBadParameter;
  ClampToBlock();
  // All or nothing: a request beyond the end copies no bytes and leaves the position alone.
  if (count > Remaining()) return kStatusReadWrite;
  std::memcpy(buffer, GetData() + position_, static_cast<size_t>(count));
  position_ += count;
  return 0;
}

gCStatus gCMemFile::ReadCounted(void* buffer, uint64_t count, uint64_t* got) {
  uint64_t n = 0;
  if (IsUsable() && buffer) {
    ClampToBlock();
    n = count < Remaining() ? count : Remaining();
    if (n) std::memcpy(buffer, GetData() + position_, static_cast<size_t>(n));
    position_ += n;
  }
  if (got) *got = n;
  return 0;
}

gCStatus gCMemFile::ReadAnsiText(gCString* text) {
  if (!text) return kStatusBadParameter;
  if (!IsUsable()) return kStatusInvalidFile;
  if (IsEOF()) return kStatusReadWrite;
  const char* bytes = reinterpret_cast<const char*>(GetData() + position_);
  const uint64_t remaining = Remaining();
  const void* nul = std::memchr(bytes, 0, static_cast<size_t>(remaining));
  const uint64_t n = nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - bytes) : remaining;
  if (text->AssignAnsiN(bytes, static_cast<int64_t>(n))) return kStatusNoMemory;
  const int64_t length = text->GetLength();
  if (length >= 2) {
    const char16_t a = text->CharAt(length - 2);
    const char16_t b = text->CharAt(length - 1);
    if ((a == u'\r' && b == u'\n') || (a == u'\n' && b == u'\r')) {
      text->Buffer()[length - 2] = u'\n';
      text->SetLength(length - 1);
    }
  }
  // Counts bytes consumed, not characters kept: ab CR LF NUL gives a text of 3 characters but
  // moves the position by 5.
  position_ += nul ? n + 1 : n;
  return 0;
}

gCStatus gCMemFile::ReadString(gCString* text) {
  if (IsTextMode8()) return ReadAnsiText(text);
  if (!text) return kStatusBadParameter;
  if (!IsUsable()) return kStatusInvalidFile;
  if (IsEOF()) return kStatusReadWrite;
  // Whole units only: a stray last byte is not half a character to read past the data.
  const unsigned char* bytes = GetData() + position_;
  const uint64_t units = Remaining() / 2;
  uint64_t n = 0;
  while (n < units && (bytes[2 * n] | bytes[2 * n + 1]) != 0) ++n;
  if (text->Reserve(static_cast<int64_t>(n))) return kStatusNoMemory;
  if (n) std::memcpy(text->Buffer(), bytes, static_cast<size_t>(n) * sizeof(char16_t));
  text->SetLength(static_cast<int64_t>(n));
  // Without a zero unit the position goes to the very end, past a stray odd byte too; stopping
  // before that byte would give callers empty strings and no end.
  position_ = n < units ? position_ + 2 * n + 2 : length_;
  return 0;
}

gCStatus gCMemFile::ReadLine(gCString* text) {
  return IsTextMode8() ? ReadAnsiText(text) : PairLineRead(text);
}

gCStatus gCMemFile::WriteBytes(const void* buffer, uint64_t count) {
  if (!IsUsable()) return kStatusInvalidFile;
  if (count == 0) return 0;
  if (!buffer) return kStatusBadParameter;
  ClampToBlock();
  if (position_ > kMaxLength || count > kMaxLength - position_) return kStatusNoMemory;
  const uint64_t end = position_ + count;
  // The position can lie past the end once a wrapped block has shrunk. With length 40 and position
  // 100, writing 10 bytes grows the data by 70, and bytes 40 to 99 read as zeros.
  if (end > length_) {
    const gCStatus status = Grow(end - length_);
    if (status) return status;
  }
  std::memcpy(GetData() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return 0;
}

gCStatus gCMemFile::WriteTerminated(const void* bytes, uint64_t count, const void* lineEnd,
                                    uint64_t lineEndSize, uint64_t zeroSize) {
  // Room for all three parts is made before any byte is copied. The text abc with a line end takes
  // 3 + 2 + 1 = 6 bytes in 8-bit form and 6 + 4 + 2 = 12 in 16-bit form.
  const uint64_t total = count + lineEndSize + zeroSize;
  ClampToBlock();
  if (position_ > kMaxLength || total > kMaxLength - position_) return kStatusNoMemory;
  const uint64_t end = position_ + total;
  if (end > length_) {
    const gCStatus status = Grow(end - length_);
    if (status) return status;
  }
  unsigned char* at = GetData() + position_;
  if (count) std::memcpy(at, bytes, static_cast<size_t>(count));
  if (lineEndSize) std::memcpy(at + count, lineEnd, static_cast<size_t>(lineEndSize));
  std::memset(at + count + lineEndSize, 0, static_cast<size_t>(zeroSize));
  position_ = end;
  return 0;
}

gCStatus gCMemFile::WriteAnsiText(const gCString& text, uint32_t lineEnd) {
  if (!IsUsable()) return kStatusInvalidFile;
  // Nothing is written here, not even the zero, so a reader finds no empty string in its place.
  if (text.IsEmpty() && !lineEnd) return 0;
  const gCByteString bytes = text.ToAnsi();
  if (bytes.Failed()) return kStatusNoMemory;
  return WriteTerminated(bytes.CStr(), bytes.Size(), "\r\n", lineEnd ? 2 : 0, 1);
}

gCStatus gCMemFile::WriteString(const gCString& text, uint32_t lineEnd) {
  if (IsTextMode8()) return WriteAnsiText(text, lineEnd);
  if (!IsUsable()) return kStatusInvalidFile;
  if (text.IsEmpty() && !lineEnd) return 0;
  return WriteTerminated(text.Text(), static_cast<uint64_t>(text.GetLength()) * sizeof(char16_t),
                         kLineEndUnits, lineEnd ? sizeof kLineEndUnits : 0, sizeof(char16_t));
}

gCStatus gCMemFile::CopyFrom(gCStream* source, uint64_t offset, uint64_t count) {
  if (!IsUsable()) return kStatusInvalidFile;
  return CopyFromStream(source, offset, count, kMemFileCopyPiece);
}

gCStatus gCMemFile::Rewind() {
  position_ = 0;
  return IsUsable() ? kStatusOk : kStatusInvalidFile;
}

gCStatus gCMemFile::SeekToEnd() {
  ClampToBlock();
  position_ = length_;
  return 0;
}

int64_t gCMemFile::Tell() { return static_cast<int64_t>(position_); }

gCStatus gCMemFile::GetPosition(uint64_t* position) {
  if (!IsUsable()) return kStatusInvalidFile;
  if (position) *position = position_;
  return 0;
}

gCStatus gCMemFile::Seek(uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX)) return kStatusBadParameter;
  if (!IsUsable()) {
    if (position != 0) return kStatusBadParameter;
    position_ = 0;
    return 0;
  }
  ClampToBlock();
  // Seeking alone lengthens the data: from length 100, Seek(300) adds 200 zeros. If that fails,
  // the position stays put.
  if (position > length_) {
    const gCStatus status = Grow(position - length_);
    if (status) return status;
  }
  position_ = position;
  return 0;
}

gCStatus gCMemFile::SetLength(uint64_t length) {
  if (!block_) return kStatusNoMemory;
  if (length > kMaxLength) return kStatusNoMemory;
  ClampToBlock();
  // Longer: the block grows as writing grows it. Shorter: it keeps its size for what comes next,
  // so a buffer cut and refilled over and over is not moved each time.
  const gCStatus room = MakeRoomFor(length);
  if (room) return room;
  const uint64_t end = block_->GetSize();
  if (length_ < length)
    std::memset(block_->GetData() + length_, 0, static_cast<size_t>(end - length_));
  // Set before Seek, which would otherwise see a position past the end and call Grow.
  length_ = length;
  return Seek(length);
}

uint32_t gCMemFile::IsEOF() {
  if (!IsUsable()) return 1;
  ClampToBlock();
  return position_ >= length_ ? 1 : 0;
}
