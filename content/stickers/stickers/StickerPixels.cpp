// The pixel rules of sticker compositing: the "over" rule in unsigned 32-bit arithmetic,
// recolouring through HSL, the glint bloom with its overflow and the shadow's colour.
#include <algorithm>
#include <cmath>

#include "content/stickers/detail/StickerDrawing.h"
#include "framework/core/ColourSpace.h"

namespace stickerdraw {

namespace {

// Moves d towards s by t / 256. Two branches keep the unsigned difference from wrapping; 0 towards
// 255 at t = 128 gives 127.
uint32_t Toward(uint32_t d, uint32_t s, uint32_t t) {
  return s >= d ? d + (((s - d) * t + 127) >> 8) : d - (((d - s) * t + 127) >> 8);
}

uint32_t Channel(float v) {
  return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Lays s over d with colours not multiplied by alpha. The early cases return an operand untouched,
// so the division below never meets a zero alpha.
uint32_t Over(uint32_t d, uint32_t s) {
  const uint32_t sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  if (sa == 255 || da == 0) return s;
  if (da == 255) {
    // Stretches alpha 1 to 254 onto weights 1 to 255 of 256: 128 becomes 129, 254 becomes 255.
    const uint32_t t = (sa * 0x40807Fu) >> 22;
    return 0xFF000000u | Toward(d >> 16 & 255u, s >> 16 & 255u, t) << 16 |
           Toward(d >> 8 & 255u, s >> 8 & 255u, t) << 8 | Toward(d & 255u, s & 255u, t);
  }
  const uint32_t aS = sa * 257u, aD = da * 257u;
  const uint32_t a = 65535u - (((65535u - aD) * (65535u - aS)) >> 16);
  const uint32_t alpha = a >> 8;
  // Equal colours are kept exactly, free of the rounding in mix.
  if ((s & 0xFFFFFFu) == (d & 0xFFFFFFu)) return alpha << 24 | (d & 0xFFFFFFu);
  const uint32_t wD = ((65535u - aS) * aD) >> 16;
  // A reciprocal replaces three divisions. White over black, both at alpha 128, gives a = 49280, k
  // = 341, a result alpha of 192 and channels of 170.
  const uint32_t k = 0x01010101u / a;
  auto mix = [&](uint32_t shift) {
    const uint32_t cd = d >> shift & 255u, cs = s >> shift & 255u;
    return (((cd * wD + cs * aS) * k) >> 24) & 255u;
  };
  return alpha << 24 | mix(16) << 16 | mix(8) << 8 | mix(0);
}

uint32_t Recolour(uint32_t colour, float hueShift, float lightnessShift, float saturationShift) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(float(colour >> 16 & 255u) / 255.0f, float(colour >> 8 & 255u) / 255.0f,
           float(colour & 255u) / 255.0f, h, l, s);
  h += hueShift;
  // Wraps once, so 0.9 + 0.3 becomes 0.2; shifts are expected to stay within one turn.
  if (h < 0.0f)
    h += 1.0f;
  else if (h > 1.0f)
    h -= 1.0f;
  l = std::clamp(l + lightnessShift, 0.0f, 1.0f);
  s = std::clamp(s + saturationShift, 0.0f, 1.0f);
  uint32_t r, g, b;
  // Grey has no hue, so lightness alone sets the three channels.
  if (s == 0.0f) {
    r = g = b = Channel(l);
  } else {
    float fr = 0.0f, fg = 0.0f, fb = 0.0f;
    HslToRgb(h, l, s, fr, fg, fb);
    r = Channel(fr);
    g = Channel(fg);
    b = Channel(fb);
  }
  return (colour & 0xFF000000u) | r << 16 | g << 8 | b;
}

// Adds a boosted glint and lets channels above 255 spill into the others, so strong glints drift
// to white. A glint of 1 adds nothing, 2 adds 2, and 32 or more adds 255.
uint32_t Bloom(uint32_t pixel, uint32_t glint) {
  auto extra = [](uint32_t v) {
    return int32_t(std::max<int32_t>(0, std::min<int32_t>(int32_t((v * 2200u) >> 8), 270) - 15));
  };
  int32_t r = int32_t(pixel >> 16 & 255u) + extra(glint >> 16 & 255u);
  int32_t g = int32_t(pixel >> 8 & 255u) + extra(glint >> 8 & 255u);
  int32_t b = int32_t(pixel & 255u) + extra(glint & 255u);
  if (r > 255) {
    const int32_t half = (r - 255) / 2;
    r = 255;
    g += half;
    b += half;
  }
  if (g > 255) {
    const int32_t half = (g - 255) / 2;
    g = 255;
    r += half;
    b += half;
    // Green's spill can push red over again; that excess goes on to blue, which is handled next.
    if (r > 255) {
      b += r - 255;
      r = 255;
    }
  }
  if (b > 255) {
    const int32_t half = (b - 255) / 2;
    b = 255;
    r += half;
    g += half;
    if (r > 255) {
      g += r - 255;
      r = 255;
    }
    if (g > 255) {
      r = std::min(r + (g - 255), 255);
      g = 255;
    }
  }
  return (pixel & 0xFF000000u) | uint32_t(std::min(r, 255)) << 16 |
         uint32_t(std::min(g, 255)) << 8 | uint32_t(std::min(b, 255));
}

// Mask 32768 at full opacity gives a weight of 8388608, which turns a colour alpha of 128 into 64.
uint32_t ShadowPixel(uint32_t colour, uint32_t mask, uint32_t opacity16) {
  const uint64_t weight = (uint64_t{mask} * opacity16) >> 8;
  const uint64_t alpha = ((colour >> 24) * weight) >> 24;
  return uint32_t(std::min<uint64_t>(alpha, 255)) << 24 | (colour & 0xFFFFFFu);
}

}  // namespace stickerdraw
