#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// The text fields of resource files and string tables: UTF-16LE units ended by a line break.
// One reader serves file and memory streams alike, so a name reads the same from both.

inline constexpr uint64_t kNoFieldLimit = ~uint64_t{0};

// Reads the units up to a line break into `out` and consumes the whole break: CR LF, LF CR, a
// lone CR or a lone LF. The field may not reach past the stream position `limit`.
// kStatusOk; kStatusReadWrite when the data or the limit ends before a break (or half a unit is
// left); kStatusNoMemory, kStatusBadParameter, or the stream's code. On failure the stream position
// is undefined.
gCStatus ReadLineField(gCStream* stream, gCString* out, uint64_t limit = kNoFieldLimit);

// True when the text can be stored as a field: no CR, LF, NUL or byte-order mark (either order).
bool IsStorableFieldText(const gCString& text);

// Writes the units little-endian, then CR LF. kStatusBadParameter when the text cannot be stored
// as a field; otherwise the stream's code.
gCStatus WriteLineField(gCStream* stream, const gCString& text);

// The bytes WriteLineField writes for this text.
uint64_t LineFieldSize(const gCString& text);
