#pragma once
#include <cstdint>

// Pixel mixes shared by the image widget's cross-fades, the rounded rectangle and the
// transitions, which must agree to the bit.

namespace pixelmix {

// x moved towards y by |y - x| * w / 65536, rounded.
inline uint32_t Toward(uint32_t x, uint32_t y, uint32_t w) {
  return y >= x ? x + (((y - x) * w + 32767) >> 16) : x - (((x - y) * w + 32767) >> 16);
}

// A's pixel faded towards B's by k / 255, in premultiplied colour so that a transparent pixel
// lends no colour to the mix.
inline uint32_t CrossFade(uint32_t a, uint32_t b, uint32_t k) {
  if (k == 0) return a;
  if (k == 255) return b;
  const uint32_t w = 257 * k + 1;
  const uint32_t aa = a >> 24, ab = b >> 24;
  if (aa == 0) return (b & 0x00FFFFFFu) | ((ab * w) >> 16) << 24;
  if (ab == 0) return (a & 0x00FFFFFFu) | ((aa * (65536 - w)) >> 16) << 24;
  const uint32_t alpha = Toward(aa, ab, w);
  const uint64_t inverse = 0x1000000u / (alpha + 1);
  uint32_t out = alpha << 24;
  for (uint32_t shift = 0; shift <= 16; shift += 8) {
    const uint32_t ca = (((a >> shift) & 255u) * (aa + 1)) >> 8;
    const uint32_t cb = (((b >> shift) & 255u) * (ab + 1)) >> 8;
    const uint64_t mixed = Toward(ca, cb, w);
    out |= static_cast<uint32_t>(((mixed * inverse) >> 16) & 255u) << shift;
  }
  return out;
}

// The pixel's alpha scaled by level / 255 (0 to 255): the top byte of (pixel >> 8) x (level + 1).
inline uint32_t Fade(uint32_t pixel, uint32_t level) {
  return (pixel & 0x00FFFFFFu) | (((pixel >> 8) * (level + 1)) & 0xFF000000u);
}

}  // namespace pixelmix
