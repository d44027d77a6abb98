/*
 * Writes and reads records made of a 4-byte tag, an 8-byte payload size and the payload. Writers
 * that know the size beforehand put down the header and then the value; BeginChunk and EndChunk
 * bracket a payload of unknown length and go back to fill in its size. Steps are chained on a
 * status, so the first failure skips the rest and is returned. String records need a size that
 * matches what the stream adds after the text, and the string reader takes those additions off
 * again.
 */
#include "framework/core/ChunkHeader.h"

#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

gCStatus WriteChunkHeader(gCStream* stream, uint32_t tag, int64_t size) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(tag);
  if (status == 0) status = stream->WriteInt64(size);
  return status;
}

gCStatus WriteChunk(gCStream* stream, uint32_t tag, const void* data, int32_t count) {
  // A null pointer is refused even with a count of 0, so an empty record still needs a non-null
  // pointer.
  if (!stream || !data || count < 0) return kStatusBadParameter;
  gCStatus status = WriteChunkHeader(stream, tag, count);
  if (status == 0) status = stream->WriteBytes(data, static_cast<uint64_t>(count));
  return status;
}

namespace {
// A record of one value: the header with the value's size, then the value by `write`.
template <typename T>
gCStatus WriteValueChunk(gCStream* stream, uint32_t tag, int64_t size,
                         gCStatus (gCStream::*write)(T), T value) {
  // WriteChunkHeader rejects a null stream, so the member call below runs only on a stream that
  // exists.
  const gCStatus status = WriteChunkHeader(stream, tag, size);
  return status ? status : (stream->*write)(value);
}
}  // namespace

gCStatus WriteChunkInt32(gCStream* stream, uint32_t tag, int32_t value) {
  return WriteValueChunk(stream, tag, 4, &gCStream::WriteInt32, value);
}

gCStatus WriteChunkUInt32(gCStream* stream, uint32_t tag, uint32_t value) {
  return WriteValueChunk(stream, tag, 4, &gCStream::WriteUInt32, value);
}

gCStatus WriteChunkFloat32(gCStream* stream, uint32_t tag, float value) {
  return WriteValueChunk(stream, tag, 4, &gCStream::WriteFloat, value);
}

gCStatus WriteChunkInt64(gCStream* stream, uint32_t tag, int64_t value) {
  return WriteValueChunk(stream, tag, 8, &gCStream::WriteInt64, value);
}

gCStatus WriteChunkUInt64(gCStream* stream, uint32_t tag, uint64_t value) {
  return WriteValueChunk(stream, tag, 8, &gCStream::WriteUInt64, value);
}

gCStatus WriteChunkIPoint(gCStream* stream, uint32_t tag, const IPoint* point) {
  if (!point) return kStatusBadParameter;
  return WriteValueChunk(stream, tag, 8, &gCStream::WriteIPoint, point);
}

gCStatus WriteChunkFPoint(gCStream* stream, uint32_t tag, const FPoint* point) {
  if (!point) return kStatusBadParameter;
  return WriteValueChunk(stream, tag, 8, &gCStream::WriteFPoint, point);
}

gCStatus WriteChunkFloat3(gCStream* stream, uint32_t tag, const float* values) {
  if (!values) return kStatusBadParameter;
  const gCStatus status = WriteChunkHeader(stream, tag, 12);
  return status ? status : stream->WriteFloat3(values[0], values[1], values[2]);
}

gCStatus WriteChunkString(gCStream* stream, uint32_t tag, const gCString& text) {
  if (!stream) return kStatusBadParameter;
  // The size is what WriteString puts down: CR LF after the text, and on a memory stream a
  // terminating zero. 8-bit text is measured after conversion, since a surrogate pair becomes
  // one byte.
  int64_t size = 0;
  if (stream->IsTextMode8()) {
    const gCByteString bytes = text.ToAnsi();
    // Stops before the header goes out, since the size would not match the text.
    if (bytes.Failed()) return kStatusNoMemory;
    size = static_cast<int64_t>(bytes.Size()) + 2 + (stream->IsMemory() ? 1 : 0);
  } else {
    // Lengths count 16-bit units, hence the doubling: "abc" takes (3 + 2 + 1) * 2 = 12 bytes on a
    // memory stream and 10 elsewhere.
    size = (text.GetLength() + 2 + (stream->IsMemory() ? 1 : 0)) * 2;
  }
  gCStatus status = WriteChunkHeader(stream, tag, size);
  return status ? status : stream->WriteString(text, 1);
}

