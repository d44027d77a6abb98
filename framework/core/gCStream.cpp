/*
 * Builds typed values, points, rectangles, stream copies and text lines on top of the byte
 * operations that a concrete stream provides. Typed reads pass through ReadFixed, and the BE
 * variants reverse the bytes afterwards. The three line readers share one frame: StartLineRead
 * checks the stream and notes the position, whole blocks are read and appended to the text, and
 * EndLine applies the length limit and seeks back to where the next line starts. The byte order
 * found from a mark is kept in swappedText_, so it carries over from one 16-bit line to the next.
 */
#include "framework/core/gCStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCString.h"

// Values are stored as their in-memory bytes, which is little-endian on every machine we build
// for; the typed reads and writes rely on it.
static_assert(std::endian::native == std::endian::little, "stored data is little-endian");

namespace {
constexpr char16_t kCR = 0x0D;
constexpr char16_t kLF = 0x0A;
// Units are put together low byte first, so a mark stored as FF FE reads as 0xFEFF, and one stored
// as FE FF reads as 0xFFFE, which shows that the text has its high bytes first.
constexpr char16_t kMark = 0xFEFF;
constexpr char16_t kSwappedMark = 0xFFFE;

// Works on a byte copy through memcpy, so it serves floats as well as integers. The uint16_t
// 0x1234 becomes 0x3412.
template <typename T>
T ReverseBytes(T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T) / 2; ++i) {
    const unsigned char b = bytes[i];
    bytes[i] = bytes[sizeof(T) - 1 - i];
    bytes[sizeof(T) - 1 - i] = b;
  }
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

bool IsBreak(uint32_t unit) { return unit == kCR || unit == kLF; }

// Tries the generous size first and the exact one only if that fails. Adding 1024 units to 4000
// asks for max(5024, 6000) = 6000, then for 5024. The buffer is fetched after reserving, since
// that may move it.
gCStatus AppendUnits(gCString* text, const char16_t* units, int64_t count) {
  if (count <= 0) return 0;
  const int64_t length = text->GetLength();
  // A long line grows by halves, not block by block: copying it whole for every block read
  // would take time that grows with the square of its length.
  if (length + count + 1 > text->GetCapacity() &&
      text->Reserve(std::max(length + count, length + length / 2)) != 0 &&
      text->Reserve(length + count) != 0)
    return kStatusNoMemory;
  std::memcpy(text->Buffer() + length, units, static_cast<size_t>(count) * sizeof(char16_t));
  text->SetLength(length + count);
  return 0;
}

gCStatus AppendAnsi(gCString* text, const unsigned char* bytes, int64_t count) {
  if (count <= 0) return 0;
  gCString piece;
  if (piece.AssignAnsiN(reinterpret_cast<const char*>(bytes), count)) return kStatusNoMemory;
  return text->Insert(piece, text->GetLength());
}
}  // namespace

// Typed reads.

gCStatus gCStream::ReadFixed(void* value, uint32_t size) {
  if (!value) return kStatusBadParameter;
  // Eight bytes hold the widest typed value, so size must not exceed 8. Reading here first leaves
  // the caller's value untouched when the read fails.
  unsigned char bytes[8];
  const gCStatus status = ReadBytes(bytes, size);
  if (status == 0) std::memcpy(value, bytes, size);
  return status;
}

// The size must match the pointer's type by hand in each of these: ReadFixed takes a void pointer,
// so the compiler cannot check it.
gCStatus gCStream::ReadInt8(int8_t* value) { return ReadFixed(value, 1); }
gCStatus gCStream::ReadUInt8(uint8_t* value) { return ReadFixed(value, 1); }
gCStatus gCStream::ReadInt16(int16_t* value) { return ReadFixed(value, 2); }
gCStatus gCStream::ReadUInt16(uint16_t* value) { return ReadFixed(value, 2); }
gCStatus gCStream::ReadInt32(int32_t* value) { return ReadFixed(value, 4); }
gCStatus gCStream::ReadUInt32(uint32_t* value) { return ReadFixed(value, 4); }
gCStatus gCStream::ReadInt64(int64_t* value) { return ReadFixed(value, 8); }
gCStatus gCStream::ReadUInt64(uint64_t* value) { return ReadFixed(value, 8); }
gCStatus gCStream::ReadFloat(float* value) { return ReadFixed(value, 4); }
gCStatus gCStream::ReadDouble(double* value) { return ReadFixed(value, 8); }

