#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "framework/core/LineClip.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/LineDraw.h"
#include "support/ImageFixtures.h"

using fixtures::Read32;

namespace {

constexpr uint32_t kGuard = 0x5A5A5A5Au;
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Records every coverage laid onto a pixel of the image being recorded.
struct Recorder {
  static inline const CImNav* nav = nullptr;
  static inline std::map<std::pair<int, int>, uint32_t> plotted;
  static void Over(uint32_t& pixel, uint32_t alpha, uint32_t) {
    const ptrdiff_t at = &pixel - nav->Row(0);
    plotted[{static_cast<int>(at % nav->GetPixelsPerRow()),
             static_cast<int>(at / nav->GetPixelsPerRow())}] = alpha;
  }
};

std::map<std::pair<int, int>, uint32_t> Plot(float x0, float y0, float x1, float y1) {
  CImage image(10, 10);
  CImNav nav(&image);
  Recorder::nav = &nav;
  Recorder::plotted.clear();
  BlendContext context;
  context.currentColourOver = &Recorder::Over;
  RasteriseLineAA(x0, y0, x1, y1, 0xFF000000u, nav, context);
  return Recorder::plotted;
}

TEST(LineDrawTest, RasterisedCoverage) {
  EXPECT_TRUE(Plot(0.5f, 0.5f, 0.5f, 0.5f).empty());
  // A horizontal line on row 3: one row only, full cover inside, the first column 254.
  const auto flat = Plot(1.0f, 3.0f, 4.0f, 3.0f);
  const std::map<std::pair<int, int>, uint32_t> expected{
      {{1, 3}, 254}, {{2, 3}, 255}, {{3, 3}, 255}, {{4, 3}, 255}};
  EXPECT_EQ(flat, expected);
  // The same line drawn backwards and a vertical one with the axes exchanged.
  EXPECT_EQ(Plot(4.0f, 3.0f, 1.0f, 3.0f), expected);
  std::map<std::pair<int, int>, uint32_t> vertical;
  for (const auto& [at, v] : expected) vertical[{at.second, at.first}] = v;
  EXPECT_EQ(Plot(3.0f, 1.0f, 3.0f, 4.0f), vertical);
  // Half a row down the cover is shared between two rows.
  const auto between = Plot(1.0f, 3.5f, 5.0f, 3.5f);
  EXPECT_EQ(between.at({2, 3}), 127u);
  EXPECT_EQ(between.at({2, 4}), 128u);
  // A short line inside one column weighs by its length.
  const auto dot = Plot(2.25f, 6.0f, 2.75f, 6.0f);
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(dot.at({2, 6}), ((255u - 0) * 128) >> 8);
}

TEST(LineDrawTest, DrawLineAAPutsTheOverOperationsBack) {
  CImage image(20, 20);
  CImNav nav(&image);
  BlendContext context;
  context.currentPixelOver = &PixelOverAlpha;
  context.currentColourOver = &Recorder::Over;
  Recorder::nav = &nav;
  Recorder::plotted.clear();
  DrawLineAA(1, 1, 15, 9, kRed, nav, context);
  EXPECT_EQ(context.currentPixelOver, &PixelOverAlpha);
  EXPECT_EQ(context.currentColourOver, &Recorder::Over);
  // It drew with the alpha-aware operation, not the one that was current.
  EXPECT_TRUE(Recorder::plotted.empty());
  EXPECT_NE(Read32(&image), std::vector<uint32_t>(400, 0));
  // Also when nothing is left after clipping.
  DrawLineAA(-5, -5, -1, -9, kRed, nav, context);
  EXPECT_EQ(context.currentColourOver, &Recorder::Over);
  // The current form draws through what is current.
  DrawLineAACurrent(1, 1, 15, 9, kRed, nav, context);
  EXPECT_FALSE(Recorder::plotted.empty());
}

// Lines of every kind, into a navigator framed by a guard border of the same image.
TEST(LineDrawTest, NothingIsWrittenOutsideTheTarget) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float huge = 3e38f;
  std::vector<std::array<float, 4>> lines = {{nan, 5, 20, 20},
                                             {5, 5, inf, 20},
                                             {-inf, -inf, inf, inf},
                                             {-huge, 3, huge, 4},
                                             {3, -huge, 4, huge},
                                             {-1e9f, -1e9f, 1e9f, 1e9f},
                                             {20, 20, 20, 20},
                                             {-50, 15, 90, 15},
                                             {15, -50, 15, 90},
                                             {0, 0, 1e-30f, 1e-30f},
                                             {39.99f, 29.99f, -0.01f, -0.01f},
                                             {1e6f, -1e6f, -1e6f, 1e6f}};
  std::mt19937 rng(1);
  for (int i = 0; i < 400; ++i) {
    auto coordinate = [&] {
      switch (rng() % 4) {
        case 0:
          return static_cast<float>(rng() % 6000) / 100.0f - 10.0f;
        case 1:
          return static_cast<float>(static_cast<int32_t>(rng())) * 1e3f;
        case 2:
          return static_cast<float>(rng() % 40);
        default:
          return (static_cast<float>(rng() % 1000) - 500.0f) * 1e-3f;
      }
    };
    lines.push_back({coordinate(), coordinate(), coordinate(), coordinate()});
  }
  const IRect inner{10, 10, 50, 40};
  CImage image(60, 50);
  CImNav whole(&image);
  whole.Fill(&kGuard);
  CImNav nav(&image, &inner);
  const uint32_t clear = 0;
  nav.Fill(&clear);
  BlendContext context;
  for (const auto& l : lines) {
    DrawLineAA(l[0], l[1], l[2], l[3], kRed, nav, context);
    DrawLineAACurrent(l[0], l[1], l[2], l[3], 0x80FFFF00u, nav, context);
    RasteriseLineAA(l[0], l[1], l[2], l[3], kBlue, nav, context);
    DrawDashedLine(kRed, kBlue, {l[0] + 10, l[1] + 10}, {l[2] + 10, l[3] + 10}, inner, &image);
  }
  const auto out = Read32(&image);
  int drawn = 0;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool inside = x >= 10 && x < 50 && y >= 10 && y < 40;
      if (!inside) {
        ASSERT_EQ(out[y * 60 + x], kGuard) << x << "," << y;
      } else {
        drawn += out[y * 60 + x] != 0;
      }
    }
  EXPECT_GT(drawn, 100);
}