gCStatus BeginChunk(gCStream* stream, uint32_t tag, ChunkSizePatch* patch) {
  if (!stream || !patch) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(tag);
  if (status) return status;
  // Taken after the tag, so it is the place of the size field itself: a record starting at 100
  // gets sizeAt 104 and payloadAt 112.
  const int64_t sizeAt = stream->Tell();
  if (sizeAt < 0) return kStatusReadWrite;
  status = stream->WriteInt64(0);
  if (status) return status;
  // Filled in only once both writes have succeeded; after a failed BeginChunk the patch must not
  // be passed to EndChunk.
  patch->sizeAt = static_cast<uint64_t>(sizeAt);
  patch->payloadAt = patch->sizeAt + 8;
  return 0;
}

gCStatus EndChunk(gCStream* stream, const ChunkSizePatch& patch) {
  if (!stream) return kStatusBadParameter;
  const int64_t end = stream->Tell();
  if (end < 0) return kStatusReadWrite;
  if (static_cast<uint64_t>(end) < patch.payloadAt) return kStatusBadParameter;
  // Goes back to the size field, then returns to the end so that the next record follows this one.
  // With payloadAt 112 and the end at 150 the size becomes 38. In nested pairs the inner record
  // must be ended first, because the outer length is measured up to the current position.
  gCStatus status = stream->Seek(patch.sizeAt);
  if (status == 0) status = stream->WriteInt64(end - static_cast<int64_t>(patch.payloadAt));
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(end));
  return status;
}

gCStatus ReadChunkHeader(gCStream* stream, ChunkHeader* header) {
  if (!stream || !header) return kStatusBadParameter;
  uint32_t tag = 0;
  int64_t size = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status == 0) status = stream->ReadInt64(&size);
  // The caller's header changes only when both fields were read. The size is handed over
  // unchecked, even when negative; ChunkWalker::Next tests it against its bounds.
  if (status == 0) {
    header->tag = tag;
    header->size = size;
  }
  return status;
}

gCStatus ReadChunkString(gCStream* stream, int64_t size, gCString* text) {
  if (!stream || !text || size < 0) return kStatusBadParameter;
  const int64_t at = stream->Tell();
  const int64_t length = stream->GetLength();
  // Checked before allocating, so a damaged size cannot ask for more memory than the stream has
  // bytes left. The subtraction cannot go negative because length < at is tested first.
  if (at < 0 || length < at || size > length - at) return kStatusInvalidFile;
  if (size == 0) {
    text->SetLength(0);
    return 0;
  }
  void* bytes = gCAlloc(static_cast<uint64_t>(size));
  if (!bytes) return kStatusNoMemory;
  gCStatus status = stream->ReadBytes(bytes, static_cast<uint64_t>(size));
  if (status == 0) {
    if (stream->IsTextMode8()) {
      status = text->AssignAnsiN(static_cast<const char*>(bytes), size);
    } else {
      // A stray last byte is no character.
      const int64_t units = size / 2;
      // Room must be reserved before the copy into Buffer, and the length is set only once the
      // units are in place.
      status = text->Reserve(units);
      if (status == 0) {
        std::memcpy(text->Buffer(), bytes, static_cast<size_t>(units) * sizeof(char16_t));
        text->SetLength(units);
      }
    }
  }
  // Reached on success and on failure alike, so the temporary block is released before any status
  // is returned.
  gCFree(bytes);
  if (status) return status;
  // Exactly what the writer added, so a text that itself ends in a break or a tab comes back
  // whole.
  int64_t n = text->GetLength();
  // The zero was written last and must come off first, or the CR LF would not be at the end: "a",
  // CR, LF, NUL goes from 4 units to 3, then to 1.
  if (n >= 1 && text->CharAt(n - 1) == 0) --n;
  if (n >= 2 && text->CharAt(n - 2) == u'\r' && text->CharAt(n - 1) == u'\n') n -= 2;
  text->SetLength(n);
  return 0;
}
