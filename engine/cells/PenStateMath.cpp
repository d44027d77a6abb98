#include "engine/cells/PenStateMath.h"

namespace {

template <typename Op>
PenState& Combine(PenState& out, const PenState& a, const PenState& b, Op op) {
  PenState r = a;
  r.x = op(a.x, b.x);
  r.y = op(a.y, b.y);
  r.pressure = op(a.pressure, b.pressure);
  r.tilt = op(a.tilt, b.tilt);
  r.tangentPressure = op(a.tangentPressure, b.tangentPressure);
  r.state = (a.state != 0 || b.state != 0) ? 1u : 0u;
  out = r;
  return out;
}

template <typename Op>
PenState& Apply(PenState& out, const PenState& a, Op op) {
  PenState r = a;
  r.x = op(a.x);
  r.y = op(a.y);
  r.pressure = op(a.pressure);
  r.tilt = op(a.tilt);
  r.tangentPressure = op(a.tangentPressure);
  out = r;
  return out;
}

}  // namespace

PenState& PenStateAdd(PenState& out, const PenState& a, const PenState& b) {
  return Combine(out, a, b, [](float p, float q) { return p + q; });
}

PenState& PenStateSubtract(PenState& out, const PenState& a, const PenState& b) {
  return Combine(out, a, b, [](float p, float q) { return p - q; });
}

PenState& PenStateScale(PenState& out, const PenState& a, float factor) {
  return Apply(out, a, [factor](float p) { return p * factor; });
}

PenState& PenStateDivide(PenState& out, const PenState& a, float factor) {
  return Apply(out, a, [factor](float p) { return p / factor; });
}
