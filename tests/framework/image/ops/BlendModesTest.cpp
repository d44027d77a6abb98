#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "framework/core/ColourSpace.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

namespace {

// The mode of a stored number, as widget data gives it.
BlendMode Mode(uint32_t number) { return static_cast<BlendMode>(number); }

uint32_t Blend(uint32_t mode, uint32_t s, uint32_t d) {
  BlendContext context;
  return GetBlendFunction(Mode(mode))(s, d, context);
}

uint32_t ChannelOf(uint32_t c, int shift) { return (c >> shift) & 255u; }

TEST(BlendModesTest, TableHasTwentyEightModes) {
  for (uint32_t mode = 0; mode < 28; ++mode)
    EXPECT_NE(GetBlendFunction(Mode(mode)), nullptr) << mode;
  EXPECT_EQ(GetBlendFunction(Mode(28)), nullptr);
  EXPECT_EQ(GetBlendFunction(Mode(0xFFFFFFFFu)), nullptr);
  BlendContext context;
  uint32_t pixel = 0;
  EXPECT_EQ(BlendSpan(Mode(28), &pixel, &pixel, 1, context), 6u);
  // The stored numbers of the modes, each with its function.
  const struct {
    BlendMode mode;
    uint32_t number;
    BlendFunction function;
  } numbering[] = {
      {BlendMode::kNormal, 0, PixelBlendNormal},
      {BlendMode::kBehind, 1, PixelBlendBehind},
      {BlendMode::kAtop, 2, PixelBlendAtop},
      {BlendMode::kReplace, 3, PixelBlendReplace},
      {BlendMode::kDissolve, 4, PixelBlendDissolve},
      {BlendMode::kMultiply, 5, PixelBlendMultiply},
      {BlendMode::kMultiplyDouble, 6, PixelBlendMultiplyDouble},
      {BlendMode::kScreen, 7, PixelBlendScreen},
      {BlendMode::kScreenDouble, 8, PixelBlendScreenDouble},
      {BlendMode::kLighten, 9, PixelBlendLighten},
      {BlendMode::kDarken, 10, PixelBlendDarken},
      {BlendMode::kColourDodge, 11, PixelBlendColourDodge},
      {BlendMode::kColourBurn, 12, PixelBlendColourBurn},
      {BlendMode::kSoftLight, 13, PixelBlendSoftLight},
      {BlendMode::kHardLight, 14, PixelBlendHardLight},
      {BlendMode::kOverlayPlain, 15, PixelBlendOverlayPlain},
      {BlendMode::kHardLightPlain, 16, PixelBlendHardLightPlain},
      {BlendMode::kExtrapolate, 17, PixelBlendExtrapolate},
      {BlendMode::kMixDouble, 18, PixelBlendMixDouble},
      {BlendMode::kOverlay, 19, PixelBlendOverlay},
      {BlendMode::kDifference, 20, PixelBlendDifference},
      {BlendMode::kInverseDifference, 21, PixelBlendInverseDifference},
      {BlendMode::kNegativeDifference, 22, PixelBlendNegativeDifference},
      {BlendMode::kInverseNegativeDifference, 23, PixelBlendInverseNegativeDifference},
      {BlendMode::kHue, 24, PixelBlendHue},
      {BlendMode::kSaturation, 25, PixelBlendSaturation},
      {BlendMode::kBrightness, 26, PixelBlendBrightness},
      {BlendMode::kLabColour, 27, PixelBlendLabColour},
  };
  for (const auto& n : numbering) {
    EXPECT_EQ(static_cast<uint32_t>(n.mode), n.number);
    EXPECT_EQ(GetBlendFunction(n.mode), n.function) << n.number;
  }
}

TEST(BlendModesTest, ExamplesTable) {
  struct Case {
    uint32_t mode, s, d, expected;
    const char* why;
  };
  const Case cases[] = {
      {0, 0xFF123456u, 0x80ABCDEFu, 0xFF123456u, "opaque source wins exactly"},
      {0, 0x80123456u, 0x00ABCDEFu, 0x80123456u, "over transparent: the source, alpha too"},
      {0, 0x80112233u, 0x40112233u, 0xA0112233u, "equal colours: only the alpha changes"},
      {0, 0x00123456u, 0x40ABCDEFu, 0x40ABCDEFu, "transparent source"},
      {1, 0xFF000000u, 0x00FFFFFFu, 0xFF000000u, "behind a transparent destination"},
      {1, 0x00123456u, 0x00ABCDEFu, 0x00123456u, "behind: both transparent gives the source"},
      {2, 0xFF112233u, 0x00445566u, 0x00445566u, "atop paints nothing on b = 0"},
      {2, 0xFF112233u, 0xFF445566u, 0xFF112233u, "atop an opaque destination"},
      {3, 0x00123456u, 0xFFABCDEFu, 0x00123456u, "replace ignores alpha"},
      {5, 0xFF808080u, 0x7F404040u, 0x7F202020u, "multiply keeps b"},
      {6, 0xFFFF0000u, 0xFFC80000u, 0xFFFF0000u, "multiply double clamps 255 x 200"},
      {8, 0xFF000000u, 0xFF000000u, 0xFF000000u, "screen double of 0 over 0"},
      {11, 0xFFFF0000u, 0xFF808080u, 0xFFFF8080u, "dodge of 255 is 255"},
      {12, 0xFF00FFFFu, 0xFF808080u, 0xFF008080u, "burn of 0 is 0"},
      {11, 0x80000000u, 0x00000000u, 0xFF000000u, "dodge is opaque over transparent"},
      {12, 0x01FFFFFFu, 0x00102030u, 0xFF102030u, "burn is opaque over transparent"},
      {26, 0x20102030u, 0x00000000u, 0xFF060606u, "brightness is opaque: 0 + (48 x 32) / 256"},
      {13, 0x00FF0000u, 0xFF808080u, 0xFF818080u, "soft light moves 128 by one at alpha 0"},
      {14, 0xFF7F8080u, 0xFF3366CCu, 0xFF3366CCu, "hard light of 127 and 128 is neutral"},
      {19, 0xFF7F8080u, 0xFF3366CCu, 0xFF3366CCu, "overlay of 127 and 128 is neutral"},
      {17, 0xFFC8C8C8u, 0xFF646464u, 0xFF010101u, "extrapolate: 100 - 99"},
      {18, 0xFFC8C8C8u, 0xFF646464u, 0xFFFFFFFFu, "mix double: 100 + 199 clamps"},
      {24, 0xFF808080u, 0x80123456u, 0x80123456u, "hue of a grey source"},
      {25, 0xFF123456u, 0x80777777u, 0x80777777u, "saturation of a grey destination"},
      {20, 0xFF102030u, 0xFF302010u, 0xFF200020u, "difference"},
      {21, 0xFF102030u, 0xFF302010u, 0xFFDFFFDFu, "inverse difference"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Blend(c.mode, c.s, c.d), c.expected) << "mode " << c.mode << ": " << c.why;
  // The plain and the source-weighted pairs differ.
  EXPECT_NE(Blend(14, 0xFF7F7F7Fu, 0xFF3366CCu), Blend(16, 0xFF7F7F7Fu, 0xFF3366CCu));
  EXPECT_NE(Blend(19, 0xFF7F7F7Fu, 0xFF3366CCu), Blend(15, 0xFF7F7F7Fu, 0xFF3366CCu));
}

// Worked values for every mode, at alpha 255 and at the partial alpha 96 (0x60), worked out by
// hand from the formulas. Source channels (r, g, b) = (200, 60, 128), destination
// (100, 180, 30) with alpha 192; t is each mode's target before the mix,
// Mix(t) = d + floor((t - d) * 96 / 256) at alpha 96, the floor going down for negative values.
TEST(BlendModesTest, WorkedValuesForEveryMode) {
  struct Case {
    uint32_t mode, s, expected;
    const char* work;
  };
  constexpr uint32_t kD = 0xC064B41Eu;
  const Case cases[] = {
      {0, 0xFFC83C80u, 0xFFC83C80u, "opaque top wins"},
      // Step 3: At = 24672, Ab = 49344, Ao = 65535 - floor(16191 * 40863 / 65536) = 55440,
      // Wb = floor(40863 * 49344 / 65536) = 30766, k = floor(16843009 / 55440) = 303;
      // r = floor((100 * 30766 + 200 * 24672) * 303 / 2^24) = 144, g = 126, b = 73;
      // alpha floor(55440 / 256) = 216.
      {0, 0x60C83C80u, 0xD8907E49u, "both partial, different colours"},
      // Step 4 with D on top of the opaque S: w = floor(192 * 4227199 / 2^22) = 193;
      // r = 200 - floor((100 * 193 + 127) / 256) = 125, g = 60 + 90 = 150, b = 128 - 74 = 54.
      {1, 0xFFC83C80u, 0xFF7D9636u, "behind over an opaque source"},
      // Step 3 with S as base (At = 49344, Ab = 24672): Ao = 55440, Wb = floor(16191 * 24672 /
      // 65536) = 6095, k = 303; r = floor((200 * 6095 + 100 * 49344) * 303 / 2^24) = 111.
      {1, 0x60C83C80u, 0xD86FA728u, "behind, both partial"},
      // q = 255 * 65536 + 200 * 256 + 60, alpha' = floor(193 * q / 2^24) = 192.
      {2, 0xFFC83C80u, 0xF0B4536Cu, "atop: alpha 192, then over"},
      // alpha' = floor(193 * (96 * 65536 + 51260) / 2^24) = 72.
      {2, 0x60C83C80u, 0xD2868B3Fu, "atop: alpha 72, then over"},
      {3, 0xFFC83C80u, 0xFFC83C80u, "replace"},
      {3, 0x60C83C80u, 0x60C83C80u, "replace keeps the source alpha"},
      {4, 0xFFC83C80u, 0xC0C83C80u, "dissolve: n = 68 <= 255"},
      {4, 0x60C83C80u, 0xC0C83C80u, "dissolve: n = 68 <= 96"},
      {4, 0x40C83C80u, kD, "dissolve: n = 68 > 64"},
      // t = floor(s * d / 256) = (78, 42, 15); r = 100 + floor(-22 * 96 / 256) = 100 - 9 = 91.
      {5, 0xFFC83C80u, 0xC04E2A0Fu, "multiply"},
      {5, 0x60C83C80u, 0xC05B8018u, "multiply, (91, 128, 24)"},
      // t = floor(s * d / 128) = (156, 84, 30); at 96: d + floor((t - d) * 48 / 128).
      {6, 0xFFC83C80u, 0xC09C541Eu, "multiply double"},
      {6, 0x60C83C80u, 0xC079901Eu, "multiply double, (121, 144, 30)"},
      // t = 255 - floor((255 - s)(255 - d) / 256) = (222, 198, 144).
      {7, 0xFFC83C80u, 0xC0DEC690u, "screen"},
      {7, 0x60C83C80u, 0xC091BA48u, "screen, (145, 186, 72)"},
      // t = 256 - floor((255 - s)(255 - d) / 128) = (190, 142, 33), mixed by 127/128 even at 255:
      // r = 100 + floor(90 * 127 / 128) = 189, g = 180 + floor(-38 * 127 / 128) = 142.
      {8, 0xFFC83C80u, 0xC0BD8E20u, "screen double"},
      {8, 0x60C83C80u, 0xC085A51Fu, "screen double, (133, 165, 31)"},
      // t = max = (200, 180, 128): green keeps the destination's 180.
      {9, 0xFFC83C80u, 0xC0C8B480u, "lighten"},
      {9, 0x60C83C80u, 0xC089B442u, "lighten, (137, 180, 66)"},
      // t = min = (100, 60, 30).
      {10, 0xFFC83C80u, 0xC0643C1Eu, "darken"},
      {10, 0x60C83C80u, 0xC064871Eu, "darken, (100, 135, 30)"},
      // t = min(255, floor(d * 256 / (255 - s))) = (465 -> 255, 236, 60); opaque.
      {11, 0xFFC83C80u, 0xFFFFEC3Cu, "colour dodge"},
      {11, 0x60C83C80u, 0xFF9EC929u, "colour dodge, (158, 201, 41)"},
      // t = max(0, 255 - floor((255 - d) * 256 / s)) = (57, 0, 0); opaque.
      {12, 0xFFC83C80u, 0xFF390000u, "colour burn"},
      {12, 0x60C83C80u, 0xFF537012u, "colour burn, (83, 112, 18)"},
      // k = d - floor((d + 1) d / 256) = (61, 53, 27); r = 100 - floor(61 * (-72 * 256 + 1) /
      // 32768) = 100 + 35 = 135; b = 30 - floor(27 * 1 / 32768) = 30.
      {13, 0xFFC83C80u, 0xC087981Eu, "soft light"},
      {13, 0x60C83C80u, 0xC071AA1Eu, "soft light, (113, 170, 30)"},
      // By the source: t = (255 - floor(56 * 155 / 128), floor(61 * 180 / 128), 255 -
      // floor(128 * 225 / 128)) = (188, 85, 30).
      {14, 0xFFC83C80u, 0xC0BC551Eu, "hard light"},
      {14, 0x60C83C80u, 0xC085901Eu, "hard light, (133, 144, 30)"},
      // By the destination: t = (floor(100 * 200 / 128), 255 - floor(75 * 195 / 128),
      // floor(30 * 128 / 128)) = (156, 141, 30).
      {15, 0xFFC83C80u, 0xC09C8D1Eu, "overlay plain"},
      {15, 0x60C83C80u, 0xC079A51Eu, "overlay plain, (121, 165, 30)"},
      // By the source: t = (255 - floor(155 * 55 / 128), floor(180 * 60 / 128), 255 -
      // floor(225 * 127 / 128)) = (189, 84, 32).
      {16, 0xFFC83C80u, 0xC0BD5420u, "hard light plain"},
      {16, 0x60C83C80u, 0xC085901Eu, "hard light plain, (133, 144, 30)"},
      // Clamp(d - floor((s - d) * 127 / 128)) = (100 - 99, 180 + 120 -> 255, 30 - 97 -> 0).
      {17, 0xFFC83C80u, 0xC001FF00u, "extrapolate"},
      {17, 0x60C83C80u, 0xC03FE100u, "extrapolate, (63, 225, 0)"},
      // Clamp(d + floor((s - d) * 255 / 128)) = (100 + 199 -> 255, 180 - 240 -> 0, 225).
      {18, 0xFFC83C80u, 0xC0FF00E1u, "mix double"},
      {18, 0x60C83C80u, 0xC0AF5A67u, "mix double, (175, 90, 103)"},
      // By the destination: t = (floor(201 * 100 / 128), 255 - floor(196 * 75 / 128),
      // floor(129 * 30 / 128)) = (157, 141, 30).
      {19, 0xFFC83C80u, 0xC09D8D1Eu, "overlay"},
      {19, 0x60C83C80u, 0xC079A51Eu, "overlay, (121, 165, 30)"},
      // t = |s - d| = (100, 120, 98).
      {20, 0xFFC83C80u, 0xC0647862u, "difference"},
      {20, 0x60C83C80u, 0xC0649D37u, "difference, (100, 157, 55)"},
      {21, 0xFFC83C80u, 0xC09B879Du, "inverse difference: (155, 135, 157)"},
      {21, 0x60C83C80u, 0xC078A34Du, "inverse difference, (120, 163, 77)"},
      // t = |(255 - s) - d| = (|55 - 100|, |195 - 180|, |127 - 30|) = (45, 15, 97).
      {22, 0xFFC83C80u, 0xC02D0F61u, "negative difference"},
      {22, 0x60C83C80u, 0xC04F7637u, "negative difference, (79, 118, 55)"},
      {23, 0xFFC83C80u, 0xC0D2F09Eu, "inverse negative difference: (210, 240, 158)"},
      {23, 0x60C83C80u, 0xC08DCA4Eu, "inverse negative difference, (141, 202, 78)"},
      // maxS 200, rS 140, maxD 180, rD 150: t = 180 - floor((200 - s) * 150 / 140) =
      // (180, 30, 103); opaque.
      {24, 0xFFC83C80u, 0xFFB41E67u, "hue"},
      {24, 0x60C83C80u, 0xFF827B39u, "hue, (130, 123, 57)"},
      // t = 180 - floor((180 - d) * 140 / 150) = (106, 180, 40); opaque.
      {25, 0xFFC83C80u, 0xFF6AB428u, "saturation"},
      {25, 0x60C83C80u, 0xFF66B421u, "saturation, (102, 180, 33)"},
      // t = d + (200 - 180) = (120, 200, 50); opaque.
      {26, 0xFFC83C80u, 0xFF78C832u, "brightness"},
      {26, 0x60C83C80u, 0xFF6BBB25u, "brightness, (107, 187, 37)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Blend(c.mode, c.s, kD), c.expected)
        << std::hex << "mode " << std::dec << c.mode << ": " << c.work;
}

// Mode 27: steps 1 to 3 through the colour-space conversions, step 4 by hand.
TEST(BlendModesTest, LabColourThroughTheColourSpaceConversions) {
  constexpr float kUnit = 0.003921569f;
  const uint32_t s = 0x00C83C80u, d = 0xC064B41Eu;
  float sl, sa, sb, dl, da, db;
  RgbToLab(200 * kUnit, 60 * kUnit, 128 * kUnit, sl, sa, sb);
  RgbToLab(100 * kUnit, 180 * kUnit, 30 * kUnit, dl, da, db);
  float r, g, b;
  LabToRgb(dl, sa, sb, r, g, b);
  const int32_t c[3] = {static_cast<int32_t>(std::lround(r * 255.0f)),
                        static_cast<int32_t>(std::lround(g * 255.0f)),
                        static_cast<int32_t>(std::lround(b * 255.0f))};
  const uint32_t colour = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 |
                          static_cast<uint32_t>(c[2]);
  ASSERT_NE(colour, d & 0x00FFFFFFu);
  // Alpha 255: C itself, with the source alpha.
  EXPECT_EQ(Blend(27, 0xFF000000u | s, d), 0xFF000000u | colour);
  // Alpha 96: w = floor(96 * 4227199 / 2^22) = 96; each channel moves from d towards C by
  // floor((|C - d| * 96 + 127) / 256), the destination alpha kept.
  const int32_t dc[3] = {100, 180, 30};
  uint32_t expected = 0xC0000000u;
  for (int i = 0; i < 3; ++i) {
    const int32_t step = (std::abs(c[i] - dc[i]) * 96 + 127) / 256;
    expected |= static_cast<uint32_t>(c[i] >= dc[i] ? dc[i] + step : dc[i] - step) << (16 - 8 * i);
  }
  EXPECT_EQ(Blend(27, 0x60000000u | s, d), expected);
  EXPECT_EQ(Blend(27, s, d), d) << "alpha 0 is skipped";
}

TEST(BlendModesTest, PropertiesOverRandomSamples) {
  std::mt19937 rng(2024);
  const bool keepsDestinationAlpha[28] = {
      false, false, false, false, true, true, true, true, true, true, true,  false, false, true,
      true,  true,  true,  true,  true, true, true, true, true, true, false, false, false, false};
  for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
    SCOPED_TRACE(mode);
    for (int i = 0; i < 4000; ++i) {
      const uint32_t s = rng(), d = rng();
      const uint32_t clear = s & 0x00FFFFFFu;
      BlendContext context;
      const uint32_t atZero = GetBlendFunction(Mode(mode))(clear, d, context);
      switch (mode) {
        case 3:
          EXPECT_EQ(atZero, clear);
          break;
        case 4:
          EXPECT_TRUE(atZero == d || atZero == ((clear) | (d & 0xFF000000u)));
          break;
        case 13:
          for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int(ChannelOf(atZero, shift)) - int(ChannelOf(d, shift))), 1);
          break;
        case 1:
          EXPECT_EQ(atZero, (d >> 24) ? d : clear);
          break;
        default:
          EXPECT_EQ(atZero, d) << std::hex << s << " " << d;
      }
      const uint32_t r = GetBlendFunction(Mode(mode))(s, d, context);
      if (keepsDestinationAlpha[mode]) {
        EXPECT_EQ(r >> 24, d >> 24);
      }
      if ((mode == 11 || mode == 12 || mode == 26) && (s >> 24)) {
        EXPECT_EQ(r >> 24, 255u);
      }
      if (mode == 27 && (s >> 24) && (s >> 24) < 255) {
        EXPECT_EQ(r >> 24, d >> 24);
      }
      // An opaque source fully decides the colour of the mixed modes.
      if ((s >> 24) == 255 && mode == 5) {
        for (int shift = 0; shift < 24; shift += 8)
          EXPECT_EQ(ChannelOf(r, shift), ChannelOf(s, shift) * ChannelOf(d, shift) / 256);
      }
    }
  }
}

TEST(BlendModesTest, HueAndSaturationKeepTheirRangesOpaque) {
  EXPECT_EQ(Blend(24, 0x80FF0000u, 0x00336699u) >> 24, 255u);
  EXPECT_EQ(Blend(25, 0x80FF0000u, 0x00336699u) >> 24, 255u);
  EXPECT_EQ(Blend(24, 0x80777777u, 0x00336699u), 0x00336699u);
}

TEST(BlendModesTest, OverOperatorNeverOverflowsThirtyTwoBits) {
  // The weighted sum of the widest channels times the reciprocal stays within a u32.
  for (uint64_t a = 1; a < 255; ++a) {
    for (uint64_t b = 1; b < 255; ++b) {
      const uint64_t at = a * 257, ab = b * 257;
      const uint64_t ao = 65535 - (((65535 - ab) * (65535 - at)) >> 16);
      const uint64_t wb = ((65535 - at) * ab) >> 16;
      ASSERT_LE((255 * wb + 255 * at) * (16843009 / ao), 0xFFFFFFFFull) << a << "," << b;
    }
  }
}

TEST(BlendModesTest, PlainOverOperations) {
  uint32_t d = 0x00FFFFFFu;
  PixelOverOpaque(d, 0x80000000u);
  EXPECT_EQ(d >> 24, 0u);
  EXPECT_NE(d, 0x00FFFFFFu);
  d = 0x00FFFFFFu;
  PixelOverAlpha(d, 0x80000000u);
  EXPECT_EQ(d, 0x80000000u);

  d = 0x40102030u;
  ColourOverOpaque(d, 255, 0x00ABCDEFu);
  EXPECT_EQ(d, 0x00ABCDEFu) << "alpha 255 copies the colour, its alpha byte included";
  d = 0x40102030u;
  ColourOverOpaque(d, 0, 0xFFABCDEFu);
  EXPECT_EQ(d, 0x40102030u);
  ColourOverOpaque(d, 128, 0x00FFFFFFu);
  EXPECT_EQ(d >> 24, 0x40u);
  EXPECT_EQ(ChannelOf(d, 16), 0x10u + ((0xFFu - 0x10u) * ((128u * 4227199u) >> 22) + 127) / 256);

  d = 0x00112233u;
  ColourOverAlpha(d, 77, 0xFFABCDEFu);
  EXPECT_EQ(d, 0x4DABCDEFu);
  d = 0x80112233u;
  ColourOverAlpha(d, 255, 0x12ABCDEFu);
  EXPECT_EQ(d, 0x12ABCDEFu);
  // Over an opaque pixel the two pairs agree.
  uint32_t a = 0xFF336699u, b = 0xFF336699u;
  PixelOverOpaque(a, 0x9AFEDCBAu);
  PixelOverAlpha(b, 0x9AFEDCBAu);
  EXPECT_EQ(a, b);
}

TEST(BlendModesTest, ContextCarriesTheCurrentOverPair) {
  BlendContext context;
  uint32_t d = 0x00FFFFFFu;
  CurrentPixelOver(context, d, 0x80000000u);
  EXPECT_EQ(d >> 24, 0u);
  {
    ScopedAlphaOver alpha(context);
    d = 0x00FFFFFFu;
    CurrentPixelOver(context, d, 0x80000000u);
    EXPECT_EQ(d, 0x80000000u);
    d = 0x00FFFFFFu;
    CurrentColourOver(context, d, 0x80, 0xFF000000u);
    EXPECT_EQ(d, 0x80000000u);
  }
  EXPECT_EQ(context.currentPixelOver, &PixelOverOpaque);
  EXPECT_EQ(context.currentColourOver, &ColourOverOpaque);
}

TEST(BlendModesTest, DissolveDrawsFromThePosition) {
  BlendContext context;
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(PixelBlendDissolve(0xFF123456u, 0x7F000000u, context), 0x7F123456u);
  EXPECT_EQ(context.x, 300);
  // At (0, 0) the words start at 0: one step gives x = 214013 (0x343FD) and y = 2654435769
  // (0x9E3779B9), so n = 0xFD ^ 0xB9 = 0x44.
  EXPECT_EQ(DissolveByteAt(0, 0), 0x44u);
  BlendContext fresh;
  EXPECT_EQ(NextDissolveByte(fresh), 0x44u);
  EXPECT_EQ(fresh.x, 1);
  fresh.MoveTo(0, 0);
  EXPECT_EQ(PixelBlendDissolve(0x44123456u, 0x80ABCDEFu, fresh), 0x80123456u) << "n <= a";
  fresh.MoveTo(0, 0);
  EXPECT_EQ(PixelBlendDissolve(0x43123456u, 0x80ABCDEFu, fresh), 0x80ABCDEFu) << "n > a";
  // Alpha 0 still lets about one pixel in 256 through.
  BlendContext sparse;
  int through = 0;
  for (int i = 0; i < 256 * 64; ++i) {
    sparse.MoveTo(i % 256, i / 256);
    through += PixelBlendDissolve(0x00FFFFFFu, 0xFF000000u, sparse) != 0xFF000000u;
  }
  EXPECT_GT(through, 20);
  EXPECT_LT(through, 140);
}

// A dissolve drawing of a 37 x 24 image split into bands of rows, each band with its own
// context on its own thread; with `splitRows` every row is drawn as two spans.
std::vector<uint32_t> DissolveInBands(int bands, bool splitRows) {
  constexpr int kWidth = 37, kHeight = 24;
  std::vector<uint32_t> src(kWidth * kHeight), dst(kWidth * kHeight);
  std::mt19937 rng(8);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    src[i] = static_cast<uint32_t>((i * 7) & 255) << 24 | (static_cast<uint32_t>(rng()) >> 8);
    dst[i] = static_cast<uint32_t>(rng());
  }
  auto drawRows = [&](int first, int last) {
    BlendContext context;
    for (int y = first; y < last; ++y) {
      uint32_t* row = dst.data() + y * kWidth;
      const uint32_t* from = src.data() + y * kWidth;
      const int cut = splitRows ? 10 : kWidth;
      context.MoveTo(0, y);
      ASSERT_EQ(BlendSpan(BlendMode::kDissolve, row, from, cut, context), 0u);
      context.MoveTo(cut, y);
      ASSERT_EQ(BlendSpan(BlendMode::kDissolve, row + cut, from + cut, kWidth - cut, context), 0u);
    }
  };
  std::vector<std::thread> threads;
  for (int b = 0; b < bands; ++b)
    threads.emplace_back(drawRows, kHeight * b / bands, kHeight * (b + 1) / bands);
  for (auto& t : threads) t.join();
  return dst;
}

