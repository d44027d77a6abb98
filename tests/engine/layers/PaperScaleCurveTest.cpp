// The scale curve of the paper's grain and pattern sliders: a percentage over 100 back to the
// stored control position, both halves of it, and what lies below its range.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/layers/project/PaperSettings.h"

TEST(PaperScaleCurve, BothHalvesMeetAtOneAndInvertTheSliderScale) {
  const struct {
    float shown;  // the percentage over 100
    float stored;
  } cases[] = {
      {0.5f, 0.0f},        {0.75f, 0.35355339f}, {1.0f, 0.5f},    {1.5f, 0.61237244f},
      {2.0f, 0.70710678f}, {4.0f, 1.0f},         {0.625f, 0.25f}, {2.25f, 0.75f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(PercentToCurve(c.shown), c.stored, 1e-6f) << c.shown;
    EXPECT_NEAR(SliderToScale(PercentToCurve(c.shown)), c.shown, 1e-5f) << c.shown;
  }
}

TEST(PaperScaleCurve, BelowHalfGivesTheSmallestPosition) {
  for (const float x : {0.4999f, 0.25f, 0.0f, -1.0f, -INFINITY, NAN})
    EXPECT_EQ(PercentToCurve(x), 0.0f) << x;
}

TEST(PaperScaleCurve, ShownPercentagesOfStoredPositions) {
  const struct {
    float stored;
    float percent;
  } cases[] = {{0.25f, 62.5f}, {0.75f, 225.0f}, {0.5f, 100.0f}, {0.0f, 50.0f}, {1.0f, 400.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SliderToScale(c.stored) * 100.0f, c.percent);
}
