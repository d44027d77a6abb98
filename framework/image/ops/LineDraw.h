#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImageBase;
class CImNav;
struct BlendContext;

// Thin anti-aliased lines drawn straight into 32-bit pixels for on-screen furniture (grids,
// guides, ruler edges, dials). End points are in the target's pixel coordinates, pixel (x, y)
// covering x to x + 1 and y to y + 1. Nothing is ever written outside the navigator or the
// rectangle, whatever the end points: points that are not finite draw nothing, and far-off
// ones are clipped before any fixed-point arithmetic.

// A one-pixel line plotted through the context's current colour-over operation, the colour's
// alpha weighting the coverage.
void RasteriseLineAA(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                     BlendContext& context);
// Clipped to the navigator and drawn with the alpha-aware over operations, which are put back
// afterwards.
void DrawLineAA(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                BlendContext& context);
// Clipped one pixel wider than the navigator and drawn with whatever operations are current.
void DrawLineAACurrent(float x0, float y0, float x1, float y1, uint32_t colour, const CImNav& nav,
                       BlendContext& context);

// A one-pixel anti-aliased line in dashes 8 pixels long, alternating colour B (first) and
// colour A measured along the line from p0 as given, into the rectangle (drawing coordinates)
// of a 32-bit image. 2 when the segment misses the rectangle, else 0; a segment without length
// draws nothing.
uint32_t DrawDashedLine(uint32_t colourA, uint32_t colourB, FPoint p0, FPoint p1, const IRect& rect,
                        CImageBase* image);
