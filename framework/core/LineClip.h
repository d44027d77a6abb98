#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// Clips the segment in place to the window whose inside is left <= x <= right - 1 and
// top <= y <= bottom - 1 (Cohen-Sutherland). Returns 0 when some part lies inside, 2 when none
// does. A non-finite end point, or one whose clipping would overflow, is refused with 2, and
// the steps are bounded, so no input can make it loop.
uint32_t ClipSegmentToRect(float& x0, float& y0, float& x1, float& y1, const IRect& window);

// The rectangles that a segment drawn `width` wide covers on a surface of `size`, cut into
// bands along the line so a long diagonal does not cover its whole bounding box. The segment is
// clipped to the surface first. Each band goes to sink; returns how many there were (0 for a
// segment that misses the surface, has no length, or a width that is negative or not finite).
using BandSink = void (*)(void* context, const IRect& band);
uint32_t ThickLineBands(FPoint p0, FPoint p1, float width, const IPoint& size, BandSink sink,
                        void* context);

// The same bands for the whole segment, unclipped, limited to those overlapping first..last of
// the long axis (columns of a flat segment, rows of a steep one); the bands before them are
// skipped without being walked. Returns how many went to sink (0 for a segment of no length,
// a non-finite point, or a width that is negative or not finite).
uint32_t SegmentBands(FPoint p0, FPoint p1, float width, int64_t first, int64_t last, BandSink sink,
                      void* context);
