#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// The tagged record of the binary file formats: a u32 tag (a four-character code or a
// 0xFF00xxxx id), an i64 payload size that does not count these 12 bytes, then the payload.
// Always read and written field by field: the struct's own size differs between builds.
struct ChunkHeader {
  uint32_t tag = 0;
  int64_t size = 0;
};

inline constexpr uint64_t kChunkHeaderSize = 12;

// Writers of one-value records. Each takes the stream, then the tag; kStatusBadParameter for a
// null stream or value pointer, else the first failing write's status (the bytes before it stay
// written).
gCStatus WriteChunkHeader(gCStream* stream, uint32_t tag, int64_t size);
// `count` caller bytes; kStatusBadParameter for a null pointer or a negative count.
gCStatus WriteChunk(gCStream* stream, uint32_t tag, const void* data, int32_t count);
gCStatus WriteChunkInt32(gCStream* stream, uint32_t tag, int32_t value);
gCStatus WriteChunkUInt32(gCStream* stream, uint32_t tag, uint32_t value);
gCStatus WriteChunkFloat32(gCStream* stream, uint32_t tag, float value);
gCStatus WriteChunkInt64(gCStream* stream, uint32_t tag, int64_t value);
gCStatus WriteChunkUInt64(gCStream* stream, uint32_t tag, uint64_t value);
gCStatus WriteChunkIPoint(gCStream* stream, uint32_t tag, const IPoint* point);
gCStatus WriteChunkFPoint(gCStream* stream, uint32_t tag, const FPoint* point);
gCStatus WriteChunkFloat3(gCStream* stream, uint32_t tag, const float* values);
// The text as the stream writes a line (WriteString with the line end: on a memory stream a
// NUL follows), the size being exactly those bytes.
gCStatus WriteChunkString(gCStream* stream, uint32_t tag, const gCString& text);

// A record whose payload length is known only once it is written: BeginChunk writes the tag
// and a size of 0, the caller writes the payload, and EndChunk writes the payload's length into
// the size and leaves the stream after the record. Containers nest by nesting the pairs.
struct ChunkSizePatch {
  uint64_t sizeAt = 0;     // where the size field lies
  uint64_t payloadAt = 0;  // where the payload begins
};
gCStatus BeginChunk(gCStream* stream, uint32_t tag, ChunkSizePatch* patch);
gCStatus EndChunk(gCStream* stream, const ChunkSizePatch& patch);

// Reads a header at the position: kStatusOk, or the failing read's status.
gCStatus ReadChunkHeader(gCStream* stream, ChunkHeader* header);
// Reads a string record's whole payload (`size` bytes from the position, which must all be
// there: else kStatusInvalidFile) and drops the NUL and the CR LF that the writer put after the
// text. UTF-16, or 8-bit in the stream's 8-bit mode.
gCStatus ReadChunkString(gCStream* stream, int64_t size, gCString* text);
