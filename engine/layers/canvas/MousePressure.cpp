/*
 * Turns the shell's curve bias and shape into one parameter b, then into a pressure through a
 * two-piece linear curve per tool, capped at that tool's limit.
 */
#include "engine/layers/detail/MousePressure.h"

#include "framework/shell/PenState.h"

float MousePressureFromCurve(uint32_t toolId, float b, bool firstSample) {
  float low = 0.0f;
  float high = 0.0f;
  float limit = 1.224f;
  const float upper = 2.0f * b - 1.0f;
  switch (toolId) {
    case kToolOilBrush:
      low = 1.4f * b + 0.05f;
      high = 0.25f * upper + 0.75f;
      limit = 1.0f;
      break;
    case kToolPencil:
      low = 1.8f * b + 0.075f;
      high = 0.274f * upper + 0.975f;
      break;
    case kToolAirbrush:
    case kToolCloner:
      low = 1.2f * b + 0.05f;
      high = 0.35f * upper + 0.65f;
      limit = 1.0f;
      break;
    default:
      low = firstSample ? 1.9f * b + 0.05f : 1.96f * b + 0.02f;
      // Reaches the 1.224 cap early: at b = 0.55, upper is 0.1 and 1.274 is cut to 1.224.
      high = 2.74f * upper + 1.0f;
      break;
  }
  const float pressure = b < 0.5f ? low : high;
  return pressure > limit ? limit : pressure;
}

float SimulatedMousePressure(uint32_t toolId, bool firstSample) {
  const PenProcessValues& values = PenValues();
  return MousePressureFromCurve(toolId, PressureCurveParameter(values.curveBias, values.curveShape),
                                firstSample);
}

// Unsigned subtraction survives the counter's wrap: stamp 0xFFFFFFF6 and now 10 give 20, still
// within 100.
bool PressFollowsPushButton(uint32_t now, uint32_t stamp) { return now - stamp < 100u; }
