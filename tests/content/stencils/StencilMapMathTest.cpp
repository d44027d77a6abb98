#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/StencilMapMath.h"
#include "framework/image/CImNav.h"

namespace stencil_math_test {

std::vector<IRect> Rects(const IRect& before, const IRect& after, const IRect& bounds) {
  IRect out[5];
  const int32_t n = MapRebuildRects(before, after, bounds, out);
  return std::vector<IRect>(out, out + n);
}

TEST(StencilMapMathTest, RebuildRectanglesCoverBothExtentsWithoutOverlap) {
  const IRect bounds{0, 0, 1000, 1000};
  struct Row {
    IRect before, after;
    std::vector<IRect> want;
  };
  const Row rows[] = {
      // Inside the new one: only the new one is touched.
      {{20, 20, 40, 40}, {10, 10, 50, 50}, {{10, 10, 50, 50}}},
      // Apart: both whole.
      {{0, 0, 10, 10}, {100, 100, 120, 120}, {{100, 100, 120, 120}, {0, 0, 10, 10}}},
      // Moved right and down: the band above, then the strip left of the new one.
      {{0, 0, 100, 100},
       {50, 50, 150, 150},
       {{50, 50, 150, 150}, {0, 0, 100, 50}, {0, 50, 50, 100}}},
      // Shrunk in the middle: all four bands.
      {{0, 0, 100, 100},
       {40, 40, 60, 60},
       {{40, 40, 60, 60}, {0, 0, 100, 40}, {0, 60, 100, 100}, {0, 40, 40, 60}, {60, 40, 100, 60}}},
      // The same rectangle twice: a refresh.
      {{5, 5, 25, 25}, {5, 5, 25, 25}, {{5, 5, 25, 25}}},
      // Clipped to the map, and what lies off it left out.
      {{-50, -50, -10, -10}, {990, 990, 1100, 1100}, {{990, 990, 1000, 1000}}},
      // An empty before adds nothing.
      {{0, 0, 0, 0}, {1, 1, 3, 3}, {{1, 1, 3, 3}}},
  };
  for (const Row& row : rows) {
    const std::vector<IRect> got = Rects(row.before, row.after, bounds);
    ASSERT_EQ(got.size(), row.want.size()) << row.after.left;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], row.want[i]) << i;
    for (size_t i = 0; i < got.size(); ++i)
      for (size_t j = i + 1; j < got.size(); ++j)
        EXPECT_FALSE(RectHasArea(RectOverlap(got[i], got[j]))) << i << " " << j;
  }
}

TEST(StencilMapMathTest, KeepWeightCombinesStencilAndSelection) {
  struct Row {
    uint16_t value;
    uint32_t keep;
  };
  const Row rows[] = {
      {0x0000, 255},  // nothing covers: the new paint stays
      {0x00FF, 0},    // a full stencil: the saved cell comes back whole
      {0xFF00, 0},    // a fully masked selection
      {0x0080, 127},  // coverage 128 pulls the cell back with weight 128
      {0x8080, 63},   // (127 x 127) / 255
  };
  for (const Row& row : rows) EXPECT_EQ(StencilKeepWeight(row.value), row.keep) << row.value;
}

