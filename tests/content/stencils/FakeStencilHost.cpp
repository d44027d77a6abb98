/*
 * Maps points between canvas and view by scaling, turning, then shifting; rotation counts whole
 * turns, so 0.25 at zoom 1 takes (1, 0) to (0, 1) from the origin.
 */
#include "FakeStencilHost.h"

#include <cmath>
#include <numbers>

FPoint FakeStencilHost::CanvasToView(FPoint c) {
  const double a = viewRotation * 2.0 * std::numbers::pi;
  const double x = c.x * zoom;
  const double y = c.y * zoom;
  return {static_cast<float>(x * std::cos(a) - y * std::sin(a) + origin.x),
          static_cast<float>(x * std::sin(a) + y * std::cos(a) + origin.y)};
}

// Undoes the steps in reverse; zoom divides, so it must not be 0.
FPoint FakeStencilHost::ViewToCanvas(FPoint v) {
  const double a = -viewRotation * 2.0 * std::numbers::pi;
  const double x = v.x - origin.x;
  const double y = v.y - origin.y;
  return {static_cast<float>((x * std::cos(a) - y * std::sin(a)) / zoom),
          static_cast<float>((x * std::sin(a) + y * std::cos(a)) / zoom)};
}