namespace {
template <typename T>
gCStatus ReadReversed(gCStatus (gCStream::*read)(T*), gCStream* stream, T* value) {
  // Tested here because the inner read is given the address of a local and would never see the
  // caller's null.
  if (!value) return kStatusBadParameter;
  T read_value;
  const gCStatus status = (stream->*read)(&read_value);
  if (status == 0) *value = ReverseBytes(read_value);
  return status;
}
}  // namespace

gCStatus gCStream::ReadInt16BE(int16_t* v) { return ReadReversed(&gCStream::ReadInt16, this, v); }
gCStatus gCStream::ReadUInt16BE(uint16_t* v) {
  return ReadReversed(&gCStream::ReadUInt16, this, v);
}
gCStatus gCStream::ReadInt32BE(int32_t* v) { return ReadReversed(&gCStream::ReadInt32, this, v); }
gCStatus gCStream::ReadUInt32BE(uint32_t* v) {
  return ReadReversed(&gCStream::ReadUInt32, this, v);
}
gCStatus gCStream::ReadInt64BE(int64_t* v) { return ReadReversed(&gCStream::ReadInt64, this, v); }
gCStatus gCStream::ReadUInt64BE(uint64_t* v) {
  return ReadReversed(&gCStream::ReadUInt64, this, v);
}
gCStatus gCStream::ReadFloatBE(float* v) { return ReadReversed(&gCStream::ReadFloat, this, v); }
gCStatus gCStream::ReadDoubleBE(double* v) { return ReadReversed(&gCStream::ReadDouble, this, v); }

// Compound reads and writes stop at the first failing element.

namespace {
template <typename T>
gCStatus ReadEach(gCStream* stream, gCStatus (gCStream::*read)(T*),
                  std::initializer_list<T*> targets) {
  // Targets before the failing one keep their new values, and the stream stays advanced past them.
  for (T* target : targets)
    if (const gCStatus status = (stream->*read)(target)) return status;
  return 0;
}

template <typename T>
gCStatus WriteEach(gCStream* stream, gCStatus (gCStream::*write)(T),
                   std::initializer_list<T> values) {
  for (T value : values)
    if (const gCStatus status = (stream->*write)(value)) return status;
  return 0;
}
}  // namespace

gCStatus gCStream::ReadIPoint(IPoint* p) {
  return p ? ReadEach(this, &gCStream::ReadInt32, {&p->x, &p->y}) : kStatusBadParameter;
}

gCStatus gCStream::ReadFPoint(FPoint* p) {
  return p ? ReadEach(this, &gCStream::ReadFloat, {&p->x, &p->y}) : kStatusBadParameter;
}

// A null pointer is noticed only when its turn comes: with b null, a is still read and 4 bytes are
// consumed before kStatusBadParameter.
gCStatus gCStream::ReadInt32x3(int32_t* a, int32_t* b, int32_t* c) {
  return ReadEach(this, &gCStream::ReadInt32, {a, b, c});
}

gCStatus gCStream::ReadFloat3(float* a, float* b, float* c) {
  return ReadEach(this, &gCStream::ReadFloat, {a, b, c});
}

gCStatus gCStream::ReadIRect(IRect* r) {
  if (!r) return kStatusBadParameter;
  // The stored order is top, left, bottom, right. The rectangle writers must keep the same order,
  // or saved rectangles come back with their sides exchanged.
  return ReadEach(this, &gCStream::ReadInt32, {&r->top, &r->left, &r->bottom, &r->right});
}

