// The row walk's own shortcuts, each held to what it stands for: the kept tile's spans to the
// walker's spans, and the inline row crossings to the geometry's, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/tools/detail/SweptQuad.h"
#include "engine/tools/detail/TileSpanMemo.h"
#include "framework/core/Geometry.h"

namespace {

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

TEST(RowWalk, KeptTileSpansAreTheWalkersSpans) {
  // A map whose right and bottom tiles are partial, walked through rectangles that start and
  // end inside tiles, as a band's rows do.
  const struct {
    const char* what;
    IRect rows;
  } walks[] = {
      {"whole map", {0, 0, 300, 260}},
      {"band inside a tile row", {0, 40, 300, 90}},
      {"band across tile rows", {0, 100, 300, 200}},
      {"narrow from the middle", {77, 5, 131, 259}},
      {"past the map", {250, 250, 400, 400}},
  };
  std::mt19937 random(7);
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.what);
    CPaintCellMap map(300, 260);
    CPaintCellNav reference(&map, &walk.rows);
    CPaintCellNav walker(&map, &walk.rows);
    const IRect r = reference.GetRect();
    ASSERT_GT(r.right, r.left);
    TileSpanMemo memo(&walker);
    // Rows down a quad (the same tile again and again), jumps between tiles, and the cells
    // at each tile's and the rectangle's edges.
    std::vector<IPoint> cells;
    for (int32_t y = r.top; y < r.bottom; ++y) cells.push_back({r.left + (y * 3) % 9, y});
    for (int32_t k = 0; k < 400; ++k)
      cells.push_back(
          {r.left + static_cast<int32_t>(random() % static_cast<uint32_t>(r.right - r.left)),
           r.top + static_cast<int32_t>(random() % static_cast<uint32_t>(r.bottom - r.top))});
    for (const int32_t x : {r.left, 127, 128, 255, 256, r.right - 1})
      for (const int32_t y : {r.top, 127, 128, r.bottom - 1})
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) cells.push_back({x, y});
    for (const IPoint& c : cells) {
      int32_t want = -1, got = -2;
      PaintCell* expected = reference.Span(c.x - r.left, c.y - r.top, &want, true);
      PaintCell* span = memo.Span(c.x, c.y, &got);
      ASSERT_EQ(span, expected) << c.x << ", " << c.y;
      ASSERT_EQ(got, want) << c.x << ", " << c.y;
    }
  }
}

TEST(RowWalk, InlineCrossingsAreTheGeometrysToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    FPoint p0, p1;
  };
  std::vector<Case> cases = {
      {{10, 5}, {30, 45}},   {{30, 45}, {10, 5}},
      {{3, 7}, {9, 7}},      {{4, 2}, {4, 20}},
      {{0, 0}, {0, 0}},      {{-1e7f, 1}, {1e7f, 2}},
      {{1, nan}, {2, 5}},    {{1, 5}, {nan, 8}},
      {{inf, 1}, {2, 9}},    {{0.1f, 0.3f}, {0.7f, 0.30001f}},
      {{5, -inf}, {6, inf}},
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> place(-300.0f, 600.0f);
  for (int32_t k = 0; k < 2000; ++k)
    cases.push_back({{place(random), place(random)}, {place(random), place(random)}});
  for (const Case& c : cases) {
    std::vector<float> rows = {c.p0.y, c.p1.y, std::nextafter(c.p0.y, inf), nan, -inf, inf};
    for (int32_t y = -2; y < 50; y += 3) rows.push_back(static_cast<float>(y));
    rows.push_back(place(random));
    for (const float y : rows) {
      EXPECT_EQ(Bits(QuadSegmentX(c.p0, c.p1, y)), Bits(SegmentXAtY(c.p0, c.p1, y)))
          << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y << " at " << y;
      EXPECT_EQ(Bits(QuadLineX(c.p0, c.p1, y)), Bits(LineXAtY(c.p0, c.p1, y)))
          << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y << " at " << y;
    }
  }
}

// The crossings worked out a group of rows ahead are QuadSegmentX's at each row, whatever order
// the rows are asked in: segments upright, flat, reversed, through a point, of NaN and infinite
// ends, and at random; row runs shorter than a group, longer than one, and at large rows.
TEST(RowWalk, CrossingsAheadAreEachRowsCrossingToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    FPoint p0, p1;
  };
  std::vector<Case> cases = {
      {{10, 5}, {30, 45}},   {{30, 45}, {10, 5}},    {{3, 7}, {9, 7}},
      {{4, 2}, {4, 20}},     {{0, 0}, {0, 0}},       {{-1e7f, 1}, {1e7f, 2}},
      {{1, nan}, {2, 5}},    {{1, 5}, {nan, 8}},     {{inf, 1}, {2, 9}},
      {{5, -inf}, {6, inf}}, {{2, 3.5f}, {7, 3.5f}}, {{1e6f, 1e6f}, {-5, 1e6f + 90}},
  };
  std::mt19937 random(17);
  std::uniform_real_distribution<float> place(-100.0f, 300.0f);
  for (int32_t k = 0; k < 500; ++k)
    cases.push_back({{place(random), place(random)}, {place(random), place(random)}});
  struct Rows {
    int32_t from, to;
  };
  const Rows runs[] = {{0, 1}, {3, 20}, {-5, 70}, {100, 233}, {999990, 1000050}};
  for (const Case& c : cases) {
    for (const Rows& run : runs) {
      SegmentRows ahead(c.p0, c.p1, run.to);
      for (int32_t y = run.from; y < run.to; ++y)
        ASSERT_EQ(Bits(ahead.At(y)), Bits(QuadSegmentX(c.p0, c.p1, static_cast<float>(y))))
            << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y << " at " << y;
      // Back up a few rows, then jump past the group.
      for (const int32_t y : {run.to - 1, run.from, (run.from + run.to) / 2, run.to - 1})
        ASSERT_EQ(Bits(ahead.At(y)), Bits(QuadSegmentX(c.p0, c.p1, static_cast<float>(y))))
            << c.p0.x << "," << c.p0.y << " " << c.p1.x << "," << c.p1.y << " at " << y;
    }
  }
}

}  // namespace
