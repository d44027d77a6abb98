// The three rasterisers against models written from their rules: exact areas for an unturned
// rectangle, edge ramps on turned views, the ellipse's polar boundary, and 256 even-odd samples
// a pixel for polygons on any number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SelectionToolTestSupport.h"

namespace seltooltest {
namespace {

// Length of [a, a + 1] inside [lo, hi].
double Overlap(double a, double lo, double hi) {
  return std::max(0.0, std::min(a + 1.0, hi) - std::max(a, lo));
}

TEST(SelectionToolRasterise, UnturnedRectangleCoversExactAreas) {
  struct Case {
    FPoint from, to;
  };
  const Case cases[] = {{{1.25f, 2.5f}, {5.75f, 7.0f}},
                        {{10.25f, 10.0f}, {20.75f, 20.0f}},
                        {{3.0f, 3.0f}, {3.5f, 3.25f}},    // inside one pixel
                        {{-2.5f, -1.0f}, {4.0f, 2.5f}}};  // off the top-left
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y);
    ToolStand s(24, 24);
    Scratch scratch(24, 24);
    const FPoint corners[4] = {c.from, {c.to.x, c.from.y}, {c.from.x, c.to.y}, c.to};
    const uint32_t any = RasteriseSelectionQuad(&s.tool, &s.p.canvas, corners, &scratch.nav, 1);
    EXPECT_EQ(any, 1u);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const double area = Overlap(x, c.from.x, c.to.x) * Overlap(y, c.from.y, c.to.y);
        ASSERT_NEAR(scratch.At(x, y), Round65535(area), 1) << x << "," << y;
      }
  }
  // The worked values: columns 10 and 20 of an inner row at three quarters.
  ToolStand s(24, 24);
  Scratch scratch(24, 24);
  const FPoint corners[4] = {{10.25f, 10.0f}, {20.75f, 10.0f}, {10.25f, 20.0f}, {20.75f, 20.0f}};
  (void)RasteriseSelectionQuad(&s.tool, &s.p.canvas, corners, &scratch.nav, 1);
  EXPECT_EQ(scratch.At(10, 15), 49151);
  EXPECT_EQ(scratch.At(20, 15), 49151);
  EXPECT_EQ(scratch.At(15, 15), 65535);
  EXPECT_EQ(scratch.At(21, 15), 0);
}

TEST(SelectionToolRasterise, RotationClassesOfTheView) {
  struct Case {
    float turns, cls;
    bool swapped;
  };
  const Case cases[] = {{0.0f, 0.0f, false},   {0.25f, 0.25f, true}, {0.5f, 0.0f, true},
                        {0.75f, 0.25f, false}, {0.1f, 0.4f, true},   {0.3f, 0.2f, true},
                        {0.6f, 0.4f, false},   {0.8f, 0.2f, false},  {0.999999f, 0.0f, false}};
  for (const Case& c : cases) {
    bool swapped = false;
    EXPECT_NEAR(SelectionQuadClass(c.turns, &swapped), c.cls, 1e-5) << c.turns;
    EXPECT_EQ(swapped, c.swapped) << c.turns;
  }
}

// Signed distance of p from the convex quad's edges (negative inside).
double QuadDistance(const FPoint q[4], double px, double py) {
  const FPoint ring[4] = {q[0], q[1], q[3], q[2]};
  double cx = 0, cy = 0;
  for (const FPoint& r : ring) cx += r.x / 4.0, cy += r.y / 4.0;
  double worst = -1e9;
  for (int i = 0; i < 4; ++i) {
    const FPoint a = ring[i], b = ring[(i + 1) % 4];
    double nx = b.y - a.y, ny = -(b.x - a.x);
    const double len = std::hypot(nx, ny);
    nx /= len, ny /= len;
    if (nx * (cx - a.x) + ny * (cy - a.y) > 0) nx = -nx, ny = -ny;  // outward
    worst = std::max(worst, nx * (px - a.x) + ny * (py - a.y));
  }
  return worst;
}

TEST(SelectionToolRasterise, TurnedRectangleRampsAtItsEdges) {
  for (float turns : {0.1f, 0.3f, 0.6f, 0.8f, 0.25f}) {
    SCOPED_TRACE(turns);
    ToolStand s(48, 48, 96, 96);
    s.p.Place(1.0f, turns, IPoint{24, 24});
    // A drag in view pixels, as the commit takes it: its four corners into the canvas.
    FPoint corners[4] = {{40, 44}, {70, 44}, {40, 64}, {70, 64}};
    for (FPoint& c : corners) s.p.canvas.ViewToCanvas(&c);
    Scratch scratch(48, 48);
    ASSERT_EQ(RasteriseSelectionQuad(&s.tool, &s.p.canvas, corners, &scratch.nav, 1), 1u);
    int32_t full = 0;
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        // The pixel's own square lies within 0.71 of (x + 0.5, y + 0.5).
        const double d = QuadDistance(corners, x + 0.5, y + 0.5);
        if (d < -2.5) {
          ASSERT_EQ(scratch.At(x, y), 65535) << x << "," << y << " d " << d;
          ++full;
        }
        if (d > 2.0) {
          ASSERT_EQ(scratch.At(x, y), 0) << x << "," << y << " d " << d;
        }
      }
    EXPECT_GT(full, 200);
  }
}

