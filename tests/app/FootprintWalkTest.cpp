// The footprints' walk: its random words, legs that cross the window, a footprint every 50
// pixels with the feet 20 pixels either side of the leg.
#include <gtest/gtest.h>

#include <cmath>

#include "app/FootprintWalk.h"

namespace {

TEST(FootprintWalk, RandomWordsFollowTheirRecurrence) {
  FootprintWalk walk(1u, 2u);
  // a = 0 + 0x343FD + 1 * 36969, b = 0 + 0x9E3779B9 + 2 * 18000.
  const uint32_t a = 0x343FDu + 36969u;
  const uint32_t b = 0x9E3779B9u + 36000u;
  EXPECT_EQ(walk.NextRandom(), a ^ b);
  FootprintWalk same(1u, 2u), other(1u, 3u);
  for (int i = 0; i < 1000; ++i) {
    const float f = same.NextFraction();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  EXPECT_NE(FootprintWalk(1u, 2u).NextRandom(), other.NextRandom());
}

TEST(FootprintWalk, LegsCrossTheWindowInFiftyPixelSteps) {
  const float w = 800.0f, h = 600.0f;
  for (uint32_t seed : {7u, 1234u, 0xDEADBEEFu}) {
    FootprintWalk walk(seed, seed * 3u + 1u);
    walk.Begin(w, h);
    EXPECT_GE(walk.ColourImage(), 54302u);
    EXPECT_LE(walk.ColourImage(), 54306u);
    EXPECT_EQ(walk.LegStart().x, 0.0f);
    FootprintWalk::Step previous{};
    FPoint legStart = walk.LegStart();
    int legs = 0;
    for (int i = 0; i < 400; ++i) {
      FootprintWalk::Step step{};
      ASSERT_TRUE(walk.NextStep(w, h, &step));
      const FPoint s = walk.LegStart(), e = walk.LegEnd();
      // Never along an edge.
      EXPECT_FALSE(s.x == e.x && (s.x == 0.0f || s.x == w));
      EXPECT_FALSE(s.y == e.y && (s.y == 0.0f || s.y == h));
      if (s == legStart && i > 0) {
        // 50 along the leg and 40 across (one foot to the other): sqrt(4100) apart.
        const float dx = step.position.x - previous.position.x;
        const float dy = step.position.y - previous.position.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), std::sqrt(4100.0f), 0.05f);
        EXPECT_FLOAT_EQ(step.angle, previous.angle);
      } else {
        ++legs;
      }
      legStart = s;
      previous = step;
    }
    EXPECT_GT(legs, 10);
  }
  FootprintWalk walk;
  FootprintWalk::Step step{};
  EXPECT_FALSE(walk.NextStep(0.0f, 600.0f, &step));
}

TEST(FootprintWalk, FootPointsAlongTheLeg) {
  FootprintWalk walk(5u, 6u);
  walk.Begin(800.0f, 600.0f);
  FootprintWalk::Step step{};
  ASSERT_TRUE(walk.NextStep(800.0f, 600.0f, &step));
  const FPoint d{walk.LegEnd().x - walk.LegStart().x, walk.LegEnd().y - walk.LegStart().y};
  EXPECT_FLOAT_EQ(step.angle, -std::atan2(d.y, d.x) - 3.14159265358979f / 2.0f);
  // The foot stands 20 pixels off the leg's line.
  const float cross =
      (step.position.x - walk.LegStart().x) * d.y - (step.position.y - walk.LegStart().y) * d.x;
  EXPECT_NEAR(std::fabs(cross) / std::sqrt(d.x * d.x + d.y * d.y), 20.0f, 0.01f);
}

}  // namespace
