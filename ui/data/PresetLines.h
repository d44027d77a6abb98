#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// The text lines of the program's preset files, byte for byte the same from a file and from a
// memory stream: UTF-16LE units, a header line ended by CR LF and the texts of a swatch block
// ended by a 16-bit NUL.

// The units, then CR LF.
gCStatus WritePresetLine(gCStream* stream, const gCString& text);
// The units, then a NUL unit.
gCStatus WriteNulText(gCStream* stream, const gCString& text);
// The units up to CR LF, a lone CR or LF, a NUL or the end of the stream; the end mark is
// consumed. kStatusReadWrite at the end of the stream, kStatusInvalidFile for a line longer
// than any header (a megabyte).
gCStatus ReadPresetLine(gCStream* stream, gCString* text);
// The units up to a NUL (consumed) or the end of the stream; kStatusReadWrite at the end.
gCStatus ReadNulText(gCStream* stream, gCString* text);
// Blanks, tabs, CR and LF off both ends.
void TrimPresetLine(gCString* text);
// Whether the text begins with `prefix` exactly (an empty prefix begins every text).
bool BeginsWith(const gCString& text, const gCString& prefix);
