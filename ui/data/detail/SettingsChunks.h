#pragma once
#include <cstdint>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStatus.h"

class gCMemFile;
class gCStream;

// Sent to every UI object while the settings file is written; b is the open stream.
inline constexpr uint32_t kMsgWriteSettings = 0xFF001106u;

// Steps the settings readers share: every value is read from the bytes of its own record, so a
// record whose payload holds less than its value never takes bytes of the next one.

// The next record header of a walk over `end` bytes of a stream: kStatusOk with the header and
// the payload's end; kStatusHandled at the end of the data (fewer than 12 bytes left) or for a
// payload that runs past `end` (kStatusInvalidFile then in `*damaged`); another read status on
// failure.
struct SettingsChunk {
  ChunkHeader header;
  uint64_t payloadEnd = 0;
};
gCStatus NextSettingsChunk(gCStream* stream, uint64_t end, SettingsChunk* chunk);

// Readers of one value from the payload at the stream's position, `size` bytes long. A payload
// shorter than the value gives kStatusPastEnd; extra bytes are left for the caller to skip.
gCStatus ReadPayloadInt32(gCStream* stream, int64_t size, int32_t* value);
gCStatus ReadPayloadFloat(gCStream* stream, int64_t size, float* value);

// Appends a record whose payload was built in a memory stream.
gCStatus WriteSettingsChunk(gCStream* stream, uint32_t tag, gCMemFile& payload);
