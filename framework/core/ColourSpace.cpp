/*
 * Converts colours between RGB and HSL, HSV, CMYK, XYZ and Lab. Hue is a fraction of a full turn,
 * Lab lightness runs from 0 to 1, and a and b are plain differences without the customary factors
 * of 500 and 200. RGB reaches Lab through XYZ, with the sRGB curve removed first and applied again
 * last on the way back. Only the step from XYZ to RGB holds its results to 0..1.
 */
#include "framework/core/ColourSpace.h"

#include <algorithm>
#include <cmath>

#include "framework/core/PointRect.h"

namespace {

constexpr float kOneSixth = 1.0f / 6.0f;
constexpr float kOneThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteZ = 1.08883f;

float Linearise(float c) {
  return c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
}

float Encode(float c) {
  c = c > 0.0031308f ? 1.055f * std::pow(c, 0.41666666f) - 0.055f : 12.92f * c;
  // NaN fails the first test and so becomes 1.
  if (!(c < 1.0f)) return 1.0f;
  return c <= 0.0f ? 0.0f : c;
}

// The two pieces meet at the threshold: both give about 0.2069 at 0.008856, which is where
// LabInverse switches back.
float LabF(float t) { return t > 0.008856f ? std::pow(t, kOneThird) : 7.787f * t + 0.13793103f; }

float LabInverse(float f) { return f > 0.20689304f ? f * f * f : (f - 0.13793103f) / 7.787f; }

}  // namespace

void RgbToHsl(float r, float g, float b, float& h, float& l, float& s) {
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  const float sum = mx + mn;
  const float delta = mx - mn;
  l = sum * 0.5f;
  // Greys leave before delta is used as a divisor. For channels in 0..1 this also covers black and
  // white, where a saturation divisor would be 0.
  if (delta == 0.0f) {
    s = 0.0f;
    h = 0.0f;
    return;
  }
  s = l < 0.5f ? delta / sum : delta / (2.0f - mx - mn);
  float hue;
  if (r == mx) {
    hue = (g - b) / delta;
  } else if (g != mx) {
    hue = (r - g) / delta + 4.0f;
  } else {
    hue = (b - r) / delta + 2.0f;
  }
  // Turns sixths into a fraction of a turn. With red highest and blue above green the value is
  // negative and wraps: (1, 0, 0.5) gives -0.5, then about -0.083, then 0.917.
  hue *= kOneSixth;
  if (hue < 0.0f) hue += 1.0f;
  h = hue;
}

// Wraps by one turn at most, which is enough for a hue in 0..1 shifted by a third. The channel
// climbs from p to q over the first sixth, stays at q until one half and is back at p by two
// thirds.
float HueToChannel(float p, float q, float t) {
  if (t >= 1.0f) {
    t -= 1.0f;
  } else if (t < 0.0f) {
    t += 1.0f;
  }
  if (t < kOneSixth) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < kTwoThirds) return p + (q - p) * (kTwoThirds - t) * 6.0f;
  return p;
}

void HslToRgb(float h, float l, float s, float& r, float& g, float& b) {
  if (s == 0.0f) {
    r = g = b = l;
    return;
  }
  // q is the highest channel and p the lowest, with l as their mean: l 0.5 and s 1 give q 1 and p
  // 0.
  const float q = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  r = HueToChannel(p, q, h + kOneThird);
  g = HueToChannel(p, q, h);
  b = HueToChannel(p, q, h - kOneThird);
}

void HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
  if (s == 0.0f) {
    r = g = b = v;
    return;
  }
  // A hue of 1 is the same red as 0; left alone it would give sector 6 and fall into the default
  // case.
  const float x = h == 1.0f ? 0.0f : h * 6.0f;
  const int32_t sector = TruncToInt32(x);
  const float f = x - static_cast<float>(sector);
  const float p = (1.0f - s) * v;
  const float q = (1.0f - f * s) * v;
  const float t = (1.0f - (1.0f - f) * s) * v;
  switch (sector) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
}

void CmykToRgb(float c, float m, float y, float k, float& r, float& g, float& b) {
  // Not held to 0..1: c 0.7 with k 0.5 gives a red of about -0.2.
  r = 1.0f - (c + k);
  g = 1.0f - (m + k);
  b = 1.0f - (y + k);
}

void RgbToXyz(float r, float g, float b, float& x, float& y, float& z) {
  r = Linearise(r);
  g = Linearise(g);
  b = Linearise(b);
  x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
  y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
}

void XyzToLab(float x, float y, float z, float& l, float& a, float& b) {
  // Dividing by the white point brings white to about 1 on all three axes, so neutral colours get
  // a and b near 0. Y needs no division because its white is already 1.
  const float fx = LabF(x / kWhiteX), fy = LabF(y), fz = LabF(z / kWhiteZ);
  l = fy * 1.16f - 0.16f;
  a = fx - fy;
  b = fy - fz;
}

void LabToXyz(float l, float a, float b, float& x, float& y, float& z) {
  const float fy = (l + 0.16f) / 1.16f;
  const float fx = fy + a;
  const float fz = fy - b;
  x = LabInverse(fx) * kWhiteX;
  y = LabInverse(fy);
  z = LabInverse(fz) * kWhiteZ;
}

void XyzToRgb(float x, float y, float z, float& r, float& g, float& b) {
  // Colours outside the sRGB range give sums below 0 or above 1 here, and Encode holds them to the
  // nearest end.
  r = Encode(3.2406f * x - 1.5372f * y - 0.4986f * z);
  g = Encode(-0.9689f * x + 1.8758f * y + 0.0415f * z);
  b = Encode(0.0557f * x - 0.204f * y + 1.057f * z);
}

void RgbToLab(float r, float g, float b, float& l, float& a, float& bOut) {
  float x, y, z;
  RgbToXyz(r, g, b, x, y, z);
  XyzToLab(x, y, z, l, a, bOut);
}

void LabToRgb(float l, float a, float b, float& r, float& g, float& bOut) {
  float x, y, z;
  LabToXyz(l, a, b, x, y, z);
  XyzToRgb(x, y, z, r, g, bOut);
}
