/*
 * Checks add, subtract, scale and divide on PenState records. Sample builds an operand from all
 * eight fields, the operation writes into an output, and ExpectVector compares the five fields
 * that take part in the arithmetic. Azimuth, twist and the state word follow rules of their own,
 * so the tests look at them separately.
 */
#include <gtest/gtest.h>

#include "engine/cells/PenStateMath.h"

namespace {

PenState Sample(float x, float y, float pressure, float tilt, float azimuth, uint32_t state,
                float twist, float tangent) {
  PenState p;
  p.x = x;
  p.y = y;
  p.pressure = pressure;
  p.tilt = tilt;
  p.azimuth = azimuth;
  p.state = state;
  p.twist = twist;
  p.tangentPressure = tangent;
  return p;
}

void ExpectVector(const PenState& p, float x, float y, float pressure, float tilt, float tangent) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.pressure, pressure);
  EXPECT_FLOAT_EQ(p.tilt, tilt);
  EXPECT_FLOAT_EQ(p.tangentPressure, tangent);
}

TEST(PenStateMath, SubtractingASampleFromItselfKeepsTheCarriedFields) {
  struct Case {
    uint32_t state;
    uint32_t expected;
  };
  // Two state words combine into 0 or 1 instead of being subtracted. 6 has bit 0 clear and
  // 0x80000000 has only its top bit set, yet both must give 1, so a test of the low bit alone
  // would not do.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{6, 1}, Case{0x80000000u, 1}}) {
    PenState a = Sample(10.5f, -3.0f, 0.7f, 0.9f, 0.25f, c.state, 0.125f, 0.5f);
    PenState out;
    PenStateSubtract(out, a, a);
    ExpectVector(out, 0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(out.azimuth, 0.25f);
    EXPECT_FLOAT_EQ(out.twist, 0.125f);
    EXPECT_EQ(out.state, c.expected) << c.state;
  }
}

TEST(PenStateMath, SumsTakeCarriedFieldsFromTheFirstAndEitherState) {
  const PenState a = Sample(1, 2, 0.5f, 1, 0.1f, 0, 0.2f, 1);
  const PenState b = Sample(3, 5, 0.25f, 0.5f, 0.9f, 4, 0.8f, 0.5f);
  PenState out;
  PenStateAdd(out, a, b);
  ExpectVector(out, 4, 7, 0.75f, 1.5f, 1.5f);
  EXPECT_FLOAT_EQ(out.azimuth, 0.1f);
  EXPECT_FLOAT_EQ(out.twist, 0.2f);
  EXPECT_EQ(out.state, 1u);
  // With the operands swapped the azimuth becomes 0.9, so it follows argument order. Pressure
  // gives 0.25 - 0.5 = -0.25, which must not be clamped at zero.
  PenStateSubtract(out, b, a);
  ExpectVector(out, 2, 3, -0.25f, -0.5f, -0.5f);
  EXPECT_FLOAT_EQ(out.azimuth, 0.9f);
  EXPECT_EQ(out.state, 1u);
  PenStateAdd(out, Sample(0, 0, 0, 0, 0, 0, 0, 0), Sample(0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(out.state, 0u);
}

TEST(PenStateMath, ScalingAndDividingKeepTheStateWordAsItIs) {
  // 0x0000000B would come out as 1 if scaling reduced the state the way adding does.
  for (uint32_t state : {0u, 1u, 0x0000000Bu}) {
    const PenState a = Sample(8, -4, 0.6f, 0.8f, 0.3f, state, 0.4f, 0.2f);
    PenState out;
    EXPECT_EQ(&PenStateScale(out, a, 0.5f), &out);
    ExpectVector(out, 4, -2, 0.3f, 0.4f, 0.1f);
    EXPECT_EQ(out.state, state);
    EXPECT_FLOAT_EQ(out.azimuth, 0.3f);
    EXPECT_FLOAT_EQ(out.twist, 0.4f);
    PenStateDivide(out, a, 4.0f);
    ExpectVector(out, 2, -1, 0.15f, 0.2f, 0.05f);
    EXPECT_EQ(out.state, state);
  }
}

TEST(PenStateMath, TheOutputMayBeAnOperand) {
  PenState a = Sample(1, 1, 0.5f, 1, 0, 1, 0, 1);
  const PenState b = Sample(2, 3, 0.25f, 0, 0, 0, 0, 0);
  // Each field has to be read before the same field of the output is overwritten. x goes 1 + 2 =
  // 3, then 3 * 2 = 6, and pressure ends at 1.5, so no limit of 1 applies.
  PenStateAdd(a, a, b);
  ExpectVector(a, 3, 4, 0.75f, 1, 1);
  PenStateScale(a, a, 2.0f);
  ExpectVector(a, 6, 8, 1.5f, 2, 2);
}

}  // namespace
