#include "framework/shell/PenState.h"

#include <algorithm>
#include <cmath>

namespace {
PenProcessValues gPenValues;

// Settings arrive from files and dialogs: anything outside 0..1 is taken to its end, and a value
// that is no number falls back to the middle.
float UnitOr(float value, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
}  // namespace

PenProcessValues& PenValues() { return gPenValues; }

void SetCurveBias(float bias) { gPenValues.curveBias = bias; }
void SetCurveShape(float shape) { gPenValues.curveShape = shape; }

float PressureCurveParameter(float bias, float shape) {
  const float a = UnitOr(bias, 0.5f);
  const float b = UnitOr(shape, 0.5f);
  if (b == 0.0f) return a >= 1.0f ? 1.0f : 0.0f;
  const float denominator = (1.0f / b - 2.0f) * (1.0f - a) + 1.0f;
  if (!(denominator > 0.0f)) return 1.0f;  // only shape 1 with bias 0 reaches 0 here
  return UnitOr(a / denominator, 0.5f);
}

float ApplyCurveBias(float value) {
  const float w = PressureCurveParameter(gPenValues.curveBias, gPenValues.curveShape);
  if (w < 0.5f) return (1.2f * w + 0.05f) * value;
  return std::min(((2.0f * w - 1.0f) * 0.35f + 0.65f) * value, 1.0f);
}

float PressureResponse(float raw, float p) {
  if (!std::isfinite(raw) || !std::isfinite(p)) return 0.0f;
  const float gain = p >= 0.5f ? 2.0f * p : 1.5f * p + 0.25f;
  float response = gain * raw;
  if (response < 0.0f) response = 0.0f;
  if (p >= 0.5f && response > 1.0f) response = 1.0f;
  return response;
}
