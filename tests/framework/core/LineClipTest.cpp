#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/core/LineClip.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LineClip, ClipTable) {
  struct Case {
    float x0, y0, x1, y1;
    IRect window;
    uint32_t result;
    float wx0 = 0, wy0 = 0, wx1 = 0, wy1 = 0;  // the clipped segment when something remains
  } cases[] = {
      {-10, 5, 20, 5, {0, 0, 10, 10}, 0, 0, 5, 9, 5},
      {-10, -5, 20, -5, {0, 0, 10, 10}, 2},
      {2, 3, 7, 8, {0, 0, 10, 10}, 0, 2, 3, 7, 8},        // inside: untouched
      {5, -10, 5, 30, {0, 0, 10, 10}, 0, 5, 0, 5, 9},     // through top and bottom
      {-5, -5, 15, 15, {0, 0, 10, 10}, 0, 0, 0, 9, 9},    // corner to corner
      {-2, 3, 3, -2, {0, 0, 10, 10}, 0, 0, 1, 1, 0},      // cuts a corner
      {-3, 1, 1, -3, {0, 0, 10, 10}, 2},                  // misses the corner
      {20, 20, 30, 5, {0, 0, 10, 10}, 2},                 // both right
      {9, 9, 9, 9, {0, 0, 10, 10}, 0, 9, 9, 9, 9},        // a point inside
      {9.5f, 5, 12, 5, {0, 0, 10, 10}, 2},                // right of x = 9
      {-1, -1, 1, 1, {-1, -1, 11, 11}, 0, -1, -1, 1, 1},  // window with a margin
      {-5, 2, 20, 12, {0, 0, 10, 10}, 0, 0, 4, 9, 7.6f},  // clipped three times
  };
  for (const Case& c : cases) {
    float x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    const uint32_t got = ClipSegmentToRect(x0, y0, x1, y1, c.window);
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
    ASSERT_EQ(got, c.result);
    if (got == 0) {
      EXPECT_FLOAT_EQ(x0, c.wx0);
      EXPECT_FLOAT_EQ(y0, c.wy0);
      EXPECT_FLOAT_EQ(x1, c.wx1);
      EXPECT_FLOAT_EQ(y1, c.wy1);
    }
  }
}

TEST(LineClip, NonFiniteAndHugeInputIsRefused) {
  const float bad[][4] = {{kNaN, 0, 5, 5},
                          {0, kNaN, 5, 5},
                          {0, 0, kNaN, 5},
                          {0, 0, 5, kNaN},
                          {-kInf, 5, kInf, 5},
                          {kInf, kInf, 5, 5},
                          {-3e38f, -3e38f, 3e38f, 3e38f}};
  for (const auto& p : bad) {
    float x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
    EXPECT_EQ(ClipSegmentToRect(x0, y0, x1, y1, {0, 0, 10, 10}), 2u)
        << p[0] << " " << p[1] << " " << p[2] << " " << p[3];
  }
}

// Whatever remains lies inside the window (within rounding), for any finite input.
TEST(LineClip, ClippedSegmentsStayInside) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-200, 200);
  int inside = 0;
  for (int i = 0; i < 20000; ++i) {
    float x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    const IRect window{-20, -10, 60, 40};
    if (ClipSegmentToRect(x0, y0, x1, y1, window) != 0) continue;
    ++inside;
    for (float x : {x0, x1}) {
      ASSERT_GE(x, -20.001f);
      ASSERT_LE(x, 59.001f);
    }
    for (float y : {y0, y1}) {
      ASSERT_GE(y, -10.001f);
      ASSERT_LE(y, 39.001f);
    }
  }
  EXPECT_GT(inside, 1000);
}

struct Bands {
  std::vector<IRect> rects;
  static void Add(void* self, const IRect& r) { static_cast<Bands*>(self)->rects.push_back(r); }
};

TEST(LineClip, ThickLineBandOfAFlatLine) {
  Bands bands;
  EXPECT_EQ(ThickLineBands({0, 10}, {100, 10}, 4.5f, {200, 50}, &Bands::Add, &bands), 1u);
  ASSERT_EQ(bands.rects.size(), 1u);
  EXPECT_EQ(bands.rects[0], (IRect{-2, 6, 104, 14}));
  // Ends given the other way round give the same band.
  Bands reversed;
  ThickLineBands({100, 10}, {0, 10}, 4.5f, {200, 50}, &Bands::Add, &reversed);
  EXPECT_EQ(reversed.rects, bands.rects);
}

