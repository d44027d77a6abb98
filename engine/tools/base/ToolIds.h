#pragma once
#include <cstdint>

// One id per tool class; stored in settings records, presets and scripts.
enum ToolId : uint32_t {
  kToolOilPaint = 4900,
  kToolPencil = 4901,
  kToolCrayon = 4902,
  kToolChalkEntry = 4903,  // a tool-picker entry of the crayon; no tool of its own
  kToolPen = 4904,
  kToolPaletteKnife = 4905,
  kToolEraser = 4906,
  kToolUnused4907 = 4907,  // creates no tool
  kToolTube = 4908,
  kToolSampler = 4909,
  kToolMove = 4910,
  kToolRotate = 4911,
  kToolZoom = 4912,
  kToolGlitter = 4913,
  kToolAirBrush = 4914,
  kToolPaintRoller = 4915,
  kToolWaterColour = 4916,
  kToolInkPen = 4917,
  kToolGloopPen = 4918,
  kToolText = 4919,
  kToolStickerGun = 4920,
  kToolFill = 4921,
  kToolSelection = 4922,
  kToolCloneBrush = 4923,
};
inline constexpr uint32_t kFirstToolId = 4900;
inline constexpr uint32_t kLastToolId = 4923;
