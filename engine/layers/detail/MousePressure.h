#pragma once
#include <cstdint>

#include "engine/layers/canvas/CanvasStrokeInput.h"

// Tool ids the canvas tells apart when it drives a stroke.
inline constexpr uint32_t kToolOilBrush = 4900;
inline constexpr uint32_t kToolPencil = 4901;
inline constexpr uint32_t kToolPaletteKnife = 4905;
inline constexpr uint32_t kToolEraser = 4906;
inline constexpr uint32_t kToolSampler = 4909;
inline constexpr uint32_t kToolMove = 4910;
inline constexpr uint32_t kToolRotate = 4911;
inline constexpr uint32_t kToolZoom = 4912;
inline constexpr uint32_t kToolAirbrush = 4914;
inline constexpr uint32_t kToolTextTool = 4919;
inline constexpr uint32_t kToolStickerGun = 4920;
inline constexpr uint32_t kToolFill = 4921;
inline constexpr uint32_t kToolSelection = 4922;
inline constexpr uint32_t kToolCloner = 4923;

// The pressure a mouse stroke paints with, from the curve value b of the tool's bias and the
// user's mouse-pressure preference. The first sample of a stroke starts a little softer for
// the tools without a table of their own. Held to the tool's upper limit.
float MousePressureFromCurve(uint32_t toolId, float b, bool firstSample);
// The same from the current curve bias and preference of the pen values.
float SimulatedMousePressure(uint32_t toolId, bool firstSample);
