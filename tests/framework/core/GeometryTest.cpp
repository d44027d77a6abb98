/*
 * Checks distances, intersections, rectangle subtraction, fitting and rotation, and the shared
 * sine and cosine table, mostly with small cases worked by hand. Rectangle subtraction is also
 * compared cell by cell with a direct membership test on random input. The table tests cover odd
 * angles, accuracy against the standard functions and first use from several threads. Rectangles
 * are half-open: right and bottom lie outside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "framework/core/Geometry.h"
#include "framework/core/SinCosTable.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(Geometry, SignedDistances) {
  // The two functions use opposite signs: for the same line and point, the line distance is -1 and
  // the segment distance is 1.
  EXPECT_FLOAT_EQ(PointLineDistance({0, 0}, {1, 0}, {0, 1}), -1.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 0}, {1, 0}, {0, 1}), 1.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 0}, {1, 0}, {3, 0}), 2.0f);
  // Past an end, the distance runs to that end and keeps the sign of the side: (-3, -4) is 5 from
  // (0, 0), on the negative side.
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 0}, {1, 0}, {-3, -4}), -5.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance({0, 0}, {1, 0}, {4, 4}), 5.0f);
  // Degenerate lines measure plain distance from the point.
  EXPECT_FLOAT_EQ(PointLineDistance({1, 1}, {1, 1}, {4, 5}), 5.0f);
  EXPECT_FLOAT_EQ(PointSegmentDistance({1, 1}, {1, 1}, {4, 5}), 5.0f);
  EXPECT_FLOAT_EQ(PointLineDistance({0, 0}, {0, 10}, {-3, 50}), -3.0f);
}

TEST(Geometry, SegmentIntersectionTable) {
  const FPoint none{kNoPoint, kNoPoint};
  // In the row whose lines cross outside, the second line is y = 3 - x / 2. It meets y = x at x =
  // 2, but its segment stops at x = 1.
  struct Case {
    FPoint p1, p2, p3, p4, want;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 1}},   // crossing diagonals
      {{0, 0}, {4, 0}, {2, -1}, {2, 3}, {2, 0}},  // T through the middle
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, {1, 1}},   // touching at an end point
      {{0, 0}, {2, 0}, {1, 0}, {1, 5}, {1, 0}},   // one end on the other segment
      {{0, 0}, {2, 2}, {0, 1}, {2, 3}, none},     // parallel
      {{0, 0}, {2, 2}, {1, 1}, {3, 3}, none},     // collinear, overlapping
      {{0, 0}, {1, 1}, {3, 0}, {4, -1}, none},    // boxes apart
      {{0, 0}, {4, 4}, {0, 3}, {1, 2.5f}, none},  // boxes overlap, lines cross outside
      {{0, 0}, {2, 0}, {3, -1}, {3, 1}, none},    // would cross beyond p2
  };
  for (const Case& c : cases) {
    const FPoint got = SegmentIntersection(c.p1, c.p2, c.p3, c.p4);
    // A miss is checked by the same comparison, which works only while kNoPoint equals itself, so
    // it can't be NaN.
    EXPECT_FLOAT_EQ(got.x, c.want.x) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
  }
}

TEST(Geometry, XAtY) {
  EXPECT_FLOAT_EQ(SegmentXAtY({0, 0}, {4, 4}, 4), 4.0f);
  EXPECT_FLOAT_EQ(SegmentXAtY({0, 0}, {4, 4}, 0), 0.0f);
  // x = 4 * 2 / 8 = 1, and swapping the end points must not change it.
  EXPECT_FLOAT_EQ(SegmentXAtY({0, 0}, {4, 8}, 2), 1.0f);
  EXPECT_FLOAT_EQ(SegmentXAtY({4, 8}, {0, 0}, 2), 1.0f);
  EXPECT_EQ(SegmentXAtY({0, 0}, {4, 4}, 5), kNoPoint);
  EXPECT_EQ(SegmentXAtY({0, 0}, {4, 4}, -0.5f), kNoPoint);
  // A horizontal segment has no single x, so even its own y gives kNoPoint.
  EXPECT_EQ(SegmentXAtY({0, 3}, {4, 3}, 3), kNoPoint);
  EXPECT_FLOAT_EQ(LineXAtY({0, 0}, {4, 4}, 5), 5.0f);
  EXPECT_FLOAT_EQ(LineXAtY({0, 0}, {4, 4}, -2), -2.0f);
  EXPECT_EQ(LineXAtY({0, 3}, {4, 3}, 3), kNoPoint);
}

TEST(Geometry, SubtractRectExamples) {
  IRect out[4];
  // The order is part of the contract: full-width strips above and below the cut, then left and
  // right pieces limited to the rows of the cut. That split keeps the corners from being covered
  // twice.
  ASSERT_EQ(SubtractRect({0, 0, 10, 10}, {2, 2, 8, 8}, out), 4u);
  EXPECT_EQ(out[0], (IRect{0, 0, 10, 2}));
  EXPECT_EQ(out[1], (IRect{0, 8, 10, 10}));
  EXPECT_EQ(out[2], (IRect{0, 2, 2, 8}));
  EXPECT_EQ(out[3], (IRect{8, 2, 10, 8}));
  ASSERT_EQ(SubtractRect({0, 0, 10, 10}, {20, 20, 30, 30}, out), 1u);
  EXPECT_EQ(out[0], (IRect{0, 0, 10, 10}));
  EXPECT_EQ(SubtractRect({0, 0, 10, 10}, {-5, -5, 15, 15}, out), 0u);
  // The cut sticks out at the top, right and bottom, so only the left piece has any area.
  ASSERT_EQ(SubtractRect({0, 0, 10, 10}, {5, -5, 15, 15}, out), 1u);
  EXPECT_EQ(out[0], (IRect{0, 0, 5, 10}));
}

// On a 16 x 16 grid (with margins), the pieces never overlap, each has area, and together they
// cover exactly the cells of a that b does not.
TEST(Geometry, SubtractRectPiecesAreDisjointAndCoverTheDifference) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> coord(-2, 18);
  // An empty or reversed rectangle contains no cell under this test, which is the behaviour
  // expected of such a cut.
  auto inside = [](const IRect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  for (int trial = 0; trial < 20000; ++trial) {
    int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // Widening by one cell gives a some area in every trial. Its right edge can then reach 19,
    // still within the scanned range.
    if (l == r) ++r;
    if (t == b) ++b;
    const IRect a{l, t, r, b};
    // b may be empty or reversed: it then removes nothing.
    const IRect cut{coord(rng), coord(rng), coord(rng), coord(rng)};
    IRect out[4];
    const uint32_t n = SubtractRect(a, cut, out);
    ASSERT_LE(n, 4u);
    for (uint32_t i = 0; i < n; ++i) {
      // The cell count below can't notice an empty piece, so area is checked separately.
      ASSERT_GT(out[i].right, out[i].left);
      ASSERT_GT(out[i].bottom, out[i].top);
    }
    for (int y = -3; y < 20; ++y) {
      for (int x = -3; x < 20; ++x) {
        // A count, not a flag, tells the failures apart: 2 means overlapping pieces, 0 a gap, and
        // 1 outside the difference a piece that is too large.
        int covering = 0;
        for (uint32_t i = 0; i < n; ++i) covering += inside(out[i], x, y);
        const bool want = inside(a, x, y) && !inside(cut, x, y);
        ASSERT_EQ(covering, want ? 1 : 0)
            << "a " << a.left << "," << a.top << "," << a.right << "," << a.bottom << " b "
            << cut.left << "," << cut.top << "," << cut.right << "," << cut.bottom << " at " << x
            << "," << y;
      }
    }
  }
}

TEST(Geometry, FitRectCentred) {
  // Larger rectangles shrink in proportion, and smaller ones are centred without growing. For 50 x
  // 200 in the box at (10, 10), the height becomes 50 and the width 50 * 50 / 200 = 12, so left is
  // 10 + (50 - 12) / 2 = 29.
  struct Case {
    IRect r, box, want;
  } cases[] = {
      {{0, 0, 100, 50}, {0, 0, 50, 50}, {0, 12, 50, 37}},
      {{0, 0, 10, 10}, {0, 0, 50, 50}, {20, 20, 30, 30}},
      {{5, 5, 55, 205}, {10, 10, 60, 60}, {29, 10, 41, 60}},
      {{0, 0, 11, 10}, {0, 0, 50, 50}, {19, 20, 30, 30}},
      {{0, 0, 50, 50}, {-25, -25, 25, 25}, {-25, -25, 25, 25}},
      // Products of these sizes overflow 32 bits.
      {{0, 0, 200000, 100000}, {0, 0, 50000, 50000}, {0, 12500, 50000, 37500}},
      {{0, 0, 100000, 300000}, {0, 0, 60000, 60000}, {20000, 0, 40000, 60000}},
      // No proportions to keep: the fitted side collapses instead of dividing by zero.
      {{0, 0, 0, 100}, {0, 0, -10, 50}, {0, 25, -10, 25}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRectCentred(c.r, c.box), c.want)
        << c.r.right - c.r.left << "x" << c.r.bottom - c.r.top;
  }
}

TEST(Geometry, RotateRectangles) {
  // The result is the upright bounding box. About the centre (5, 10), a quarter turn swaps the
  // half sizes 5 and 10, giving x from -5 to 15 and y from 5 to 15.
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 20}, kPi / 2), (IRect{-5, 5, 15, 15}));
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 20}, 0.0f), (IRect{0, 0, 10, 20}));
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 20}, kPi), (IRect{0, 0, 10, 20}));
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 20}, -kPi / 2), (IRect{-5, 5, 15, 15}));
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 20}, 2 * kPi + kPi / 2), (IRect{-5, 5, 15, 15}));
  // A positive quarter turn takes (x, y) to (-y, x), so y from 0 to 20 becomes x from -20 to 0.
  EXPECT_EQ(RotateRectAboutPoint({0, 0, 10, 20}, kPi / 2, {0, 0}), (IRect{-20, 0, 0, 10}));
  // 45 degrees: half-diagonal of a 10 x 10 square is 7.07, rounded half away from zero.
  EXPECT_EQ(RotateRectAboutCentre({0, 0, 10, 10}, kPi / 4), (IRect{-2, -2, 12, 12}));

  const FRect f = RotateFRectAboutCentre({0, 0, 10, 20}, kPi / 2);
  EXPECT_NEAR(f.left, -5, 1e-3);
  EXPECT_NEAR(f.top, 5, 1e-3);
  EXPECT_NEAR(f.right, 15, 1e-3);
  EXPECT_NEAR(f.bottom, 15, 1e-3);
  // A half turn swaps the edges, so left and right, and top and bottom, must be put in order
  // again.
  const FRect g = RotateFRectAboutPoint({1, 1, 2, 2}, kPi, {0, 0});
  EXPECT_NEAR(g.left, -2, 1e-3);
  EXPECT_NEAR(g.top, -2, 1e-3);
  EXPECT_NEAR(g.right, -1, 1e-3);
  EXPECT_NEAR(g.bottom, -1, 1e-3);

  float corners[8];
  RotateRectCorners({0, 0, 10, 20}, kPi / 2, {5, 10}, corners);
  // The corners come as x, y pairs from the original top left, top right, bottom right and bottom
  // left.
  const float want[8] = {15, 5, 15, 15, -5, 15, -5, 5};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], want[i], 1e-3) << i;
}

TEST(Geometry, NonFiniteAnglesReadInsideTheTable) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Adding a full turn to -1e-30 rounds to the full turn itself, so this tiny angle tests the top
  // end of the table.
  for (float angle : {inf, -inf, nan, 1e30f, -1e30f, -1e-30f, 6.2831855f, -6.2831855f}) {
    // Starting at 2, outside the range of sine and cosine, exposes a lookup that leaves its
    // outputs unwritten.
    float s = 2, c = 2;
    SinCosTable::Get().Lookup(angle, s, c);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(c)) << angle;
    EXPECT_LE(std::fabs(s), 1.0001f) << angle;
    EXPECT_NEAR(s * s + c * c, 1.0f, 1e-3) << angle;
    const IRect r = RotateRectAboutCentre({0, 0, 10, 20}, angle);
    // The diagonal of 10 x 20 is 22.36, and rounding the two edges can add at most one, so no
    // angle may exceed 23.
    EXPECT_LE(r.right - r.left, 23) << angle;
  }
  float s, c;
  // NaN reads as angle 0, whose sine is 0 and cosine 1.
  SinCosTable::Get().Lookup(nan, s, c);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(NormaliseAngle(-1.0f), 6.2831855f - 1.0f);
  EXPECT_EQ(NormaliseAngle(inf), 0.0f);
}

TEST(Geometry, SinCosTableMatchesTheFunctions) {
  InitSinCosTable();
  const SinCosTable& table = SinCosTable::Get();
  EXPECT_EQ(table.Entry(0).sine, 0.0f);
  EXPECT_EQ(table.Entry(0).cosine, 1.0f);
  // Pairs 7999 and 8000 lie at and just past a full turn.
  EXPECT_NEAR(table.Entry(7999).sine, 0.0f, 1e-6);
  EXPECT_GT(table.Entry(8000).sine, 0.0f);
  float worst = 0;
  // The samples are about 12 times denser than the table, so most fall between entries. Taking the
  // nearest entry could be off by about 0.0004, so the 1e-6 limit requires interpolation.
  for (int i = 0; i <= 100000; ++i) {
    const float a = static_cast<float>(i) * 6.2831855f / 100000.0f;
    float s, c;
    table.Lookup(a, s, c);
    worst = std::max(worst, std::fabs(s - std::sin(a)));
    worst = std::max(worst, std::fabs(c - std::cos(a)));
  }
  EXPECT_LT(worst, 1e-6f);
}

// Readers on several threads at once see the one table, whoever built it first.
TEST(Geometry, SinCosTableIsBuiltOnceForConcurrentReaders) {
  std::vector<std::thread> readers;
  // Sized before the threads start and not resized after, so each thread writes its own element
  // without a lock.
  std::vector<const SinCosTable*> seen(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop changes i while the threads run.
    readers.emplace_back([&seen, i] { seen[i] = &SinCosTable::Get(); });
  }
  // Joining makes the stored pointers visible here, and destroying a thread that is still joinable
  // would end the program.
  for (std::thread& t : readers) t.join();
  for (const SinCosTable* t : seen) EXPECT_EQ(t, &SinCosTable::Get());
}

}  // namespace