TEST(BlendModesTest, DissolveGivesTheSamePixelsForAnyBandSplit) {
  const std::vector<uint32_t> whole = DissolveInBands(1, false);
  EXPECT_EQ(DissolveInBands(3, false), whole);
  EXPECT_EQ(DissolveInBands(8, false), whole);
  EXPECT_EQ(DissolveInBands(3, true), whole);
  EXPECT_EQ(DissolveInBands(8, true), whole);
}

TEST(BlendModesTest, DissolveCoversByTheSourceAlpha) {
  // Alpha 128 lets n = 0..128 through: 129 of 256 bytes, about half of a 64 x 64 drawing.
  int through = 0;
  BlendContext context;
  for (int y = 0; y < 64; ++y) {
    context.MoveTo(0, y);
    for (int x = 0; x < 64; ++x)
      through += PixelBlendDissolve(0x80FFFFFFu, 0xFF000000u, context) == 0xFFFFFFFFu;
  }
  EXPECT_GT(through, 4096 * 45 / 100);
  EXPECT_LT(through, 4096 * 56 / 100);
}

TEST(BlendModesTest, LabColourKeepsTheDestinationsLightness) {
  // A grey source lends no chroma: the destination's own grey comes back.
  const uint32_t r = Blend(27, 0xFF404040u, 0xFF808080u);
  for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int(ChannelOf(r, shift)), 0x80, 1);
  EXPECT_EQ(r >> 24, 255u);
  // A colour onto itself stays itself, within the Lab round trip.
  const uint32_t self = Blend(27, 0xFF3366CCu, 0xFF3366CCu);
  for (int shift = 0; shift < 24; shift += 8)
    EXPECT_NEAR(int(ChannelOf(self, shift)), int(ChannelOf(0xFF3366CCu, shift)), 1);
  // A red source onto grey gives a reddish colour.
  const uint32_t red = Blend(27, 0xFFFF0000u, 0xFF808080u);
  EXPECT_GT(ChannelOf(red, 16), ChannelOf(red, 8));
  EXPECT_GT(ChannelOf(red, 16), ChannelOf(red, 0));
  // Partly transparent: between the destination and that colour, the destination alpha kept.
  const uint32_t half = Blend(27, 0x80FF0000u, 0x40808080u);
  EXPECT_EQ(half >> 24, 0x40u);
  EXPECT_GT(ChannelOf(half, 16), 0x80u);
  EXPECT_LT(ChannelOf(half, 16), ChannelOf(red, 16));
  EXPECT_EQ(Blend(27, 0x00FF0000u, 0x40808080u), 0x40808080u);
}

