/*
 * Pins the exact results of integer and float point and rectangle helpers, mostly at the edges of
 * their ranges. Integer helpers are expected to wrap on overflow, and division and float
 * conversion must yield a defined value for every input tried here. The tests share no state, so
 * each can run alone and in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/PointRect.h"

namespace {

TEST(PointRect, DefaultsAreZero) {
  IPoint p;
  FPoint f;
  IRect r;
  FRect fr;
  EXPECT_EQ(p, (IPoint{0, 0}));
  EXPECT_EQ(f, (FPoint{0.0f, 0.0f}));
  EXPECT_EQ(r, (IRect{0, 0, 0, 0}));
  EXPECT_EQ(fr, (FRect{0, 0, 0, 0}));
}

TEST(PointRect, IntegerPointArithmeticWraps) {
  EXPECT_EQ(PointAdd({1, 2}, {10, -20}), (IPoint{11, -18}));
  EXPECT_EQ(PointSubtract({1, 2}, {10, -20}), (IPoint{-9, 22}));
  EXPECT_EQ(PointNegate({5, -6}), (IPoint{-5, 6}));
  EXPECT_EQ(PointCopy({7, 8}), (IPoint{7, 8}));
  EXPECT_EQ(PointAdd({INT32_MAX, 0}, {1, 0}), (IPoint{INT32_MIN, 0}));
  EXPECT_EQ(PointNegate({INT32_MIN, 0}), (IPoint{INT32_MIN, 0}));
}

TEST(PointRect, PointDivideTruncatesTowardZero) {
  EXPECT_EQ(PointDivide({7, -7}, 2), (IPoint{3, -3}));
  // Quotients drop their fraction whatever the signs: -9 / -4 is 2.25 and gives 2, while 9 / -4 is
  // -2.25 and gives -2.
  EXPECT_EQ(PointDivide({-9, 9}, -4), (IPoint{2, -2}));
  // The true quotient, 2147483648, does not fit in an int32_t and the plain C++ division is
  // undefined, so the helper must produce the wrapped value itself.
  EXPECT_EQ(PointDivide({INT32_MIN, 4}, -1), (IPoint{INT32_MIN, -4}));
  EXPECT_EQ(PointDivide({5, 5}, 0), (IPoint{0, 0}));
}

// Ties move away from zero on both sides: 3 * 0.5 = 1.5 gives 2, and 5 * -0.5 = -2.5 gives -3.
// Below a half the result is 0, as with -0.49.
TEST(PointRect, PointScaleRoundsHalfAwayFromZero) {
  struct Case {
    IPoint p;
    FPoint s;
    IPoint want;
  } cases[] = {
      {{3, -3}, {0.5f, 0.5f}, {2, -2}},    {{1, 1}, {0.25f, 0.25f}, {0, 0}},
      {{0, 0}, {123.0f, -7.0f}, {0, 0}},   {{5, 5}, {0.5f, -0.5f}, {3, -3}},
      {{10, 10}, {0.34f, 1.26f}, {3, 13}}, {{-1, 1}, {0.49f, -0.49f}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointScaleRound(c.p, c.s), c.want) << c.p.x << "," << c.p.y;
  }
}

TEST(PointRect, RealConversionsNeverFault) {
  EXPECT_EQ(TruncToInt32(2.9f), 2);
  EXPECT_EQ(TruncToInt32(-2.9f), -2);
  // Out-of-range values and NaN both give INT32_MIN here, which -2147483648.0f also reaches as a
  // genuine result, so a caller cannot tell them apart.
  EXPECT_EQ(TruncToInt32(3e9f), INT32_MIN);
  EXPECT_EQ(TruncToInt32(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
  EXPECT_EQ(TruncToInt32(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(RoundHalfAway(-2.5f), -3);
  EXPECT_EQ(RoundHalfAway(2.5f), 3);
  EXPECT_EQ(RoundHalfAway(0.0f), 0);
  // Unlike TruncToInt32, this conversion clamps to the nearer limit and turns NaN into 0.
  EXPECT_EQ(SaturateToInt32(1e30), INT32_MAX);
  EXPECT_EQ(SaturateToInt32(-1e30), INT32_MIN);
  EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
  EXPECT_EQ(SaturateToInt32(-7.9), -7);
  // Infinity comes out as INT32_MIN, so scaling follows the TruncToInt32 convention and does not
  // clamp to INT32_MAX.
  EXPECT_EQ(PointScaleRound({1, 1}, {std::numeric_limits<float>::infinity(), 1.0f}),
            (IPoint{INT32_MIN, 1}));
}

TEST(PointRect, RealPointArithmetic) {
  EXPECT_EQ(FPointAdd({1, 2}, {0.5f, 0.25f}), (FPoint{1.5f, 2.25f}));
  EXPECT_EQ(FPointSubtract({1, 2}, {0.5f, 0.25f}), (FPoint{0.5f, 1.75f}));
  EXPECT_EQ(FPointMultiply({2, 3}, {4, 5}), (FPoint{8, 15}));
  EXPECT_EQ(FPointDivide({8, 15}, {4, 5}), (FPoint{2, 3}));
  EXPECT_EQ(FPointScale({2, 3}, 1.5f), (FPoint{3, 4.5f}));
  EXPECT_EQ(FPointScaleBy(1.5f, {2, 3}), (FPoint{3, 4.5f}));
  EXPECT_EQ(FPointDivideScalar({3, 4.5f}, 1.5f), (FPoint{2, 3}));
  EXPECT_EQ(FPointNegate({3, -4}), (FPoint{-3, 4}));
}

TEST(PointRect, RectangleCornersSizeAndCentre) {
  const IRect r{1, 2, 11, 22};
  EXPECT_EQ(RectSize(r), (IPoint{10, 20}));
  // An inverted rectangle keeps its negative size; nothing is clamped to zero.
  EXPECT_EQ(RectSize({5, 5, 2, 2}), (IPoint{-3, -3}));
  EXPECT_EQ(RectTopLeft(r), (IPoint{1, 2}));
  EXPECT_EQ(RectTopRight(r), (IPoint{11, 2}));
  EXPECT_EQ(RectBottomRight(r), (IPoint{11, 22}));
  EXPECT_EQ(RectBottomLeft(r), (IPoint{1, 22}));
  EXPECT_EQ(RectCenter({0, 0, 5, 5}), (IPoint{2, 2}));
  // Halving rounds down, not toward zero: the sum -5 gives -3, where a division by 2 would give
  // -2.
  EXPECT_EQ(RectCenter({-5, -5, 0, 0}), (IPoint{-3, -3}));
  // The sum INT32_MAX + 1 wraps to INT32_MIN before it is halved.
  EXPECT_EQ(RectCenter({INT32_MAX, 0, 1, 0}), (IPoint{INT32_MIN >> 1, 0}));
  EXPECT_EQ(FRectCenter({0, 0, 5, 5}), (FPoint{2.5f, 2.5f}));
  EXPECT_EQ(FRectScale({1, 2, 3, 4}, 2.0f), (FRect{2, 4, 6, 8}));
}

TEST(PointRect, OffsetAndUnion) {
  const IRect r{1, 2, 11, 22};
  EXPECT_EQ(RectOffset(r, {3, -4}), (IRect{4, -2, 14, 18}));
  EXPECT_EQ(RectOffsetBack(r, {3, -4}), (IRect{-2, 6, 8, 26}));
  // The right edge 11 + INT32_MAX overflows, yet wrapping the same way back restores every edge.
  EXPECT_EQ(RectOffsetBack(RectOffset(r, {INT32_MAX, INT32_MIN}), {INT32_MAX, INT32_MIN}), r);
  // An all-zero rectangle is not skipped as empty; it pulls the union out to the origin.
  EXPECT_EQ(RectUnion({10, 10, 20, 20}, {0, 0, 0, 0}), (IRect{0, 0, 20, 20}));
  EXPECT_EQ(RectUnion({10, 10, 20, 20}, {15, -5, 30, 12}), (IRect{10, -5, 30, 20}));
}

// A record is valid when enable is nonzero, both extents are above zero and the scale is not zero.
// A negative scale passes, -0.0f counts as zero, and a NaN extent fails.
TEST(PointRect, ViewRecordValidity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint32_t enable;
    float ex, ey, scale;
    bool want;
  } cases[] = {
      {1, 100, 50, 1, true},  {0, 100, 50, 1, false},     {7, 100, 50, -0.5f, true},
      {1, 0, 50, 1, false},   {1, 100, -1, 1, false},     {1, 100, 50, 0, false},
      {1, nan, 50, 1, false}, {1, 100, 50, -0.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsViewRecordValid(c.enable, c.ex, c.ey, c.scale), c.want)
        << c.enable << " " << c.ex << " " << c.ey << " " << c.scale;
  }
}

}  // namespace
