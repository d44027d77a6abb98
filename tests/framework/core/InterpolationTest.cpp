#include <gtest/gtest.h>

#include "framework/core/Interpolation.h"

namespace {

TEST(Interpolation, EaseWithOvershootKeyPoints) {
  for (float k : {0.0f, 1.0f, 2.5f}) {
    EXPECT_FLOAT_EQ(EaseWithOvershoot(0.0f, k), 0.0f) << k;
    EXPECT_FLOAT_EQ(EaseWithOvershoot(0.8f, k), 1.0f + 0.1f * k) << k;
    EXPECT_FLOAT_EQ(EaseWithOvershoot(0.92f, k), 1.0f - 0.05f * k) << k;
    EXPECT_FLOAT_EQ(EaseWithOvershoot(1.0f, k), 1.0f) << k;
  }
  // Rising, then falling past the peak, then settling.
  EXPECT_LT(EaseWithOvershoot(0.4f, 1), EaseWithOvershoot(0.6f, 1));
  EXPECT_GT(EaseWithOvershoot(0.85f, 1), EaseWithOvershoot(0.9f, 1));
  EXPECT_LT(EaseWithOvershoot(0.95f, 1), EaseWithOvershoot(0.99f, 1));
  EXPECT_FLOAT_EQ(EaseWithOvershoot(0.4f, 0), 0.5f);
}

TEST(Interpolation, BilerpColourEqualAlphas) {
  const uint32_t c = 0xFF336699;
  EXPECT_EQ(BilerpColour(c, c, c, c, 0, 0), c);
  EXPECT_EQ(BilerpColour(c, c, c, c, 200, 77), c);
  EXPECT_EQ(BilerpColour(0x00FFFFFF, 0x00123456, 0x00000000, 0x00ABCDEF, 128, 128), 0u);
  // Integer blend by f/256: 0 towards 255 by 128 gives (255 * 128 + 127) >> 8 = 127.
  EXPECT_EQ(BilerpColour(0xFF000000, 0xFFFF0000, 0xFF000000, 0xFFFF0000, 128, 0), 0xFF7F0000u);
  // Falling, the step is taken from the larger value: 255 - 127.
  EXPECT_EQ(BilerpColour(0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFF000000, 128, 0), 0xFF800000u);
  EXPECT_EQ(BilerpColour(0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000000, 0, 255), 0xFF000001u);
  // Quarter steps on both axes with half-transparent corners.
  EXPECT_EQ(BilerpColour(0x80000000, 0x80400000, 0x80000040, 0x80404040, 64, 64), 0x80100410u);
}

TEST(Interpolation, BilerpColourMixedAlphasArePremultiplied) {
  const uint32_t opaque = 0xFF4080C0;
  EXPECT_EQ(BilerpColour(opaque, 0, 0, 0, 0, 0), opaque);
  EXPECT_EQ(BilerpColour(opaque, 0, 0, 0, 255, 255), 0u);
  EXPECT_EQ(BilerpColour(0, 0, 0, opaque, 255, 255), opaque);
  // Halfway to a transparent corner: half the alpha, the colour unchanged (not darkened).
  const uint32_t half = BilerpColour(opaque, 0x00000000, opaque, 0x00000000, 128, 0);
  EXPECT_EQ(half >> 24, 127u);
  EXPECT_EQ(half & 0xFFFFFF, 0x4080C0u);
  // Two opaque colours of different alpha weigh by alpha.
  const uint32_t mix = BilerpColour(0xFFFF0000, 0x550000FF, 0xFFFF0000, 0x550000FF, 255, 0);
  EXPECT_EQ(mix, 0x550000FFu);
  // Alpha below one half rounds to nothing.
  EXPECT_EQ(BilerpColour(0x01FFFFFF, 0, 0, 0, 128, 128), 0u);
}

constexpr uint64_t Argb64(uint64_t a, uint64_t r, uint64_t g, uint64_t b) {
  return a << 48 | r << 32 | g << 16 | b;
}

TEST(Interpolation, BilerpColour64) {
  const uint64_t white = Argb64(65535, 65535, 65535, 65535);
  const uint64_t red = Argb64(65535, 65535, 0, 0);
  EXPECT_EQ(BilerpColour64(0, 0, 0, 0, 100, 100), 0u);
  EXPECT_EQ(BilerpColour64(white, white, white, white, 12345, 54321), white);
  EXPECT_EQ(BilerpColour64(red, red, red, red, 65535, 65535), red);
  // Floor of the signed steps: 0 up by half of 65535 is 32767, 65535 down by half is too.
  EXPECT_EQ(BilerpColour64(Argb64(65535, 0, 0, 0), white, Argb64(65535, 0, 0, 0), white, 32768, 0),
            Argb64(65535, 32767, 32767, 32767));
  EXPECT_EQ(BilerpColour64(white, Argb64(65535, 0, 0, 0), white, Argb64(65535, 0, 0, 0), 32768, 0),
            Argb64(65535, 32767, 32767, 32767));
  // A transparent corner takes its neighbour's colour, so only alpha fades.
  const uint64_t clearBlack = 0;
  EXPECT_EQ(BilerpColour64(red, clearBlack, red, clearBlack, 32768, 0), Argb64(32767, 65535, 0, 0));
  // Both top corners clear: they take the bottom row's colours.
  const uint64_t blue = Argb64(65535, 0, 0, 65535);
  EXPECT_EQ(BilerpColour64(clearBlack, clearBlack, blue, blue, 0, 32768),
            Argb64(32767, 0, 0, 65535));
  // Both bottom corners clear: they take the top row's.
  EXPECT_EQ(BilerpColour64(blue, red, clearBlack, clearBlack, 0, 32768),
            Argb64(32767, 0, 0, 65535));
  EXPECT_EQ(BilerpColour64(blue, red, clearBlack, clearBlack, 65535, 65535),
            Argb64(0, 65534, 0, 0));
}

}  // namespace
