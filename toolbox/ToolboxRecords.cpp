/*
 * Walks, copies and writes the tagged records of toolbox streams. A reader steps in a loop,
 * handles the payload, then seeks to the returned end, because each step starts at the stream's
 * current position. The writers put a header holding the size ahead of the bytes.
 */
#include "toolbox/ToolboxRecords.h"

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

ToolboxRecordStep NextToolboxRecord(gCStream* stream, ChunkHeader* header, uint64_t* payloadEnd) {
  uint64_t position = 0;
  if (stream == nullptr || stream->GetPosition(&position) != kStatusOk)
    return ToolboxRecordStep::kFailed;
  const int64_t length = stream->GetLength();
  if (length < 0) return ToolboxRecordStep::kFailed;
  // A position beyond the length counts as nothing left instead of wrapping to a huge remainder.
  const uint64_t left =
      static_cast<uint64_t>(length) > position ? static_cast<uint64_t>(length) - position : 0;
  if (left == 0) return ToolboxRecordStep::kEnd;
  if (left < kChunkHeaderSize) return ToolboxRecordStep::kShort;
  if (ReadChunkHeader(stream, header) != kStatusOk) return ToolboxRecordStep::kFailed;
  // Compared with the remainder, so no sum can overflow: with 40 bytes left, a payload may have at
  // most 28. The end is set only for kRecord.
  if (header->size < 0 || static_cast<uint64_t>(header->size) > left - kChunkHeaderSize)
    return ToolboxRecordStep::kPastEnd;
  *payloadEnd = position + kChunkHeaderSize + static_cast<uint64_t>(header->size);
  return ToolboxRecordStep::kRecord;
}

gCStatus CopyToolboxPayload(gCStream* stream, int64_t size, gCMemFile* out) {
  uint64_t position = 0;
  if (stream == nullptr || out == nullptr || size < 0 ||
      stream->GetPosition(&position) != kStatusOk)
    return kStatusBadParameter;
  if (const gCStatus status = out->CopyFrom(stream, position, static_cast<uint64_t>(size)))
    return status;
  // A copy shorter than asked for is a read error even if CopyFrom reported success.
  if (out->GetSize() != size) return kStatusReadWrite;
  return out->Rewind();
}

gCStatus WriteToolboxText(gCStream* stream, uint32_t tag, const gCString& text) {
  gCString copy;
  if (const gCStatus status = copy.Assign(text)) return status;
  return WriteChunkString(stream, tag, std::move(copy));
}

gCStatus WriteToolboxContainer(gCStream* stream, uint32_t tag, gCMemFile& payload) {
  const int64_t size = payload.GetSize();
  if (const gCStatus status = WriteChunkHeader(stream, tag, size)) return status;
  return stream->WriteBytes(payload.GetData(), static_cast<uint64_t>(size));
}
