// The noise generators against the lattice hash written out here from its definition, the
// documented values of particular generators, the combining functions, the settings object,
// and conversions of reals too large for an integer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "framework/core/FractalNoise.h"
#include "framework/image/RealToInt.h"
#include "framework/image/ops/CNoise.h"

namespace {

// The lattice hash with seed word s0, independently of the library.
uint32_t RefA(uint32_t s0, uint32_t i) {
  return (s0 + 0x9E3779B9u + i * 214013u) * (i + 0x9E3779B9u) * 0xD5B132B9u;
}
uint32_t RefB(uint32_t j) { return (j * 214013u + 0x9E3779B9u) * (j + 0x9E3779B9u); }
uint32_t RefH(uint32_t i, uint32_t j, uint32_t s0 = 0) {
  return (RefB(j) * RefA(s0, i)) ^ RefA(s0, i);
}
uint32_t RefBits16(uint32_t h) { return ((h >> 16) ^ h) & 0xFFFFu; }
uint32_t RefBits13(uint32_t h) { return (((h >> 16) ^ h) >> 3) & 0x1FFFu; }

// Smallest squared distance to the cell points around (x, y) at scale c.
int64_t RefF1(double c, double x, double y) {
  const double sx = c * x, sy = c * y;
  const int32_t cx = static_cast<int32_t>(std::trunc(sx)) - (sx < 0 ? 1 : 0);
  const int32_t cy = static_cast<int32_t>(std::trunc(sy)) - (sy < 0 ? 1 : 0);
  const auto fx = static_cast<int32_t>(std::lround((sx - cx - 1) * 8192));
  const auto fy = static_cast<int32_t>(std::lround((sy - cy - 1) * 8192));
  int64_t best = 0x1FFFFFFF;
  for (int a = -1; a <= 1; ++a) {
    for (int b = -1; b <= 1; ++b) {
      const uint32_t I = static_cast<uint32_t>(cx + 33 + a), J = static_cast<uint32_t>(cy + 77 + b);
      const int64_t dx = int64_t{RefBits13(RefH(I, J))} + fx - 8192 * a;
      const int64_t dy = int64_t{RefBits13(RefH(J, I))} + fy - 8192 * b;
      best = std::min(best, dx * dx + dy * dy);
    }
  }
  return best;
}

class NoiseTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNoiseSeedWords(0, 0); }
  void TearDown() override { SetNoiseSeedWords(0, 0); }
};

TEST_F(NoiseTest, ValueNoiseAtLatticePointsIsTheHash) {
  CNoise noise;  // the shared tables exist from here on
  for (int32_t i : {-3, 0, 1, 7, 1000}) {
    for (int32_t j : {-1, 0, 5, 77}) {
      // 1024 x at x = 64 i is exactly lattice point i.
      EXPECT_EQ(NoiseValue(64.0f * i, 64.0f * j),
                RefBits16(RefH(static_cast<uint32_t>(i), static_cast<uint32_t>(j))))
          << i << "," << j;
    }
  }
}

TEST_F(NoiseTest, DiscsAreTheHashInsideAndZeroOutside) {
  CNoise noise;
  for (int32_t i : {0, 1, 2, -4}) {
    for (int32_t j : {0, 3, -2}) {
      // The disc centre of cell (i, j): 480 x = 65536 i + 32767.
      const float x = static_cast<float>((65536.0 * i + 32767.0) / 480.0);
      const float y = static_cast<float>((65536.0 * j + 32767.0) / 480.0);
      const uint32_t X = static_cast<uint32_t>(std::lround(480.0 * x));
      const uint32_t Y = static_cast<uint32_t>(std::lround(480.0 * y));
      EXPECT_EQ(NoiseDiscs(x, y), RefBits16(RefH(X >> 16, Y >> 16)));
      // Fading discs are at full strength in their centres.
      EXPECT_EQ(NoiseFadingDiscs(x, y), RefBits16(RefH(X >> 16, Y >> 16)));
      // The cell's corner lies outside every disc.
      EXPECT_EQ(NoiseDiscs(static_cast<float>(65536.0 * i / 480.0),
                           static_cast<float>(65536.0 * j / 480.0)),
                0);
    }
  }
  // Discs touch at the cell borders: the middle of an edge is still inside.
  const float edgeX = 0.0f, edgeY = static_cast<float>(32767.0 / 480.0);
  EXPECT_EQ(NoiseDiscs(edgeX, edgeY), RefBits16(RefH(0, 0)));
}

