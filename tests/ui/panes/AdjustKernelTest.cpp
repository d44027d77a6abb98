// The adjustments' per-cell arithmetic: noise hashes and offsets, the colour operation against a
// double-precision model, and the cell walks over real paint-cell maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "AdjustTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "framework/core/ColourSpace.h"
#include "ui/panes/AdjustColour.h"
#include "ui/panes/AdjustNoise.h"

namespace adjk {

// Zeroes the cell before filling it in, so whole-cell comparisons depend only on the values given
// here.
PaintCell Cell(uint32_t colour, uint16_t amount = 0, uint8_t surface = 0, uint8_t metallic = 0) {
  PaintCell cell{};
  cell.colour = colour;
  cell.amount = amount;
  cell.surface = surface;
  cell.metallic = metallic;
  return cell;
}

using adjtest::At;
using adjtest::Put;

// ---- noise ----

struct HashCase {
  int32_t x, y;
  uint32_t seed;
  // One factor for each axis, both from the same function, which is why position 0 has the same
  // factor in x and in y.
  uint32_t fx, fy;
  // The four channel hashes are 16-bit values. The last number is a sum of several hashes and so
  // goes well beyond that range.
  uint32_t red, green, blue, mono, gaussianSum;
};

// Worked by hand from the hash's definition (32-bit wrap-around throughout).
const HashCase kHashCases[] = {
    {0, 0, 0, 0xE35E67B1u, 0xE35E67B1u, 52492, 39720, 42004, 17236, 598409},
    {1, 0, 0, 0xD072DC3Cu, 0xE35E67B1u, 12999, 62931, 64525, 62336, 538606},
    {5, 7, 0, 0x8505FE2Cu, 0x5F76BF00u, 54151, 13459, 38662, 48050, 452899},
    {100, 3, 1234, 0xFDA529F9u, 0xAAAF5D40u, 9968, 21223, 11293, 10466, 447106},
};

TEST(AdjustNoise, HashesOfWorkedPositions) {
  for (const HashCase& c : kHashCases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " seed " << c.seed);
    const uint32_t fx = NoisePositionFactor(c.x);
    const uint32_t fy = NoisePositionFactor(c.y);
    EXPECT_EQ(fx, c.fx);
    EXPECT_EQ(fy, c.fy);
    const uint32_t g = 0x9E3779B9u, m = 214013u;
    // Red, green and blue each use the seed moved on by 0, 1 or 2 times m and a multiplier of
    // their own, so the channels get different hashes at one position. All the arithmetic is
    // unsigned and wraps.
    EXPECT_EQ(NoiseHash((c.seed + g) * 0x41C618B1u, fx, fy), c.red);
    EXPECT_EQ(NoiseHash((c.seed + m + g) * 0x17774B6Au, fx, fy), c.green);
    EXPECT_EQ(NoiseHash((c.seed + 2 * m + g) * 0xED287E23u, fx, fy), c.blue);
    EXPECT_EQ(NoiseGaussianSum(c.seed, 0, fx, fy), c.gaussianSum);
    // The wide variant has to give the same sum bit for bit, or the pattern would depend on which
    // of the two ran.
    EXPECT_EQ(NoiseGaussianSumWide(c.seed, 0, fx, fy), c.gaussianSum);
    // The even offsets follow from the hashes: ((hash * amp) >> 20) - (amp >> 5), signed.
    NoiseSettings colour{1.0f, 0, 0, c.seed};
    int32_t off[3];
    NoiseOffsets(colour, 2047, c.x, c.y, off);
    // For the first row, red is 52492: 52492 * 2047 shifted right by 20 gives 102, and taking off
    // 2047 >> 5, which is 63, leaves an offset of 39.
    EXPECT_EQ(off[0], static_cast<int32_t>((int64_t{c.red} * 2047) >> 20) - 63);
    EXPECT_EQ(off[1], static_cast<int32_t>((int64_t{c.green} * 2047) >> 20) - 63);
    EXPECT_EQ(off[2], static_cast<int32_t>((int64_t{c.blue} * 2047) >> 20) - 63);
    NoiseSettings mono{1.0f, 0, 1, c.seed};
    // Monochrome noise takes a single hash, different from the three channel hashes, and gives all
    // the channels the same offset.
    NoiseOffsets(mono, 2047, c.x, c.y, off);
    EXPECT_EQ(off[0], static_cast<int32_t>((int64_t{c.mono} * 2047) >> 20) - 63);
    EXPECT_EQ(off[1], off[0]);
    EXPECT_EQ(off[2], off[0]);
  }
}