TEST(SelectionToolRasterise, EllipseInsideRampAndOutside) {
  ToolStand s(64, 48);
  Scratch scratch(64, 48);
  const FPoint centre{32.5f, 24.0f};
  const double L = 20.0, S = 10.0;
  // Unturned wide ellipse: the rotation 0 puts the long radius along x.
  (void)RasteriseSelectionEllipse(&s.tool, &s.p.canvas, centre, 20.0f, 10.0f, 0.0f, &scratch.nav,
                                  1);
  struct Case {
    int32_t x, y;
    uint32_t expected;
  };
  const Case cases[] = {
      {52, 24, 65535},  // 19.5 along x: inside the long radius
      {53, 24, 32768},  // 20.5: half a pixel past the boundary
      {54, 24, 0},      // 21.5: outside L + 1
      {12, 24, 32768},  // 20.5 to the left
      {32, 33, 65535},  // about 9 down: inside the short radius
      {32, 36, 0},      // 12 down: past the ramp
  };
  for (const Case& c : cases) EXPECT_EQ(scratch.At(c.x, c.y), c.expected) << c.x << "," << c.y;
  // Every pixel against the boundary radius of the formula.
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      const double dx = x - centre.x, dy = y - centre.y, d = std::hypot(dx, dy);
      const double psi = std::atan2(centre.x - x, y - centre.y);
      const double c = std::cos(psi), sn = std::sin(psi);
      const double R = L * S / std::sqrt(L * L * c * c + S * S * sn * sn);
      double expected = 0;
      if (d < L + 1.0) expected = d < R ? 1.0 : std::max(0.0, 1.0 - std::min(1.0, d - R));
      ASSERT_NEAR(scratch.At(x, y), Round65535(expected), 2) << x << "," << y;
    }
  // Turned a quarter, the same ellipse stands tall.
  Scratch tall(64, 48);
  (void)RasteriseSelectionEllipse(&s.tool, &s.p.canvas, centre, 20.0f, 10.0f,
                                  static_cast<float>(-M_PI / 2), &tall.nav, 1);
  EXPECT_EQ(tall.At(32, 41), 65535);  // 17 down
  EXPECT_EQ(tall.At(50, 24), 0);      // 17.5 across
  // A long radius of a pixel or less covers nothing.
  Scratch dot(64, 48);
  EXPECT_EQ(RasteriseSelectionEllipse(&s.tool, &s.p.canvas, centre, 1.0f, 1.0f, 0.0f, &dot.nav, 1),
            0u);
  EXPECT_EQ(dot.At(32, 24), 0);
}

// 256 samples a pixel, each tested against every edge: an edge counts where the sample's row
// lies strictly within its height and it crosses at or left of the sample; a corner on the row
// counts once where the outline passes through it, never at a local top or bottom.
uint32_t ModelCoverage(const std::vector<FPoint>& pts, int32_t x, int32_t y) {
  const size_t n = pts.size() - 1;
  int32_t inside = 0;
  for (int32_t j = 0; j < 16; ++j)
    for (int32_t k = 0; k < 16; ++k) {
      const double sx = x + k / 16.0;
      const float sy = static_cast<float>(y) + static_cast<float>(j) / 16.0f;
      bool odd = false;
      for (size_t i = 0; i < n; ++i) {
        const FPoint a = pts[i], b = pts[i + 1];
        if (sy > std::min(a.y, b.y) && sy < std::max(a.y, b.y)) {
          const double cx = a.x + (sy - a.y) * (static_cast<double>(b.x) - a.x) / (b.y - a.y);
          if (cx <= sx) odd = !odd;
        }
        if (a.y != sy || pts[(i + n - 1) % n].y == sy) continue;
        size_t back = (i + n - 1) % n, ahead = (i + 1) % n;
        while (pts[ahead].y == sy) ahead = (ahead + 1) % n;
        if ((pts[back].y < sy) != (pts[ahead].y < sy) && a.x <= sx) odd = !odd;
      }
      inside += odd;
    }
  return static_cast<uint32_t>((inside * 65535 + 128) / 256);
}

std::vector<uint16_t> Polygon(ToolStand& s, const std::vector<FPoint>& pts, int32_t w, int32_t h) {
  Scratch scratch(w, h);
  gCArray<FPoint> list;
  for (const FPoint& p : pts) EXPECT_EQ(list.Add(p), kStatusOk);
  uint32_t result = 0;
  EXPECT_EQ(RasteriseSelectionPolygon(&s.tool, &s.p.canvas, list, &scratch.nav, 1, &result),
            kStatusOk);
  std::vector<uint16_t> out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.push_back(scratch.At(x, y));
  return out;
}

