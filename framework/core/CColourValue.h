#pragma once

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