TEST(AdjustNoise, AmpRoundsHalfAway) {
  EXPECT_EQ(NoiseAmp(0.0f), 0);
  // 0.25 * 2047 is 511.75, which rounds to 512. Cutting off the fraction would give 511.
  EXPECT_EQ(NoiseAmp(0.25f), 512);
  EXPECT_EQ(NoiseAmp(1.0f), 2047);
  EXPECT_EQ(NoiseAmp(4.0f), 8188);
}

struct RangeCase {
  float amount;
  int32_t low, high;
};

// The bounds follow from the 16-bit hash. At amount 1 the smallest hash gives 0 - 63 = -63, and
// the largest gives (65535 * 2047 >> 20) - 63 = 127 - 63 = 64. The range therefore reaches one
// step further up than down.
TEST(AdjustNoise, EvenOffsetsCoverTheirRangeAndNoMore) {
  const RangeCase cases[] = {{0.25f, -16, 15}, {1.0f, -63, 64}, {4.0f, -255, 256}};
  for (const RangeCase& c : cases) {
    for (uint32_t mono = 0; mono < 2; ++mono) {
      SCOPED_TRACE(testing::Message() << c.amount << " mono " << mono);
      NoiseSettings s{c.amount, 0, mono, 77};
      const int32_t amp = NoiseAmp(c.amount);
      // Both start outside any possible offset, so the first value replaces them.
      int32_t lo = 1000, hi = -1000;
      for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
          int32_t off[3];
          NoiseOffsets(s, amp, x, y, off);
          for (int32_t v : off) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        }
      }
      EXPECT_EQ(lo, c.low);
      EXPECT_EQ(hi, c.high);
    }
  }
}

// Compares the two distributions by their first channel over 65536 positions. Even noise at amount
// 1 covers 128 values, which gives a deviation of about 37. The Gaussian kind has to come within
// five percent of that, so switching between them keeps the strength.
TEST(AdjustNoise, GaussianIsCentredWithTheEvenDeviation) {
  for (uint32_t mono = 0; mono < 2; ++mono) {
    double sum[2] = {0, 0}, squares[2] = {0, 0};
    for (uint32_t gaussian = 0; gaussian < 2; ++gaussian) {
      NoiseSettings s{1.0f, gaussian, mono, 4242};
      for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
          int32_t off[3];
          NoiseOffsets(s, 2047, x, y, off);
          sum[gaussian] += off[0];
          squares[gaussian] += double(off[0]) * off[0];
        }
      }
    }
    const double n = 65536.0;
    const double evenMean = sum[0] / n, gaussMean = sum[1] / n;
    // The deviation comes from the mean of the squares less the square of the mean, so one pass
    // over the positions is enough.
    const double evenDev = std::sqrt(squares[0] / n - evenMean * evenMean);
    const double gaussDev = std::sqrt(squares[1] / n - gaussMean * gaussMean);
    EXPECT_NEAR(gaussMean, 0.0, 1.0);
    EXPECT_NEAR(gaussDev / evenDev, 1.0, 0.05);
  }
}

TEST(AdjustNoise, WideSumsEqualPlainSums) {
  for (uint32_t seed : {0u, 1u, 0xFFFFu, 31337u}) {
    for (uint32_t first : {0u, 100u, 200u}) {
      // Starts at a negative row, so positions below zero are covered as well.
      for (int32_t y = -3; y < 60; y += 7) {
        for (int32_t x = 0; x < 2000; x += 13) {
          const uint32_t fx = NoisePositionFactor(x), fy = NoisePositionFactor(y);
          ASSERT_EQ(NoiseGaussianSumWide(seed, first, fx, fy),
                    NoiseGaussianSum(seed, first, fx, fy));
        }
      }
    }
  }
}

