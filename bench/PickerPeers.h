#pragma once
// The colour pickers' repaints written as bare loops: for every pixel of an image of the same
// size, the colour formula of the drawing (with the ring's and the diamond's coverage) written
// straight into a buffer, with no widget, effect or image lock. The benchmark measures each
// repaint beside its loop; a test proves both give the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/ColourSpace.h"

namespace pickerpeer {

inline uint32_t Byte(float v) {
  const float r = v * 255.0f + 0.5f;
  return r <= 0.0f ? 0u : r >= 255.0f ? 255u : static_cast<uint32_t>(r);
}

inline uint32_t Hls(float h, float l, float s) {
  if (s == 0.0f) return Byte(l) * 0x010101u;
  float r = 0, g = 0, b = 0;
  HslToRgb(h, l, s, r, g, b);
  return Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

// The tint and tone diamond of a w x h widget at a hue, reach r (centre to corner).
inline void Diamond(std::vector<uint32_t>& out, int32_t w, int32_t h, float hue, float r) {
  out.assign(static_cast<size_t>(w) * h, 0u);
  const float cx = (w - 1) * 0.5f, cy = (h - 1) * 0.5f;
  const float half = r / std::sqrt(2.0f);
  const float k = std::sqrt(0.5f);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float px = x - cx, py = y - cy;
      const float m = std::max(std::fabs(px * k - py * k), std::fabs(py * k + px * k));
      if (m > half + 1.0f) continue;
      const uint32_t a = m >= half ? 255u - std::min(255u, Byte(m - half)) : 255u;
      if (a == 0) {
        out[static_cast<size_t>(y) * w + x] = 0x00808080u;  // the shape's grey, not coloured
        continue;
      }
      const float u = std::clamp(px / r, -1.0f, 1.0f);
      const float hh = (1.0f - std::fabs(u)) * r;
      const float v = hh < 0.00001f ? (py < 0 ? -1.0f : 1.0f) : std::clamp(py / hh, -1.0f, 1.0f);
      out[static_cast<size_t>(y) * w + x] =
          a << 24 | Hls(hue, u * 0.5f + 0.5f, 1.0f - (v * 0.5f + 0.5f));
    }
  }
}

// The hue ring of a w x h widget between the fractions of its larger side.
inline void Ring(std::vector<uint32_t>& out, int32_t w, int32_t h, float outer, float inner) {
  out.assign(static_cast<size_t>(w) * h, 0u);
  const float d = static_cast<float>(std::max(w, h) - 1);
  const float cx = (w - 1) * 0.5f, cy = (h - 1) * 0.5f;
  const float ro = d * outer * 0.5f - 1.0f, ri = d * inner * 0.5f - 1.0f;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const float dx = x - cx, dy = y - cy;
      const float r2 = dx * dx + dy * dy;
      if (r2 < (ri - 1) * (ri - 1) || r2 > (ro + 1) * (ro + 1)) continue;
      const float r = std::sqrt(r2);
      const uint32_t a = r >= ro ? 255u - Byte(r - ro) : r <= ri ? 255u - Byte(ri - r) : 255u;
      if (a == 0) continue;
      const float hue = std::atan2(dx, dy) / 6.28318530717958647692f + 0.5f;
      out[static_cast<size_t>(y) * w + x] = a << 24 | Hls(hue, 0.5f, 1.0f);
    }
  }
}

// The precise pane's field in modes 0 to 5 (opaque), for a colour's hue.
inline void Field(std::vector<uint32_t>& out, int32_t w, int32_t h, uint32_t mode, float hue) {
  out.assign(static_cast<size_t>(w) * h, 0u);
  for (int32_t y = 0; y < h; ++y) {
    const float fy = 1.0f - static_cast<float>(y) / (h - 1);
    for (int32_t x = 0; x < w; ++x) {
      const float fx = static_cast<float>(x) / (w - 1);
      const bool bottom = y == h - 1;
      uint32_t c = 0;
      switch (mode) {
        case 0:
          c = Hls(fx, fy, 1.0f);
          break;
        case 1:
          c = bottom ? 0x808080u : Hls(fx, 0.5f, fy);
          break;
        case 2:
          c = bottom ? Byte(fx) * 0x010101u : Hls(hue, fx, fy);
          break;
        case 3:
          c = Byte(fx) << 16 | Byte(fy) << 8;
          break;
        case 4:
          c = Byte(fx) << 16 | Byte(fy);
          break;
        default:
          c = Byte(fy) << 8 | Byte(fx);
          break;
      }
      out[static_cast<size_t>(y) * w + x] = 0xFF000000u | c;
    }
  }
}

// The strip in modes 0 to 2 for a colour's hue, lightness and saturation (opaque).
inline void Strip(std::vector<uint32_t>& out, int32_t w, int32_t h, uint32_t mode, float hue,
                  float lightness, float saturation) {
  out.assign(static_cast<size_t>(w) * h, 0u);
  for (int32_t y = 0; y < h; ++y) {
    const float t = 1.0f - static_cast<float>(y) / (h - 1);
    uint32_t c = 0;
    if (mode == 0) c = t == 0.0f ? Byte(lightness) * 0x010101u : Hls(hue, lightness, t);
    if (mode == 1) c = saturation == 0.0f ? Byte(t) * 0x010101u : Hls(hue, t, saturation);
    if (mode == 2) c = Hls(t, 0.5f, 1.0f);
    for (int32_t x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = 0xFF000000u | c;
  }
}

}  // namespace pickerpeer
