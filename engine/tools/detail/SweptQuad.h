#pragma once
#include <cmath>
#include <cstdint>

#include "framework/core/Geometry.h"
#include "framework/core/PointRect.h"
#include "framework/image/RealToInt.h"

// fmin and fmax as the library has them (a NaN gives way to a number), but inline: the
// library's calls cost more than the rest of a quad's set-up.
inline float MinOf(float a, float b) { return a < b || std::isnan(b) ? a : b; }
inline float MaxOf(float a, float b) { return a > b || std::isnan(b) ? a : b; }

// Geometry's SegmentXAtY and LineXAtY step for step, inline: a quad's row asks two to six times.
inline float QuadSegmentX(const FPoint& p0, const FPoint& p1, float y) {
  if ((y < p0.y && y < p1.y) || (y > p0.y && y > p1.y) || p0.y == p1.y) return kNoPoint;
  return p0.x + (y - p0.y) / (p1.y - p0.y) * (p1.x - p0.x);
}
inline float QuadLineX(const FPoint& p0, const FPoint& p1, float y) {
  if (p0.y == p1.y) return kNoPoint;
  return p0.x + (y - p0.y) / (p1.y - p0.y) * (p1.x - p0.x);
}

// A quad swept from the previous edge P1-P2 to the current edge E1-E2, with what its rows need.
struct SweptQuad {
  FPoint p1, p2, e1, e2;
  FPoint e, ep, sL, sR;  // current edge, previous edge, first side, second side
  // A horizontal side leaves its shared row to the neighbouring quad.
  bool topFlag = false;
  bool bottomFlag = false;
  int32_t y0 = 0;  // rows [y0, y1)
  int32_t y1 = 0;

  SweptQuad(const float* previous, const float* current, int32_t mapHeight) {
    p1 = {previous[0], previous[1]};
    p2 = {previous[2], previous[3]};
    e1 = {current[0], current[1]};
    e2 = {current[2], current[3]};
    e = {e2.x - e1.x, e2.y - e1.y};
    ep = {p2.x - p1.x, p2.y - p1.y};
    sL = {e1.x - p1.x, e1.y - p1.y};
    sR = {e2.x - p2.x, e2.y - p2.y};
    topFlag = (sL.y == 0.0f && e2.y > e1.y) || (sR.y == 0.0f && e1.y > e2.y);
    bottomFlag = (sL.y == 0.0f && e1.y > e2.y) || (sR.y == 0.0f && e2.y > e1.y);
    const float ymin = MinOf(MinOf(p1.y, p2.y), MinOf(e1.y, e2.y));
    const float ymax = MaxOf(MaxOf(p1.y, p2.y), MaxOf(e1.y, e2.y));
    const double top = static_cast<double>(ymin) + (topFlag ? 0.0 : 0.5);
    y0 = top > 0.0 ? RoundToInt32(top) : 0;
    y1 = RoundToInt32(static_cast<double>(ymax) + (bottomFlag ? 1.0 : 0.5));
    if (y1 > mapHeight) y1 = mapHeight;
  }
  float Left() const { return MinOf(MinOf(p1.x, p2.x), MinOf(e1.x, e2.x)); }
  float Right() const { return MaxOf(MaxOf(p1.x, p2.x), MaxOf(e1.x, e2.x)); }
};
