#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// Writers of the resource-file and string-table layouts, field by field, little-endian. The
// resource packer builds the program's files with them, and tests their fixtures.
// Names and texts holding a CR, LF, NUL or byte-order mark are refused with kStatusBadParameter,
// since the readers could not give them back; a block too large for its u32 size, or one that
// would end beyond the 32-bit offsets the index keeps, is refused with kStatusResourceWrite.
// Nothing is written then.

// The 12-byte version block.
gCStatus WriteResourceVersion(gCStream* out, uint32_t version);

// One block: tag, size, id, name, then `size` bytes of payload. kStatusBadParameter for the
// tag 'vers'.
gCStatus WriteResourceBlock(gCStream* out, uint32_t tag, uint32_t id, const gCString& name,
                            const void* payload, uint64_t size);

// One string-table record: id, a reserved zero, name, text.
gCStatus WriteStringRecord(gCStream* out, uint32_t id, const gCString& name, const gCString& text);

// One entry of a text list. Layout 1 stores the text; 2 the text and the value; 3 the string id
// and the part.
struct TextListItem {
  gCString text;
  uint32_t value = 0;
  uint32_t stringId = 0;
  uint32_t part = 0;
};

// A text list's payload in the layout of `version` (1 to 3; anything else is
// kStatusBadParameter).
gCStatus WriteTextListPayload(gCStream* out, uint32_t version, uint32_t exclusivity,
                              const TextListItem* items, uint32_t count);
