/*
 * Walks the windows front to back until one supplies a colour for the screen point, passing over
 * views without usable pixels.
 */
#include "platform/OwnWindowPixel.h"

namespace plat {

namespace {

// A premultiplied channel over white: c + (255 - a), which never exceeds 255 for valid pixels.
uint32_t OverWhite(uint32_t channel, uint32_t alpha) {
  const uint32_t value = channel + (255u - alpha);
  return value > 255u ? 255u : value;
}

}  // namespace

bool OwnWindowPixel(const std::vector<OwnWindowView>& frontFirst, int x, int y, uint32_t& rgb) {
  for (const OwnWindowView& w : frontFirst) {
    const PixelView& p = w.pixels;
    if (p.pixels == nullptr || p.width <= 0 || p.height <= 0 || p.stride < p.width) continue;
    // Widened before subtracting, so that far-apart int coordinates cannot overflow.
    const int64_t dx = int64_t{x} - w.x;
    const int64_t dy = int64_t{y} - w.y;
    if (dx < 0 || dy < 0 || dx >= p.width || dy >= p.height) continue;
    const uint32_t pixel = p.pixels[dy * p.stride + dx];
    if (!w.layered) {
      rgb = pixel & 0x00FFFFFFu;
      return true;
    }
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0) continue;
    // Half-transparent red 0x80800000 has alpha 128: red becomes 128 + 127 = 255, green and blue 0
    // + 127 = 127, giving 0xFF7F7F.
    rgb = OverWhite((pixel >> 16) & 255u, alpha) << 16 |
          OverWhite((pixel >> 8) & 255u, alpha) << 8 | OverWhite(pixel & 255u, alpha);
    return true;
  }
  return false;
}

}  // namespace plat