TEST(LineClip, ThickLineBandsOfASteepLine) {
  Bands bands;
  // d = (10, 100): bands of 200 rows are cut to len + width + 2 = 107.
  ThickLineBands({10, 0}, {20, 100}, 4.5f, {200, 200}, &Bands::Add, &bands);
  ASSERT_EQ(bands.rects.size(), 1u);
  // First row r(0 - 2.25) = -2; the next, r(-2 + 107) = 105, is past the end, so the last
  // row r(3.25 + 100 + 0.5) = 104 closes the one band.
  EXPECT_EQ(bands.rects[0].top, -2);
  EXPECT_EQ(bands.rects[0].bottom, 104);
  EXPECT_EQ(bands.rects[0].left, 6);    // x(-2) = 9.8, minus 3.25, truncated
  EXPECT_EQ(bands.rects[0].right, 24);  // x(104) = 20.4, plus 3.75, rounded
}

TEST(LineClip, ThickLineBandsSplitADiagonal) {
  Bands bands;
  ThickLineBands({0, 0}, {150, 150}, 4.5f, {400, 400}, &Bands::Add, &bands);
  // 20-row bands along a 45 degree line.
  ASSERT_GE(bands.rects.size(), 7u);
  int64_t area = 0;
  for (size_t i = 0; i < bands.rects.size(); ++i) {
    const IRect& r = bands.rects[i];
    if (i > 0) {
      EXPECT_EQ(r.top, bands.rects[i - 1].bottom) << i;
    }
    area += int64_t{r.right - r.left} * (r.bottom - r.top);
  }
  // Far less than the bounding box of the line.
  EXPECT_LT(area, 150 * 150 / 3);
}

// Every cell the segment passes through, and those half the width to either side, lies in a
// band.
TEST(LineClip, ThickLineBandsCoverTheLine) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coord(-50, 350);
  const IPoint size{300, 200};
  for (int trial = 0; trial < 500; ++trial) {
    const FPoint p0{coord(rng), coord(rng)}, p1{coord(rng), coord(rng)};
    Bands bands;
    const uint32_t n = ThickLineBands(p0, p1, 4.5f, size, &Bands::Add, &bands);
    ASSERT_EQ(n, bands.rects.size());
    FPoint a = p0, b = p1;
    if (ClipSegmentToRect(a.x, a.y, b.x, b.y, {0, 0, size.x, size.y}) != 0) {
      EXPECT_EQ(n, 0u);
      continue;
    }
    if (a == b) {
      EXPECT_EQ(n, 0u);
      continue;
    }
    const bool steep = std::fabs(b.x - a.x) <= std::fabs(b.y - a.y);
    for (int k = 0; k <= 200; ++k) {
      const float t = k / 200.0f;
      const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
      for (float off : {-2.25f, 0.0f, 2.25f}) {
        const float px = steep ? x + off : x, py = steep ? y : y + off;
        if (px < 0 || py < 0) continue;
        const int cx = static_cast<int>(px), cy = static_cast<int>(py);
        bool covered = false;
        for (const IRect& r : bands.rects) {
          covered |= cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
        }
        ASSERT_TRUE(covered) << "trial " << trial << " cell " << cx << "," << cy;
      }
    }
  }
}

TEST(LineClip, ThickLineBandsRefuseWhatCannotBeDrawn) {
  Bands bands;
  EXPECT_EQ(ThickLineBands({-10, -10}, {-5, -20}, 4.5f, {100, 100}, &Bands::Add, &bands), 0u);
  EXPECT_EQ(ThickLineBands({5, 5}, {5, 5}, 4.5f, {100, 100}, &Bands::Add, &bands), 0u);
  EXPECT_EQ(ThickLineBands({kNaN, 5}, {50, 5}, 4.5f, {100, 100}, &Bands::Add, &bands), 0u);
  EXPECT_EQ(ThickLineBands({0, 5}, {50, 5}, kNaN, {100, 100}, &Bands::Add, &bands), 0u);
  EXPECT_EQ(ThickLineBands({0, 5}, {50, 5}, -1.0f, {100, 100}, &Bands::Add, &bands), 0u);
  EXPECT_TRUE(bands.rects.empty());
  // A huge width still gives ordered edges.
  EXPECT_EQ(ThickLineBands({0, 5}, {50, 5}, 1e30f, {100, 100}, &Bands::Add, &bands), 1u);
  ASSERT_EQ(bands.rects.size(), 1u);
  EXPECT_LT(bands.rects[0].top, bands.rects[0].bottom);
}

}  // namespace
