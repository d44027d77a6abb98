#include <gtest/gtest.h>

#include <cmath>

#include "engine/layers/detail/MousePressure.h"
#include "framework/shell/PenState.h"

namespace {

// Sets the pen values' bias and preference for one case and puts the old ones back.
class ScopedCurve {
 public:
  ScopedCurve(float bias, float preference)
      : bias_(PenValues().curveBias), shape_(PenValues().curveShape) {
    SetCurveBias(bias);
    SetCurveShape(preference);
  }
  ~ScopedCurve() {
    SetCurveBias(bias_);
    SetCurveShape(shape_);
  }
  ScopedCurve(const ScopedCurve&) = delete;
  ScopedCurve& operator=(const ScopedCurve&) = delete;

 private:
  float bias_;
  float shape_;
};

TEST(CanvasMousePressure, TableByToolAndCurve) {
  struct Case {
    uint32_t tool;
    float b;
    bool first;
    float expected;
  };
  const Case cases[] = {
      {kToolOilBrush, 0.5f, true, 0.75f},   // the middle of the upper branch
      {kToolOilBrush, 0.2f, false, 0.33f},  // 1.4 b + 0.05
      {kToolOilBrush, 1.0f, false, 1.0f},   // at its limit
      {kToolPencil, 0.2f, true, 0.435f},    // 1.8 b + 0.075
      {kToolPencil, 1.0f, false, 1.224f},   // 1.249 capped
      {kToolPencil, 0.75f, false, 1.112f},  // 0.274 x 0.5 + 0.975
      {kToolAirbrush, 0.2f, true, 0.29f},   // 1.2 b + 0.05
      {kToolCloner, 0.75f, false, 0.825f},  // 0.35 x 0.5 + 0.65
      {kToolCloner, 1.0f, false, 1.0f},     // its limit
      {kToolEraser, 0.2f, true, 0.43f},     // first sample: 1.9 b + 0.05
      {kToolEraser, 0.2f, false, 0.412f},   // later: 1.96 b + 0.02
      {kToolEraser, 0.5f, false, 1.0f},     // 2.74 x 0 + 1
      {kToolEraser, 0.55f, false, 1.224f},  // 1.274 capped
      {kToolPaletteKnife, 0.0f, false, 0.02f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(MousePressureFromCurve(c.tool, c.b, c.first), c.expected, 1e-5f)
        << "tool " << c.tool << " b " << c.b << " first " << c.first;
  }
}

// The degenerate corners of the curve reach the tools as the curve's limits, never as NaN.
TEST(CanvasMousePressure, CurveCornersGiveFinitePressures) {
  struct Case {
    float bias, preference;
    uint32_t tool;
    bool first;
    float expected;
  };
  const Case cases[] = {
      {0.0f, 1.0f, kToolOilBrush, false, 1.0f},  // b = 1, as every other bias at k = 1
      {0.0f, 1.0f, kToolPencil, true, 1.224f},
      {0.7f, 1.0f, kToolEraser, false, 1.224f},
      {0.3f, 0.0f, kToolOilBrush, true, 0.05f},  // k = 0: b = 0
      {0.3f, 0.0f, kToolEraser, true, 0.05f},
      {0.3f, 0.0f, kToolEraser, false, 0.02f},
      {1.0f, 0.0f, kToolAirbrush, false, 1.0f},  // k = 0 with a = 1: b = 1
      {0.5f, 0.5f, kToolOilBrush, true, 0.75f},  // the defaults
      {0.25f, 0.2f, kToolOilBrush, false, 1.4f / 13.0f + 0.05f},
  };
  for (const Case& c : cases) {
    ScopedCurve curve(c.bias, c.preference);
    const float p = SimulatedMousePressure(c.tool, c.first);
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_NEAR(p, c.expected, 1e-5f) << "bias " << c.bias << " preference " << c.preference;
  }
}

TEST(CanvasMousePressure, PushButtonGuardWindow) {
  struct Case {
    uint32_t now, stamp;
    bool within;
  };
  const Case cases[] = {
      {1000, 1000, true},         // at the push
      {1099, 1000, true},         // just inside 100 ms
      {1100, 1000, false},        // 100 ms on
      {50, 0xFFFFFFF0u, true},    // across the clock's wrap: 66 ms
      {200, 0xFFFFFFF0u, false},  // across the wrap: 216 ms
      {1000, 1010, false},        // stamped after the press was read: not a recent action
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PressFollowsPushButton(c.now, c.stamp), c.within) << c.now << " " << c.stamp;
  }
}

}  // namespace
