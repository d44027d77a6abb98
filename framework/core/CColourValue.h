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

  // Each held to 0..1, then hue, lightness and saturation follow from the held values, so both
  // forms always describe one colour. A value that is not finite leaves the record as it was:
  // panes and scripts pass any float, and no colour is meant by it. A grey sets only the lightness,
  // and its saturation becomes 0 when it lies strictly between black and white: the hue of a grey
  // is kept, so a colour picker dragged through grey comes back out on the hue it went in with.
  void SetRGB(float r, float g, float b);
  // Each held to 0..1 as SetRGB does (the hue too: it is not wrapped); red, green and blue
  // follow. A value that is not finite leaves the record as it was.
  void SetHLS(float h, float l, float s);
  // 0xAARRGGBB: the colour through SetRGB and alpha as byte / 255.
  void SetFromPacked(uint32_t packed);
};

// Red, green, blue and alpha as 0xAARRGGBB, each channel x 255 rounded half away from zero.
// Values outside 0..1 are held to it, and one that is not a number counts as 0.
uint32_t PackColour(const CColourValue& colour);
