#pragma once
#include <cstdint>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStatus.h"

class gCMemFile;
class gCString;
class gCStream;

// The toolbox's records: tags, and the one record walk its readers share.
namespace tbx {

inline constexpr uint32_t kToolboxBlock = 0xFF004580u;
inline constexpr uint32_t kTagFileHeader = 4;
inline constexpr char16_t kFileHeaderText[] = u"KOLVANE 4 TOOLBOX FILE";

// The block.
inline constexpr uint32_t kTagEntry = 0;
inline constexpr uint32_t kTagVersion = 3;
inline constexpr uint32_t kTagSwatchBlock = 5;
inline constexpr uint32_t kTagWorkbenchSize = 11;
inline constexpr int32_t kBlockVersion = 1;
// An object entry.
inline constexpr uint32_t kTagKind = 1;
inline constexpr uint32_t kTagObject = 2;
// An object record.
inline constexpr uint32_t kTagName = 0;
inline constexpr uint32_t kTagPosition = 1;
// The swatch block and a swatch.
inline constexpr uint32_t kTagReserved = 6;
inline constexpr uint32_t kTagSwatch = 7;
inline constexpr uint32_t kTagColour = 8;
inline constexpr uint32_t kTagSwatchName = 9;
inline constexpr uint32_t kTagWorkbenchIndex = 10;
// Workbench indexes above this count as none: a stored index sizes an array.
inline constexpr int32_t kMaxWorkbenchIndex = 65535;

}  // namespace tbx

// How a step of a record walk ended.
enum class ToolboxRecordStep : uint32_t {
  kRecord,   // a header read; the payload fits
  kEnd,      // nothing left
  kShort,    // fewer than 12 bytes for a header
  kPastEnd,  // the payload runs past the end
  kFailed,   // a read failed
};

// Reads the next header at the stream's position and says where its payload ends.
ToolboxRecordStep NextToolboxRecord(gCStream* stream, ChunkHeader* header, uint64_t* payloadEnd);
// The payload of the record just read, copied into `out` and rewound.
gCStatus CopyToolboxPayload(gCStream* stream, int64_t size, gCMemFile* out);
// A text field. The text is copied with a status first: a copy that failed silently would
// store an empty text as if it were the user's.
gCStatus WriteToolboxText(gCStream* stream, uint32_t tag, const gCString& text);
// A container: the tag, the payload's size and its bytes.
gCStatus WriteToolboxContainer(gCStream* stream, uint32_t tag, gCMemFile& payload);
