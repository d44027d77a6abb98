/*
 * Converts reals to 32-bit integers and holds the larger point and rectangle operations.
 * PointScaleRound goes through RoundHalfAway to TruncToInt32, so a scaled coordinate too large for
 * 32 bits becomes INT32_MIN, not the nearest limit.
 */
#include "framework/core/PointRect.h"

#include <algorithm>

int32_t TruncToInt32(float v) {
  // The range test is false for NaN too.
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// 2.5 becomes 3.0 and gives 3; -2.5 becomes -3.0 and gives -3.
int32_t RoundHalfAway(float v) { return TruncToInt32(v > 0.0f ? v + 0.5f : v - 0.5f); }

int32_t SaturateToInt32(double v) {
  // Only NaN differs from itself. It would fail both range tests below and reach the cast, which
  // is undefined for it.
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

IPoint PointDivide(const IPoint& p, int32_t d) {
  if (d == 0) return {0, 0};
  // In 64 bits so that INT32_MIN / -1 wraps instead of faulting.
  return {static_cast<int32_t>(static_cast<int64_t>(p.x) / d),
          static_cast<int32_t>(static_cast<int64_t>(p.y) / d)};
}

IPoint PointScaleRound(const IPoint& p, const FPoint& s) {
  return {RoundHalfAway(static_cast<float>(p.x) * s.x),
          RoundHalfAway(static_cast<float>(p.y) * s.y)};
}

IRect RectUnion(const IRect& a, const IRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool IsViewRecordValid(uint32_t enable, float extentX, float extentY, float scale) {
  return enable != 0 && extentX > 0.0f && extentY > 0.0f && scale != 0.0f;
}
