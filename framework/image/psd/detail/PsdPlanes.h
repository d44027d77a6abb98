#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImNavBase;
class gCStream;

// Rows of image planes as PSD stores them. A plane is one byte lane of a 32-bit navigator
// (pixel >> shift) or the bytes of an 8-bit navigator (shift ignored).

// Packed size of row y of a plane.
uint16_t PsdPlaneRowPackedSize(CImNavBase* nav, int32_t y, uint32_t shift);

// Writes `planeCount` planes one after the other. Without `packedSizes` every row raw; with
// them (planeCount x height entries, plane-major) first all sizes as u16, then every row
// packed into a buffer of exactly its size.
gCStatus WritePsdPlanes(gCStream* stream, CImNavBase* nav, const uint32_t* shifts,
                        uint32_t planeCount, const uint16_t* packedSizes);
