#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/shell/PenState.h"

namespace {

TEST(PressureCurve, ResponseTable) {
  struct Case {
    float bias, shape, raw, expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.3f, 0.3f},   // the middle of the curve leaves pressure alone
      {0.9f, 0.5f, 0.7f, 1.0f},   // 2 x 0.9 x 0.7 = 1.26, limited to 1
      {0.1f, 0.5f, 0.8f, 0.32f},  // (0.15 + 0.25) x 0.8
      {0.5f, 0.5f, -0.2f, 0.0f},  // never below 0
      {0.0f, 0.5f, 0.8f, 0.2f},   // gain 0.25 at p = 0
      {1.0f, 0.5f, 0.3f, 0.6f},   // gain 2 at p = 1
  };
  for (const Case& c : cases) {
    const float p = PressureCurveParameter(c.bias, c.shape);
    EXPECT_NEAR(PressureResponse(c.raw, p), c.expected, 1e-5f)
        << "bias " << c.bias << " shape " << c.shape << " raw " << c.raw;
  }
  EXPECT_NEAR(PressureCurveParameter(0.5f, 0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(PressureCurveParameter(0.9f, 0.5f), 0.9f, 1e-6f);
  // Shape bends the parameter: 0.25 / ((5 - 2) x 0.75 + 1) = 1 / 13.
  EXPECT_NEAR(PressureCurveParameter(0.25f, 0.2f), 1.0f / 13.0f, 1e-6f);
}

TEST(PressureCurve, DegenerateSettingsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float bias, shape, expectedP;
  };
  const Case cases[] = {
      {0.3f, 0.0f, 0.0f},  // shape 0: the limit, gain 0.25
      {1.0f, 0.0f, 1.0f},  // shape 0 with bias 1
      {0.0f, 1.0f, 1.0f},  // shape 1 with bias 0: as every other bias with shape 1
      {0.4f, 1.0f, 1.0f}, {nan, 0.5f, 0.5f},    // no number falls back to the middle
      {0.5f, nan, 0.5f},  {-3.0f, 0.5f, 0.0f},  // out of range goes to the nearest end
      {0.5f, inf, 0.5f},                        // nor does an infinite one
  };
  for (const Case& c : cases) {
    const float p = PressureCurveParameter(c.bias, c.shape);
    EXPECT_TRUE(std::isfinite(p)) << c.bias << " " << c.shape;
    EXPECT_NEAR(p, c.expectedP, 1e-6f) << c.bias << " " << c.shape;
    const float r = PressureResponse(0.6f, p);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
  }
  EXPECT_EQ(PressureResponse(nan, 0.5f), 0.0f);
  EXPECT_EQ(PressureResponse(0.5f, nan), 0.0f);
}

TEST(PressureCurve, ApplyCurveBiasFollowsTheProcessCurve) {
  const float bias = PenValues().curveBias, shape = PenValues().curveShape;
  struct Case {
    float bias, shape, value, expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 1.0f, 0.65f},                  // w = 0.5: the upper branch's start
      {0.0f, 0.5f, 1.0f, 0.05f},                  // w = 0
      {0.9f, 0.5f, 1.0f, 0.93f},                  // (0.8 x 0.35 + 0.65)
      {0.9f, 0.5f, 2.0f, 1.0f},                   // held to 1 from the middle upwards
      {0.4f, 0.5f, 10.0f, 5.3f},                  // but not below it
      {0.25f, 0.2f, 1.0f, 1.2f / 13.0f + 0.05f},  // the shape bends w to 1 / 13
      {std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f, 0.65f},  // no number: the middle
  };
  for (const Case& c : cases) {
    SetCurveBias(c.bias);
    SetCurveShape(c.shape);
    EXPECT_NEAR(ApplyCurveBias(c.value), c.expected, 1e-5f)
        << "bias " << c.bias << " shape " << c.shape << " value " << c.value;
  }
  SetCurveBias(bias);
  SetCurveShape(shape);
}

}  // namespace
