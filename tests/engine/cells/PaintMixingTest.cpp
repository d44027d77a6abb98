#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintMixReference.h"
#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/PaintMixHsl.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCMemFile.h"

namespace {

float HueOf(uint32_t c) {
  float h, l, s;
  RgbToHsl(static_cast<float>(Ch(c, 16)) / 255.0f, static_cast<float>(Ch(c, 8)) / 255.0f,
           static_cast<float>(Ch(c, 0)) / 255.0f, h, l, s);
  return h;
}

// The hues where a sector turns, and the floats just inside them.
std::vector<float> HueTurningPoints() {
  const float sixth = 1.0f / 6.0f, third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
  return {0.0f,
          1e-7f,
          sixth,
          std::nextafter(sixth, 0.0f),
          third,
          0.5f,
          std::nextafter(0.5f, 1.0f),
          twoThirds,
          std::nextafter(twoThirds, 0.0f),
          std::nextafter(1.0f, 0.0f)};
}

// Every test starts from the start-up palette with real blending off, and leaves it so.
class PaintMixingTest : public ::testing::Test {
 protected:
  void SetUp() override { InitPaintMixPalette(); }
  void TearDown() override { InitPaintMixPalette(); }
};

TEST_F(PaintMixingTest, PaletteBlocksComeFromTheReferenceColours) {
  const PaintMixPalette& p = GetPaintMixPalette();
  EXPECT_EQ(GetRealBlending(), 0u);
  EXPECT_EQ(p.ReferenceColours[8], 0xFF00F020u);
  // Sector 1 (yellow) with sector 4 (blue) is reference 8; entry 3 the pure yellow.
  EXPECT_EQ(p.HueBlocks[1][1], ColourVecFromARGB(0xFF00F020u));
  EXPECT_EQ(p.HueBlocks[1][3], (ColourVec{1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(p.HueBlocks[4][0], ColourVecFromARGB(kDefaultReferenceColours[2]));
  EXPECT_EQ(p.HueBlocks[5][2], ColourVecFromARGB(kDefaultReferenceColours[3]));
}

TEST_F(PaintMixingTest, TransparentAndOpaqueBrushesInBothRegimes) {
  for (uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    EXPECT_EQ(MixPaintColours(0xFF123456u, 0x00FFFFFFu), 0xFF123456u);
    EXPECT_EQ(MixPaintColours(0x80123456u, 0xFF654321u), 0xFF654321u);
    EXPECT_EQ(MixPaintColours(0x00123456u, 0x40654321u), 0x40654321u);
    // The same colour: alphas combine by their union.
    EXPECT_EQ(MixPaintColours(0x80102030u, 0x80102030u), 0xC0102030u);
    EXPECT_EQ(MixPaintColours(0xFF102030u, 0x80102030u), 0xFF102030u);
  }
}

TEST_F(PaintMixingTest, YellowAndBlueMakeGreenOnlyWithRealBlending) {
  SetRealBlending(1);
  const uint32_t real = MixPaintColours(0xFFFFFF00u, 0x800000FFu);
  EXPECT_EQ(real >> 24, 0xFFu);
  EXPECT_LE(Ch(real, 16), 20u);
  EXPECT_NEAR(static_cast<double>(Ch(real, 8)), 240.0, 40.0);
  EXPECT_NEAR(static_cast<double>(Ch(real, 0)), 32.0, 32.0);
  EXPECT_GT(Ch(real, 8), Ch(real, 16) + 100);
  SetRealBlending(0);
  const uint32_t plain = MixPaintColours(0xFFFFFF00u, 0x800000FFu);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(static_cast<double>(Ch(plain, shift)), static_cast<double>(Ch(0xFF7F7F80u, shift)),
                1.0);
  EXPECT_EQ(plain >> 24, 0xFFu);
}

TEST_F(PaintMixingTest, GreysFallBackToThePlainOver) {
  Rng rng(4);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t g = rng() & 255u, alpha = 1 + rng() % 254;
    const uint32_t grey = alpha << 24 | g << 16 | g << 8 | g;
    const uint32_t colour = 0xFF000000u | (rng() & 0x00FFFFFFu);
    SetRealBlending(1);
    const uint32_t real = MixPaintColours(colour, grey);
    SetRealBlending(0);
    const uint32_t plain = MixPaintColours(colour, grey);
    for (int shift : {24, 16, 8, 0})
      EXPECT_NEAR(static_cast<double>(Ch(real, shift)), static_cast<double>(Ch(plain, shift)), 2.0)
          << std::hex << colour << " " << grey;
  }
}

TEST_F(PaintMixingTest, NearHuesMixTheShortWayRound) {
  SetRealBlending(1);
  // A red just below hue 1 and a red-orange just above 0.
  const uint32_t pinkishRed = 0xFFFF0010u, orangeRed = 0xFFFF1800u;
  ASSERT_GT(HueOf(pinkishRed), 0.95f);
  ASSERT_LT(HueOf(orangeRed), 0.05f);
  for (uint32_t alpha : {0x20u, 0x80u, 0xE0u}) {
    const float h = HueOf(MixPaintColours(pinkishRed, alpha << 24 | (orangeRed & 0xFFFFFFu)));
    EXPECT_TRUE(h < 0.06f || h > 0.94f) << h;
    const float h2 = HueOf(MixPaintColours(orangeRed, alpha << 24 | (pinkishRed & 0xFFFFFFu)));
    EXPECT_TRUE(h2 < 0.06f || h2 > 0.94f) << h2;
  }
  // Red and yellow give orange.
  const float orange = HueOf(MixPaintColours(0xFFFF0000u, 0x80FFFF00u));
  EXPECT_GT(orange, 0.03f);
  EXPECT_LT(orange, 0.15f);
}

TEST_F(PaintMixingTest, ReferenceColoursSteerFarMixesOnly) {
  SetRealBlending(1);
  const uint32_t far = MixPaintColours(0xFFFFFF00u, 0x800000FFu);
  const uint32_t near = MixPaintColours(0xFFFF0000u, 0x80FFFF00u);
  uint32_t changed[kReferenceColourCount];
  std::copy_n(kDefaultReferenceColours, kReferenceColourCount, changed);
  changed[8] = 0xFFF02000u;  // yellow + blue now make red
  uint32_t buffer[kReferenceColourCount];
  std::copy_n(changed, kReferenceColourCount, buffer);
  ASSERT_TRUE(HandlePaintMixMessage(kMsgPaintMixPalette, buffer, 1));
  EXPECT_NE(MixPaintColours(0xFFFFFF00u, 0x800000FFu), far);
  EXPECT_GT(Ch(MixPaintColours(0xFFFFFF00u, 0x800000FFu), 16), Ch(far, 16) + 100);
  EXPECT_EQ(MixPaintColours(0xFFFF0000u, 0x80FFFF00u), near);
  uint32_t read[kReferenceColourCount] = {};
  ASSERT_TRUE(HandlePaintMixMessage(kMsgPaintMixPalette, read, 0));
  EXPECT_TRUE(std::equal(read, read + kReferenceColourCount, changed));
}

TEST_F(PaintMixingTest, SwitchMessagesAndRecord) {
  uint32_t value = 7;
  ASSERT_TRUE(HandlePaintMixMessage(kMsgRealBlending, &value, 1));
  EXPECT_EQ(GetRealBlending(), 7u);
  value = 0;
  ASSERT_TRUE(HandlePaintMixMessage(kMsgRealBlending, &value, 0));
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(HandlePaintMixMessage(0xFF001135u, &value, 0));
  EXPECT_FALSE(HandlePaintMixMessage(kMsgRealBlending, nullptr, 0));

  gCMemFile file;
  ASSERT_EQ(WriteRealBlendingRecord(&file), kStatusOk);
  ASSERT_EQ(file.GetSize(), 16);
  const uint8_t expected[16] = {0x00, 0x40, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(file.GetData(), expected, 16));
  ASSERT_EQ(file.Seek(0), kStatusOk);
  ChunkHeader header;
  ASSERT_EQ(ReadChunkHeader(&file, &header), kStatusOk);
  EXPECT_EQ(header.tag, kRealBlendingRecord);
  uint32_t read = 0;
  ASSERT_EQ(ReadRealBlendingRecord(&file, header.size, &read), kStatusOk);
  EXPECT_EQ(read, 7u);
  EXPECT_EQ(ReadRealBlendingRecord(&file, 8, &read), kStatusInvalidFile);
  EXPECT_EQ(ReadRealBlendingRecord(&file, 4, &read), kStatusReadWrite);  // at the end
  EXPECT_EQ(WriteRealBlendingRecord(nullptr), kStatusBadParameter);
}

TEST_F(PaintMixingTest, ThinPaintGivesWayToThick) {
  const PaintCell thin = Cell(0xFF0000FFu, 10), thick = Cell(0xFFFF0000u, 100);
  const PaintCell medium = Cell(0xFFFF0000u, 32);
  PaintCell plain = thin;
  MixPaintCells(&plain, medium, 0.25f);  // 32 is neither thin nor thick
  EXPECT_EQ(plain.colour, MixColoursWeighted(thin.colour, medium.colour, 0.25f));
  PaintCell mixed = thin;
  MixPaintCells(&mixed, thick, 0.25f);
  EXPECT_GT(Ch(mixed.colour, 16), Ch(plain.colour, 16) + 100);
  EXPECT_EQ(mixed.amount, 10 + ((90 * 64 + 127) >> 8));
  // Thick into thin: the thin source moves the colour less.
  PaintCell reverse = thick;
  MixPaintCells(&reverse, thin, 0.5f);
  EXPECT_EQ(reverse.colour, MixColoursWeighted(thick.colour, thin.colour, 0.5f * 0.1f));
  // The thick source's wet flag arrives once the result is thick.
  PaintCell dry = Cell(0xFF0000FFu, 10, 0x40);
  MixPaintCells(&dry, Cell(0xFFFF0000u, 200, 0x41), 0.5f);
  EXPECT_GT(dry.amount, 32);
  EXPECT_EQ(dry.surface & 1, 1);
}

// Black paint of amount d smudged toward grey paint (200) of amount s, worked by hand with the
// switch off. The amount moves by w x 256 / 256 with rounding; thin paint (below 32) meeting
// thick (above 32) weighs the colour by the amounts: w + (1 - w)(s - d) / s toward thicker
// paint, w (1 - (d - s) / d) toward thinner, and takes the wet flag once the result is thick.
// The surface value (32 toward 160) and the metallic byte (0 toward 200) move by w alone.
TEST_F(PaintMixingTest, ThinAndThickPaintByWorkedValues) {
  const struct {
    uint16_t d, s;
    float w;
    PaintCell mixed;
  } rows[] = {
      // 10 + (90 x 64 + 127) >> 8 = 32, not above 32: the wet flag stays; w' = 0.925, 237 / 256.
      {10, 100, 0.25f, Cell(0xFFB9B9B9u, 32, 0x40, 50)},
      // 32 counts as neither thin nor thick: the colour moves by w alone, 200 x 64 >> 8 = 50.
      {10, 32, 0.25f, Cell(0xFF323232u, 15, 0x40, 50)},
      {32, 100, 0.25f, Cell(0xFF323232u, 49, 0x40, 50)},
      // Thick toward thin: w' = 0.5 x 0.1 = 0.05, 13 / 256 of 200 is 10.
      {100, 10, 0.5f, Cell(0xFF0A0A0Au, 55, 0x60, 100)},
      // Thin toward thick: w' = 0.95, 243 / 256; 55 is thick, so the source's wet flag arrives.
      {10, 100, 0.5f, Cell(0xFFBDBDBDu, 55, 0x61, 100)},
      // Just either side of 32: w' = 0.5 + 0.5 x 2 / 33, 136 / 256 of 200 is 106.
      {31, 33, 0.5f, Cell(0xFF6A6A6Au, 32, 0x60, 100)},
  };
  for (const auto& row : rows) {
    PaintCell dst = Cell(0xFF000000u, row.d, 0x20, 0);
    MixPaintCells(&dst, Cell(0xFFC8C8C8u, row.s, 0xA1, 200), row.w);
    EXPECT_EQ(dst, row.mixed) << row.d << " toward " << row.s << " by " << row.w;
  }
}

TEST_F(PaintMixingTest, DepositsNeverChangeTheAmount) {
  for (uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    PaintCell cell = Cell(0x00123456u, 77, 0x21, 9);
    MixColourIntoPaintCell(&cell, 0x80FF0000u, 0x80, 200);
    EXPECT_EQ(cell, Cell(0x80FF0000u, 77, 0x81, 200));
    cell = Cell(0xFF0000FFu, 77, 0x20, 9);
    MixColourIntoPaintCell(&cell, 0x00FF0000u, 0x80, 200);
    EXPECT_EQ(cell, Cell(0xFF0000FFu, 77, 0x20, 9));
    MixColourIntoPaintCell(&cell, 0x80FF0000u, 0x80, 200);
    EXPECT_EQ(cell.amount, 77);
    EXPECT_EQ(cell.colour >> 24, 0xFFu);
    EXPECT_NE(cell.colour, 0xFF0000FFu);
    cell = Cell(0x800000FFu, 77, 0x21, 9);
    MixColourIntoPaintCell(&cell, 0x80FF0000u, 0x80, 200);
    EXPECT_EQ(cell.amount, 77);
    EXPECT_EQ(cell.surface & 1, 1);
    EXPECT_EQ(cell.colour >> 24, 0xC0u);
  }
}

TEST_F(PaintMixingTest, WeightOneCopiesTheSourceWetFlagIncluded) {
  const PaintCell src = Cell(0x80112233u, 500, 0x33, 44), dst = Cell(0xFFFFFFFFu, 5, 0x40, 1);
  PaintCell a = dst, b = dst;
  MixPaintCells(&a, src, 1.0f);
  MixPaintCellsWithAlpha(&b, src, 1.0f);
  EXPECT_EQ(a, src);
  EXPECT_EQ(b, src);
}

// Weights outside 0..1 are held to it and NaN counts as 0: no overflow, no division by zero.
TEST_F(PaintMixingTest, WeightsOutsideTheRangeAreHeld) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    const uint32_t a = 0x80FF0000u, b = 0xC00000FFu;
    EXPECT_EQ(MixColoursWeighted(a, b, nan), MixColoursWeighted(a, b, 0.0f));
    EXPECT_EQ(MixColoursWeighted(a, b, -3.0f), MixColoursWeighted(a, b, 0.0f));
    EXPECT_EQ(MixColoursWeighted(a, b, 7.0f), MixColoursWeighted(a, b, 1.0f));
    EXPECT_EQ(MixColoursWeighted(0, b, inf) >> 24, 0xC0u);
    const PaintCell d = Cell(0x40FF0000u, 100, 0x20, 5), s = Cell(0x800000FFu, 300, 0x40, 9);
    for (float w : {nan, -1.0f, 2.5f, -inf, inf}) {
      PaintCell x = d, y = d, cx = d, cy = d;
      MixPaintCellsWithAlpha(&x, s, w);
      MixPaintCellsWithAlpha(&y, s, w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f);
      EXPECT_EQ(x, y) << w;
      MixPaintCells(&cx, s, w);
      MixPaintCells(&cy, s, w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f);
      EXPECT_EQ(cx, cy) << w;
    }
    EXPECT_EQ(MixCompositeTowards(0xFF000000u, 0x80FFFFFFu, 0xFF00FF00u, nan),
              MixCompositeTowards(0xFF000000u, 0x80FFFFFFu, 0xFF00FF00u, 0.0f));
    EXPECT_EQ(MixCompositeTowards(0xFF000000u, 0x80FFFFFFu, 0xFF00FF00u, 1.5f), 0xFF00FF00u);
  }
}

// The plain regime averages: each channel stays between the two inputs (a result near 256
// once wrapped to 0 here).
TEST_F(PaintMixingTest, PlainMixesStayBetweenTheirInputs) {
  Rng rng(12);
  const uint32_t edges[] = {0u, 1u, 254u, 255u};
  for (int i = 0; i < 100000; ++i) {
    auto colour = [&] {
      uint32_t c = rng();
      if (rng() % 2)
        c = (c & 0xFF000000u) | edges[rng() % 4] << 16 | edges[rng() % 4] << 8 | edges[rng() % 4];
      return c;
    };
    const uint32_t a = colour() | 0x01000000u, b = colour();
    if ((b >> 24) == 0 || (b >> 24) == 255) continue;
    const uint32_t m = MixPaintColours(a, b);
    for (int shift : {16, 8, 0}) {
      EXPECT_GE(Ch(m, shift) + 1, std::min(Ch(a, shift), Ch(b, shift)))
          << std::hex << a << " " << b;
      EXPECT_LE(Ch(m, shift), std::max(Ch(a, shift), Ch(b, shift)) + 1)
          << std::hex << a << " " << b;
    }
  }
}

// Random and extreme inputs through every function in both regimes, under the sanitizers.
TEST_F(PaintMixingTest, RandomSweepWithExtremes) {
  Rng rng(77);
  const float weights[] = {
      0.0f,  1.0f,  0.5f, -0.0f, 1e-30f, 0.99999994f, std::numeric_limits<float>::quiet_NaN(),
      1e30f, -1e30f};
  for (uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (int i = 0; i < 100000; ++i) {
      const uint32_t a = rng(), b = rng(), c = rng();
      const float w =
          rng() % 3 == 0 ? weights[rng() % 9] : static_cast<float>(rng() % 1000) / 999.0f;
      const uint32_t mixed = MixPaintColours(a, b);
      if ((a >> 24) != 0 || (b >> 24) != 0) {
        EXPECT_GE(mixed >> 24, std::min(a >> 24, b >> 24));
      }
      (void)MixColoursWeighted(a, b, w);
      (void)MixCompositeTowards(a, b, c, w);
      PaintCell x = Cell(a, static_cast<uint16_t>(c), static_cast<uint8_t>(c >> 16),
                         static_cast<uint8_t>(c >> 24));
      const PaintCell y = Cell(b, static_cast<uint16_t>(c >> 8), static_cast<uint8_t>(c >> 4),
                               static_cast<uint8_t>(c));
      const PaintCell before = x;
      MixColourIntoPaintCell(&x, b, c & 0xFEu, c >> 24);
      EXPECT_EQ(x.amount, before.amount);
      EXPECT_EQ(x.surface & 1, before.surface & 1);
      MixPaintCellsWithAlpha(&x, y, w);
      MixPaintCells(&x, y, w);
    }
  }
}

// The mixes' own HSL of a colour gives the bits of the general conversion for every colour,
// signs of zero included.
TEST(PaintMixHsl, EqualsTheGeneralConversionForEveryColour) {
  auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  uint32_t mismatches = 0, first = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    float h, l, s, h2, l2, s2;
    paintmix::HslOfColour(c, &h, &l, &s);
    RgbToHsl(static_cast<float>(Ch(c, 16)) / 255.0f, static_cast<float>(Ch(c, 8)) / 255.0f,
             static_cast<float>(Ch(c, 0)) / 255.0f, h2, l2, s2);
    if (bits(h) != bits(h2) || bits(l) != bits(l2) || bits(s) != bits(s2)) {
      if (mismatches++ == 0) first = c;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at " << std::hex << first;
}

// The pure hue found on the bytes is the pure hue of the float hue for every colour that is not a
// grey, except where it says the float way must decide; and it says so only at the ties.
TEST(PaintMixHsl, PureHueOnTheBytesEqualsTheFloatWay) {
  uint32_t mismatches = 0, first = 0, handedOver = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t r = Ch(c, 16), g = Ch(c, 8), b = Ch(c, 0);
    if (r == g && g == b) continue;
    float h, l, s;
    paintmix::HslOfColour(c, &h, &l, &s);
    uint32_t bytes;
    if (!paintmix::PureHueOfBytes(c, &bytes)) {
      ++handedOver;
      continue;
    }
    if (bytes != paintmix::RgbBytesOfHslScalar(h, 0.5f, 1.0f) && mismatches++ == 0) first = c;
  }
  EXPECT_EQ(mismatches, 0u) << "first at " << std::hex << first;
  // Only colours whose middle channel lies exactly half way between two bytes: a small share.
  EXPECT_GT(handedOver, 0u);
  EXPECT_LT(handedOver, (1u << 24) / 32);
}

// The hue sector and the neighbour it leans to, found on the bytes, are those of the float hue for
// every colour that is not a grey, except where they say the float way must decide, which is
// only where the middle channel lies half way.
TEST(PaintMixHsl, SectorsOnTheBytesEqualTheFloatWay) {
  uint32_t mismatches = 0, first = 0, handedOver = 0, unexpected = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t r = Ch(c, 16), g = Ch(c, 8), b = Ch(c, 0);
    if (r == g && g == b) continue;
    uint32_t bytes, sectors;
    paintmix::PureHueOfBytes(c, &bytes, &sectors);
    const uint32_t bottom = std::min({r, g, b}), span = std::max({r, g, b}) - bottom;
    const bool half = 2 * (r + g + b - 3 * bottom) == 3 * span;
    if ((sectors & paintmix::kSectorsExact) == 0) {
      ++handedOver;
      if (!half) ++unexpected;
      continue;
    }
    float h, l, s;
    paintmix::HslOfColour(c, &h, &l, &s);
    const int n = mixreference::Sector(h);
    if (static_cast<int>(sectors & 7u) != n ||
        static_cast<int>((sectors >> 3) & 7u) != mixreference::NeighbourSector(n, h)) {
      if (mismatches++ == 0) first = c;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "first at " << std::hex << first;
  EXPECT_EQ(unexpected, 0u);
  EXPECT_GT(handedOver, 0u);
  EXPECT_LT(handedOver, (1u << 24) / 128);
}

// The branch-free rounding to a held integer is the plain one on its edges and between them.
TEST(PaintMixHsl, BranchFreeSaturateEqualsThePlainOne) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {0.0f,
                               -0.0f,
                               1e-30f,
                               0.49f,
                               0.5f,
                               std::nextafter(0.5f, 0.0f),
                               1.0f,
                               255.4f,
                               255.5f,
                               255.6f,
                               256.0f,
                               std::nextafter(255.5f, 0.0f),
                               511.9f,
                               512.0f,
                               1e9f,
                               -1.0f,
                               inf,
                               -inf,
                               std::numeric_limits<float>::quiet_NaN()};
  Rng rng(5);
  for (int i = 0; i < 100000; ++i)
    values.push_back(static_cast<float>(rng() % 2000001) / 3000.0f - 100.0f);
  uint32_t mismatches = 0;
  for (const uint32_t limit : {1u, 255u, 256u})
    for (const float v : values)
      if (paintmix::SaturateBranchFree(v, limit) != paintmix::Saturate(v, limit)) ++mismatches;
  EXPECT_EQ(mismatches, 0u);
}

// The mixes give the bits of the plainly written reference: random pairs, then colours on the
// edges of the conversions (greys, pure hues, sector borders, channels 0, 1, 254, 255) crossed
// with the telling alphas, in both regimes and under a palette of random reference colours.
TEST_F(PaintMixingTest, MixesEqualThePlainReference) {
  Rng rng(2024);
  std::vector<uint32_t> edges = {0x000000u, 0xFFFFFFu, 0x808080u, 0x7F7F7Fu, 0x010101u, 0xFEFEFEu,
                                 0xFF0000u, 0xFFFF00u, 0x00FF00u, 0x00FFFFu, 0x0000FFu, 0xFF00FFu,
                                 0xFF8000u, 0x80FF00u, 0x00FF80u, 0x0080FFu, 0x8000FFu, 0xFF0080u,
                                 0xFF0001u, 0xFF0100u, 0x01FF00u, 0xFE0000u, 0x000001u, 0xFFFFFEu};
  const uint8_t levels[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  for (int i = 0; i < 200; ++i) {
    uint32_t c = 0;
    for (int shift = 0; shift < 24; shift += 8)
      c |= static_cast<uint32_t>(rng() % 3 == 0 ? rng() & 255u : levels[rng() % 9]) << shift;
    edges.push_back(c);
  }
  const uint32_t alphas[] = {1, 2, 64, 127, 128, 129, 192, 253, 254};
  auto sweep = [&](uint32_t real, int randomPairs) {
    SetRealBlending(real);
    uint32_t mismatches = 0, firstA = 0, firstB = 0;
    auto check = [&](uint32_t a, uint32_t b) {
      if (MixPaintColours(a, b) != mixreference::MixPaintColours(a, b, real != 0) &&
          mismatches++ == 0) {
        firstA = a;
        firstB = b;
      }
    };
    for (uint32_t ca : edges)
      for (uint32_t cb : edges)
        for (uint32_t aa : alphas) check(ca | aa << 24, cb | alphas[(aa + cb) % 9] << 24);
    for (int i = 0; i < randomPairs; ++i) check(rng(), rng());
    EXPECT_EQ(mismatches, 0u) << "real " << real << std::hex << ": first " << firstA << " over "
                              << firstB;
  };
  uint32_t custom[kReferenceColourCount];
  for (uint32_t& c : custom) c = rng();
  // Each form the hue-aware mix can take on this machine: the AVX2 one where the processor has
  // it, then the baseline one, which the hook forces.
  for (bool baseline : {false, true}) {
    std::optional<paintmix::ScopedBaselineMix> narrow;
    if (baseline) {
      narrow.emplace();
      EXPECT_FALSE(paintmix::WideMixInUse());
    } else if (!paintmix::WideMixInUse()) {
      continue;
    }
    InitPaintMixPalette();
    sweep(1, 2000000);
    // The plain regime has one form.
    if (baseline) sweep(0, 500000);
    SetPaintMixPalette(custom);
    sweep(1, 300000);
  }
}

// The hue-aware mix at every pair of alphas it takes (the brush's 1 to 254 over the canvas's 1 to
// 255, opaque included) against the plain reference: the near way's mix of pure hues and the far
// way's step toward its target are worked in lanes, and their weights and divisors hang on the
// alphas alone. Fixed pairs for each way and branch, then a random pair at each alpha pair.
TEST_F(PaintMixingTest, HueAwareMixesEqualThePlainReferenceAtEveryAlphaPair) {
  struct Pair {
    uint32_t a, b;
    const char* what;
  };
  const Pair pairs[] = {
      {0xC04020u, 0x602010u, "near, one pure hue"},
      {0xE03010u, 0xC0B020u, "near, sectors side by side"},
      {0x10E030u, 0x20C0B0u, "near, green and cyan"},
      {0xFF0000u, 0xFF00FFu, "near, across the wheel's zero"},
      {0xD0C020u, 0x2040D0u, "far, yellow and blue"},
      {0xE02020u, 0x20E0E0u, "far, red and cyan"},
      {0x30F070u, 0xF030C0u, "far, green and magenta"},
      {0xFFFF80u, 0x000080u, "far, light and dark"},
  };
  std::mt19937 rng(77);
  for (bool baseline : {false, true}) {
    std::optional<paintmix::ScopedBaselineMix> narrow;
    if (baseline)
      narrow.emplace();
    else if (!paintmix::WideMixInUse())
      continue;
    SetRealBlending(1);
    uint32_t mismatches = 0, firstA = 0, firstB = 0;
    auto check = [&](uint32_t a, uint32_t b) {
      if (MixPaintColours(a, b) != mixreference::MixPaintColours(a, b, true) && mismatches++ == 0) {
        firstA = a;
        firstB = b;
      }
    };
    for (uint32_t alphaA = 1; alphaA <= 255; ++alphaA)
      for (uint32_t alphaB = 1; alphaB <= 254; ++alphaB) {
        for (const Pair& p : pairs) check(p.a | alphaA << 24, p.b | alphaB << 24);
        check((static_cast<uint32_t>(rng()) & 0xFFFFFFu) | alphaA << 24,
              (static_cast<uint32_t>(rng()) & 0xFFFFFFu) | alphaB << 24);
      }
    EXPECT_EQ(mismatches, 0u) << "baseline " << baseline << std::hex << ": first " << firstA
                              << " over " << firstB;
  }
}

#if defined(__SSE2__)
// The shortcut from a hue's shares gives RgbBytesOfHsl's bytes wherever it vouches for them:
// random lightness and saturation at random hues, grids on the hue's turning points and the ends
// of both ranges, and greys that land exactly half way between two bytes, where it must refuse.
// It refuses rarely, or it would not pay.
TEST(PaintMixHsl, CertifiedBytesEqualTheLongWayWhereTheyVouch) {
  uint32_t mismatches = 0, refused = 0, tried = 0;
  float firstH = 0, firstL = 0, firstS = 0;
  auto check = [&](float h, float l, float s) {
    ++tried;
    uint32_t bytes = 0;
    if (!paintmix::CertifiedRgbBytes(paintmix::HueShares(h), l, s * std::min(l, 1.0f - l),
                                     &bytes)) {
      ++refused;
      return;
    }
    if (bytes != paintmix::RgbBytesOfHslScalar(h, l, s) && mismatches++ == 0)
      firstH = h, firstL = l, firstS = s;
  };
  std::vector<float> hues = HueTurningPoints();
  hues.push_back(5.0f / 6.0f);
  const float ends[] = {
      0.0f, 1e-6f, 0.25f, 0.5f, std::nextafter(0.5f, 1.0f), 0.75f, std::nextafter(1.0f, 0.0f),
      1.0f};
  for (float h : hues)
    for (float l : ends)
      for (float s : ends) check(h, l, s);
  Rng rng(12);
  auto unit = [&rng] { return static_cast<float>(rng() % 16777217u) / 16777216.0f; };
  for (int i = 0; i < 4000000; ++i) check(unit(), unit(), unit());
  EXPECT_EQ(mismatches, 0u) << "first at h " << firstH << " l " << firstL << " s " << firstS;
  EXPECT_LT(refused, tried / 25);

  // A grey's channel is its lightness times 255; half way between two bytes is the edge itself.
  uint32_t vouchedOnEdge = 0;
  for (int k = 0; k < 255; ++k) {
    const float l = (static_cast<float>(k) + 0.5f) / 255.0f;
    uint32_t bytes;
    for (float s : {0.0f, 1e-7f})
      if (paintmix::CertifiedRgbBytes(paintmix::HueShares(0.3f), l, s * std::min(l, 1.0f - l),
                                      &bytes))
        ++vouchedOnEdge;
  }
  EXPECT_EQ(vouchedOnEdge, 0u);
}

// The shortcut from centred weights gives the long way's bytes wherever it vouches for them, for
// the far way's blend of reference colours with a lightness and a share of its saturation: random
// channels, near greys, near black and near white. (The darkening's bytes have their own test.)
TEST(PaintMixHsl, CentredWeightsGiveTheLongWaysBytesWhereTheyVouch) {
  Rng rng(31);
  auto unit = [&rng] { return static_cast<float>(rng() % 16777217u) / 16777216.0f; };
  uint32_t mismatches = 0;
  float firstV[3] = {}, firstLf = 0, firstS = 0;
  auto blend = [&](float r, float g, float b, float lf, float share) {
    float hV, lV, sV;
    paintmix::HslOfRgb(r, g, b, &hV, &lV, &sV);
    const paintmix::CentredWeights w = paintmix::CentredWeightsOf(_mm_setr_ps(b, g, r, r), 2.0f);
    __m128i whole;
    if (!paintmix::CertifiedWholeCentred(w.weights, lf, std::min(lf, 1.0f - lf) * (share * 255.0f),
                                         paintmix::kMixtureEdge, &whole))
      return;
    const __m128i packed = _mm_packs_epi32(whole, whole);
    const uint32_t bytes =
        static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed))) & 0xFFFFFFu;
    if (bytes != paintmix::RgbBytesOfHslScalar(hV, lf, sV * share) && mismatches++ == 0) {
      firstV[0] = r, firstV[1] = g, firstV[2] = b, firstLf = lf, firstS = share;
    }
  };
  for (int i = 0; i < 1000000; ++i) {
    const float lf = unit() * 1.25f, share = unit();
    blend(unit(), unit(), unit(), lf, share);
    // Near greys, then near black and near white.
    const float base = unit(), spread = std::ldexp(unit(), -static_cast<int>(rng() % 20));
    blend(base, std::min(base + spread, 1.0f), std::max(base - spread * unit(), 0.0f), lf, share);
    blend(unit() * 0.01f, unit() * 0.01f, unit() * 0.01f, lf, share);
    blend(1.0f - unit() * 0.01f, 1.0f - unit() * 0.01f, 1.0f - unit() * 0.01f, lf, share);
  }
  EXPECT_EQ(mismatches, 0u) << "blend: first " << firstV[0] << " " << firstV[1] << " " << firstV[2]
                            << " at l " << firstLf << " share " << firstS;
}