TEST(StencilMapMathTest, RandomDrawsFollowTheTwoWordSteps) {
  FrisketRandom random;
  EXPECT_FLOAT_EQ(random.Next(), 0.27739931643009186f);
  EXPECT_EQ(random.s0, 0x343FDu);
  EXPECT_EQ(random.s1, 0x9E3779B9u);
  EXPECT_FLOAT_EQ(random.Next(), 0.5621957965195179f);
  EXPECT_EQ(random.s0, 0x265D76C5u);
  EXPECT_EQ(random.s1, 0xBFA6B7C0u);
  FrisketRandom seeded{0xDEADBEEFu, 0x12345678u};
  for (int i = 0; i < 2000; ++i) {
    const float f = seeded.Next();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

TEST(StencilMapMathTest, RulerBandDistanceMeasuresToTheNearerLongEdge) {
  const FPoint centre{100.0f, 100.0f};
  struct Row {
    FPoint p;
    float angle;
    bool strict;
    float want;
  };
  const float quarter = 3.14159265f / 2;
  const Row rows[] = {
      {{100.0f, 77.5f}, 0.0f, true, 100.0f},      // 10 below the upper edge of a 65 band
      {{100.0f, 130.5f}, 0.0f, true, 4.0f},       // 2 above the lower edge
      {{100.0f, 60.0f}, 0.0f, true, -1.0f},       // above the band
      {{260.0f, 100.0f}, 0.0f, true, -1.0f},      // past the end when strict
      {{260.0f, 80.0f}, 0.0f, false, 156.25f},    // ...but measured when not
      {{90.0f, 100.0f}, quarter, true, 506.25f},  // a turned band: across is now x
  };
  for (const Row& row : rows)
    EXPECT_NEAR(RulerBandDistance(row.p, centre, row.angle, 65.0f, 300.0f, row.strict), row.want,
                1e-2f)
        << row.p.x << "," << row.p.y;
}

// A one-row map with the given values, locked whole.
struct RowMap {
  explicit RowMap(std::vector<int> values)
      : image(MakeMask(static_cast<int32_t>(values.size()), 1,
                       [&](int x, int) { return values[static_cast<size_t>(x)]; })),
        nav(image.get()) {}
  std::unique_ptr<CImage8> image;
  CImNav8 nav;
};

TEST(StencilMapMathTest, RefineEdgePointFollowsTheFractionTable) {
  struct Row {
    std::vector<int> values;
    int32_t x;
    float fx;
  };
  const Row rows[] = {
      {{100, 36}, 0, 0.75f},              // no left, r < c
      {{0, 192}, 0, 0.75f},               // no left, r - c > 128
      {{0, 100}, 0, 0.5f},                // no left, r - c <= 128
      {{200, 0, 0}, 1, 0.28125f},         // l > c, r <= c
      {{255, 40, 8}, 1, 0.5048828125f},   // l > c, r < c, the fraction pulled on
      {{200, 0, 10}, 1, 0.5f},            // l > c, r > c
      {{255, 0}, 1, 0.49609375f},         // l > c, no right, l - c > 128
      {{100, 0}, 1, 0.5f},                // l > c, no right
      {{50, 100, 20}, 1, 0.734375f},      // l <= c, r < c
      {{100, 100, 255}, 1, 0.89453125f},  // l <= c, r - c > 128
      {{36, 100, 120}, 1, 0.25f},         // l <= c, r >= c
      {{36, 100}, 1, 0.25f},              // l <= c, no right
  };
  for (const Row& row : rows) {
    RowMap map(row.values);
    ASSERT_TRUE(map.nav.IsLocked());
    FPoint p{0.0f, 0.7f};
    RefineEdgePoint(p, map.nav, row.x);
    EXPECT_FLOAT_EQ(p.x, static_cast<float>(row.x) + row.fx) << row.values[0];
    EXPECT_FLOAT_EQ(p.y, 0.5f);  // one row: no vertical neighbours
  }
  // Inside a ruler, or off the map, the point stays.
  RowMap inside({0, 200, 0});
  FPoint p{3.0f, 0.2f};
  RefineEdgePoint(p, inside.nav, 1);
  EXPECT_EQ(p, (FPoint{3.0f, 0.2f}));
  RefineEdgePoint(p, inside.nav, 7);
  EXPECT_EQ(p, (FPoint{3.0f, 0.2f}));
}

TEST(StencilMapMathTest, RefineEdgePointUsesTheColumnForTheVerticalFraction) {
  // Rows 0..2 of column 0: 255 above, 0 at the pixel, 0 below: l > c, r <= c.
  std::unique_ptr<CImage8> image(MakeMask(1, 3, [](int, int y) { return y == 0 ? 200 : 0; }));
  CImNav8 nav(image.get());
  FPoint p{0.0f, 1.9f};
  RefineEdgePoint(p, nav, 0);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 1.28125f);
}

// A horizontal band of rows [top, top + 65) of a 200 x 200 map.
std::unique_ptr<CImage8> BandMap(int top) {
  return std::unique_ptr<CImage8>(
      MakeMask(200, 200, [top](int, int y) { return y >= top && y < top + 65 ? 255 : 0; }));
}

TEST(StencilMapMathTest, RingSearchFindsTheNearestOutsidePixel) {
  auto image = BandMap(50);
  CImNav8 nav(image.get());
  IPoint best{};
  // 10 below the upper edge: the row above the band, straight up.
  ASSERT_TRUE(FindNearestOutsidePixel(nav, {80.5f, 60.5f}, nullptr, nullptr, &best));
  EXPECT_EQ(best, (IPoint{80, 49}));
  // Nearer the lower edge.
  ASSERT_TRUE(FindNearestOutsidePixel(nav, {80.5f, 110.5f}, nullptr, nullptr, &best));
  EXPECT_EQ(best, (IPoint{80, 115}));
  // A refusal moves the answer on: the upper row barred, the lower edge wins.
  auto barUpper = [](void*, int32_t, int32_t y) { return y > 60; };
  ASSERT_TRUE(FindNearestOutsidePixel(nav, {80.5f, 60.5f}, barUpper, nullptr, &best));
  EXPECT_EQ(best, (IPoint{80, 115}));
  // Nothing outside anywhere: the search ends at the map's edges.
  std::unique_ptr<CImage8> full(MakeMask(40, 30, [](int, int) { return 255; }));
  CImNav8 fullNav(full.get());
  EXPECT_FALSE(FindNearestOutsidePixel(fullNav, {20.5f, 15.5f}, nullptr, nullptr, &best));
}

TEST(StencilMapMathTest, RingSearchKeepsTheFirstOfEqualDistances) {
  // One inside pixel at (10, 10): its four neighbours are equally near a point at its centre;
  // the top row is visited first.
  std::unique_ptr<CImage8> image(
      MakeMask(21, 21, [](int x, int y) { return x == 10 && y == 10 ? 255 : 0; }));
  CImNav8 nav(image.get());
  IPoint best{};
  ASSERT_TRUE(FindNearestOutsidePixel(nav, {10.0f, 10.0f}, nullptr, nullptr, &best));
  EXPECT_EQ(best, (IPoint{10, 9}));
}

}  // namespace stencil_math_test
