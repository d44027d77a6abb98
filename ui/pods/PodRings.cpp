/*
 * Paints quarter rings by walking an image, keeping the pixels whose distance from the
 * bottom-right one lies in a band, and asking a small function for each colour. The two painters
 * choose the band and, by mode, that function, which gets the angle and radius. RingPointAt
 * measures from the same corner on the same scale, so a point on the widget reads back the
 * coordinates its pixel was painted with.
 */
#include "ui/pods/PodRings.h"

#include <cmath>

#include "framework/core/ColourSpace.h"

namespace {

// Dividing by this turns a quarter turn into the range 0 to 1.
constexpr float kHalfPi = 1.57079632679489661923f;

uint32_t Pack(float r, float g, float b) {
  return UnitToByte(r) << 16 | UnitToByte(g) << 8 | UnitToByte(b);
}

uint32_t Hsl(float h, float l, float s) {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  HslToRgb(h, l, s, r, g, b);
  return Pack(r, g, b);
}

uint32_t Grey(float v) {
  const uint32_t c = UnitToByte(v);
  return c << 16 | c << 8 | c;
}

// The one walk both rings share: every pixel of the band gets colour(angle, radius).
template <class Colour>
void PaintBand(uint32_t* pixels, int32_t w, int32_t h, int32_t stride, int64_t inner2,
               int64_t outer2, Colour colour) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = pixels + static_cast<int64_t>(y) * stride;
    // The last row and column are distance 0: with h 300, y 299 gives 0 and y 0 gives 299.
    const int64_t dy = h - y - 1;
    for (int32_t x = 0; x < w; ++x) {
      const int64_t dx = w - x - 1;
      const int64_t r2 = dx * dx + dy * dy;
      // Compares squares, so the root and the arc tangent are worked out only for pixels in the
      // band. Both limits belong to it.
      if (r2 < inner2 || r2 > outer2) continue;
      const float angle = std::atan2(static_cast<float>(dy), static_cast<float>(dx)) / kHalfPi;
      const uint32_t rgb = colour(angle, std::sqrt(static_cast<float>(r2)));
      // The colour must leave the top byte clear, since it is merged with the alpha already there.
      row[x] = (row[x] & 0xFF000000u) | rgb;
    }
  }
}

}  // namespace

// Takes points outside the widget too, where the angle can leave 0 to 1: dx -10 with dy 10 gives
// 1.5.
RingPoint RingPointAt(int32_t x, int32_t y, int32_t w, int32_t h) {
  const float dx = static_cast<float>(w - x - 1);
  const float dy = static_cast<float>(h - y - 1);
  return {std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx) / kHalfPi};
}

void PaintInnerRing(uint32_t* pixels, int32_t w, int32_t h, int32_t stride, uint32_t mode,
                    float hue) {
  if (pixels == nullptr || mode > 5 || !InnerRingUsable(w)) return;
  const int64_t inner2 = int64_t{kInnerRingBand} * kInnerRingBand;
  const int64_t outer2 = int64_t{w} * w;
  // At width 196 the span is 100, so radius 146 gives 0.5 and the outer edge 1. The band begins
  // before the values do, so radius 95 would give -0.01 and is held at 0.
  const float span = static_cast<float>(w - kInnerRingStart);
  const auto radial = [span](float r) {
    const float t = (r - static_cast<float>(kInnerRingStart)) / span;
    return t < 0.0f ? 0.0f : t;
  };
  switch (mode) {
    case 0:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float r) { return Hsl(a, radial(r), 1.0f); });
      break;
    case 1:
      PaintBand(pixels, w, h, stride, inner2, outer2, [&](float a, float r) {
        const float t = radial(r);
        // Zero saturation has no hue, so the grey is given directly; 0x80 is what lightness 0.5
        // rounds to.
        return t == 0.0f ? 0x808080u : Hsl(a, 0.5f, t);
      });
      break;
    case 2:
      PaintBand(pixels, w, h, stride, inner2, outer2, [&](float a, float r) {
        const float t = radial(r);
        return t == 0.0f ? Grey(a) : Hsl(hue, a, t);
      });
      break;
    case 3:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float r) { return Pack(a, radial(r), 0.0f); });
      break;
    case 4:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float r) { return Pack(a, 0.0f, radial(r)); });
      break;
    // Only mode 5 gets here, as higher modes were turned away above.
    default:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float r) { return Pack(0.0f, radial(r), a); });
      break;
  }
}

void PaintOuterRing(uint32_t* pixels, int32_t w, int32_t h, int32_t stride, uint32_t mode,
                    float hue, float lightness, float saturation) {
  if (pixels == nullptr || mode > 5 || !OuterRingUsable(w)) return;
  const int64_t inner2 = int64_t{kOuterRingStart} * kOuterRingStart;
  const int64_t outer2 = int64_t{w} * w;
  switch (mode) {
    case 0:
      PaintBand(pixels, w, h, stride, inner2, outer2, [&](float a, float) {
        // The angle is the saturation here, so the bottom edge is plain grey at the current
        // lightness.
        return a == 0.0f ? Grey(lightness) : Hsl(hue, lightness, a);
      });
      break;
    case 1:
      PaintBand(pixels, w, h, stride, inner2, outer2, [&](float a, float) {
        return saturation == 0.0f ? Grey(a) : Hsl(hue, a, saturation);
      });
      break;
    case 2:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float) { return Hsl(a, 0.5f, 1.0f); });
      break;
    case 3:
      // An unshifted byte is blue, the channel the inner ring leaves at zero in this mode; modes 4
      // and 5 likewise fill in green and red.
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float) { return UnitToByte(a); });
      break;
    case 4:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float) { return UnitToByte(a) << 8; });
      break;
    default:
      PaintBand(pixels, w, h, stride, inner2, outer2,
                [&](float a, float) { return UnitToByte(a) << 16; });
      break;
  }
}
