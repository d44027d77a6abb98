#pragma once
// Small arithmetic shared by the pen events, the stroke end and the replay.
#include <cmath>
#include <cstdint>

#include "engine/cells/PenStateMath.h"
#include "framework/core/PointRect.h"
#include "framework/shell/PenState.h"

namespace penevents {

// Script playback's state while a script plays.
inline constexpr uint32_t kScriptPlaying = 3;
// What a segment step leaves in a rectangle it did not paint.
inline constexpr IRect kNoRect{0, 0, -1, -1};

inline bool IsFinitePen(const PenState& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.pressure) &&
         std::isfinite(p.tilt) && std::isfinite(p.azimuth) && std::isfinite(p.twist) &&
         std::isfinite(p.tangentPressure);
}

// In double, so both builds agree on the last bit.
inline float Length(float x, float y) {
  return static_cast<float>(std::hypot(static_cast<double>(x), static_cast<double>(y)));
}

inline float Dist2(const PenState& a, const PenState& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

inline PenState Mean(const PenState& a, const PenState& b) {
  PenState out;
  PenStateAdd(out, a, b);
  PenStateDivide(out, out, 2.0f);
  return out;
}

// The union of the inclusive cell rectangles the steps of one call painted.
struct DirtyGather {
  IRect rect = kNoRect;
  bool any = false;
  void Add(const IRect& r) {
    if (r.right < r.left || r.bottom < r.top) return;
    rect = any ? RectUnion(rect, r) : r;
    any = true;
  }
};

}  // namespace penevents