// The darkening's bytes by the table of inverses, worked out for every far pair, give the long
// way's bytes wherever they are vouched for: random colours and every colour of a span up to 3 at
// telling and random lightnesses, and the greys, black and white included, which must come out as
// the grey of the lightness (refused only half way between two bytes). It refuses rarely on random
// colours, or the branch it leaves would be a guess.
TEST(PaintMixHsl, RelitRangeGivesTheLongWaysBytesWhereItVouches) {
  Rng rng(41);
  auto unit = [&rng] { return static_cast<float>(rng() % 16777217u) / 16777216.0f; };
  const float telling[] = {
      0.0f, 1e-6f, 0.25f, 0.5f, std::nextafter(0.5f, 1.0f), 0.75f, std::nextafter(1.0f, 0.0f),
      1.0f};
  uint32_t mismatches = 0, refused = 0, tried = 0, firstC = 0;
  float firstL = 0;
  auto relit = [&](uint32_t c, float l) {
    ++tried;
    float h, lc, s;
    paintmix::HslOfColour(c, &h, &lc, &s);
    const uint32_t r = Ch(c, 16), g = Ch(c, 8), b = Ch(c, 0);
    const paintmix::RelitRange got = paintmix::RelitRangeBytes(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128()),
        std::max({r, g, b}), std::min({r, g, b}), l, std::min(l, 1.0f - l) * 255.0f);
    if (!got.vouched) {
      ++refused;
      return;
    }
    if (got.bytes != paintmix::RgbBytesOfHslScalar(h, l, s) && mismatches++ == 0)
      firstC = c, firstL = l;
  };
  for (int i = 0; i < 2000000; ++i) relit(static_cast<uint32_t>(rng()) & 0xFFFFFFu, unit());
  EXPECT_LT(refused, tried / 25);
  for (uint32_t bottom = 0; bottom < 256; ++bottom)
    for (uint32_t offsets = 0; offsets < 64; ++offsets) {
      const uint32_t r = std::min(bottom + (offsets & 3), 255u);
      const uint32_t g = std::min(bottom + (offsets >> 2 & 3), 255u);
      const uint32_t b = std::min(bottom + (offsets >> 4), 255u);
      const uint32_t c = r << 16 | g << 8 | b;
      for (float l : telling) relit(c, l);
      for (int k = 0; k < 8; ++k) relit(c, unit());
    }
  EXPECT_EQ(mismatches, 0u) << std::hex << "first " << firstC << std::dec << " at l " << firstL;

  // Greys: the grey of l, which the long way gives them too, and a refusal half way between bytes.
  struct GreyCase {
    uint32_t grey;
    float l;
    bool vouched;
    uint32_t byte;
  };
  const GreyCase greys[] = {
      {0x000000u, 0.4f, true, 102},         {0xFFFFFFu, 0.4f, true, 102},
      {0x808080u, 0.0f, true, 0},           {0xFFFFFFu, 1.0f, true, 255},
      {0x000000u, 0.5f / 255.0f, false, 0}, {0x404040u, 100.5f / 255.0f, false, 0},
      {0x010101u, 0.999f, true, 255},       {0xFEFEFEu, 0.004f, true, 1},
  };
  for (const GreyCase& g : greys) {
    const paintmix::RelitRange got = paintmix::RelitRangeBytes(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(g.grey)), _mm_setzero_si128()),
        g.grey & 255u, g.grey & 255u, g.l, std::min(g.l, 1.0f - g.l) * 255.0f);
    EXPECT_EQ(got.vouched, g.vouched) << std::hex << g.grey << " at " << g.l;
    if (got.vouched && g.vouched) {
      EXPECT_EQ(got.bytes, g.byte * 0x010101u) << std::hex << g.grey << " at " << g.l;
      EXPECT_EQ(got.bytes, paintmix::RgbBytesOfHslScalar(0.0f, g.l, 0.0f));
    }
  }
}

