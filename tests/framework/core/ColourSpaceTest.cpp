/*
 * Checks the colour conversions between RGB and HSL, HSV, CMYK, Lab and XYZ, with channels as
 * reals where 1 is full. Tables of known colours fix the scale and the order of the results, and
 * round trips show that a conversion and its inverse agree. The remaining tests pin the edges:
 * greys, hues at or beyond a full turn, values outside the range, and not-a-number input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/ColourSpace.h"

namespace {

// Three values whose meaning depends on the colour space: red, green, blue; or hue, lightness,
// saturation in that order; or L, a, b.
struct Triple {
  float a, b, c;
};

// Compares three results at once; `from` names the input in the failure message.
void ExpectNear(const Triple& got, const Triple& want, float tolerance, const Triple& from) {
  SCOPED_TRACE(::testing::Message() << "from " << from.a << " " << from.b << " " << from.c);
  EXPECT_NEAR(got.a, want.a, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.c, want.c, tolerance);
}

// Hue is a fraction of a full turn, so green is 1/3 and blue 2/3; a grey gets hue 0 and saturation
// 0. For 0.2, 0.4, 0.2 the lightness is (0.4 + 0.2) / 2 = 0.3 and the saturation 0.2 / 0.6 = 1/3.
TEST(ColourSpace, RgbToHslTable) {
  struct Case {
    Triple rgb, hls;
  } cases[] = {
      {{1, 0, 0}, {0, 0.5f, 1}},
      {{0, 1, 0}, {1.0f / 3, 0.5f, 1}},
      {{0, 0, 1}, {2.0f / 3, 0.5f, 1}},
      {{1, 0, 1}, {5.0f / 6, 0.5f, 1}},
      {{1, 1, 0}, {1.0f / 6, 0.5f, 1}},
      {{0.5f, 0.5f, 0.5f}, {0, 0.5f, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 1, 1}, {0, 1, 0}},
      {{0.75f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
      {{0.2f, 0.4f, 0.2f}, {1.0f / 3, 0.3f, 1.0f / 3}},
      {{1, 0.5f, 0.5f}, {0, 0.75f, 1}},
  };
  for (const Case& c : cases) {
    Triple hls;
    RgbToHsl(c.rgb.a, c.rgb.b, c.rgb.c, hls.a, hls.b, hls.c);
    ExpectNear(hls, c.hls, 1e-6f, c.rgb);
  }
}

TEST(ColourSpace, HslToRgbEdges) {
  float r, g, b;
  HslToRgb(0, 0.5f, 1, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  EXPECT_NEAR(b, 0.0f, 1e-6);
  // With no saturation the hue has no effect, and the lightness reaches each channel without
  // rounding.
  HslToRgb(0.3f, 0.42f, 0, r, g, b);
  EXPECT_EQ(r, 0.42f);
  EXPECT_EQ(g, 0.42f);
  EXPECT_EQ(b, 0.42f);
  float r1, g1, b1;
  // Hue 1 is a full turn and must give the same colour as hue 0.
  HslToRgb(1.0f, 0.6f, 0.7f, r1, g1, b1);
  HslToRgb(0.0f, 0.6f, 0.7f, r, g, b);
  EXPECT_NEAR(r1, r, 1e-6);
  EXPECT_NEAR(g1, g, 1e-6);
  EXPECT_NEAR(b1, b, 1e-6);
  // Hues outside 0 to 1 are brought back by one turn: 1.25 becomes 0.25, where the channel is at
  // its upper value, and -0.25 becomes 0.75, where it is at its lower.
  EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, 1.25f), 0.8f);
  EXPECT_FLOAT_EQ(HueToChannel(0.2f, 0.8f, -0.25f), 0.2f);
}

// Every colour of a grid comes back through HSL within the rounding of 32-bit reals.
TEST(ColourSpace, HslRoundTripOverAGrid) {
  // Collects the largest error over all 33 * 33 * 33 colours, so that one check at the end covers
  // the grid.
  float worst = 0;
  for (int ri = 0; ri <= 32; ++ri) {
    for (int gi = 0; gi <= 32; ++gi) {
      for (int bi = 0; bi <= 32; ++bi) {
        const float r = ri / 32.0f, g = gi / 32.0f, b = bi / 32.0f;
        float h, l, s, r2, g2, b2;
        RgbToHsl(r, g, b, h, l, s);
        ASSERT_GE(h, 0.0f);
        // Hue stays below 1: a red leaning towards blue must wrap to just under a full turn, never
        // to 1 itself.
        ASSERT_LT(h, 1.0f);
        HslToRgb(h, l, s, r2, g2, b2);
        worst = std::max({worst, std::fabs(r - r2), std::fabs(g - g2), std::fabs(b - b2)});
      }
    }
  }
  EXPECT_LT(worst, 2e-6f);
}

TEST(ColourSpace, HsvToRgbTable) {
  // Worked case 0.25, 0.5, 0.8: the hue times 6 is 1.5, halfway through the second sector. Green
  // is the value 0.8, blue 0.8 * (1 - 0.5) = 0.4 and red 0.8 * (1 - 0.5 * 0.5) = 0.6.
  struct Case {
    Triple hsv, rgb;
  } cases[] = {
      {{0, 1, 1}, {1, 0, 0}},
      {{1, 1, 1}, {1, 0, 0}},
      {{0.5f, 1, 1}, {0, 1, 1}},
      {{1.0f / 3, 1, 1}, {0, 1, 0}},
      {{2.0f / 3, 1, 0.5f}, {0, 0, 0.5f}},
      {{5.0f / 6, 1, 1}, {1, 0, 1}},
      {{0.25f, 0.5f, 0.8f}, {0.6f, 0.8f, 0.4f}},
      {{0.7f, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
      {{0.95f, 1, 1}, {1, 0, 0.3f}},
  };
  for (const Case& c : cases) {
    Triple rgb;
    HsvToRgb(c.hsv.a, c.hsv.b, c.hsv.c, rgb.a, rgb.b, rgb.c);
    ExpectNear(rgb, c.rgb, 1e-5f, c.hsv);
  }
  // Hues outside 0 to 1 take the last sector instead of faulting.
  float r, g, b;
  // In the last sector red is the value itself, here 1.
  HsvToRgb(std::numeric_limits<float>::quiet_NaN(), 1, 1, r, g, b);
  EXPECT_EQ(r, 1.0f);
  HsvToRgb(2.5f, 1, 1, r, g, b);
  EXPECT_EQ(r, 1.0f);
}

TEST(ColourSpace, CmykIsNotClamped) {
  float r, g, b;
  CmykToRgb(0, 0, 0, 0, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(b, 1.0f);
  // Black is subtracted after the ink: 1 - 0.5 - 0.6 = -0.1. Callers must therefore expect
  // channels below 0.
  CmykToRgb(0.5f, 0, 0, 0.6f, r, g, b);
  EXPECT_NEAR(r, -0.1f, 1e-6);
  EXPECT_NEAR(g, 0.4f, 1e-6);
  EXPECT_NEAR(b, 0.4f, 1e-6);
}

TEST(ColourSpace, LabTable) {
  // L is stored divided by 100, a by 500 and b by 200, so red's a of 80.09 becomes 0.8009 / 5.
  struct Case {
    Triple rgb, lab;
  } cases[] = {
      {{1, 1, 1}, {1, 0, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      // CIE values L 53.24, a 80.09, b 67.20 for sRGB red, stored scaled.
      {{1, 0, 0}, {0.5324f, 0.8009f / 5, 0.6720f / 2}},
      {{0, 1, 0}, {0.8773f, -0.8618f / 5, 0.8318f / 2}},
      {{0, 0, 1}, {0.3230f, 0.7918f / 5, -1.0786f / 2}},
      {{0.5f, 0.5f, 0.5f}, {0.5339f, 0, 0}},
  };
  for (const Case& c : cases) {
    Triple lab, rgb;
    RgbToLab(c.rgb.a, c.rgb.b, c.rgb.c, lab.a, lab.b, lab.c);
    ExpectNear(lab, c.lab, 2e-3f, c.rgb);
    // The way back starts from the computed Lab, not the table's, so the table's rounding doesn't
    // add to the error.
    LabToRgb(lab.a, lab.b, lab.c, rgb.a, rgb.b, rgb.c);
    ExpectNear(rgb, c.rgb, 2e-3f, lab);
  }
}

TEST(ColourSpace, LabOutsideRgbIsClamped) {
  float r, g, b;
  LabToRgb(1.0f, 0.4f, -0.5f, r, g, b);  // far beyond what RGB can show
  for (float v : {r, g, b}) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(b, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // X takes part in all three channels, so one bad input reaches each of them, and each comes out
  // as 1.
  XyzToRgb(nan, 0, 0, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(b, 1.0f);
}

TEST(ColourSpace, XyzStepsOfWhite) {
  float x, y, z;
  RgbToXyz(1, 1, 1, x, y, z);
  EXPECT_NEAR(x, 0.9505f, 1e-4);
  EXPECT_NEAR(y, 1.0f, 1e-4);
  EXPECT_NEAR(z, 1.089f, 1e-4);
  LabToXyz(1, 0, 0, x, y, z);
  EXPECT_NEAR(x, 0.95047f, 1e-5);
  EXPECT_NEAR(y, 1.0f, 1e-5);
  EXPECT_NEAR(z, 1.08883f, 1e-5);
  // The linear part below the knee of both curves.
  float l, a, b;
  // For 0.001 the formula gives (0.007787 + 0.137931) * 1.16 - 0.16, about 0.00903.
  XyzToLab(0.001f, 0.001f, 0.001f, l, a, b);
  EXPECT_NEAR(l, (7.787f * 0.001f + 0.13793103f) * 1.16f - 0.16f, 1e-6);
}

}  // namespace
