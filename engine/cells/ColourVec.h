#pragma once
#include <cstdint>

// Three reals: red, green, blue. From an ARGB colour they are the channels over 255; the YCbCr
// conversions work on the 0..255 scale.
struct ColourVec {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  bool operator==(const ColourVec&) const = default;
};

constexpr ColourVec ColourVecAdd(ColourVec a, ColourVec b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
constexpr ColourVec ColourVecSub(ColourVec a, ColourVec b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
constexpr ColourVec ColourVecScale(ColourVec a, float f) { return {a.r * f, a.g * f, a.b * f}; }
// One reciprocal, three multiplications.
constexpr ColourVec ColourVecDivide(ColourVec a, float f) { return ColourVecScale(a, 1.0f / f); }
constexpr ColourVec ColourVecLerp(ColourVec a, ColourVec b, float f) {
  return ColourVecAdd(a, ColourVecScale(ColourVecSub(b, a), f));
}
constexpr ColourVec ColourVecFromARGB(uint32_t c) {
  return {static_cast<float>((c >> 16) & 255u) / 255.0f,
          static_cast<float>((c >> 8) & 255u) / 255.0f, static_cast<float>(c & 255u) / 255.0f};
}
// The channels on the 0..255 scale.
constexpr ColourVec ColourVecBytes(uint32_t c) {
  return {static_cast<float>((c >> 16) & 255u), static_cast<float>((c >> 8) & 255u),
          static_cast<float>(c & 255u)};
}

// JFIF weights without the offset of 128: r, g, b hold Y, Cb, Cr.
constexpr ColourVec RgbToYCbCr(ColourVec c) {
  return {0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 0.5f * c.b - 0.16874f * c.r - 0.33126f * c.g,
          0.5f * c.r - 0.41869f * c.g - 0.08131f * c.b};
}
constexpr ColourVec YCbCrToRgb(ColourVec y) {
  return {y.r + 1.402f * y.b, y.r - 0.344133f * y.g - 0.71414f * y.b, y.r + 1.772f * y.g};
}