// Random far and near pairs where one colour is a near grey, near white or near black, whose hue
// and saturation the long way takes with the most error, against the plain reference in both
// forms.
TEST_F(PaintMixingTest, NearGreyPairsEqualThePlainReference) {
  auto colour = [](std::mt19937& rng) {
    const uint32_t kind = rng() % 4;
    if (kind == 0) return static_cast<uint32_t>(rng()) & 0xFFFFFFu;
    if (kind == 1) {
      const uint32_t base = rng() % 256, spread = 1 + rng() % 6;
      auto ch = [&] { return std::min<uint32_t>(base + rng() % (spread + 1), 255u); };
      return ch() << 16 | ch() << 8 | ch();
    }
    const bool white = kind == 3;
    auto ch = [&] {
      const auto v = static_cast<uint32_t>(rng() % 12);
      return white ? 255u - v : v;
    };
    return ch() << 16 | ch() << 8 | ch();
  };
  SetRealBlending(1);
  for (bool baseline : {false, true}) {
    std::optional<paintmix::ScopedBaselineMix> narrow;
    if (baseline)
      narrow.emplace();
    else if (!paintmix::WideMixInUse())
      continue;
    std::mt19937 rng(baseline ? 5 : 6);
    uint32_t mismatches = 0, firstA = 0, firstB = 0;
    for (int i = 0; i < 600000; ++i) {
      const uint32_t a = colour(rng) | (rng() % 3 == 0 ? 255u : 1u + rng() % 255u) << 24;
      const uint32_t b = colour(rng) | (1u + rng() % 254u) << 24;
      if (MixPaintColours(a, b) != mixreference::MixPaintColours(a, b, true) && mismatches++ == 0)
        firstA = a, firstB = b;
    }
    EXPECT_EQ(mismatches, 0u) << "baseline " << baseline << std::hex << ": first " << firstA
                              << " over " << firstB;
  }
}

