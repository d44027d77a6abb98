#pragma once
#include <cstdint>

#include "engine/cells/PaintBlendFunction.h"

// The blend functions over a run of pixels, for the compositors' inner loops: dst[i] becomes
// what the mode's pixel function gives for dst[i] and src[i] under the pass, exactly. Dissolve
// takes the seed pass.dissolveSeed + i for pixel i. Separable modes over the three composite
// operations run as loops of their own; the colour modes call the pixel function.
void PaintBlendSpan(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t count,
                    const PaintBlendPass& pass);
