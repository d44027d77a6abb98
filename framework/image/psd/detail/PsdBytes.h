#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// Four-character codes as PSD files store them: big-endian, first character highest.
constexpr uint32_t PsdKey(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

inline constexpr uint32_t kPsdFileSignature = PsdKey("8BPS");
inline constexpr uint32_t kPsdBlockSignature = PsdKey("8BIM");

// Big-endian writes: PSD is the one big-endian format the program writes.
gCStatus PsdWriteU8(gCStream* stream, uint8_t value);
gCStatus PsdWriteU16(gCStream* stream, uint16_t value);
gCStatus PsdWriteU32(gCStream* stream, uint32_t value);
gCStatus PsdWriteF64(gCStream* stream, double value);
// A length-prefixed 8-bit string (at most 255 bytes are written).
gCStatus PsdWritePascal(gCStream* stream, const char* text, uint64_t size);
// Writes `value` at `position`, then returns to the end of the stream.
gCStatus PsdPatchU32(gCStream* stream, uint64_t position, uint32_t value);

// Readers of outside bytes never seek past the data: a memory stream would grow to meet the
// seek. The position, the bytes left after it (0 when it cannot be told), and bounded moves
// that answer kStatusInvalidFile for a target beyond the end.
uint64_t PsdPosition(gCStream* stream);
uint64_t PsdRemaining(gCStream* stream);
gCStatus PsdSkip(gCStream* stream, uint64_t count);
gCStatus PsdSeekWithin(gCStream* stream, uint64_t position);

// True when `word` occurs in `text` (code units compared as they stand).
bool PsdTextContains(const gCString& text, const char16_t* word);
