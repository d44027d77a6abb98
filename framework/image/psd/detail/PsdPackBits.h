#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStatus.h"

class gCStream;

// PackBits rows as PSD stores them. A header byte h of 0 to 127 copies the next h + 1 bytes,
// -127 to -1 repeats the next byte 1 - h times, -128 is skipped.

// Unpacks `packedCount` bytes into `row`, which receives at most `rowCount` bytes; `*written`
// says how many it got. kStatusReadWrite when a run or a literal would pass the end of the row or
// of the packed bytes.
gCStatus UnpackBits(const uint8_t* packed, uint32_t packedCount, uint8_t* row, uint32_t rowCount,
                    uint32_t* written);

// Reads `packedCount` bytes and unpacks them into the row buffer (its whole size is the row).
// Runs count bytes for 8- and 16-bit samples alike. kStatusNoMemory for a count of 0 or without
// memory; kStatusReadWrite as UnpackBits, or when the bytes are not there. `scratch`, when given,
// holds the packed bytes so a caller reading many rows allocates once.
gCStatus ReadPackBitsRow(gCStream* stream, CMemBlock* row, uint32_t bytesPerSample,
                         uint32_t packedCount, CMemBlock* scratch = nullptr);

// Packed sizes of a row of bytes and of one byte lane of 32-bit pixels (pixel >> shift, low 8
// bits). Rows of PSD files are at most 30000 samples, whose packed size fits 16 bits.
uint16_t PackBitsRowSize(const uint8_t* bytes, uint32_t count);
uint16_t PackBitsLaneSize(const uint32_t* pixels, uint32_t count, uint32_t shift);

// Packs a row into `out`, stopping before a piece that would not fit into `capacity`; the
// number of bytes written.
uint32_t PackBitsEncodeRow(const uint8_t* bytes, uint32_t count, uint8_t* out, uint32_t capacity);
uint32_t PackBitsEncodeLane(const uint32_t* pixels, uint32_t count, uint32_t shift, uint8_t* out,
                            uint32_t capacity);