TEST_F(NoiseTest, GradientNoiseAndItsTable) {
  CNoise noise;
  ASSERT_TRUE(IsNoiseGradientTableFilled());
  // At a lattice point both smoothstep weights are 0 and the first corner's product is 0.
  EXPECT_EQ(NoiseGradient(0.0f, 0.0f), 32767);
  for (int32_t k : {1, 2, -3}) EXPECT_EQ(NoiseGradient(32768.0f * k / 204.0f, 0.0f), 32767) << k;
  // Every entry is a unit vector scaled to 32767; entry 0 as the generator makes it.
  for (uint32_t k = 0; k < 4096; ++k) {
    int32_t gx, gy;
    GetNoiseGradientEntry(k, &gx, &gy);
    const double length = std::sqrt(double(gx) * gx + double(gy) * gy);
    ASSERT_NEAR(length, 32767.0, 1.5) << k;
  }
  const uint32_t x = 214013u + 10000u * 36969u, y = 2654435769u;
  const uint32_t r = x ^ y;
  const float theta =
      static_cast<float>(((r << 16) ^ r) & 0x0FFFFFFFu) * 3.7252903e-9f * 6.2831855f;
  int32_t gx, gy;
  GetNoiseGradientEntry(0, &gx, &gy);
  EXPECT_EQ(gx, std::lround(32767.0 * std::sin(double(theta))));
  EXPECT_EQ(gy, std::lround(32767.0 * std::cos(double(theta))));
  // Filling again changes nothing.
  FillNoiseGradientTable();
  int32_t gx2, gy2;
  GetNoiseGradientEntry(0, &gx2, &gy2);
  EXPECT_EQ(gx2, gx);
  EXPECT_EQ(gy2, gy);
}

TEST_F(NoiseTest, DocumentedGeneratorValues) {
  CNoise noise;
  // Checker: floor*(-0.005) is -1, so the two sides of 0 differ.
  EXPECT_NE(NoiseChecker(-1.0f, 0.0f), NoiseChecker(1.0f, 0.0f));
  EXPECT_EQ(NoiseChecker(1.0f, 1.0f), 0);
  EXPECT_EQ(NoiseChecker(-1.0f, 1.0f), 65535);
  // Stripes do not depend on y.
  for (float x : {0.0f, 13.0f, -400.5f, 1e4f}) {
    const auto expected =
        static_cast<uint16_t>(std::lround(32767.0 * std::sin(x / 50.0) + 32767.0));
    for (float y : {0.0f, 7.0f, -1e6f}) EXPECT_EQ(NoiseStripes(x, y), expected);
  }
  EXPECT_EQ(NoiseRings(0.0f, 0.0f), 65534);
  EXPECT_EQ(NoiseEggCrate(0.0f, 0.0f), 32767);
  // Cellular noise: 65535 at a feature point, and 65535 - F1 / 1024 everywhere.
  const double px = (1.0 - RefBits13(RefH(33, 77)) / 8192.0) / 0.01;
  const double py = (1.0 - RefBits13(RefH(77, 33)) / 8192.0) / 0.01;
  EXPECT_LT(RefF1(0.01, static_cast<float>(px), static_cast<float>(py)), 1024);
  EXPECT_EQ(NoiseCellular(static_cast<float>(px), static_cast<float>(py)), 65535);
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) {
      const float x = -900.0f + 47.3f * i, y = 300.0f - 39.1f * j;
      const int64_t e = RefF1(0.01, x, y) >> 10;
      ASSERT_EQ(NoiseCellular(x, y), e > 65535 ? 0 : 65535 - e) << x << "," << y;
    }
  }
}

