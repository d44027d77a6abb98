#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class CImNavBase;

// Converts one pixel between depths given in bytes per pixel (1, 2, 4 or 8; 3 only to 3) by
// the system's one rule: 8 to 32 bits is opaque grey, 32 to 8 the truncated mean of red, green
// and blue, 16-bit values are 8-bit values times 257, 64-bit pixels are four u16 channels blue,
// green, red, alpha. Writes nothing for a pair the rule does not cover and returns false.
bool ConvertPixel(uint8_t* target, uint32_t targetBytes, const uint8_t* source,
                  uint32_t sourceBytes);

// Converts a row of `count` pixels; false (nothing written) for a pair the rule does not cover.
bool ConvertRow(uint8_t* target, uint32_t targetBytes, const uint8_t* source, uint32_t sourceBytes,
                int32_t count);

// Copies equal-sized rectangles, converting between depths; overlapping rectangles of one image
// copy as if the source had been copied aside first. kStatusBadParameter for a missing or
// unlocked navigator or a size mismatch.
gCStatus CopyNavPixels(CImNavBase* target, CImNavBase* source);
// Row by row at equal depth; kStatusBadParameter for an unlocked navigator, a compressed target
// or a size mismatch.
gCStatus CopyNavRows(CImNavBase* target, CImNavBase* source);

// Writes the common top-left rectangle of the two images into the target, converting depths;
// a compressed source is read from its run-length copy and a compressed target is compressed
// again afterwards.
gCStatus ConvertImage(CImageBase* target, const CImageBase* source);
// Fills the navigator from the source's run-length copy, row by row, converting to the
// navigator's depth; kStatusBadParameter when the source is not a compressed 32- or 8-bit image.
gCStatus DecodeRunLengthToNav(CImNavBase* target, const CImageBase* source);

// Shifts the rectangle cyclically in place: pixel (x, y) moves to ((x + offset.x) mod width,
// (y + offset.y) mod height). kStatusBadParameter for an unlocked or empty navigator,
// kStatusNoMemory without scratch memory.
gCStatus RollNav(CImNavBase* nav, const IPoint& offset);

// Fills the target with the source repeated as a pattern. Alignment modes 0 to 4 pick where the
// pattern starts (top-left, right, bottom, bottom-right, centre). kStatusBadParameter for an
// unlocked navigator, an empty source or an unknown mode.
gCStatus TileNav(CImNavBase* target, CImNavBase* source, uint32_t alignment);
gCStatus TileImage(CImageBase* target, CImageBase* source, uint32_t alignment);
