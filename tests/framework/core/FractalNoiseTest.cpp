#include <gtest/gtest.h>

#include "framework/core/FractalNoise.h"

namespace {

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
    uint16_t pair[2] = {0, 0};
    SeedRandomPairFromTime(c.seconds, pair);
    EXPECT_EQ(pair[0], c.first) << c.seconds;
    EXPECT_EQ(pair[1], c.second) << c.seconds;
  }
}

}  // namespace
