#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/PointRect.h"

class CImage8;
class CRLE8;

// The lifted stencil shadow's blur, in place on a plain 8-bit plane with shifts only: one
// fractional three-tap pass at the widest spacing, then [1 2 1] passes halving the spacing
// down to neighbours. Each line's first and last values, taken before any change, stand
// beyond its ends.

// 1 on success (also when the radius is too small to do anything), 0 for a plane that does
// not lock or when the working line cannot be had.
uint32_t BlurMask8(CImage8& plane, float radius);
// The same on a mask kept as a plain plane; 0 for a run-length coded one.
uint32_t BlurMask8(CRLE8& mask, float radius);
// One line of n values `stride` bytes apart; `scratch` holds n values.
void BlurRow8(uint8_t* line, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
              uint8_t* scratch);
// Four adjacent columns of a plane of `stride` bytes a row; `scratch` holds 4 x n values.
void BlurColumns8x4(uint8_t* top, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
                    uint8_t* scratch);
void BlurColumn8(uint8_t* top, ptrdiff_t stride, uint32_t step, uint32_t frac, int32_t n,
                 uint8_t* scratch);
// Each coordinate divided by 4, rounded towards zero.
IRect RectQuarter(const IRect& r);