using SpanFunction = gCStatus (*)(BlendMode, uint32_t*, const uint32_t*, size_t, BlendContext&);

// The span as callers get it (vector kernels where the processor has them) and the portable
// loops alone, which other processors run.
class SpanTest : public testing::TestWithParam<SpanFunction> {};

INSTANTIATE_TEST_SUITE_P(BothPaths, SpanTest, testing::Values(&BlendSpan, &BlendSpanPortable));

TEST_P(SpanTest, SpansEqualThePerPixelFunctions) {
  const SpanFunction span = GetParam();
  std::mt19937 rng(77);
  const size_t n = 4099;  // not a multiple of any vector width
  for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> src(n), dst(n);
    for (size_t i = 0; i < n; ++i) {
      src[i] = rng();
      dst[i] = rng();
      // Plenty of the special alphas and of equal colours.
      switch (i % 8) {
        case 0:
          src[i] |= 0xFF000000u;
          break;
        case 1:
          src[i] &= 0x00FFFFFFu;
          break;
        case 2:
          dst[i] |= 0xFF000000u;
          break;
        case 3:
          dst[i] &= 0x00FFFFFFu;
          break;
        case 4:
          dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
          break;
        default:
          break;
      }
    }
    std::vector<uint32_t> expected = dst;
    BlendContext a, b;
    const BlendFunction fn = GetBlendFunction(Mode(mode));
    for (size_t i = 0; i < n; ++i) expected[i] = fn(src[i], expected[i], a);
    ASSERT_EQ(span(Mode(mode), dst.data(), src.data(), n, b), 0u);
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(dst[i], expected[i]) << std::hex << "s " << src[i] << " at " << std::dec << i;
  }
}

