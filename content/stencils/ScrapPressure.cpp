/*
 * Turns a tool's curve value into the pressure of a mouse press along straight lines that change
 * at f = 0.5.
 */
#include "content/stencils/ScrapPressure.h"

#include <algorithm>

#include "engine/tools/base/ToolIds.h"

float ScrapMousePressure(uint32_t toolId, float curve, bool penDown) {
  constexpr float kCurveConstant = 0.5f;
  const float c = std::clamp(curve, 0.0f, 1.0f);
  // With the constant at 0.5 the first bracket is 0, so f equals c: a curve of 0.25 with the pen
  // down gives 0.525 in the default row.
  const float f = c / ((1.0f / kCurveConstant - 2.0f) * (1.0f - c) + 1.0f);
  const float high = 2.0f * f - 1.0f;
  switch (toolId) {
    case kToolOilPaint:
      return f < 0.5f ? 1.4f * f + 0.05f : std::min(high * 0.25f + 0.75f, 1.0f);
    case kToolPencil:
      return f < 0.5f ? 1.8f * f + 0.075f : std::min(high * 0.274f + 0.975f, 1.224f);
    case kToolAirBrush:
    case kToolCloneBrush:
      return f < 0.5f ? 1.2f * f + 0.05f : std::min(high * 0.35f + 0.65f, 1.0f);
    default:
      if (f < 0.5f) return penDown ? 1.9f * f + 0.05f : 1.96f * f + 0.02f;
      return std::min(high * 2.74f + 1.0f, 1.224f);
  }
}
