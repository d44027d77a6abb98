#pragma once
// The bilinear walk of ScaleImageRegion (steps below 2), kept apart from the box averages.
#include <algorithm>
#include <cstdint>

#include "framework/core/Interpolation.h"
#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/detail/ResampleSteps.h"

namespace region_rows {

// 24.8 position of target index i; samples below half a pixel apart keep the pixel grid.
inline int32_t Position(float origin, float scale, int32_t i) {
  const float offset = scale < 0.5f ? 0.0f : scale - 0.5f;
  return RoundHalfAway(((static_cast<float>(i) * scale + origin) - (0.5f - offset)) * 256.0f);
}

// Interior columns blend their four pixels as colours; border columns take the edge rule.
inline uint32_t ColourSample(const uint32_t* a, const uint32_t* b, int32_t ix, uint32_t fx,
                             uint32_t fy, int32_t width) {
  if (ix >= 0 && ix < width - 1) return BilerpColour(a[ix], a[ix + 1], b[ix], b[ix + 1], fx, fy);
  const int32_t cx = ix < 0 ? 0 : std::min(ix, width - 1);
  return resample::EdgeColumn(a[cx], b[cx], fy);
}

// Fills every pixel of `target` with ColourSample at its region position (rows paired by
// RowPairFor), the same bytes as taking them one by one.
void ScaleRegionBilinear(CImNavBase* target, const CImNav& source, const FRect& region, float sx,
                         float sy);

}  // namespace region_rows
