#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class gCString;

// What a stream is; other code tests it (a memory stream's bytes can be read in place).
enum class StreamKind : uint32_t { kWrappedMemory = 0, kFile = 1, kMemory = 2 };

// The one byte-stream interface: little-endian typed values, big-endian reads, text, raw
// blocks, copying and positioning. Statuses: kStatusOk, kStatusNoMemory, kStatusBadParameter,
// kStatusOpenFailed, kStatusCloseFailed, kStatusReadWrite (a read or write failed, or the end
// was met) and kStatusInvalidFile (not open).
//
// Every fixed-size read (the typed reads and ReadBytes) is all or nothing: when the bytes are
// not all there it returns kStatusReadWrite and leaves the target and the position unchanged.
// ReadCounted is for callers that want whatever there is.
class gCStream : public gCBaseObject {
 public:
  virtual ~gCStream() = default;
  gCStream(const gCStream&) = delete;
  gCStream& operator=(const gCStream&) = delete;

  StreamKind GetKind() const { return kind_; }
  bool IsMemory() const { return kind_ != StreamKind::kFile; }
  // 1 while UTF-16 text read from here is byte-swapped (a big-endian mark was met).
  uint32_t IsTextSwapped() const { return swappedText_; }
  // A line read from the stream that grows past this many units stops there with
  // kStatusNoMemory (the position inside the line): a file of one endless line cannot take
  // all memory. No limit at first.
  void SetLineLimit(int64_t units) { lineLimit_ = units; }
  uint32_t IsTextMode8() const { return text8_; }
  // 1 makes the text operations use 8-bit Windows-1252 text.
  void SetTextMode8(uint32_t flag) { text8_ = flag; }

  gCStatus ReadInt8(int8_t* value);
  gCStatus ReadUInt8(uint8_t* value);
  gCStatus ReadInt16(int16_t* value);
  gCStatus ReadUInt16(uint16_t* value);
  gCStatus ReadInt32(int32_t* value);
  gCStatus ReadUInt32(uint32_t* value);
  gCStatus ReadInt64(int64_t* value);
  gCStatus ReadUInt64(uint64_t* value);
  gCStatus ReadFloat(float* value);
  gCStatus ReadDouble(double* value);
  gCStatus ReadLong(int32_t* value) { return ReadInt32(value); }

  // The little-endian read, then the bytes reversed; a failed read leaves the target as it was.
  gCStatus ReadInt16BE(int16_t* value);
  gCStatus ReadUInt16BE(uint16_t* value);
  gCStatus ReadInt32BE(int32_t* value);
  gCStatus ReadUInt32BE(uint32_t* value);
  gCStatus ReadInt64BE(int64_t* value);
  gCStatus ReadUInt64BE(uint64_t* value);
  gCStatus ReadFloatBE(float* value);
  gCStatus ReadDoubleBE(double* value);

  // Compound reads stop at the first failing element; the elements before it stay stored.
  // Rectangles are stored top, left, bottom, right.
  gCStatus ReadIPoint(IPoint* point);
  gCStatus ReadFPoint(FPoint* point);
  gCStatus ReadInt32x3(int32_t* a, int32_t* b, int32_t* c);
  gCStatus ReadFloat3(float* a, float* b, float* c);
  gCStatus ReadIRect(IRect* rect);
  gCStatus ReadFRect(FRect* rect);

