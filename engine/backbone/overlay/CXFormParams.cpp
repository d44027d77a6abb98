/*
 * Compares transform records and works out where a record puts its object's four corners. Free
 * corners are taken as stored; otherwise the rectangle is scaled, turned and then moved.
 */
#include "engine/backbone/overlay/CXFormParams.h"

#include <cmath>

namespace {

constexpr double kXFormParamsTwoPi = 6.28318530717958647692;

bool SamePoint(const FPoint& a, const FPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// Floats are compared exactly, and the corners count even when kXFormFreeCorners is clear.
bool SameRecord(const CXFormParams& a, const CXFormParams& b) {
  bool same = a.flags == b.flags && a.bounds.left == b.bounds.left &&
              a.bounds.top == b.bounds.top && a.bounds.right == b.bounds.right &&
              a.bounds.bottom == b.bounds.bottom && SamePoint(a.pivotOffset, b.pivotOffset) &&
              a.scaleX == b.scaleX && a.scaleY == b.scaleY && a.rotation == b.rotation &&
              SamePoint(a.offset, b.offset) && a.flipH == b.flipH && a.flipV == b.flipV;
  for (int k = 0; same && k < 4; ++k) same = SamePoint(a.corners[k], b.corners[k]);
  return same;
}

FPoint RotateTurns(FPoint p, float turns) {
  const double a = kXFormParamsTwoPi * static_cast<double>(turns);
  const double c = std::cos(a), s = std::sin(a);
  return {static_cast<float>(c * p.x - s * p.y), static_cast<float>(s * p.x + c * p.y)};
}

void XFormCanvasCorners(const CXFormParams& record, FPoint out[4]) {
  if ((record.flags & kXFormFreeCorners) != 0) {
    for (int k = 0; k < 4; ++k) out[k] = record.corners[k];
    return;
  }
  const FRect& b = record.bounds;
  const FPoint c{(b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f};
  const FPoint q[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  // Scaling comes before turning, so the scales act along the object's own axes. With bounds 0,0
  // to 100,50, both scales 2 and rotation 0.25, the top left lies -50,-25 from the centre, scales
  // to -100,-50, turns to 50,-100 and lands at 100,-75 plus the offset.
  for (int k = 0; k < 4; ++k) {
    const FPoint scaled{(q[k].x - c.x) * record.scaleX, (q[k].y - c.y) * record.scaleY};
    const FPoint turned = RotateTurns(scaled, record.rotation);
    out[k] = {turned.x + c.x + record.offset.x, turned.y + c.y + record.offset.y};
  }
}
