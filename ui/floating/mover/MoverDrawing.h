#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImNav;
class CImageBase;

// The dial's small drawing routines, straight into a locked 32-bit navigator.

// The source's centre put on `centre` with its x axis along the unit `direction`, sampled
// bilinearly. An 8-bit source darkens the pixels towards black by its coverage (full coverage
// writes opaque black); a 32-bit source blends towards its colour by its alpha. The target's
// alpha is kept.
void DrawRotatedImage(const CImNav& target, CImageBase* source, FPoint centre, FPoint direction);

// An anti-aliased disc: pixels whose centre lies within `radius` take the colour, the next
// pixel's width fades it out.
void DrawDisc(const CImNav& target, FPoint centre, float radius, uint32_t colour);
