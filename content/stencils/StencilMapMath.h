#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImNav8;

// The arithmetic under the stencil and ruler maps, kept apart from the manager so each rule
// can be checked against worked values without a canvas or a window.

// A map value of 128 or more lies inside a ruler.
inline constexpr uint32_t kRulerInside = 128;

// The rectangles a rebuild walks: `after`, then the parts of `before` outside it (above,
// below, then left and right between those bands), or `before` whole when the two miss each
// other. Each is clipped to `bounds`; empty ones are left out. Returns how many of `out` hold
// one; never more than five, and none overlaps another.
int32_t MapRebuildRects(const IRect& before, const IRect& after, const IRect& bounds, IRect out[5]);

inline bool RectHasArea(const IRect& r) { return r.right > r.left && r.bottom > r.top; }
IRect RectOverlap(const IRect& a, const IRect& b);

// How much of a cell survives held-back paint, from a stencil map value: the low byte is the
// stencils' coverage, the high byte the selection mask, and both hold paint back.
inline uint32_t StencilKeepWeight(uint16_t value) {
  const uint32_t low = value & 0xFFu;
  const uint32_t high = value >> 8;
  return (255u - high) * (255u - low) / 255u;
}

// The stencils' coverage (each map value's low byte) cleared over n values, the selection's
// high byte kept.
void ClearStencilCoverage(uint16_t* row, int32_t n);
// Each map value's low byte raised to the alpha of the widget pixel over it.
void RaiseStencilCoverage(uint16_t* row, const uint32_t* pixels, int32_t n);
// Each ruler map byte raised to the alpha of the widget pixel over it.
void RaiseRulerCoverage(uint8_t* row, const uint32_t* pixels, int32_t n);

// The two-word generator that places stencils added without a position. Unsigned words, as
// the steps wrap.
struct FrisketRandom {
  uint32_t s0 = 0;
  uint32_t s1 = 0;
  // A fraction in [0, 1) with 28 bits.
  float Next();
};

// The squared distance from p to the nearer long edge of a ruler band centred at `centre`,
// turned by `angle` radians, `thickness` across and `length` along; -1 outside the band
// across, and beyond its ends when `strict`.
float RulerBandDistance(const FPoint& p, const FPoint& centre, float angle, float thickness,
                        float length, bool strict);

// The sub-pixel edge position of an outside pixel (x, trunc(point.y)) of the map, from how its
// neighbours fall off; the point is left as it is when the pixel is off the map or inside.
void RefineEdgePoint(FPoint& point, const CImNav8& map, int32_t x);

// Ring search for the nearest outside pixel around v (window pixels to pixel centres) on the
// whole-map navigator: square borders grow outwards from (trunc(v) - 1 - k) to
// (trunc(v) + 1 + k); rows and columns visited top, left, bottom, right; the first of equal
// distances wins. `accept` may refuse a pixel (a ruler's band ends). False when none is found.
bool FindNearestOutsidePixel(const CImNav8& map, const FPoint& v,
                             bool (*accept)(void* context, int32_t x, int32_t y), void* context,
                             IPoint* best);
