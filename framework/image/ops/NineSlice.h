#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;

// Scaling of interface artwork whose corners must keep their pixels. Corners are a third of
// the source (at most half the target) on each side; edges and the centre are stretched, or
// repeated from their top-left when `tile` is set. Only 8- and 32-bit images are filled.

// Corners copied unscaled, edges stretched along their length, the centre from the source's
// middle third. kStatusBadParameter for a missing image or a slice whose navigator does not lock; a
// failing resample is returned.
gCStatus ResampleImageNineSlice(CImageBase* target, CImageBase* source, bool tile);
// Three slices stacked vertically (or side by side when `horizontal`): the outer two scaled
// with box averages, the middle one likewise or tiled. kStatusBadParameter for a missing image,
// kStatusCreateFailed for a slice whose navigator does not lock.
gCStatus ResampleImageThreeSlice(CImageBase* target, CImageBase* source, bool horizontal,
                                 bool tile);
