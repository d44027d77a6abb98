/*
 * Checks fixed-point value noise, its five-octave sums and a time-seeded pair of numbers against
 * stored values and slow models. The models work in stages: a column hash from the seed and x
 * cell, a corner hash that adds the y cell, then blends weighted by the 16-bit fraction of each
 * position. One lattice step is 0x10000. The generators have fixed seeds, so a failing random case
 * repeats.
 */
#include <gtest/gtest.h>

#include <random>

#include "framework/core/FractalNoise.h"

namespace {

// Plain models in 64-bit arithmetic: every wrap is an explicit reduction and every shift of a
// signed product a floor division.
int64_t FloorDiv65536(int64_t v) { return v >= 0 ? v / 65536 : -((-v + 65535) / 65536); }
uint64_t Wrap(uint64_t v) { return v % 4294967296ull; }
// Both factors are reduced below 2^32 before each multiplication, so no product overflows 64 bits
// and the outer reduction is exact.
uint64_t ModelColumn(uint64_t seed, uint64_t i) {
  return Wrap(Wrap(Wrap(seed + 2654435769ull + Wrap(i * 214013ull)) * Wrap(i + 2654435769ull)) *
              3585159865ull);
}
// The column enters twice, as a factor and by exclusive or, then the two 16-bit halves fold
// together. Seed 0 at cell (0, 0) gives h = 0x23A460F0, and 0x23A4 ^ 0x60F0 = 0x4354 = 17236.
uint64_t ModelCorner(uint64_t column, uint64_t j) {
  const uint64_t row = Wrap(Wrap(Wrap(j * 214013ull) + 2654435769ull) * Wrap(j + 2654435769ull));
  const uint64_t h = Wrap(row * column) ^ column;
  return (h >> 16) ^ (h & 0xFFFF);
}
// The curve 3f^2 - 2f^3 with 65536 as one: f = 0x8000 gives 16384 * 65536 * 2 >> 16 = 32768, and f
// = 65535 gives 65535.
int64_t ModelSmooth(int64_t f) { return (((f * f) >> 16) * (0x18000 - f) * 2 % 4294967296) >> 16; }
// The step rounds down, not towards zero. From 46405 to 17236 at weight 65535 it is
// floor(-29168.55) = -29169, so a falling blend already lands on its target.
int64_t ModelLerp(int64_t a, int64_t b, int64_t w) {
  const int64_t v = a + FloorDiv65536((b - a) * w);
  return ((v % 65536) + 65536) % 65536;
}
uint64_t Pattern(int64_t v) { return static_cast<uint64_t>(v) & 0xFFFFFFFFull; }

int64_t ModelNoise1D(uint64_t seed, int32_t x) {
  // Rounding down keeps the fraction in 0..65535 for negative positions: x = -1 is cell -1 with
  // fraction 65535.
  const int64_t i = FloorDiv65536(x);
  const int64_t f = x - i * 65536;
  const uint64_t a = ModelColumn(seed, Pattern(i)), b = ModelColumn(seed, Pattern(i + 1));
  return ModelLerp(static_cast<int64_t>((a >> 16) ^ (a & 0xFFFF)),
                   static_cast<int64_t>((b >> 16) ^ (b & 0xFFFF)), ModelSmooth(f));
}

int64_t ModelLinear(uint64_t seed, int32_t x, int32_t y) {
  const uint64_t ux = Pattern(x), uy = Pattern(y);
  // The shift is unsigned, so cells run from 0 to 65535 and x = -1 falls in cell 65535, unlike
  // cell -1 in the 1D model. Its right neighbour is then 65536, not 0, so the noise may jump at
  // the origin.
  const uint64_t ix = ux >> 16, iy = uy >> 16;
  const int64_t fx = static_cast<int64_t>(ux & 0xFFFF), fy = static_cast<int64_t>(uy & 0xFFFF);
  const uint64_t c0 = ModelColumn(seed, ix), c1 = ModelColumn(seed, Wrap(ix + 1));
  const int64_t left = ModelLerp(static_cast<int64_t>(ModelCorner(c0, iy)),
                                 static_cast<int64_t>(ModelCorner(c0, Wrap(iy + 1))), fy);
  const int64_t right = ModelLerp(static_cast<int64_t>(ModelCorner(c1, iy)),
                                  static_cast<int64_t>(ModelCorner(c1, Wrap(iy + 1))), fy);
  // The raw fractions serve as weights, without the smoothing curve. Each blend rounds down, so
  // blending y first and x second is part of the expected result.
  return ModelLerp(left, right, fx);
}

int64_t ModelFractalLinear(uint64_t seed, int32_t x, int32_t y) {
  int64_t sum = 0;
  for (int k = 0; k < 5; ++k) sum += ModelLinear(seed, x >> k, y >> k) * (int64_t{1} << k);
  // The octave weights 1 + 2 + 4 + 8 + 16 add up to 31. Seed 0 at the origin reads 17236 in each
  // octave, giving 17236 * 31 * 17 / 512 = 17740. The largest possible sum gives 67454, more than
  // 16 bits hold.
  return sum * 17 / 512;
}

TEST(ValueNoise2D, GivesTheReferenceValues) {
  struct Case {
    uint32_t seed;
    int32_t x, y;
    uint16_t value;
  } cases[] = {
      {0, 0, 0, 17236},
      {0, 0x10000, 0, 62336},
      {0, 0, 0x10000, 23151},
      {0, 0x8000, 0x8000, 29541},
      {1, 0, 0, 36643},
      {0, -0x10000, 0, 46405},
      // Just left of and below the origin, the weight 0xFFFF never reaches the next corner.
      {0, -1, 0, 17236},
      {0, -1, -1, 17236},
  };
  for (const Case& c : cases) {
    const uint32_t seed[1] = {c.seed};
    EXPECT_EQ(ValueNoise2D(seed, c.x, c.y), c.value) << c.seed << " " << c.x << " " << c.y;
  }
}

TEST(ValueNoise1D, FollowsThePlainModel) {
  std::mt19937 random(40);
  for (int n = 0; n < 20000; ++n) {
    const uint32_t seed[1] = {static_cast<uint32_t>(random())};
    const int32_t x = static_cast<int32_t>(random());
    ASSERT_EQ(ValueNoise1D(seed, x), ModelNoise1D(seed[0], x)) << seed[0] << " " << x;
  }
  // On the lattice it is the column value itself; the row hash plays no part.
  const uint32_t zero[1] = {0};
  // Whole cells have fraction 0, so the right-hand neighbour has no weight.
  for (int32_t i : {-3, -1, 0, 1, 7}) {
    const uint64_t column = ModelColumn(0, Pattern(i));
    EXPECT_EQ(ValueNoise1D(zero, i * 65536),
              static_cast<int64_t>((column >> 16) ^ (column & 0xFFFF)));
  }
}

TEST(FractalNoiseLinear, FollowsThePlainModelAndNotTheLatticeBasis) {
  std::mt19937 random(4040);
  int differs = 0, differsPositive = 0, positives = 0;
  for (int n = 0; n < 20000; ++n) {
    const uint32_t seed[1] = {static_cast<uint32_t>(random())};
    // Half the positions small (near the origin, both signs), half anywhere.
    const bool small = n % 2 == 0;
    // The small range reaches about 15 cells either side of zero, where the sign change is crossed
    // often.
    const int32_t x =
        small ? static_cast<int32_t>(random() % 2000000) - 1000000 : static_cast<int32_t>(random());
    const int32_t y =
        small ? static_cast<int32_t>(random() % 2000000) - 1000000 : static_cast<int32_t>(random());
    ASSERT_EQ(ValueNoise2DLinear(seed, x, y), ModelLinear(seed[0], x, y)) << x << " " << y;
    const uint32_t linear = FractalNoiseLinear(seed, x, y);
    ASSERT_EQ(linear, ModelFractalLinear(seed[0], x, y)) << x << " " << y;
    ASSERT_LE(linear, 67455u);
    differs += linear != FractalNoise(seed, x, y);
    // Signed and unsigned cell numbers agree for non-negative positions, so this count shows that
    // the two bases differ by more than their treatment of negative cells.
    if (x >= 0 && y >= 0) {
      ++positives;
      differsPositive += linear != FractalNoise(seed, x, y);
    }
  }
  EXPECT_GT(differs, 10000);
  EXPECT_GT(differsPositive, positives / 2);
}

// Expected values come from an independent big-integer evaluation of the noise formulas.
TEST(FractalNoise, MatchesTheReferenceEvaluation) {
  struct Case {
    uint32_t seed;
    int32_t x, y;
    uint32_t value, fractalLattice, fractalValue, mapped;
  } cases[] = {
      {0x0u, 0, 0, 17236, 17740, 17740, 32733},
      {0x1u, 32768, 32768, 38412, 37171, 37570, 40381},
      {0x3039u, 74565, -344865, 45711, 30207, 31761, 46154},
      {0xdeadbeefu, -1, -65536, 48870, 46918, 46678, 5570},
      {0x7u, INT32_MAX, INT32_MIN, 52815, 46120, 46120, 10736},
      {0x63u, 245760, 344064, 42712, 40329, 40207, 29550},
  };
  for (const Case& c : cases) {
    const uint32_t state[2] = {c.seed, 0xFFFFFFFFu};  // only the first word counts
    EXPECT_EQ(ValueNoise2D(state, c.x, c.y), c.value) << c.seed;
    EXPECT_EQ(FractalNoise(state, c.x, c.y), c.fractalLattice) << c.seed;
    EXPECT_EQ(FractalNoise(state, c.x, c.y, NoiseBasis::kValue), c.fractalValue) << c.seed;
    EXPECT_EQ(FractalNoiseMapped(state, c.x, c.y), c.mapped) << c.seed;
  }
  // A corner difference times the smoothed fraction that wraps past 2^31 before the shift.
  const uint32_t wraps[1] = {0xc2ce6f44u};
  EXPECT_EQ(ValueNoise2D(wraps, -216934237, 651086875), 30825);
}

TEST(FractalNoise, PureAndInRange) {
  const uint32_t state[1] = {0x1234u};
  const uint32_t other[1] = {0x1235u};
  int differ = 0;
  // The odd steps 7919 and 7907 share no factor with 65536, so the samples fall at varied
  // fractions within the cells.
  for (int32_t y = -300000; y < 300000; y += 7919) {
    for (int32_t x = -300000; x < 300000; x += 7907) {
      EXPECT_EQ(ValueNoise2D(state, x, y), ValueNoise2D(state, x, y));
      differ += ValueNoise2D(state, x, y) != ValueNoise2D(other, x, y);
      EXPECT_LE(FractalNoiseMapped(state, x, y), 65280u);
      EXPECT_LE(FractalNoise(state, x, y), 67455u);
    }
  }
  EXPECT_GT(differ, 0) << "the seed matters";
}

TEST(SeedRandomPair, FollowsTheTime) {
  struct Case {
    uint32_t seconds;
    uint16_t first, second;
  } cases[] = {{0, 49413, 14916},
               {1, 30230, 44511},
               {1718000000, 26994, 58970},
               {0xFFFFFFFFu, 40052, 51754}};
  for (const Case& c : cases) {
    // No expected value is zero, so an element left unwritten fails the comparison.
    uint16_t pair[2] = {0, 0};
    SeedRandomPairFromTime(c.seconds, pair);
    EXPECT_EQ(pair[0], c.first) << c.seconds;
    EXPECT_EQ(pair[1], c.second) << c.seconds;
  }
}

}  // namespace