TEST_F(NoiseTest, EveryGeneratorIsDeterministicAndVaries) {
  CNoise noise;
  for (uint32_t type = 0; type < kNoiseTypeCount; ++type) {
    SCOPED_TRACE(type);
    NoiseGenerator g = GetNoiseGenerator(type);
    ASSERT_NE(g, nullptr);
    std::set<uint16_t> seen;
    for (int i = 0; i < 24; ++i) {
      for (int j = 0; j < 24; ++j) {
        const float x = -3000.0f + 251.7f * i, y = 1700.0f - 187.3f * j;
        const uint16_t v = g(x, y);
        ASSERT_EQ(g(x, y), v);
        seen.insert(v);
      }
    }
    EXPECT_GT(seen.size(), 1u);
  }
  EXPECT_EQ(GetNoiseGenerator(38), nullptr);
  EXPECT_EQ(GetNoiseGenerator(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(GetNoiseGenerator(12), &NoiseGradient);
  EXPECT_EQ(GetNoiseGenerator(13), &NoiseGradientFractal);
}

TEST_F(NoiseTest, HugeAndNonNumberPointsHaveDefinedValues) {
  CNoise noise;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float points[][2] = {{1e30f, -1e30f}, {inf, 0},     {-inf, inf},
                             {nan, 1},        {3e9f, 3e9f}, {-2.2e9f, 1e12f}};
  for (uint32_t type = 0; type < kNoiseTypeCount; ++type) {
    NoiseGenerator g = GetNoiseGenerator(type);
    for (const auto& p : points) EXPECT_EQ(g(p[0], p[1]), g(p[0], p[1])) << type;
  }
}

TEST_F(NoiseTest, RealToIntegerConversions) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int32_t round, trunc, floorStar;
  } cases[] = {
      {2.5, 3, 2, 2},
      {-2.5, -3, -2, -3},
      {-1.0, -1, -1, -2},
      {-0.5, -1, 0, -1},
      {0.49, 0, 0, 0},
      {1e20, INT32_MAX, INT32_MAX, INT32_MAX},
      {-1e20, INT32_MIN, INT32_MIN, INT32_MIN},
      {inf, INT32_MAX, INT32_MAX, INT32_MAX},
      {-inf, INT32_MIN, INT32_MIN, INT32_MIN},
      {nan, 0, 0, 0},
      {2147483646.6, INT32_MAX, 2147483646, 2147483646},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundToInt32(c.value), c.round) << c.value;
    EXPECT_EQ(TruncToInt32(c.value), c.trunc) << c.value;
    EXPECT_EQ(FloorStarToInt32(c.value), c.floorStar) << c.value;
  }
}

TEST_F(NoiseTest, CombiningFunctions) {
  struct Case {
    uint32_t mode;
    uint16_t d;
    uint32_t v, w;
    uint16_t expected;
  } cases[] = {
      {0, 1000, 3000, 32768, 2000}, {0, 777, 5, 0, 777},
      {0, 777, 5, 65536, 5},        {1, 60000, 10000, 65536, 65535},
      {1, 100, 50, 32768, 125},     {2, 5000, 6000, 65536, 0},
      {2, 6000, 1000, 65536, 5000}, {3, 32768, 32768, 65536, 16384},
      {4, 1000, 4000, 65536, 3000}, {5, 1000, 4000, 65536, 62535},
      {6, 1000, 3000, 65536, 2000}, {7, 1000, 3000, 65536, 3000},
      {8, 1000, 3000, 65536, 1000}, {9, 40000, 50000, 65536, 53430},
      {9, 1000, 2000, 65536, 61},   {12, 9, 1234, 0, 1234},
      {200, 9, 4321, 65536, 4321},
  };
  for (const Case& c : cases) {
    NoiseCombineFunction f = GetNoiseCombineFunction(c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    uint16_t d = c.d;
    f(&d, c.v, c.w);
    EXPECT_EQ(d, c.expected) << c.mode << " " << c.d << " " << c.v << " " << c.w;
  }
  EXPECT_EQ(GetNoiseCombineFunction(10), nullptr);
  EXPECT_EQ(GetNoiseCombineFunction(11), nullptr);
  EXPECT_EQ(GetNoiseCombineFunction(12), &NoiseCombineSet);
}

TEST_F(NoiseTest, SettingsDefaultsAndScales) {
  CNoise noise;
  EXPECT_EQ(noise.GetType(), 4u);
  EXPECT_EQ(noise.Generator(), &NoiseFractalRidged);
  EXPECT_EQ(noise.GetBlendMode(), 0u);
  EXPECT_EQ(noise.Combine(), &NoiseCombineMix);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 0.1f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.1f);
  EXPECT_EQ(noise.GetActive(), 1);
  EXPECT_FLOAT_EQ(noise.GetBlendAmount(), 1.0f);
  EXPECT_EQ(noise.GetSeed(), 0u);
  EXPECT_EQ(noise.IsChanged(), 1u);
  ASSERT_EQ(noise.Gradient().StopCount(), 2);
  EXPECT_EQ(noise.Gradient().GetStop(0)->colour, 0xFF000000u);
  EXPECT_EQ(noise.Gradient().GetStop(1)->colour, 0xFFFFFFFFu);

  noise.SetScaleY(0.05f);
  noise.SetScaleX(3.0f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.1f);  // raised to 3 / 30
  noise.SetScaleY(0.1f);
  noise.SetScaleX(0.001f);
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.03f);  // lowered to 0.001 x 30
  noise.SetScaleX(1.0f);
  noise.SetScaleY(2.0f);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 1.0f);  // within a factor of 30: kept
  noise.SetType(38);
  EXPECT_EQ(noise.Generator(), nullptr);
  noise.SetBlendMode(10);
  EXPECT_EQ(noise.Combine(), nullptr);
}