// Even columns hold half transparent black with a filled second word, odd columns hold white with
// no alpha. Amount 0.25 gives offsets from -16 to 15. On black the negative ones stop at 0, so no
// channel may end above 15.
TEST(AdjustNoise, CellsKeepAlphaSecondWordAndDarkStaysDark) {
  CPaintCellMap map(300, 200);
  ASSERT_TRUE(map.IsSized());
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 300; x += 2) Put(map, x, y, Cell(0x80000000u, 900, 5, 17));
    for (int32_t x = 1; x < 300; x += 2) Put(map, x, y, Cell(0x00FFFFFFu));
  }
  NoiseSettings s{0.25f, 0, 0, 9};
  // Source and destination are the same map, so this also covers changing cells in place.
  ASSERT_EQ(ApplyNoiseToCells(&map, &map, {0, 0, 300, 200}, s), kStatusOk);
  uint32_t maxRed = 0;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      const PaintCell c = At(map, x, y);
      if (x & 1) {
        ASSERT_EQ(c, Cell(0x00FFFFFFu)) << "transparent cells never change";
        continue;
      }
      ASSERT_EQ(c.colour >> 24, 0x80u);
      ASSERT_EQ(c.amount, 900);
      ASSERT_EQ(c.surface, 5);
      ASSERT_EQ(c.metallic, 17);
      maxRed = std::max(maxRed, (c.colour >> 16) & 0xFF);
      ASSERT_LE((c.colour >> 8) & 0xFF, 15u);
      ASSERT_LE(c.colour & 0xFF, 15u);
    }
  }
  // The limit has to be reached as well as kept. Cells that were never touched would pass all the
  // checks in the loop.
  EXPECT_EQ(maxRed, 15u);
}

TEST(AdjustNoise, AmountZeroRewritesCellsUnchangedAndMissingTilesStayMissing) {
  CPaintCellMap source(256, 256), destination(256, 256);
  Put(source, 3, 4, Cell(0xFF102030u, 7));
  ASSERT_EQ(ApplyNoiseToCells(&destination, &source, {0, 0, 256, 256}, {0.0f, 1, 0, 5}), kStatusOk);
  EXPECT_EQ(At(destination, 3, 4), Cell(0xFF102030u, 7));
  // A tile that the source does not have must not be created in the destination, where it would
  // take up memory for empty cells.
  EXPECT_FALSE(destination.HasTile(destination.TileIndexOf(200, 200)));
  // A rectangle outside the map changes nothing.
  EXPECT_EQ(ApplyNoiseToCells(&destination, &source, {400, 0, 500, 10}, {4.0f, 0, 0, 5}),
            kStatusOk);
  // Maps of different sizes are refused.
  CPaintCellMap other(10, 10);
  EXPECT_EQ(ApplyNoiseToCells(&other, &source, {0, 0, 10, 10}, {}), kStatusBadParameter);
}

// ---- colour adjustment ----

