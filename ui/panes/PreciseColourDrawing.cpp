/*
 * Draws a colour picker's field and strip and turns points on them back into colour values. The
 * mode picks the axes: 0 to 2 work in hue, lightness and saturation, 3 to 5 in red, green and
 * blue. The field spans two components and the strip the third, so painting, ApplyFieldPoint,
 * ApplyStripPoint and AxesOf must agree for each mode.
 */
#include "ui/panes/PreciseColourDrawing.h"

#include <algorithm>

#include "framework/core/ColourSpace.h"

namespace {

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The negated test also sends NaN to 0,
// since converting it to an integer would be undefined.
uint32_t Byte(float value) {
  const float r = value * 255.0f + 0.5f;
  if (!(r > 0.0f)) return 0;
  if (r >= 255.0f) return 255;
  return static_cast<uint32_t>(r);
}

uint32_t Rgb(float r, float g, float b) { return Byte(r) << 16 | Byte(g) << 8 | Byte(b); }

uint32_t Grey(float v) { return Byte(v) * 0x010101u; }

uint32_t Hls(float h, float l, float s) {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  HslToRgb(h, l, s, r, g, b);
  return Rgb(r, g, b);
}

// The top byte stays as it was; only the colour bits are replaced.
void Put(uint32_t& pixel, uint32_t bits) { pixel = (pixel & 0xFF000000u) | bits; }

}  // namespace

// Positions are divided by length - 1, so a length of 1 would divide by zero.
bool ColourAxisUsable(int32_t length) { return length > 1; }

// The stride counts pixels, not bytes, because it is added to a uint32_t pointer.
void PaintColourField(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      uint32_t mode, const CColourValue& colour) {
  if (pixels == nullptr || mode >= kPickerModeDiamond || !ColourAxisUsable(width) ||
      !ColourAxisUsable(height))
    return;
  const float across = static_cast<float>(width - 1);
  const float down = static_cast<float>(height - 1);
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    // The top row is 1 and the bottom row 0: with a height of 101, row 25 gives 0.75.
    const float fy = 1.0f - static_cast<float>(y) / down;
    const bool bottom = y == height - 1;
    for (int32_t x = 0; x < width; ++x) {
      const float fx = static_cast<float>(x) / across;
      uint32_t bits = 0;
      switch (mode) {
        case 0:
          bits = Hls(fx, fy, 1.0f);
          break;
        case 1:
          // At saturation 0 the hue has no effect, so the bottom row is written as plain grey;
          // 0x80 is what lightness 0.5 rounds to.
          bits = bottom ? 0x808080u : Hls(fx, 0.5f, fy);
          break;
        case 2:
          bits = bottom ? Grey(fx) : Hls(colour.hue, fx, fy);
          break;
        case 3:
          bits = Rgb(fx, fy, 0.0f);
          break;
        case 4:
          bits = Rgb(fx, 0.0f, fy);
          break;
        default:
          bits = Rgb(0.0f, fy, fx);
          break;
      }
      Put(row[x], bits);
    }
  }
}

void PaintColourStrip(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                      uint32_t mode, const CColourValue& colour) {
  // The width is not a divisor here, so a strip one pixel wide is allowed.
  if (pixels == nullptr || !ColourAxisUsable(height)) return;
  const float down = static_cast<float>(height - 1);
  for (int32_t y = 0; y < height; ++y) {
    const float t = 1.0f - static_cast<float>(y) / down;
    uint32_t bits = 0;
    switch (mode) {
      case 0:
        // The last row has t at exactly 0, where the colour is a grey of the current lightness.
        bits = t == 0.0f ? Grey(colour.lightness) : Hls(colour.hue, colour.lightness, t);
        break;
      case 1:
        bits = colour.saturation == 0.0f ? Grey(t) : Hls(colour.hue, t, colour.saturation);
        break;
      case 2:
        bits = Hls(t, 0.5f, 1.0f);
        break;
      case 3:
        bits = Byte(t);
        break;
      case 4:
        bits = Byte(t) << 8;
        break;
      case 5:
        bits = Byte(t) << 16;
        break;
      default:
        bits = 0;
        break;
    }
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) Put(row[x], bits);
  }
}

// Sets the two components the field spans and passes the third back unchanged, so a point on the
// field does not move the strip's value.
void ApplyFieldPoint(uint32_t mode, float fx, float fy, CColourValue& c) {
  switch (mode) {
    case 0:
      c.SetHLS(fx, fy, c.saturation);
      break;
    case 1:
      c.SetHLS(fx, c.lightness, fy);
      break;
    case 2:
      c.SetHLS(c.hue, fx, fy);
      break;
    case 3:
      c.SetRGB(fx, fy, c.blue);
      break;
    case 4:
      c.SetRGB(fx, c.green, fy);
      break;
    case 5:
      c.SetRGB(c.red, fy, fx);
      break;
    default:
      break;
  }
}

void ApplyStripPoint(uint32_t mode, float fy, CColourValue& c) {
  switch (mode) {
    case 0:
      c.SetHLS(c.hue, c.lightness, fy);
      break;
    case 1:
      c.SetHLS(c.hue, fy, c.saturation);
      break;
    case 2:
      c.SetHLS(fy, c.lightness, c.saturation);
      break;
    case 3:
      c.SetRGB(c.red, c.green, fy);
      break;
    case 4:
      c.SetRGB(c.red, fy, c.blue);
      break;
    case 5:
      c.SetRGB(fy, c.green, c.blue);
      break;
    default:
      break;
  }
}

// The reverse of the two functions above: the field's x and y, then the strip's value. In mode 5
// that is blue, green, red.
ColourAxes AxesOf(uint32_t mode, const CColourValue& c) {
  switch (mode) {
    case 0:
      return {c.hue, c.lightness, c.saturation};
    case 1:
      return {c.hue, c.saturation, c.lightness};
    case 2:
      return {c.lightness, c.saturation, c.hue};
    case 3:
      return {c.red, c.green, c.blue};
    case 4:
      return {c.red, c.blue, c.green};
    case 5:
      return {c.blue, c.green, c.red};
    default:
      return {c.hue, c.lightness, c.saturation};
  }
}

bool TakeSampledPixel(uint32_t pixel, CColourValue& working) {
  // A pixel with a zero top byte counts as no sample, and the working colour stays.
  if ((pixel >> 24) == 0) return false;
  CColourValue sample;
  sample.SetRGB(static_cast<float>(pixel >> 16 & 0xFFu) / 255.0f,
                static_cast<float>(pixel >> 8 & 0xFFu) / 255.0f,
                static_cast<float>(pixel & 0xFFu) / 255.0f);
  // Compared as packed bytes: a working colour that already packs to this pixel keeps its finer
  // float values instead of being rounded to 1/255 steps.
  if ((PackColour(sample) & 0xFFFFFFu) == (PackColour(working) & 0xFFFFFFu)) return false;
  const bool extreme = sample.lightness == 0.0f || sample.lightness == 1.0f;
  const float saturation = extreme ? working.saturation : sample.saturation;
  // Black and white carry neither hue nor saturation, and grey carries no hue, so those come from
  // the working colour. Sampling 0x808080 with a working hue of 0.6 passes on hue 0.6, saturation
  // 0 and a lightness of about 0.502.
  const float hue = sample.saturation == 0.0f || extreme ? working.hue : sample.hue;
  working.SetHLS(hue, sample.lightness, saturation);
  return true;
}