TEST_F(NoiseTest, BlendModeElevenDrawsASecondGeneratorAndMovesTheSeed) {
  CNoise noise;
  noise.SetType(7);
  const float points[][2] = {{10.5f, -3.0f}, {1234.0f, 77.0f}, {-500.0f, 99.5f}};
  uint16_t before[3];
  for (int i = 0; i < 3; ++i) before[i] = NoiseGradient(points[i][0], points[i][1]);
  noise.SetBlendMode(11);
  // The seed words as the definition advances them from 0.
  const uint32_t s0 = 214013u, s1 = 0x9E3779B9u;
  EXPECT_EQ(NoiseSeedWords()[0], s0);
  EXPECT_EQ(NoiseSeedWords()[1], s1);
  const uint32_t drawn = (((s0 ^ s1) & 0xFFFFu) * 38u) >> 16;
  EXPECT_EQ(noise.GetSecondType(), drawn);
  EXPECT_EQ(noise.SecondGenerator(), GetNoiseGenerator(drawn));
  EXPECT_EQ(noise.GetType(), 7u);
  EXPECT_EQ(noise.Generator(), &NoiseWarpedValueCoarse);
  EXPECT_EQ(noise.Combine(), nullptr);
  int changed = 0;
  for (int i = 0; i < 3; ++i) changed += NoiseGradient(points[i][0], points[i][1]) != before[i];
  EXPECT_GT(changed, 0);
  // The hash now uses the new seed word.
  EXPECT_EQ(NoiseValue(64.0f, 128.0f), RefBits16(RefH(1, 2, s0)));
}

// Hashes of each generator's values over a grid, as the 64-bit build computed them: the 32-bit
// build runs the same test, so a value that depends on the build shows here.
TEST_F(NoiseTest, GeneratorValuesAreTheSameInEveryBuild) {
  CNoise noise;
  const uint32_t expected[kNoiseTypeCount] = {
      0xD80FC1E9u, 0xDB4EC692u, 0x7F620D99u, 0xD3C6FCD5u, 0xBC203BD9u, 0xA96C8144u, 0x918C6F17u,
      0x3B9C590Eu, 0x2174F7BBu, 0xEF73F1D9u, 0x6C80A300u, 0xF64AA10Eu, 0xCCE678ADu, 0x96F3897Du,
      0x507AEE4Cu, 0x3C41FD77u, 0xDFDFDB2Bu, 0x427319B2u, 0x086343E8u, 0x9F67C1E9u, 0x20E4534Du,
      0xB93AE523u, 0x12FEC2CFu, 0xD9780925u, 0xDE8D6A26u, 0xA6C90300u, 0xF2753DBBu, 0x75EF7317u,
      0x587301C5u, 0xBC990838u, 0xD4A15C28u, 0x119706ABu, 0x41158A9Fu, 0x20A79EF9u, 0x139F0CFFu,
      0x31F8EEACu, 0x029D47B4u, 0x1EF50EDFu,
  };
  for (uint32_t type = 0; type < kNoiseTypeCount; ++type) {
    NoiseGenerator g = GetNoiseGenerator(type);
    uint32_t h = 2166136261u;  // FNV-1a over the values' bytes
    for (int i = 0; i < 64; ++i) {
      for (int j = 0; j < 64; ++j) {
        const uint16_t v = g(-4000.0f + 131.7f * i, 2500.0f - 97.3f * j);
        h = (h ^ (v & 0xFFu)) * 16777619u;
        h = (h ^ (v >> 8)) * 16777619u;
      }
    }
    EXPECT_EQ(h, expected[type]) << type;
  }
}

}  // namespace