// Far mixes that darken colours of a narrow span, light and dark, whose hue and saturation the
// long way takes with the most error, against the plain reference at every brush alpha.
TEST_F(PaintMixingTest, DarkenedNarrowSpansEqualThePlainReference) {
  SetRealBlending(1);
  std::vector<uint32_t> colours;
  for (uint32_t base : {2u, 60u, 128u, 200u, 250u})
    for (uint32_t spread : {1u, 2u, 3u, 5u})
      for (uint32_t turn = 0; turn < 6; ++turn) {
        const uint32_t top = std::min(base + spread, 255u), mid = base + spread / 2;
        const uint32_t ch[3] = {top, turn & 1 ? mid : base, turn & 1 ? base : mid};
        const uint32_t r = ch[turn % 3], g = ch[(turn + 1) % 3], b = ch[(turn + 2) % 3];
        colours.push_back(r << 16 | g << 8 | b);
      }
  // Partners far round the wheel, bright and dark, so the way is the far one.
  const uint32_t partners[] = {0x2040D0u, 0xD0C020u, 0x20E0E0u, 0xE02020u,
                               0x30F070u, 0xF030C0u, 0x101060u, 0xF0F0A0u};
  uint32_t mismatches = 0, firstA = 0, firstB = 0;
  auto check = [&](uint32_t a, uint32_t b) {
    if (MixPaintColours(a, b) != mixreference::MixPaintColours(a, b, true) && mismatches++ == 0)
      firstA = a, firstB = b;
  };
  for (bool baseline : {false, true}) {
    std::optional<paintmix::ScopedBaselineMix> narrow;
    if (baseline)
      narrow.emplace();
    else if (!paintmix::WideMixInUse())
      continue;
    for (uint32_t c : colours)
      for (uint32_t p : partners)
        for (uint32_t alpha = 1; alpha <= 254; ++alpha) {
          check(c | 0xFF000000u, p | alpha << 24);
          check(p | 0xFF000000u, c | alpha << 24);
          check(c | (255 - alpha / 2) << 24, p | alpha << 24);
        }
  }
  EXPECT_EQ(mismatches, 0u) << std::hex << "first " << firstA << " over " << firstB;
}
#endif

