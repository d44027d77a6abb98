/*
 * Steps through tagged, sized chunks and writes them, leaving it to the caller to seek to
 * payloadEnd before asking for the next one.
 */
#include "ui/data/detail/SettingsChunks.h"

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"

gCStatus NextSettingsChunk(gCStream* stream, uint64_t end, SettingsChunk* chunk) {
  if (stream == nullptr || chunk == nullptr) return kStatusBadParameter;
  const int64_t at = stream->Tell();
  if (at < 0) return kStatusReadWrite;
  const uint64_t position = static_cast<uint64_t>(at);
  // kStatusHandled means no further chunk fits before end, which callers treat as a normal finish.
  if (position >= end || end - position < kChunkHeaderSize) return kStatusHandled;
  const gCStatus read = ReadChunkHeader(stream, &chunk->header);
  if (read != kStatusOk) return read;
  // Comparing the size with the bytes left, rather than adding it to the position, keeps a huge
  // stored size from overflowing.
  const uint64_t left = end - position - kChunkHeaderSize;
  if (chunk->header.size < 0 || static_cast<uint64_t>(chunk->header.size) > left)
    return kStatusInvalidFile;
  chunk->payloadEnd = position + kChunkHeaderSize + static_cast<uint64_t>(chunk->header.size);
  return kStatusOk;
}

gCStatus ReadPayloadInt32(gCStream* stream, int64_t size, int32_t* value) {
  // A longer payload is accepted and only its first four bytes are read.
  if (size < 4) return kStatusPastEnd;
  return stream->ReadInt32(value);
}

gCStatus ReadPayloadFloat(gCStream* stream, int64_t size, float* value) {
  if (size < 4) return kStatusPastEnd;
  return stream->ReadFloat(value);
}

gCStatus WriteSettingsChunk(gCStream* stream, uint32_t tag, gCMemFile& payload) {
  const int64_t length = payload.GetSize();
  gCStatus status = WriteChunkHeader(stream, tag, length);
  // An empty payload is still a valid chunk, made of its header alone.
  if (status == kStatusOk && length > 0)
    status = stream->WriteBytes(payload.GetData(), static_cast<uint64_t>(length));
  return status;
}