TEST_P(SpanTest, NormalSpanEqualsTheOverOperatorForEveryAlphaPair) {
  std::mt19937 rng(99);
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      for (int k = 0; k < 3; ++k) {
        const uint32_t colour = rng() & 0x00FFFFFFu;
        src.push_back(a << 24 | colour);
        dst.push_back(b << 24 | (k == 0 ? colour : rng() & 0x00FFFFFFu));
      }
  std::vector<uint32_t> expected(dst.size());
  for (size_t i = 0; i < dst.size(); ++i) expected[i] = ColourOver(dst[i], src[i]);
  BlendContext context;
  ASSERT_EQ(GetParam()(BlendMode::kNormal, dst.data(), src.data(), dst.size(), context), 0u);
  for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], expected[i]) << i;
}

TEST_P(SpanTest, SeparableSpansEqualForEveryChannelAndAlpha) {
  // Every source channel value against every destination value, at a spread of alphas.
  for (uint32_t mode : {5u, 7u, 9u, 10u, 14u, 15u, 16u, 19u, 20u, 21u, 22u, 23u}) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> src, dst;
    for (uint32_t a : {0u, 1u, 127u, 128u, 200u, 254u, 255u})
      for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
          src.push_back(a << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x55));
          dst.push_back((d ^ 0x3C) << 24 | d << 16 | (255 - d) << 8 | ((d * 7) & 255));
        }
    std::vector<uint32_t> expected(dst.size());
    BlendContext context;
    for (size_t i = 0; i < dst.size(); ++i)
      expected[i] = GetBlendFunction(Mode(mode))(src[i], dst[i], context);
    ASSERT_EQ(GetParam()(Mode(mode), dst.data(), src.data(), dst.size(), context), 0u);
    ASSERT_EQ(dst, expected);
  }
}

TEST_P(SpanTest, OverlappingSpansBlendPixelByPixel) {
  std::vector<uint32_t> buffer = {0x80FF0000u, 0x8000FF00u, 0x800000FFu, 0xFF000000u, 0x40FFFFFFu};
  std::vector<uint32_t> expected = buffer;
  BlendContext context;
  for (size_t i = 0; i < 4; ++i) expected[i + 1] = ColourOver(expected[i + 1], expected[i]);
  ASSERT_EQ(GetParam()(BlendMode::kNormal, buffer.data() + 1, buffer.data(), 4, context), 0u);
  EXPECT_EQ(buffer, expected);
}

}  // namespace