// The vector and branch-free forms of the conversions against their plain twins: every colour
// for the HSL pair and the lightness and saturation alone, then grids of telling values and random
// reals (NaN and values outside 0..1 included) for the way back, the pure hues and the hue between
// two hues.
TEST(PaintMixHsl, VectorFormsEqualTheirScalarTwins) {
  auto bits = [](float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  uint32_t pairMismatches = 0, lightMismatches = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t other = (c * 2654435761u) >> 8;
    const paintmix::HslPair v = paintmix::HslOfColours(c, other);
    const paintmix::HslPair s = paintmix::HslOfColoursScalar(c, other);
    for (int i = 0; i < 2; ++i)
      if (bits(v.h[i]) != bits(s.h[i]) || bits(v.l[i]) != bits(s.l[i]) ||
          bits(v.s[i]) != bits(s.s[i]))
        ++pairMismatches;
    float l, sat;
    paintmix::LightnessSaturationOfColour(c, &l, &sat);
    if (bits(l) != bits(s.l[0]) || bits(sat) != bits(s.s[0])) ++lightMismatches;
  }
  EXPECT_EQ(pairMismatches, 0u);
  EXPECT_EQ(lightMismatches, 0u);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> hues = HueTurningPoints();
  hues.insert(hues.end(), {-0.0f, 1.0f, 1.5f, -0.3f, nan});
  const float lights[] = {0.0f,  0.25f, 0.5f, std::nextafter(0.5f, 1.0f), 0.75f, 1.0f,
                          -0.1f, 1.2f,  nan};
  const float sats[] = {0.0f, -0.0f, 0.5f, 1.0f, 2.0f, nan};
  Rng rng(31);
  for (int i = 0; i < 200; ++i) {
    float h, l, s;
    paintmix::HslOfColour(rng(), &h, &l, &s);
    hues.push_back(h);
  }
  uint32_t rgbMismatches = 0;
  auto checkRgb = [&](float h, float l, float s) {
    if (paintmix::RgbBytesOfHsl(h, l, s) != paintmix::RgbBytesOfHslScalar(h, l, s)) ++rgbMismatches;
  };
  for (float h : hues)
    for (float l : lights)
      for (float s : sats) checkRgb(h, l, s);
  auto unit = [&rng] { return static_cast<float>(rng() % 1400001) / 1000000.0f - 0.2f; };
  for (int i = 0; i < 2000000; ++i) checkRgb(unit(), unit(), unit());
  EXPECT_EQ(rgbMismatches, 0u);

  uint32_t pureMismatches = 0;
  auto checkPure = [&](float a, float b) {
    uint32_t v[2], w[2];
    paintmix::PureHueBytes(a, b, &v[0], &v[1]);
    paintmix::PureHueBytesScalar(a, b, &w[0], &w[1]);
    if (v[0] != w[0] || v[1] != w[1] || w[0] != paintmix::RgbBytesOfHslScalar(a, 0.5f, 1.0f))
      ++pureMismatches;
  };
  for (float a : hues)
    for (float b : hues) checkPure(a, b);
  for (int i = 0; i < 1000000; ++i) checkPure(unit(), unit());
  EXPECT_EQ(pureMismatches, 0u);

#if defined(__SSE2__)
  // The far mix's HSL of a blend of reference colours, lane by lane: a grid of channel values
  // (ties, greys, zeros) and random reals. A blend of colours made from bytes is never -0, where
  // the two maxima may pick different zeros.
  uint32_t vectorMismatches = 0;
  auto checkVector = [&](float r, float g, float b) {
    float h, l, s, h2, l2, s2;
    paintmix::HslOfVector(_mm_setr_ps(r, g, b, 0.0f), &h, &l, &s);
    paintmix::HslOfRgb(r, g, b, &h2, &l2, &s2);
    if (bits(h) != bits(h2) || bits(l) != bits(l2) || bits(s) != bits(s2)) ++vectorMismatches;
  };
  const float channels[] = {
      0.0f, 1e-7f, 0.25f, 0.5f, std::nextafter(0.5f, 1.0f), 0.75f, std::nextafter(1.0f, 0.0f),
      1.0f};
  for (float r : channels)
    for (float g : channels)
      for (float b : channels) checkVector(r, g, b);
  auto channel = [&rng] { return static_cast<float>(rng() % 1000001) / 1000000.0f; };
  for (int i = 0; i < 1000000; ++i) checkVector(channel(), channel(), channel());
  EXPECT_EQ(vectorMismatches, 0u);
#endif

  uint32_t hueMismatches = 0;
  auto checkHue = [&](float a, float b, float t) {
    if (bits(paintmix::HueBetween(a, b, t)) != bits(paintmix::HueBetweenScalar(a, b, t)))
      ++hueMismatches;
  };
  for (float a : hues)
    for (float b : hues)
      for (float t : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f}) checkHue(a, b, t);
  for (int i = 0; i < 1000000; ++i) checkHue(unit(), unit(), unit());
  EXPECT_EQ(hueMismatches, 0u);
}

}  // namespace