TEST(LineDrawTest, DashesAlternateEveryEightPixels) {
  CImage image(64, 12);
  ASSERT_EQ(DrawDashedLine(kRed, kBlue, {0, 5}, {40, 5}, IRect{0, 0, 64, 12}, &image), 0u);
  const auto out = Read32(&image);
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(out[5 * 64 + x], (x / 8) % 2 ? kRed : kBlue) << x;
  // Only the line's own row is touched.
  for (int32_t x = 0; x < 64; ++x) {
    EXPECT_EQ(out[4 * 64 + x], 0u);
    EXPECT_EQ(out[6 * 64 + x], 0u);
  }
  // Dashes are measured from the start point as given, whichever way the line runs.
  CImage down(12, 64);
  ASSERT_EQ(DrawDashedLine(kRed, kBlue, {5, 40}, {5, 0}, IRect{0, 0, 12, 64}, &down), 0u);
  const auto column = Read32(&down);
  for (int32_t y = 1; y <= 40; ++y)
    EXPECT_EQ(column[y * 12 + 5], ((40 - y) / 8) % 2 ? kRed : kBlue) << y;
  // In an offset rectangle the pattern stays on the line's own coordinates.
  CImage offset(64, 12);
  ASSERT_EQ(DrawDashedLine(kRed, kBlue, {0, 5}, {40, 5}, IRect{20, 0, 64, 12}, &offset), 0u);
  EXPECT_EQ(Read32(&offset)[5 * 64 + 24], kRed);
  EXPECT_EQ(Read32(&offset)[5 * 64 + 32], kBlue);
  EXPECT_EQ(Read32(&offset)[5 * 64 + 19], 0u);
}

TEST(LineDrawTest, DashedLinesThatDrawNothing) {
  CImage image(30, 30);
  EXPECT_EQ(DrawDashedLine(kRed, kBlue, {-10, -5}, {20, -5}, IRect{0, 0, 30, 30}, &image), 2u);
  // A segment without length has no direction to measure dashes along.
  EXPECT_EQ(DrawDashedLine(kRed, kBlue, {7, 7}, {7, 7}, IRect{0, 0, 30, 30}, &image), 0u);
  CImage none;
  EXPECT_EQ(DrawDashedLine(kRed, kBlue, {1, 1}, {9, 9}, IRect{0, 0, 30, 30}, &none), 0u);
  CImage8 grey(30, 30);
  EXPECT_EQ(DrawDashedLine(kRed, kBlue, {1, 1}, {9, 9}, IRect{0, 0, 30, 30}, &grey), 0u);
  EXPECT_EQ(Read32(&image), std::vector<uint32_t>(900, 0));
  EXPECT_EQ(fixtures::Read8(&grey), std::vector<uint8_t>(900, 0));
}

// A drawn line stays inside the bands that invalidating it at width 4.5 marks.
TEST(LineDrawTest, DrawnPixelsLieInsideTheirInvalidationBands) {
  struct Sink {
    std::vector<IRect> bands;
    static void Add(void* self, const IRect& r) { static_cast<Sink*>(self)->bands.push_back(r); }
  };
  auto check = [](FPoint p0, FPoint p1, const IPoint& size) -> std::vector<IRect> {
    CImage image(size.x, size.y);
    CImNav nav(&image);
    BlendContext context;
    DrawLineAA(p0.x, p0.y, p1.x, p1.y, kRed, nav, context);
    Sink sink;
    ThickLineBands(p0, p1, 4.5f, size, &Sink::Add, &sink);
    const auto out = Read32(&image);
    int uncovered = 0;
    for (int32_t y = 0; y < size.y; ++y)
      for (int32_t x = 0; x < size.x; ++x) {
        if (out[static_cast<size_t>(y) * size.x + x] == 0) continue;
        bool covered = false;
        for (const IRect& b : sink.bands)
          covered = covered || (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
        uncovered += !covered;
      }
    EXPECT_EQ(uncovered, 0) << p0.x << "," << p0.y << " - " << p1.x << "," << p1.y;
    return sink.bands;
  };
  // The example: one band (-2, 6, 104, 14) around (0, 10)-(100, 10).
  EXPECT_EQ(check({0, 10}, {100, 10}, {200, 50}), (std::vector<IRect>{{-2, 6, 104, 14}}));
  std::mt19937 rng(8);
  for (int i = 0; i < 200; ++i) {
    auto r = [&](uint32_t n) { return static_cast<float>(rng() % (n * 10)) / 10.0f; };
    check({r(120), r(90)}, {r(120), r(90)}, {120, 90});
  }
}

}  // namespace
