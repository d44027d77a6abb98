#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// Writers of the 'font' and 'text' payloads, field by field, little-endian; the resource packer
// and the tests make their blocks with them. Nothing is written when they refuse.

// The font file's byte count (u32) and its bytes. kStatusResourceWrite for a file too large for
// the count.
gCStatus WriteFontPayload(gCStream* out, const void* bytes, uint64_t size);

// The text's UTF-16 units and a NUL. kStatusBadParameter for a text holding a NUL, which the
// reader would end at.
gCStatus WriteTextPayload(gCStream* out, const gCString& text);
