#pragma once
// The colour pod pop-up's two rings written as bare loops: for every pixel of a ring image, the
// position to hue, lightness or saturation of its mode, the HLS conversion and the ring's
// coverage (its band; the shape's alpha kept), written straight into a buffer with no widget,
// engine message or image lock. The benchmark measures each repaint beside its loop; a test
// proves both give the same pixels on the packed ring images.
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/ColourSpace.h"

namespace podringpeer {

inline uint32_t Byte(float v) {
  if (!(v > 0.0f)) return 0u;
  if (v >= 1.0f) return 255u;
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

inline uint32_t Hsl(float h, float l, float s) {
  float r = 0, g = 0, b = 0;
  HslToRgb(h, l, s, r, g, b);
  return Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

// The inner ring (modes 0 to 2) over `shape`, a w x w image's pixels: the band from radius 94
// to w, valued from 96.
inline void Inner(std::vector<uint32_t>& out, const std::vector<uint32_t>& shape, int32_t w,
                  uint32_t mode, float hue) {
  out = shape;
  const float span = static_cast<float>(w - 96);
  for (int32_t y = 0; y < w; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int64_t dx = w - x - 1, dy = w - y - 1, r2 = dx * dx + dy * dy;
      if (r2 < 94 * 94 || r2 > int64_t{w} * w) continue;
      const float a =
          std::atan2(static_cast<float>(dy), static_cast<float>(dx)) / 1.57079632679489661923f;
      float t = (std::sqrt(static_cast<float>(r2)) - 96.0f) / span;
      if (t < 0.0f) t = 0.0f;
      uint32_t rgb;
      if (mode == 0) {
        rgb = Hsl(a, t, 1.0f);
      } else if (mode == 1) {
        rgb = t == 0.0f ? 0x808080u : Hsl(a, 0.5f, t);
      } else {
        rgb = t == 0.0f ? Byte(a) * 0x010101u : Hsl(hue, a, t);
      }
      uint32_t& p = out[static_cast<size_t>(y) * w + x];
      p = (p & 0xFF000000u) | rgb;
    }
  }
}

// The outer ring (modes 0 to 2): the band from radius 214 to w, the angle the mode's third
// coordinate and the current colour's other two.
inline void Outer(std::vector<uint32_t>& out, const std::vector<uint32_t>& shape, int32_t w,
                  uint32_t mode, float hue, float lightness, float saturation) {
  out = shape;
  for (int32_t y = 0; y < w; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int64_t dx = w - x - 1, dy = w - y - 1, r2 = dx * dx + dy * dy;
      if (r2 < 214 * 214 || r2 > int64_t{w} * w) continue;
      const float a =
          std::atan2(static_cast<float>(dy), static_cast<float>(dx)) / 1.57079632679489661923f;
      uint32_t rgb;
      if (mode == 0) {
        rgb = a == 0.0f ? Byte(lightness) * 0x010101u : Hsl(hue, lightness, a);
      } else if (mode == 1) {
        rgb = saturation == 0.0f ? Byte(a) * 0x010101u : Hsl(hue, a, saturation);
      } else {
        rgb = Hsl(a, 0.5f, 1.0f);
      }
      uint32_t& p = out[static_cast<size_t>(y) * w + x];
      p = (p & 0xFF000000u) | rgb;
    }
  }
}

}  // namespace podringpeer