std::vector<FPoint> Star(double cx, double cy, double r, int points, int step) {
  std::vector<FPoint> pts;
  for (int i = 0; i <= points; ++i) {
    const double a = 2.0 * M_PI * ((i * step) % points) / points - M_PI / 2;
    pts.push_back(
        FPoint{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
  }
  return pts;
}

TEST(SelectionToolRasterise, PolygonCoverageMatchesTheSampleModel) {
  struct Case {
    const char* name;
    std::vector<FPoint> pts;
  };
  const Case cases[] = {
      {"triangle", {{3.3f, 2.1f}, {27.7f, 9.4f}, {8.2f, 21.9f}, {3.3f, 2.1f}}},
      // Left and right corners on sub-rows, the top a local top on one.
      {"diamond on sub-rows", {{15, 2}, {26, 12.5f}, {15, 23.0625f}, {4, 12.5f}, {15, 2}}},
      // A level edge on a sub-row and a vertex passing through another.
      {"level edge", {{4, 4}, {20, 4}, {26, 10.25f}, {20, 18.5f}, {6, 18.5f}, {4, 4}}},
      {"self-crossing star", Star(15.0, 12.0, 10.5, 5, 2)},
      {"square on whole pixels", {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}},
      // A local bottom and a local top on sub-rows, between the sides' crossings.
      {"notches on sub-rows", {{4, 4}, {15, 10}, {26, 4}, {26, 20}, {15, 14.5f}, {4, 20}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolStand s(30, 24);
    const std::vector<uint16_t> got = Polygon(s, c.pts, 30, 24);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 30; ++x)
        ASSERT_EQ(got[static_cast<size_t>(y * 30 + x)], ModelCoverage(c.pts, x, y))
            << x << "," << y;
  }
  // Even-odd: the star's doubly covered middle is not selected, its points are.
  ToolStand s(30, 24);
  const std::vector<uint16_t> star = Polygon(s, Star(15.0, 12.0, 10.5, 5, 2), 30, 24);
  EXPECT_EQ(star[12 * 30 + 15], 0);
  EXPECT_EQ(star[6 * 30 + 15], 65535);
  // The samples on a level top edge stay out: its row holds 15 of 16 sub-rows.
  const std::vector<uint16_t> square =
      Polygon(s, {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}, 30, 24);
  EXPECT_EQ(square[10 * 30 + 15], 61439);  // round(240 / 256 x 65535)
  EXPECT_EQ(square[11 * 30 + 15], 65535);
  EXPECT_EQ(square[19 * 30 + 19], 65535);
  EXPECT_EQ(square[20 * 30 + 15], 0);
}

TEST(SelectionToolRasterise, PolygonBandsGiveEqualMasksOnAnyNumberOfWorkers) {
  const std::vector<FPoint> star = Star(60.0, 45.0, 40.3, 7, 3);
  std::vector<uint16_t> first;
  for (auto [on, workers] : {std::pair{0u, 1}, {1u, 1}, {1u, 2}, {1u, 8}}) {
    SCOPED_TRACE(testing::Message() << on << " " << workers);
    ScopedThreads threads(on, workers);
    ToolStand s(120, 90);
    const std::vector<uint16_t> got = Polygon(s, star, 120, 90);
    if (first.empty())
      first = got;
    else
      EXPECT_EQ(got, first);
  }
  // Combined into the mask from the bands, with the tiles saved through the locking journal.
  std::vector<uint8_t> upper;
  for (int32_t workers : {1, 8}) {
    ScopedThreads threads(1, workers);
    ToolStand s(120, 90);
    s.p.canvas.SetSelectionOn(1);
    s.tool.SetCombineMode(kCombineReplace);
    CImNav16 mask(&s.p.Mask());
    gCArray<FPoint> list;
    for (const FPoint& p : star) ASSERT_EQ(list.Add(p), kStatusOk);
    ASSERT_EQ(s.p.canvas.UndoBeginTileRecord(25), kStatusOk);
    uint32_t result = 0;
    ASSERT_EQ(RasteriseSelectionPolygon(&s.tool, &s.p.canvas, list, &mask, 0, &result), kStatusOk);
    ASSERT_EQ(s.p.canvas.UndoFlushRecord(), kStatusOk);
    EXPECT_EQ(result, 1u);
    mask.Release();
    const std::vector<uint8_t> now = s.Upper();
    EXPECT_EQ(now[45 * 120 + 60 - 40 + 2], 255);  // outside the star's points: protected
    if (upper.empty())
      upper = now;
    else
      EXPECT_EQ(now, upper);
  }
}

}  // namespace
}  // namespace seltooltest
