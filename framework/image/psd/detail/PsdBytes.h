#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdFields.h"

class gCStream;
class gCString;

// The fields the image library alone writes: a double, and a length-prefixed 8-bit string (at
// most 255 bytes are written).
gCStatus PsdWriteF64(gCStream* stream, double value);
gCStatus PsdWritePascal(gCStream* stream, const char* text, uint64_t size);

// Readers of outside bytes never seek past the data: a memory stream would grow to meet the
// seek. The position, the bytes left after it (0 when it cannot be told), and bounded moves
// that answer kStatusInvalidFile for a target beyond the end.
uint64_t PsdPosition(gCStream* stream);
uint64_t PsdRemaining(gCStream* stream);
gCStatus PsdSkip(gCStream* stream, uint64_t count);
gCStatus PsdSeekWithin(gCStream* stream, uint64_t position);

// True when `word` occurs in `text` (code units compared as they stand).
bool PsdTextContains(const gCString& text, const char16_t* word);