gCStatus gCStream::ReadFRect(FRect* r) {
  if (!r) return kStatusBadParameter;
  return ReadEach(this, &gCStream::ReadFloat, {&r->top, &r->left, &r->bottom, &r->right});
}

gCStatus gCStream::WriteIPoint(const IPoint* p) {
  return p ? WriteEach(this, &gCStream::WriteInt32, {p->x, p->y}) : kStatusBadParameter;
}

gCStatus gCStream::WriteFPoint(const FPoint* p) {
  return p ? WriteEach(this, &gCStream::WriteFloat, {p->x, p->y}) : kStatusBadParameter;
}

gCStatus gCStream::WriteInt32x3(int32_t a, int32_t b, int32_t c) {
  return WriteEach(this, &gCStream::WriteInt32, {a, b, c});
}

gCStatus gCStream::WriteFloat3(float a, float b, float c) {
  return WriteEach(this, &gCStream::WriteFloat, {a, b, c});
}

gCStatus gCStream::WriteIRect(const IRect* r) {
  if (!r) return kStatusBadParameter;
  return WriteEach(this, &gCStream::WriteInt32, {r->top, r->left, r->bottom, r->right});
}

gCStatus gCStream::WriteFRect(const FRect* r) {
  if (!r) return kStatusBadParameter;
  return WriteEach(this, &gCStream::WriteFloat, {r->top, r->left, r->bottom, r->right});
}

// Typed writes.

gCStatus gCStream::WriteInt8(int8_t value) { return WriteFixed(&value, 1); }
// Each value is a by-value parameter, so WriteFixed gets the address of a local copy; the size
// must again match the type.
gCStatus gCStream::WriteUInt8(uint8_t value) { return WriteFixed(&value, 1); }
gCStatus gCStream::WriteInt16(int16_t value) { return WriteFixed(&value, 2); }
gCStatus gCStream::WriteUInt16(uint16_t value) { return WriteFixed(&value, 2); }
gCStatus gCStream::WriteInt32(int32_t value) { return WriteFixed(&value, 4); }
gCStatus gCStream::WriteUInt32(uint32_t value) { return WriteFixed(&value, 4); }
gCStatus gCStream::WriteInt64(int64_t value) { return WriteFixed(&value, 8); }
gCStatus gCStream::WriteUInt64(uint64_t value) { return WriteFixed(&value, 8); }
gCStatus gCStream::WriteFloat(float value) { return WriteFixed(&value, 4); }
gCStatus gCStream::WriteDouble(double value) { return WriteFixed(&value, 8); }

gCStatus gCStream::CopyFromStream(gCStream* source, uint64_t offset, uint64_t count,
                                  uint64_t pieceSize) {
  if (!source || source == this) return kStatusBadParameter;
  const int64_t sourceLength = source->GetLength();
  const uint64_t length = sourceLength > 0 ? static_cast<uint64_t>(sourceLength) : 0;
  // The offset is limited first so that length - offset cannot wrap. With a source of 100 bytes,
  // offset 90 and count 50 copy 10 bytes; offset 150 becomes 100 and the copy succeeds with
  // nothing written.
  if (offset > length) offset = length;
  if (count > length - offset) count = length - offset;
  if (count == 0) return 0;
  // A memory source is written straight from its block.
  if (const unsigned char* bytes = source->DirectBytes()) return WriteBytes(bytes + offset, count);

  // pieceSize must be above zero, since the loop advances by it. With pieces of 1024, a count of
  // 2500 goes over as 1024, 1024 and 452.
  const uint64_t piece = count < pieceSize ? count : pieceSize;
  void* buffer = gCAlloc(piece);
  if (!buffer) return kStatusNoMemory;
  // Only this path moves the source's position; the direct write above leaves it alone.
  gCStatus status = source->Seek(offset);
  for (uint64_t left = count; status == 0 && left > 0;) {
    const uint64_t n = left < piece ? left : piece;
    status = source->ReadBytes(buffer, n);
    if (status == 0) status = WriteBytes(buffer, n);
    left -= n;
  }
  // Failures in the loop also end here, so the buffer is freed either way. Pieces already written
  // stay in this stream.
  gCFree(buffer);
  return status;
}

