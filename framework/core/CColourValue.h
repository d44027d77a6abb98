#pragma once
#include <cstdint>

// A colour as the colour pickers and the painting engine pass it around: red, green and blue,
// the same colour's hue, lightness and saturation, and alpha, each 0 to 1.
struct CColourValue {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float hue = 0.0f;
  float lightness = 0.0f;
  float saturation = 0.0f;
  float alpha = 1.0f;
};

// Red, green, blue and alpha as 0xAARRGGBB, each channel x 255 rounded half away from zero.
// Values outside 0..1 are held to it, and one that is not a number counts as 0.
uint32_t PackColour(const CColourValue& colour);
