#pragma once
#include <cstdint>

// The colour pop-up's two quarter rings as pixels. Both are measured from the image's
// bottom-right corner, the centre of the pop-up's quarter disc; only the colour bits of a pixel
// in the ring's band are written, its alpha (the ring's shape) stays. Pixels are 0xAARRGGBB,
// `stride` in pixels. Plain functions so the pop-up, its tests and its benchmark paint the same.

// The radii the rings' bands and values start from.
inline constexpr int32_t kInnerRingBand = 94;   // painted from here...
inline constexpr int32_t kInnerRingStart = 96;  // ...and valued from here
inline constexpr int32_t kOuterRingStart = 214;

struct RingPoint {
  float radius;
  float angle;  // 0 along the bottom edge, 1 along the right edge
};
// A point of a widget of width w and height h, from its bottom-right corner.
RingPoint RingPointAt(int32_t x, int32_t y, int32_t w, int32_t h);

// Whether an image of this width can carry the ring at all: the values divide by the width less
// the ring's start, so a narrower image would divide by zero or less.
inline bool InnerRingUsable(int32_t width) { return width > kInnerRingStart + 1; }
inline bool OuterRingUsable(int32_t width) { return width > kOuterRingStart; }

// Mode 0 to 5: hue, lightness or saturation (0, 1, 2) or two of red, green and blue (3, 4, 5)
// over angle and radius; `hue` is the current colour's, used by mode 2. Other modes and
// unusable widths paint nothing.
void PaintInnerRing(uint32_t* pixels, int32_t w, int32_t h, int32_t stride, uint32_t mode,
                    float hue);
// The third coordinate over the angle, the other two the current colour's.
void PaintOuterRing(uint32_t* pixels, int32_t w, int32_t h, int32_t stride, uint32_t mode,
                    float hue, float lightness, float saturation);

// A value 0..1 as a byte, rounded half away from zero.
inline uint32_t UnitToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}