gCStatus gCStream::GetPosition32(uint32_t* position) {
  uint64_t full = 0;
  const gCStatus status = GetPosition(&full);
  // Keeps the low 32 bits only: position 4294967301 is given as 5.
  if (position) *position = static_cast<uint32_t>(full);
  return status;
}

// Line readers. Each reads whole blocks and then seeks back to just after the line, so the
// next read starts at the right byte whatever the block held.

char16_t gCStream::TextUnitAt(const unsigned char* bytes, uint64_t index) const {
  // In swapped text the bytes 00 41 first give 0x4100 and then 0x0041. Were marks swapped as well,
  // a repeated FE FF would turn into 0xFEFF and make the readers switch swapping off.
  const auto u = static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
  // Marks and the units above them are taken as they stand, whatever the order.
  return (swappedText_ && u < kMark) ? ReverseBytes(u) : u;
}

gCStatus gCStream::StartLineRead(gCString* text, uint64_t* start) {
  if (!text) return kStatusBadParameter;
  if (!IsUsable()) return kStatusInvalidFile;
  if (IsEOF()) return kStatusReadWrite;
  // Cleared only after the checks, so a call at the end of the data leaves the caller's old text
  // in place.
  text->SetLength(0);
  const int64_t at = Tell();
  if (at < 0) return kStatusReadWrite;
  *start = static_cast<uint64_t>(at);
  return 0;
}

gCStatus gCStream::EndLine(const gCString* text, gCStatus status, uint64_t next) {
  if (status != 0) return status;
  // A line past the limit is refused whole, wherever it ended.
  if (text->GetLength() > lineLimit_) return kStatusNoMemory;
  // Usually a step backwards, because the block read went on beyond the line's end.
  return Seek(next);
}

gCStatus gCStream::AnsiLineRead(gCString* text) {
  uint64_t blockStart = 0;
  if (const gCStatus status = StartLineRead(text, &blockStart)) return status;
  unsigned char block[1024];
  unsigned char pendingBreak = 0;  // carried from block to block
  for (;;) {
    uint64_t got = 0;
    gCStatus status = ReadCounted(block, sizeof block, &got);
    if (status) return status;
    // A break ends the line only once the following byte is seen. For ab CR LF cd, the CR at index
    // 2 is noted, the LF at 3 completes the pair, the text becomes ab CR and the next line starts
    // at 4. For ab LF cd the text is ab LF and the next line starts at 3. Two equal breaks are no
    // pair, so the second one makes a line of its own.
    for (uint64_t i = 0; i < got; ++i) {
      const unsigned char b = block[i];
      if (pendingBreak) {
        const uint64_t pair = (IsBreak(b) && b != pendingBreak) ? 1 : 0;
        status = AppendAnsi(text, block, static_cast<int64_t>(i));
        return EndLine(text, status, blockStart + i + pair);
      }
      if (b == 0) {
        status = AppendAnsi(text, block, static_cast<int64_t>(i));
        return EndLine(text, status, blockStart + i + 1);
      }
      if (IsBreak(b)) pendingBreak = b;
    }
    status = AppendAnsi(text, block, static_cast<int64_t>(got));
    if (status == 0 && text->GetLength() > lineLimit_) return kStatusNoMemory;
    // A short block means the data ended, so what was gathered is the last line and no seek is
    // needed. This relies on ReadCounted giving fewer bytes only at the end.
    if (status || got < sizeof block) return status;
    blockStart += got;
  }
}

