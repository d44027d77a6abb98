#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;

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
// Writes `value` at `position`, then returns to the end of the stream.
gCStatus PsdPatchU32(gCStream* stream, uint64_t position, uint32_t value);
