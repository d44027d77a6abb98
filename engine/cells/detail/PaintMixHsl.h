#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

namespace paintmix {

inline constexpr std::array<float, 256> kUnitOfByte = [] {
  std::array<float, 256> unit{};
  for (int i = 0; i < 256; ++i) unit[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
  return unit;
}();

// RgbToHsl of a colour's red, green and blue over 255, to the bit: the same operations in the
// same order, but the largest and smallest channel found on the bytes and every other choice
// made as a select. The mixes convert colours to HSL several times each, and the branches of
// the general form cost more than its arithmetic when the colours are random.
inline void HslOfColour(uint32_t c, float* h, float* l, float* s) {
  const uint32_t red = (c >> 16) & 255u, green = (c >> 8) & 255u, blue = c & 255u;
  const uint32_t top = std::max(red, std::max(green, blue));
  const uint32_t bottom = std::min(red, std::min(green, blue));
  const float r = kUnitOfByte[red], g = kUnitOfByte[green], b = kUnitOfByte[blue];
  const float mx = kUnitOfByte[top], mn = kUnitOfByte[bottom];
  const float sum = mx + mn;
  const float delta = mx - mn;
  *l = sum * 0.5f;
  if (top == bottom) {
    *s = 0.0f;
    *h = 0.0f;
    return;
  }
  *s = delta / (*l < 0.5f ? sum : 2.0f - mx - mn);
  const bool redTop = red == top, greenTop = green == top;
  const float q = (redTop ? g - b : (!greenTop ? r - g : b - r)) / delta;
  const float hue = (redTop ? q : q + (!greenTop ? 4.0f : 2.0f)) * (1.0f / 6.0f);
  *h = hue < 0.0f ? hue + 1.0f : hue;
}

}  // namespace paintmix
