#pragma once
#include <cmath>
#include <cstdint>

#include "framework/core/Geometry.h"
#include "framework/core/PointRect.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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

// QuadSegmentX of one segment at a run of whole rows, worked out a group of rows ahead: the
// rows' crossings then wait on no division. Four rows a step where SSE2 is there, each lane
// taking QuadSegmentX's steps, so every crossing is the same to the bit.
class SegmentRows {
 public:
  SegmentRows(const FPoint& p0, const FPoint& p1, int32_t endRow)
      : p0_(p0), p1_(p1), end_(endRow) {}
  // QuadSegmentX(p0, p1, y) for a row y below endRow.
  float At(int32_t y) {
    // Unsigned: a row above the group wraps past it too.
    if (static_cast<uint32_t>(y) - static_cast<uint32_t>(from_) >= uint32_t{kRows}) Fill(y);
    return x_[y - from_];
  }

 private:
  static constexpr int32_t kRows = 32;
  void Fill(int32_t y) {
    from_ = y;
    const int32_t rows = end_ - y < kRows ? end_ - y : kRows;
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 ay = _mm_set1_ps(p0_.y), by = _mm_set1_ps(p1_.y);
    const __m128 ax = _mm_set1_ps(p0_.x), dy = _mm_sub_ps(by, ay);
    const __m128 dx = _mm_set1_ps(p1_.x - p0_.x);
    const __m128 flat = _mm_cmpeq_ps(ay, by), none = _mm_set1_ps(kNoPoint);
    for (; k < rows; k += 4) {
      const __m128 row =
          _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(y + k), _mm_setr_epi32(0, 1, 2, 3)));
      const __m128 off =
          _mm_or_ps(_mm_or_ps(_mm_and_ps(_mm_cmplt_ps(row, ay), _mm_cmplt_ps(row, by)),
                              _mm_and_ps(_mm_cmpgt_ps(row, ay), _mm_cmpgt_ps(row, by))),
                    flat);
      // A flat segment's lanes divide by zero and are then replaced.
      const __m128 x = _mm_add_ps(ax, _mm_mul_ps(_mm_div_ps(_mm_sub_ps(row, ay), dy), dx));
      _mm_storeu_ps(x_ + k, _mm_or_ps(_mm_and_ps(off, none), _mm_andnot_ps(off, x)));
    }
#endif
    for (; k < rows; ++k) x_[k] = QuadSegmentX(p0_, p1_, static_cast<float>(y + k));
  }

  FPoint p0_, p1_;
  int32_t end_;
  int32_t from_ = INT32_MIN;
  float x_[kRows + 3];  // a group's last lanes may pass the rows asked for
};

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
