#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"

// The precise colour pane's field and strip as pixel formulas, apart from the pane, so the
// pane, its tests and the benchmark share them. Modes are the colour-picker modes: 0 HLS,
// 1 HSL, 2 LSH, 3 RGB, 4 RBG, 5 BGR, 6 the tint and tone diamond. Pixels are 0xAARRGGBB in rows
// of `stride` pixels; the alpha is kept.

inline constexpr uint32_t kPickerModeCount = 7;
inline constexpr uint32_t kPickerModeDiamond = 6;

// A field or strip of one pixel across has no position to divide by: it draws nothing and
// takes no drag.
bool ColourAxisUsable(int32_t length);

void PaintColourField(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      uint32_t mode, const CColourValue& colour);
// One colour a row; in the diamond mode every row is black.
void PaintColourStrip(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      uint32_t mode, const CColourValue& colour);

// A drag point as fractions (fx across, fy up) applied to the colour for the field or strip.
void ApplyFieldPoint(uint32_t mode, float fx, float fy, CColourValue& colour);
void ApplyStripPoint(uint32_t mode, float fy, CColourValue& colour);

// The field's two values and the strip's value of a colour in a mode.
struct ColourAxes {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
};
ColourAxes AxesOf(uint32_t mode, const CColourValue& colour);

// A screen pixel taken into the working colour as the sampling does: its lightness always,
// its saturation unless it is black or white, its hue unless it is grey, black or white. False
// (nothing changed) for a transparent pixel or one equal to the working colour.
bool TakeSampledPixel(uint32_t pixel, CColourValue& working);
