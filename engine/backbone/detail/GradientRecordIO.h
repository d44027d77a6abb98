#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

namespace gradientio {

// Bytes from the position to the end; 0 when either cannot be told.
uint64_t Remaining(gCStream* stream);
uint64_t Position(gCStream* stream);

// A text record's payload of `size` bytes read as one line of UTF-16 text: up to the first
// break, trimmed of tabs, blanks, CR and LF at both ends. The bytes must all be there.
gCStatus ReadTrimmedLine(gCStream* stream, uint64_t size, gCString* text);

// The text, CR LF and a zero unit, unit by unit, so every stream stores the same bytes.
gCStatus WriteTextLine(gCStream* stream, const gCString& text);

// A record's header (tag, size) then `payload`'s bytes.
gCStatus WriteWholeRecord(gCStream* stream, uint32_t tag, gCStream* payload);

}  // namespace gradientio