gCStatus gCStream::PairLineRead(gCString* text) {
  uint64_t blockStart = 0;
  if (const gCStatus status = StartLineRead(text, &blockStart)) return status;
  unsigned char block[2048];
  // One unit for every two bytes of the block, so n cannot run past it.
  char16_t units[1024];
  char16_t pendingBreak = 0;  // a CR or LF whose partner may be the next unit
  for (;;) {
    uint64_t got = 0;
    gCStatus status = ReadCounted(block, sizeof block, &got);
    if (status) return status;
    int64_t n = 0;
    // A stray odd byte at the end of the data is left out of the text. n can fall behind i,
    // because marks are dropped wherever they occur.
    for (uint64_t i = 0; i < got / 2; ++i) {
      char16_t u = TextUnitAt(block, i);
      if (u == kSwappedMark || u == kMark) {
        swappedText_ = (u == kSwappedMark);
        continue;
      }
      if (pendingBreak) {
        // This unit shows whether the break was a pair; a single break leaves it unread.
        const uint64_t pair = (IsBreak(u) && u != pendingBreak) ? 1 : 0;
        status = AppendUnits(text, units, n);
        return EndLine(text, status, blockStart + 2 * (i + pair));
      }
      if (u == 0) {
        status = AppendUnits(text, units, n);
        return EndLine(text, status, blockStart + 2 * (i + 1));
      }
      // The break is stored as LF at once, before its partner is known. The units a, b, CR, LF
      // give a text of a, b, LF and a next line at byte 8; with c in place of the LF the next line
      // starts at byte 6.
      if (IsBreak(u)) {
        pendingBreak = u;
        u = kLF;
      }
      units[n++] = u;
    }
    status = AppendUnits(text, units, n);
    if (status) return status;
    if (text->GetLength() > lineLimit_) return kStatusNoMemory;
    // A pending break here means that no other unit followed it, so its LF is the text's last unit
    // even if it came with the block before. Thus ab CR at the end stays ab CR, while ab CR cd
    // gives ab LF.
    if (got < sizeof block) {
      // The data ended: a CR that was its very last unit is kept as it stood.
      if (pendingBreak == kCR) text->Buffer()[text->GetLength() - 1] = kCR;
      return 0;
    }
    blockStart += got;
  }
}

gCStatus gCStream::BreakLineRead(gCString* text) {
  uint64_t blockStart = 0;
  if (const gCStatus status = StartLineRead(text, &blockStart)) return status;
  unsigned char block[4096];
  char16_t units[2048];
  // Only the first unit of each call gets this treatment; an LF further on is ordinary text, since
  // lines here end at CR or zero.
  bool first = true;
  for (;;) {
    uint64_t got = 0;
    gCStatus status = ReadCounted(block, sizeof block, &got);
    if (status) return status;
    int64_t n = 0;
    for (uint64_t i = 0; i < got / 2; ++i) {
      char16_t u = TextUnitAt(block, i);
      if (first) {
        first = false;
        if (u == kSwappedMark || u == kMark) {
          swappedText_ = (u == kSwappedMark);
          continue;
        }
        if (u == kLF) continue;  // the second half of the previous line's CR LF
      }
      // The line ends without a look at the next unit, so no pending break has to be carried
      // between blocks. For ab CR LF cd the first call gives ab and seeks to byte 6; the second
      // skips the LF there and gives cd. Unlike in the other two readers, the break is not part of
      // the text.
      if (u == kCR || u == 0) {
        status = AppendUnits(text, units, n);
        return EndLine(text, status, blockStart + 2 * (i + 1));
      }
      units[n++] = u;
    }
    status = AppendUnits(text, units, n);
    // Tested after each block, so data without a break cannot make the text grow without bound.
    if (status == 0 && text->GetLength() > lineLimit_) return kStatusNoMemory;
    if (status || got < sizeof block) return status;
    blockStart += got;
  }
}
