#pragma once
#include <cstdint>

// The pixel formulas of the tint and tone pickers, apart from their widgets, so the pickers,
// their tests and the benchmark run the very same arithmetic. Pixels are 0xAARRGGBB in rows of
// `stride` pixels; every painter keeps the alpha and skips pixels whose alpha is 0.

// A 0..1 value as a byte, rounded half away from zero.
uint32_t UnitToByte(float value);
// The RGB bits (alpha 0) of a hue, lightness and saturation; a saturation of exactly 0 is the
// grey of the lightness, without going through the HSL conversion.
uint32_t HlsBits(float hue, float lightness, float saturation);

// The distance from the diamond's centre to each corner in a picker of w x h: the diamond is
// 17/26 of the smaller side, less 2 pixels for its soft edge.
float DiamondReach(int32_t width, int32_t height);
// A reach this small leaves no diamond to draw or pick: dividing by it gives no position.
bool DiamondUsable(float reach);

// Lightness and saturation of a point (px, py) relative to the diamond's centre. Points above
// or below the diamond take the lightness of the nearest point of its edge in that quarter.
struct DiamondPick {
  float lightness = 0.0f;
  float saturation = 0.0f;
};
DiamondPick PickInDiamond(float px, float py, float reach);

// The hue of a ring pixel: red at the top, cyan at the bottom, 0.75 at the right.
float RingHueAt(float x, float y, int32_t width, int32_t height);

// The diamond's colours at a hue (or the disabled grey 0xE6E6E6).
void PaintDiamondColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, float hue,
                         float reach, bool greyed);
// The ring's colours: every hue at lightness 0.5 and full saturation (or the disabled grey).
void PaintRingColours(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, bool greyed);

// The diamond's shape: a square turned by 45 degrees with a one-pixel soft edge, grey 0x808080.
// `half` is the distance from the centre to each side.
void ShapeDiamond(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, float half);

// An antialiased ring written into alpha bytes `step` bytes apart (1 for an 8-bit image, 4 with
// offset 3 for a 32-bit one); the fractions are of the larger side.
void WriteRingAlpha(uint8_t* alpha, int32_t step, int32_t width, int32_t height, int32_t rowBytes,
                    float outer, float inner);

// The marker that points at the hue: a grey triangle wide at row 0 and pointed at the last row,
// whose wide end is rounded by a circle of `radius` around (centre column, radius + 1).
void ShapeHueTriangle(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      float radius);
