/*
 * Checks the colour record that holds one colour as RGB and as hue, lightness and saturation, plus
 * alpha, and its packing into 32 bits. The setters take one form, hold it to 0..1 and derive the
 * other from the held values, so the two forms stay in step; alpha is left alone. Greys, black and
 * white are the special cases, because their hue, and at the two ends their saturation, can't be
 * derived and is kept. Packing reads just the channels and alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/CColourValue.h"

namespace {

// Alpha goes into the top byte, then red, green and blue. The record's fields are listed as red,
// green, blue, hue, lightness, saturation, alpha, so alpha is the seventh value in the tables
// below.
TEST(PackColour, ChannelsRoundHalfAwayFromZeroAndHoldToTheirRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    CColourValue colour;
    uint32_t packed;
  };
  // In the "halves round up" case, 0.2 * 255 = 51 gives the last byte 33, and the alpha of 0.5
  // gives the first byte 80 just as red does.
  const Case cases[] = {
      {"default is opaque black", CColourValue{}, 0xFF000000u},
      {"whole channels", {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 0xFFFF00FFu},
      // 0.5 x 255 = 127.5 rounds up; 0.498 x 255 = 126.99 rounds to 127.
      {"halves round up", {0.5f, 0.498f, 0.2f, 0.0f, 0.0f, 0.0f, 0.5f}, 0x80807F33u},
      {"hue, lightness and saturation are not packed", {0, 0, 0, 0.7f, 0.3f, 0.9f, 0}, 0u},
      {"out of range is held", {-0.5f, 2.0f, 1.01f, 0, 0, 0, 7.0f}, 0xFF00FFFFu},
      {"not a number is 0", {nan, 0.0f, 0.0f, 0, 0, 0, nan}, 0x00000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(PackColour(c.colour), c.packed) << c.name;
}

}  // namespace

namespace colourvaluetest {

// The three inputs are RGB or HLS, depending on which setter the test calls. An empty record as
// the starting point means opaque black.
struct SetCase {
  const char* name;
  CColourValue before;
  float in[3];
  CColourValue after;
};

// The six colour values may differ by rounding. Alpha must match exactly, because the setters
// don't compute it.
void ExpectColour(const CColourValue& got, const CColourValue& want, const char* name) {
  EXPECT_NEAR(got.red, want.red, 1e-5f) << name;
  EXPECT_NEAR(got.green, want.green, 1e-5f) << name;
  EXPECT_NEAR(got.blue, want.blue, 1e-5f) << name;
  EXPECT_NEAR(got.hue, want.hue, 1e-5f) << name;
  EXPECT_NEAR(got.lightness, want.lightness, 1e-5f) << name;
  EXPECT_NEAR(got.saturation, want.saturation, 1e-5f) << name;
  EXPECT_EQ(got.alpha, want.alpha) << name;
}

TEST(ColourValueSetters, SetRGBHoldsChannelsAndKeepsTheHueOfGreys) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Its hue of 0.25 isn't the one its channels would give, about 0.583, so a hue that was kept can
  // be told from one that was worked out again.
  const CColourValue tinted{0.2f, 0.4f, 0.6f, 0.25f, 0.4f, 0.5f, 0.5f};
  // For 0, 0.5, 1 blue is the largest channel, so the hue is (4 - 0.5) / 6 = 7/12. A middle grey
  // sets the saturation to 0, while black and white keep the old one; hue survives in all three.
  const SetCase cases[] = {
      {"pure red", {}, {1, 0, 0}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"green-blue", {}, {0, 0.5f, 1}, {0, 0.5f, 1, 7.0f / 12.0f, 0.5f, 1, 1}},
      {"held to 0..1", {}, {2, -1, 0}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"not a number leaves the record", tinted, {nan, 1, 0}, tinted},
      {"mid grey: hue kept, saturation 0",
       tinted,
       {0.3f, 0.3f, 0.3f},
       {0.3f, 0.3f, 0.3f, 0.25f, 0.3f, 0.0f, 0.5f}},
      {"white: hue and saturation kept", tinted, {1, 1, 1}, {1, 1, 1, 0.25f, 1, 0.5f, 0.5f}},
      {"black: hue and saturation kept", tinted, {0, 0, 0}, {0, 0, 0, 0.25f, 0, 0.5f, 0.5f}},
  };
  for (const SetCase& c : cases) {
    CColourValue colour = c.before;
    colour.SetRGB(c.in[0], c.in[1], c.in[2]);
    ExpectColour(colour, c.after, c.name);
  }
}

TEST(ColourValueSetters, SetHLSHoldsItsValuesAndDerivesTheChannels) {
  // In "held", hue 1.5 becomes 1 and saturation -3 becomes 0, which leaves a grey of 0.5. Light
  // blue at lightness 0.75 and full saturation spans 0.5 to 1.
  const SetCase cases[] = {
      {"red", {}, {0, 0.5f, 1}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"held", {}, {1.5f, 0.5f, -3}, {0.5f, 0.5f, 0.5f, 1, 0.5f, 0, 1}},
      {"light blue", {}, {2.0f / 3.0f, 0.75f, 1}, {0.5f, 0.5f, 1, 2.0f / 3.0f, 0.75f, 1, 1}},
  };
  for (const SetCase& c : cases) {
    CColourValue colour = c.before;
    colour.SetHLS(c.in[0], c.in[1], c.in[2]);
    ExpectColour(colour, c.after, c.name);
  }
}

TEST(ColourValueSetters, SetFromPackedRoundTripsThroughPackColour) {
  // Each byte divided by 255 must round back to itself. 0x00FFFFFF shows that a fully transparent
  // colour keeps its channels.
  for (const uint32_t packed : {0xFFC6FF00u, 0x80102030u, 0x00FFFFFFu, 0xFF000000u}) {
    CColourValue colour;
    colour.SetFromPacked(packed);
    EXPECT_EQ(PackColour(colour), packed) << std::hex << packed;
  }
  // Green is the largest channel and blue is 0, so the hue lies between yellow at 1/6 and green at
  // 1/3: 1/6 + (1 - 0.7765) / 6, about 0.204.
  CColourValue start;
  start.SetFromPacked(0xFFC6FF00u);
  // 198, 255, 0: a yellow-green at full saturation.
  EXPECT_NEAR(start.hue, (1.0f - 198.0f / 255.0f) / 6.0f + 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(start.lightness, 0.5f, 1e-5f);
  EXPECT_NEAR(start.saturation, 1.0f, 1e-5f);
}

// The worked cases of the colour value, then what the setters do with values no picker sends:
// out of range they are held and the other form follows the held values, so RGB and HLS never
// describe two colours; not finite they change nothing.
TEST(ColourValueSetters, WorkedCasesAndValuesOutsideTheRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const CColourValue tinted{0.2f, 0.4f, 0.6f, 0.6f, 0.4f, 0.8f, 1.0f};
  // Black with a hue and saturation of its own: the channels say nothing about either, so what the
  // setter keeps can be seen.
  const CColourValue hued{0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.8f, 1.0f};
  // hls chooses the setter that receives the three inputs.
  struct Case {
    const char* name;
    bool hls;
    CColourValue before;
    float in[3];
    CColourValue after;
  };
  // Deriving from the raw 1.5, 0, 0 would give a lightness of 0.75; the held 1, 0, 0 gives the
  // expected 0.5. With a value that is not finite the whole record stays as it was, including the
  // parts whose inputs were good.
  const Case cases[] = {
      {"RGB grey keeps the hue",
       false,
       tinted,
       {0.3f, 0.3f, 0.3f},
       {0.3f, 0.3f, 0.3f, 0.6f, 0.3f, 0, 1}},
      {"RGB black keeps hue and saturation", false, hued, {0, 0, 0}, {0, 0, 0, 0.6f, 0, 0.8f, 1}},
      {"RGB white keeps hue and saturation", false, hued, {1, 1, 1}, {1, 1, 1, 0.6f, 1, 0.8f, 1}},
      {"RGB red", false, {}, {1, 0, 0}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"HLS grey keeps its hue", true, {}, {0.25f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0.25f, 0.5f, 0, 1}},
      {"HLS black keeps hue and saturation",
       true,
       {},
       {0.7f, 0, 0.9f},
       {0, 0, 0, 0.7f, 0, 0.9f, 1}},
      {"HLS hue 1 is red", true, {}, {1, 0.5f, 1}, {1, 0, 0, 1, 0.5f, 1, 1}},
      // Above 1 is held to 1: the RGB form is the held red's, HLS agrees with it.
      {"RGB over 1 derives from the held value", false, {}, {1.5f, 0, 0}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"RGB below 0 derives from the held value",
       false,
       {},
       {1, -0.5f, 0},
       {1, 0, 0, 0, 0.5f, 1, 1}},
      {"RGB grey over 1 is white", false, hued, {2, 2, 2}, {1, 1, 1, 0.6f, 1, 0.8f, 1}},
      {"HLS lightness over 1 is white", true, {}, {0.3f, 1.4f, 1}, {1, 1, 1, 0.3f, 1, 1, 1}},
      {"HLS saturation over 1 is full", true, {}, {0, 0.5f, 3}, {1, 0, 0, 0, 0.5f, 1, 1}},
      {"RGB not a number", false, tinted, {0.5f, nan, 0.5f}, tinted},
      {"RGB infinite", false, tinted, {inf, 0, 0}, tinted},
      {"HLS not a number", true, tinted, {nan, 0.5f, 0.5f}, tinted},
      {"HLS minus infinity", true, tinted, {0.5f, 0.5f, -inf}, tinted},
  };
  for (const Case& c : cases) {
    CColourValue colour = c.before;
    if (c.hls) {
      colour.SetHLS(c.in[0], c.in[1], c.in[2]);
    } else {
      colour.SetRGB(c.in[0], c.in[1], c.in[2]);
    }
    ExpectColour(colour, c.after, c.name);
    // Whatever came in, the packed colour is a real one.
    CColourValue packed = colour;
    // Each starting record here has alpha 1 and the setters leave it alone, so the top byte stays
    // 255 even after a refused input.
    EXPECT_EQ(PackColour(packed) >> 24, 255u) << c.name;
  }
  // 0.5 * 255 = 127.5 rounds up to 128, the 80 in the green byte.
  CColourValue half{1.0f, 0.5f, 0.0f, 0, 0, 0, 1.0f};
  EXPECT_EQ(PackColour(half), 0xFFFF8000u);
  half.alpha = 0.0f;
  EXPECT_EQ(PackColour(half) >> 24, 0u);
}

}  // namespace colourvaluetest
