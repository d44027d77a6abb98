#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class CImNavBase;

// Scaling one image or navigator into another of a different size. Positions are 16.16 fixed
// point; every family refuses (kStatusBadParameter) a source of 32767 or more pixels in either
// direction, which those positions cannot address, and a source without pixels when the target has
// some. Navigators of 32 bits are read and written as 0xAARRGGBB pixels; the 8-bit pairs convert by
// the one depth rule (opaque grey, mean of red, green and blue).

// Bilinear, or a plain box average when `box` is set and both directions shrink by half or
// more. Equal sizes copy exactly. kStatusBadParameter for a missing or unlocked navigator;
// kStatusOk for an empty target. Pairs other than 8 and 32 bits leave the target as it is.
gCStatus ResampleImage(CImNavBase* target, CImNavBase* source, bool box);
// The plain average of every target pixel's box; an empty box leaves its pixel alone.
gCStatus BoxNav(CImNavBase* target, CImNavBase* source);
// What the whole system calls to put one image into another of any size and depth. A
// compressed source is read from its run-length copy; a compressed target is decompressed
// and compressed again afterwards. kStatusNoMemory when a navigator does not lock.
gCStatus CopyImage(CImageBase* target, CImageBase* source, bool box);
// ResampleImage reading a compressed 32- or 8-bit source straight from its run-length copy.
// kStatusBadParameter for an unusable target or a source without a run-length copy.
gCStatus ResampleRunLengthToNav(CImNavBase* target, const CImageBase* source, bool box);
gCStatus BoxRunLengthToNav(CImNavBase* target, const CImageBase* source);

// 32-bit only: colour-interpolating bilinear while both directions shrink by less than half,
// an alpha-weighted box average otherwise.
gCStatus ScaleNavBilinear(CImNavBase* target, CImNavBase* source);
// kStatusBadParameter for a compressed source; a compressed target is decompressed and compressed
// again.
gCStatus ScaleImageBilinear(CImageBase* target, CImageBase* source);
// The scaled source laid over every target pixel that is not transparent, each keeping its own
// alpha; transparent target pixels stay as they are.
gCStatus BlendNavScaled(CImNavBase* target, CImNavBase* source);
gCStatus BlendImageScaled(CImageBase* target, CImageBase* source);

// Nearest neighbour without a half-pixel offset.
gCStatus NearestNav(CImNavBase* target, CImNavBase* source);
gCStatus NearestImage(CImageBase* target, CImageBase* source);
gCStatus NearestRunLengthToNav(CImNavBase* target, const CImageBase* source);

// 32-bit only: the real-valued region (left, top, right, bottom in source pixels) of the
// source into the whole target, in 24.8 positions. kStatusBadParameter for an unlocked target,
// or a region that is not finite or lies further than 2^22 pixels out; kStatusNoMemory when the
// source does not lock.
gCStatus ScaleImageRegion(CImNavBase* target, CImageBase* source, const FRect& region);
