/*
 * Keeps the red-green-blue and hue-lightness-saturation forms of one colour in step, and converts
 * to and from a packed 32-bit value. Each setter holds its own three inputs to 0..1 and derives
 * the other three. Unpacking goes through SetRGB, while packing reads only red, green, blue and
 * alpha.
 */
#include "framework/core/CColourValue.h"

#include <cmath>

#include "framework/core/ColourSpace.h"

namespace {

uint32_t ChannelByte(float value) {
  // The negated test also catches NaN, so lround never sees it; 0.5 gives 127.5, which rounds to
  // 128.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  return static_cast<uint32_t>(std::lround(static_cast<double>(value) * 255.0));
}

float Unit(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value < 1.0f ? value : 1.0f;
}

bool AllFinite(float a, float b, float c) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

}  // namespace

void CColourValue::SetRGB(float r, float g, float b) {
  if (!AllFinite(r, g, b)) return;
  red = Unit(r);
  green = Unit(g);
  blue = Unit(b);
  if (red == green && green == blue) {
    lightness = red;
    // Pure black and white keep the old saturation as well as the hue.
    if (red > 0.0f && red < 1.0f) saturation = 0.0f;
    return;
  }
  RgbToHsl(red, green, blue, hue, lightness, saturation);
}

void CColourValue::SetHLS(float h, float l, float s) {
  if (!AllFinite(h, l, s)) return;
  hue = Unit(h);
  lightness = Unit(l);
  saturation = Unit(s);
  HslToRgb(hue, lightness, saturation, red, green, blue);
}

void CColourValue::SetFromPacked(uint32_t packed) {
  SetRGB(static_cast<float>(packed >> 16 & 0xFFu) / 255.0f,
         static_cast<float>(packed >> 8 & 0xFFu) / 255.0f,
         static_cast<float>(packed & 0xFFu) / 255.0f);
  alpha = static_cast<float>(packed >> 24) / 255.0f;
}

uint32_t PackColour(const CColourValue& colour) {
  return ChannelByte(colour.alpha) << 24 | ChannelByte(colour.red) << 16 |
         ChannelByte(colour.green) << 8 | ChannelByte(colour.blue);
}
