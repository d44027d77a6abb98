#pragma once
#include <cstdint>

#include "framework/core/Geometry.h"
#include "framework/core/PointRect.h"

// 2 pi in single precision, as every view rotation uses it.
inline constexpr float kTurn = 6.2831855f;

// The canvas rectangle moved (never resized) so that a rotated canvas narrower than half the
// viewport stays wholly inside it and a wider one always covers its centre line; the first
// violated bound of each axis wins.
inline IRect KeepRectInViewport(const IRect& view, float turns, IPoint parentSize) {
  const IRect bounds = RotateRectAboutCentre(view, turns * kTurn);
  const int32_t rw = bounds.right - bounds.left, rh = bounds.bottom - bounds.top;
  const int32_t ex = rw - (view.right - view.left), ey = rh - (view.bottom - view.top);
  const int32_t pw = parentSize.x, ph = parentSize.y;
  IRect out = view;
  const int32_t maxLeft = (pw - rw > pw / 2 ? pw - rw : pw / 2) + ex / 2;
  const int32_t minRight = (rw < pw / 2 ? rw : pw / 2) - ex / 2;
  if (out.left > maxLeft) {
    out = RectOffset(out, {maxLeft - out.left, 0});
  } else if (out.right < minRight) {
    out = RectOffset(out, {minRight - out.right, 0});
  }
  const int32_t maxTop = (ph - rh > ph / 2 ? ph - rh : ph / 2) + ey / 2;
  const int32_t minBottom = (rh < ph / 2 ? rh : ph / 2) - ey / 2;
  if (out.top > maxTop) {
    out = RectOffset(out, {0, maxTop - out.top});
  } else if (out.bottom < minBottom) {
    out = RectOffset(out, {0, minBottom - out.bottom});
  }
  return out;
}