  // Exactly `count` bytes, or kStatusReadWrite with nothing read. Count 0 returns kStatusOk
  // once the stream is open.
  virtual gCStatus ReadBytes(void* buffer, uint64_t count) = 0;
  // Up to `count` bytes; `*got` says how many (0 at the end). kStatusOk unless the stream
  // cannot read.
  virtual gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) = 0;
  // 8-bit text up to its end mark (file: a line; memory: a NUL).
  virtual gCStatus ReadAnsiText(gCString* text) = 0;
  // UTF-16 text (file: PairLineRead; memory: up to a NUL unit). 8-bit mode: ReadAnsiText.
  virtual gCStatus ReadString(gCString* text) = 0;
  // UTF-16 line (file: BreakLineRead; memory: PairLineRead). 8-bit mode: ReadAnsiText.
  virtual gCStatus ReadLine(gCString* text) = 0;

  gCStatus WriteInt8(int8_t value);
  gCStatus WriteUInt8(uint8_t value);
  gCStatus WriteInt16(int16_t value);
  gCStatus WriteUInt16(uint16_t value);
  gCStatus WriteInt32(int32_t value);
  gCStatus WriteUInt32(uint32_t value);
  gCStatus WriteInt64(int64_t value);
  gCStatus WriteUInt64(uint64_t value);
  gCStatus WriteFloat(float value);
  gCStatus WriteDouble(double value);
  gCStatus WriteLong(int32_t value) { return WriteInt32(value); }
  // The mark FF FE.
  gCStatus WriteBOM() { return WriteUInt16(0xFEFF); }

  gCStatus WriteIPoint(const IPoint* point);
  gCStatus WriteFPoint(const FPoint* point);
  gCStatus WriteInt32x3(int32_t a, int32_t b, int32_t c);
  gCStatus WriteFloat3(float a, float b, float c);
  gCStatus WriteIRect(const IRect* rect);
  gCStatus WriteFRect(const FRect* rect);

  // Count 0 writes nothing and returns kStatusOk.
  virtual gCStatus WriteBytes(const void* buffer, uint64_t count) = 0;
  // The text in Windows-1252, then the bytes 0D 0A when `lineEnd` is set (memory: then a NUL).
  virtual gCStatus WriteAnsiText(const gCString& text, uint32_t lineEnd) = 0;
  // The UTF-16 units, then CR LF as two units when `lineEnd` is set (memory: then a NUL unit).
  // 8-bit mode: WriteAnsiText.
  virtual gCStatus WriteString(const gCString& text, uint32_t lineEnd) = 0;
  // Writes `count` bytes of `source` from `offset` here; both are clamped to the source.
  virtual gCStatus CopyFrom(gCStream* source, uint64_t offset, uint64_t count) = 0;

  virtual gCStatus Rewind() = 0;
  virtual gCStatus SeekToEnd() = 0;
  // The position, or -1 when it cannot be told.
  virtual int64_t Tell() = 0;
  virtual gCStatus GetPosition(uint64_t* position) = 0;
  gCStatus GetPosition32(uint32_t* position);
  virtual gCStatus Seek(uint64_t position) = 0;
  virtual gCStatus SetLength(uint64_t length) = 0;
  // 1 when nothing can be read: not open, or the position is at or past the length.
  virtual uint32_t IsEOF() = 0;
  virtual int64_t GetLength() = 0;
  // Hands buffered writes to the system. Streams without a buffer have nothing to do.
  virtual gCStatus Flush() { return 0; }

 protected:
  explicit gCStream(StreamKind kind) : kind_(kind) {}

  // False when the stream has nothing to read from or write to (kStatusInvalidFile).
  virtual bool IsUsable() const = 0;
  // The stream's bytes when they lie in memory and can be read in place; else null.
  virtual const unsigned char* DirectBytes() { return nullptr; }

  // The body of CopyFrom: clamps offset and count to the source, writes a memory source's bytes
  // in one piece and any other source through a buffer of `pieceSize` bytes.
  gCStatus CopyFromStream(gCStream* source, uint64_t offset, uint64_t count, uint64_t pieceSize);

  // The three line readers. Each returns kStatusInvalidFile when the stream is not usable and
  // kStatusReadWrite at the end, else empties `text`, reads blocks with ReadCounted and leaves
  // the stream just after what ended the line (or at the end of the data). A half unit at the very
  // end is not text.
  //
  // 8-bit lines: a line ends after a CR or LF, or after a CR LF or LF CR pair (the first break
  // byte stays in the text, the second does not), or at a NUL (consumed, not in the text).
  gCStatus AnsiLineRead(gCString* text);
  // UTF-16 lines with byte-order marks: a CR or LF goes into the text as one LF and ends the
  // line, a CR LF or LF CR pair counting as one break; a NUL ends the text. Marks switch the
  // byte order and are dropped wherever they stand.
  gCStatus PairLineRead(gCString* text);
  // UTF-16 lines ended by a CR or a NUL (consumed, not in the text). A mark or the LF of a
  // previous CR LF as the very first unit is skipped; any other LF stays in the text.
  gCStatus BreakLineRead(gCString* text);

 private:
  // The readers' common start: the checks, an empty target, and the position to begin at.
  gCStatus StartLineRead(gCString* text, uint64_t* start);
  // The end of a line read: a failed append, a line past the limit, or the stream moved to
  // `next`, where the following line starts.
  gCStatus EndLine(const gCString* text, gCStatus status, uint64_t next);
  // UTF-16 unit `index` of a block, byte-swapped while the swapped-text flag is set.
  char16_t TextUnitAt(const unsigned char* bytes, uint64_t index) const;
  gCStatus ReadFixed(void* value, uint32_t size);
  gCStatus WriteFixed(const void* value, uint32_t size) { return WriteBytes(value, size); }

  StreamKind kind_;
  uint32_t swappedText_ = 0;
  int64_t lineLimit_ = INT64_MAX;
  uint32_t text8_ = 0;
};