double RoundAway(double v) { return v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Takes channels from 0 to 1 and gives the hue in turns, also from 0 to 1. A grey has no hue, so
// it returns early with h and s at 0, which also keeps the divisions below away from zero.
void ModelRgbToHsl(double r, double g, double b, double& h, double& l, double& s) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  if (mx == r) {
    // Adds a whole turn of six sixths when blue exceeds green, so that the hue does not become
    // negative.
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (mx == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  h /= 6;
}

// One wrap in each direction is enough, because the callers pass a hue from 0 to 1 moved by at
// most a third.
double ModelHue(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The colour operation in doubles, written from its description: brightness, hue and saturation.
void ModelFirstStage(const ColourAdjustSettings& s, double rgb[3]) {
  const double b = s.brightness, sat = s.saturation, hs = s.hueShift;
  auto round8 = [](double v) { return RoundAway(v * 255); };
  if (b != 0 || sat != 0 || hs != 0) {
    if (b != 0) {
      for (int i = 0; i < 3; ++i) {
        const double x = rgb[i] / 255;
        // The curve stops getting steeper at brightness 0.5, where 0.6 * 0.5 + 0.5 reaches 0.8.
        // There k is -0.75 and a channel of 0.5 becomes 0.5 / 0.625 = 0.8. Beyond that point the
        // next two lines take the channel the rest of the way to white or black.
        const double a = b > 0 ? std::min(0.6 * b + 0.5, 0.8) : std::max(0.6 * b + 0.5, 0.2);
        const double k = 1 / a - 2;
        double y = x / ((1 - x) * k + 1);
        if (b > 0.5) y += (1 - y) * (b - 0.5) * 2;
        if (b < -0.5) y *= (b + 0.5) * 2 + 1;
        // Rounds to a whole channel value before the hue step, which therefore starts from bytes
        // and not from the exact curve.
        rgb[i] = round8(y);
      }
    }
    double h, l, S;
    ModelRgbToHsl(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, h, l, S);
    const bool chromatic = l > 0 && l < 1 && S > 0;
    bool applies = chromatic;
    double hue = h;
    // A grey gets a hue only with Colourize on and saturation above 0. Black and white stay out of
    // it even then.
    if (!chromatic && s.colourize && sat > 0) {
      hue = s.colourizeHue;
      applies = l > 0 && l < 1;
    }
    if (applies && (sat != 0 || hs != 0)) {
      double nh = std::fmod(hs + hue, 1.0);
      // fmod keeps the sign of its argument, so a shift of -0.3 on a hue of 0.1 gives -0.2 and has
      // to be moved to 0.8.
      if (nh < 0) nh += 1;
      if (sat > 0) S = S + sat * sat * (1 - S);
      if (sat < 0) S = S * (1 + sat);
      if (S == 0) {
        rgb[0] = rgb[1] = rgb[2] = round8(l);
      } else {
        const double q = l < 0.5 ? l * (1 + S) : l + S - l * S, p = 2 * l - q;
        rgb[0] = round8(ModelHue(p, q, nh + 1.0 / 3));
        rgb[1] = round8(ModelHue(p, q, nh));
        rgb[2] = round8(ModelHue(p, q, nh - 1.0 / 3));
      }
    }
  }
}

// Then contrast, on the colour as the first stage left it.
void ModelContrast(const ColourAdjustSettings& s, double rgb[3]) {
  const double b = s.brightness, c = s.contrast;
  auto round8 = [](double v) { return RoundAway(v * 255); };
  if (c <= 0) {
    // The grey that low contrast pulls towards moves with brightness: 128 at 0, 255 at 1 and 0 at
    // -1.
    const double g = RoundAway((b + 1) * 127.5);
    const int n = static_cast<int>(RoundAway(-c * 255));
    // Adds 1 from n = 128 upwards, so 255 becomes 256. With the shift by 8, contrast -1 then lands
    // exactly on the grey and not one step short of it.
    const int w = n + ((n * 65793) >> 23);
    if (!(rgb[0] == g && rgb[1] == g && rgb[2] == g)) {
      for (int i = 0; i < 3; ++i) {
        const int v = static_cast<int>(rgb[i]), gi = static_cast<int>(g);
        // The two branches keep the difference from going negative, so the shift rounds towards
        // the old value on both sides of the grey.
        rgb[i] = v <= gi ? v + (((gi - v) * w) >> 8) : v - (((v - gi) * w) >> 8);
      }
    }
  } else {
    // Contrast is held just below 1, since a would otherwise be 1 and the next term would divide
    // by zero.
    const double k = std::min(c, 0.9999), a = k * 0.5 + 0.5, g = 1 / (1 - a) - 2;
    for (int i = 0; i < 3; ++i) {
      const double x = rgb[i] / 255, t = (1 - 2 * x) * g;
      rgb[i] = round8(x < 0.5 ? x / (t + 1) : (t - x) / (t - 1));
    }
  }
}

void ExpectNear(uint32_t got, const double rgb[3], const char* stage) {
  const int channel[3] = {int((got >> 16) & 0xFF), int((got >> 8) & 0xFF), int(got & 0xFF)};
  // A failed ASSERT only leaves this function, so the callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  for (int i = 0; i < 3; ++i) ASSERT_NEAR(channel[i], rgb[i], 1.0) << stage << " channel " << i;
}

// Each stage within one step of the model, the contrast stage from the colour the first stage
// gave (a one-step difference would otherwise be steepened by the contrast curve).
TEST(AdjustColourOp, MatchesTheDoubleModelWithinOneStep) {
  const float values[] = {-1.0f, -0.6f, -0.25f, 0.0f, 0.3f, 0.55f, 1.0f};
  // No colour here has alpha 0, because such a colour becomes 0 as a whole and would not match the
  // model.
  const uint32_t colours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFF0000u, 0xFF20A060u,
                              0x80C03010u, 0xFF0A0B0Cu, 0xFFF0E0D0u, 0x01336699u, 0xFF7F7F80u};
  int checked = 0;
  for (float b : values) {
    for (float c : values) {
      for (float sat : values) {
        for (float hs : {-1.0f, -0.3f, 0.0f, 0.5f}) {
          for (uint32_t colourize = 0; colourize < 2; ++colourize) {
            // The fields start with contrast, then brightness, saturation, hue shift, flatten,
            // Colourize and its hue. That is not the order of the loops.
            ColourAdjustSettings s{c, b, sat, hs, 0, colourize, 0.7f};
            for (uint32_t colour : colours) {
              SCOPED_TRACE(testing::Message()
                           << std::hex << colour << std::dec << " b " << b << " c " << c << " s "
                           << sat << " h " << hs << " z " << colourize);
              double rgb[3] = {double((colour >> 16) & 0xFF), double((colour >> 8) & 0xFF),
                               double(colour & 0xFF)};
              ModelFirstStage(s, rgb);
              ColourAdjustSettings first = s;
              first.contrast = 0.0f;  // weight 0: moves nothing
              const uint32_t between = AdjustColour(colour, first);
              ASSERT_NO_FATAL_FAILURE(ExpectNear(between, rgb, "first stage"));
              double again[3] = {double((between >> 16) & 0xFF), double((between >> 8) & 0xFF),
                                 double(between & 0xFF)};
              ModelContrast(s, again);
              const uint32_t got = AdjustColour(colour, s);
              ASSERT_EQ(got >> 24, colour >> 24);
              ASSERT_NO_FATAL_FAILURE(ExpectNear(got, again, "contrast"));
              ++checked;
            }
          }
        }
      }
    }
  }
  // The full sweep makes 7 * 7 * 7 * 4 * 2 * 10 = 27440 comparisons.
  EXPECT_GT(checked, 10000);
}

struct ColourCase {
  const char* what;
  ColourAdjustSettings settings;
  uint32_t in, out;
};

TEST(AdjustColourOp, WorkedCases) {
  // In the last row grey 0x80 has a lightness just above one half and gets full saturation. The
  // low end is then 2 * 128 / 255 - 1, which rounds to 1, and the high end is 255. At hue 0.5 red
  // takes the low end, giving 01FFFF.
  const ColourCase cases[] = {
      {"neutral leaves the colour", {}, 0xFF123456u, 0xFF123456u},
      {"transparent becomes 0", {-1, 1, 1, 0.5f, 0, 0, 0}, 0x00123456u, 0u},
      {"contrast -1 makes the middle grey", {-1, 0, 0, 0, 0, 0, 0}, 0x80123456u, 0x80808080u},
      {"contrast -1 brightness 1 makes white", {-1, 1, 0, 0, 0, 0, 0}, 0xFF123456u, 0xFFFFFFFFu},
      {"contrast -1 brightness -1 makes black", {-1, -1, 0, 0, 0, 0, 0}, 0xFF123456u, 0xFF000000u},
      {"brightness 1 makes white", {0, 1, 0, 0, 0, 0, 0}, 0xFF123456u, 0xFFFFFFFFu},
      {"brightness -1 makes black", {0, -1, 0, 0, 0, 0, 0}, 0xFFC0FFEEu, 0xFF000000u},
      {"a full hue turn keeps the hue", {0, 0, 0, 1.0f, 0, 0, 0}, 0xFFFF0000u, 0xFFFF0000u},
      {"minus a full turn as well", {0, 0, 0, -1.0f, 0, 0, 0}, 0xFF00FF00u, 0xFF00FF00u},
      {"half a turn turns red cyan", {0, 0, 0, 0.5f, 0, 0, 0}, 0xFFFF0000u, 0xFF00FFFFu},
      {"grey ignores the hue shift", {0, 0, 0, 0.3f, 0, 0, 0}, 0xFF808080u, 0xFF808080u},
      {"grey ignores negative saturation", {0, 0, -0.7f, 0, 0, 1, 0}, 0xFF606060u, 0xFF606060u},
      {"colourize keeps black", {0, 0, 1, 0, 0, 1, 0.5f}, 0xFF000000u, 0xFF000000u},
      {"colourize keeps white", {0, 0, 1, 0, 0, 1, 0.5f}, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"colourize gives grey the hue", {0, 0, 1, 0, 0, 1, 0.5f}, 0xFF808080u, 0xFF01FFFFu},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(AdjustColour(c.in, c.settings), c.out) << c.what;
  }
  // Contrast 1 is 0.9999: channels split almost to the ends around the middle.
  const uint32_t steep = AdjustColour(0xFF4060C0u, {1, 0, 0, 0, 0, 0, 0});
  EXPECT_LE((steep >> 16) & 0xFF, 1u);
  EXPECT_LE((steep >> 8) & 0xFF, 1u);
  EXPECT_GE(steep & 0xFF, 254u);
}

TEST(AdjustColourOp, CellsKeepSecondWordOrFlattenFromTheRender) {
  CPaintCellMap map(140, 10);
  Put(map, 1, 1, Cell(0xFF123456u, 300, 9, 4));
  Put(map, 130, 2, Cell(0xFF654321u, 10));
  // Brightness -1 turns the colours black. No render is passed, which is allowed as long as
  // flatten is off.
  ColourAdjustSettings invert{0, -1, 0, 0, 0, 0, 0};
  ASSERT_EQ(ApplyColourAdjustToCells(&map, &map, {0, 0, 140, 10}, invert, nullptr, 0), kStatusOk);
  EXPECT_EQ(At(map, 1, 1), Cell(0xFF000000u, 300, 9, 4));

  // Flatten: colours from the render, second words cleared, transparent pixels leave the cell.
  std::vector<uint32_t> render(140 * 10, 0u);
  // The render is indexed by row times 140 plus column, the same stride that is passed to the
  // call.
  render[1 * 140 + 1] = 0xFF00FF00u;
  render[5 * 140 + 5] = 0x40FF0000u;
  ColourAdjustSettings flatten{};
  flatten.flatten = 1;
  ASSERT_EQ(ApplyColourAdjustToCells(&map, &map, {0, 0, 140, 10}, flatten, render.data(), 140),
            kStatusOk);
  EXPECT_EQ(At(map, 1, 1), Cell(0xFF00FF00u));
  // This cell had no paint before, so flattening also fills cells that were empty.
  EXPECT_EQ(At(map, 5, 5), Cell(0x40FF0000u));
  EXPECT_EQ(At(map, 130, 2), Cell(0xFF000000u, 10)) << "a transparent render pixel keeps the cell";
  EXPECT_EQ(ApplyColourAdjustToCells(&map, &map, {0, 0, 140, 10}, flatten, nullptr, 0),
            kStatusBadParameter);
}

}  // namespace adjk
