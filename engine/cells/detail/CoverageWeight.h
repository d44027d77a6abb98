#pragma once
#include <cstdint>

#include "engine/cells/PaintCellMap.h"

namespace transit {

// A real weight rounded half away from zero into 0..256. Stroke settings come from files: an
// opacity above 1 would push the weight past 256 and overflow the alpha byte, and a NaN has no
// weight at all.
inline uint32_t RoundWeight(double w) {
  if (!(w > 0.0)) return 0;
  if (w >= 256.0) return 256;
  return static_cast<uint32_t>(w + 0.5);
}

// The weight 0..256 a coverage value (1..65535) lays the stroke down with.
inline uint32_t CoverageWeight(uint32_t c, const CPaintCellMap::StrokeSettings& s) {
  const double opacity = s.strokeOpacity;
  if (!s.curveOn) return RoundWeight(c * opacity / 255.99609375);
  const double v = c / 65535.0;
  const double start = s.curveStart;
  if (v <= start) return 0;
  const double t1 = start + (1.0 - start) * s.curveRise;
  const double t2 = t1 + (1.0 - t1) * s.curveHold;
  const double t3 = t2 + (1.0 - t2) * s.curveFall;
  double f;
  if (v < t1)
    f = (v - start) / (t1 - start);
  else if (v < t2)
    f = 1.0;
  else if (v < t3)
    f = 1.0 - ((v - t2) / (t3 - t2)) * (1.0 - s.curveFloor);
  else
    f = s.curveFloor;
  return RoundWeight(f * 256.0 * opacity);
}

}  // namespace transit
