/*
 * Checks a pyramid of halved images against a slow reference and against known results. Horizontal
 * filters five source pixels of one row; ReferenceLevel runs it on five rows and filters the
 * results downwards, and both use MeanForClear so that colour stored under zero alpha cannot leak
 * into a level. Levels are compared exactly, which makes rounding part of the contract. Update
 * tests build a pyramid, change its source, update it and compare with a fresh build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "support/ImageFixtures.h"

using fixtures::Make32;
using fixtures::Make8;
using fixtures::Read32;
using fixtures::Read8;

namespace {

// ---- One level written out from the rules, pixel by pixel ----

struct Taps {
  // Alpha is 0 to 255 in the horizontal pass but a filtered sum of up to 257 * 255 = 65535 in the
  // vertical one.
  uint32_t alpha[5];
  uint32_t colour[5][3];
};

// Gives each tap of alpha 0 the average colour of the taps with alpha above 7, weighted by alpha /
// 8: alphas 16 and 80 weigh 2 and 10. Taps of alpha 1 to 7 neither lend colour nor receive it.
// With nothing to average the colours stay as they are, which also avoids a division by zero.
void MeanForClear(Taps& t) {
  uint64_t total = 0, sum[3] = {};
  for (int i = 0; i < 5; ++i)
    if (t.alpha[i] > 7) {
      total += t.alpha[i] / 8;
      for (int c = 0; c < 3; ++c) sum[c] += uint64_t{t.colour[i][c]} * (t.alpha[i] / 8);
    }
  if (total == 0) return;
  for (int i = 0; i < 5; ++i)
    if (t.alpha[i] == 0)
      for (int c = 0; c < 3; ++c) t.colour[i][c] = static_cast<uint32_t>(sum[c] / total);
}

// Filtered values of source row `y` at destination column x: blue, green, red, alpha.
std::vector<uint32_t> Horizontal(const std::vector<uint32_t>& s, int32_t w, int32_t y, int32_t x) {
  Taps t;
  int zeros = 0;
  for (int k = 0; k < 5; ++k) {
    int32_t c = 2 * x + k - 2;
    if (c < 0) c = 0;
    // Past the right edge the fourth tap mirrors to 2x - 1 and the fifth falls back to 2x: with w
    // = 5 and x = 2 the columns are 2, 3, 4, 3, 4. The max matters for a width of 1, where 2x - 1
    // would be -1.
    if (c >= w) c = k == 3 ? std::max(2 * x - 1, 0) : 2 * x;
    const uint32_t p = s[static_cast<size_t>(y) * w + c];
    t.alpha[k] = p >> 24;
    for (int ch = 0; ch < 3; ++ch) t.colour[k][ch] = (p >> (8 * ch)) & 255;
    zeros += t.alpha[k] == 0;
  }
  if (zeros == 5) return {0, 0, 0, 0};
  if (zeros > 0) MeanForClear(t);
  std::vector<uint32_t> out(4);
  for (int ch = 0; ch < 4; ++ch) {
    auto v = [&](int k) { return ch == 3 ? t.alpha[k] : t.colour[k][ch]; };
    // The outer taps carry no weight here; they count only towards zeros and the mean colour. The
    // weights add up to 257, which spreads a byte over the full 16 bits, 255 becoming 65535.
    out[ch] = 64 * (v(1) + v(3)) + 129 * v(2);
  }
  return out;
}

std::vector<uint32_t> ReferenceLevel(const std::vector<uint32_t>& s, int32_t w, int32_t h) {
  const int32_t dw = (w + 1) / 2, dh = (h + 1) / 2;
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < dh; ++y) {
    for (int32_t x = 0; x < dw; ++x) {
      Taps t;
      std::vector<uint32_t> rows[5];
      int zeros = 0;
      for (int k = 0; k < 5; ++k) {
        // Rows beyond the image repeat the edge row, unlike the columns past the right edge: with
        // h = 5 and y = 2 the rows are 2, 3, 4, 4, 4.
        rows[k] = Horizontal(s, w, std::clamp(2 * y + k - 2, 0, h - 1), x);
        t.alpha[k] = rows[k][3];
        for (int ch = 0; ch < 3; ++ch) t.colour[k][ch] = rows[k][ch];
        zeros += t.alpha[k] == 0;
      }
      if (zeros == 5) {
        out.push_back(0);
        continue;
      }
      if (zeros > 0) MeanForClear(t);
      uint32_t p = 0;
      for (int ch = 0; ch < 4; ++ch) {
        auto v = [&](int k) { return uint64_t{ch == 3 ? t.alpha[k] : t.colour[k][ch]}; };
        // These weights add up to 256, so a uniform byte v comes back unchanged: 257 * v * 256 /
        // 65536 truncates to v, for instance 60.23 to 60.
        p |= static_cast<uint32_t>((64 * (v(1) + v(3)) + 128 * v(2)) / 65536) << (8 * ch);
      }
      out.push_back(p);
    }
  }
  return out;
}

// Noise with transparent patches (whose colours differ) and opaque stretches.
std::vector<uint32_t> Patchy(std::mt19937& rng, int32_t w, int32_t h) {
  std::vector<uint32_t> v = fixtures::Noise32(rng, static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = v[static_cast<size_t>(y) * w + x];
      // Patches 5 wide and 7 high lose their alpha but keep their colour bits, so colour lent by a
      // clear pixel would show in the levels.
      if ((x / 5 + y / 7) % 3 == 0)
        p &= 0x00FFFFFFu;
      else if ((x / 3 + y / 4) % 2 == 0)
        p |= 0xFF000000u;
    }
  return v;
}

// Sets the worker count for one scope. The destructor puts it back to 1 even when a failing ASSERT
// returns from the test early, so later tests don't inherit it.
class PyramidWorkers {
 public:
  explicit PyramidWorkers(int32_t n) { WorkerJob::SetWorkerCount(n); }
  ~PyramidWorkers() { WorkerJob::SetWorkerCount(1); }
};

std::vector<std::vector<uint32_t>> Levels32(const CGaussianPyramid& p) {
  std::vector<std::vector<uint32_t>> out;
  for (int32_t i = 0; i < p.GetLevelCount(); ++i) out.push_back(Read32(p.GetLevel(i)));
  return out;
}

// Sizes halve, rounded up, until a level has a side of 1. A source that is 1 wide still gets one
// level, as 1x100 shows, while 1x1 gets none.
TEST(CGaussianPyramidTest, LevelSizeTable) {
  struct Case {
    int32_t w, h;
    std::vector<IPoint> sizes;
  };
  const Case cases[] = {
      {1, 1, {}},
      {2, 1, {{1, 1}}},
      {1, 100, {{1, 50}}},
      {3, 3, {{2, 2}, {1, 1}}},
      {100, 60, {{50, 30}, {25, 15}, {13, 8}, {7, 4}, {4, 2}, {2, 1}}},
      {1000, 3, {{500, 2}, {250, 1}}},
  };
  for (const Case& c : cases) {
    CImage source(c.w, c.h);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(&source), 0u);
    ASSERT_EQ(pyramid.GetLevelCount(), static_cast<int32_t>(c.sizes.size())) << c.w << "x" << c.h;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(pyramid.GetLevel(static_cast<int32_t>(i))->GetWidth(), c.sizes[i].x);
      EXPECT_EQ(pyramid.GetLevel(static_cast<int32_t>(i))->GetHeight(), c.sizes[i].y);
    }
    EXPECT_EQ(pyramid.GetLevel(pyramid.GetLevelCount()), nullptr);
    EXPECT_EQ(pyramid.GetLevel(-1), nullptr);
  }
}

TEST(CGaussianPyramidTest, LevelForScale) {
  CImage source(100, 60);
  CGaussianPyramid pyramid;
  ASSERT_EQ(pyramid.Build(&source), 0u);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float scale;
    int32_t index;
  };
  // Level i stands for scale 1 / 2^(i + 1), and the smallest level not below the scale is
  // expected: 0.3 lies between 0.25 and 0.5 and picks level 0. Scales under the last level, 0
  // included, stop at index 5; those above 0.5, negative ones and NaN have no level.
  const Case cases[] = {{0.5f, 0},   {0.3f, 0},   {0.25f, 1},  {0.2f, 1},  {0.125f, 2},
                        {0.001f, 5}, {0.0f, 5},   {1e-45f, 5}, {1.0f, -1}, {0.75f, -1},
                        {nan, -1},   {-0.5f, -1}, {-inf, -1},  {inf, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(pyramid.LevelIndexForScale(c.scale), c.index) << c.scale;
    EXPECT_EQ(pyramid.GetLevelForScale(c.scale), pyramid.GetLevel(c.index)) << c.scale;
  }
  CGaussianPyramid empty;
  EXPECT_EQ(empty.LevelIndexForScale(0.0f), -1);
  EXPECT_EQ(empty.GetLevelForScale(0.1f), nullptr);
}

TEST(CGaussianPyramidTest, UniformSourcesKeepTheirColour) {
  CGaussianPyramid pyramid;
  auto clear = Make32(37, 21, std::vector<uint32_t>(37 * 21, 0x00FF00FFu));
  ASSERT_EQ(pyramid.Build(clear.get()), 0u);
  for (const auto& level : Levels32(pyramid))
    for (uint32_t p : level) ASSERT_EQ(p, 0u);
  auto solid = Make32(37, 21, std::vector<uint32_t>(37 * 21, 0xFF3C9A11u));
  ASSERT_EQ(pyramid.Build(solid.get()), 0u);
  for (const auto& level : Levels32(pyramid))
    for (uint32_t p : level) ASSERT_EQ(p, 0xFF3C9A11u);
  // 8 bits: taps outside a row count as 0, so the first column darkens, and the last one when
  // the row is odd and its right tap falls outside.
  auto white = Make8(21, 20, std::vector<uint8_t>(420, 255));
  ASSERT_EQ(pyramid.Build(white.get()), 0u);
  const auto level = Read8(pyramid.GetLevel(0));
  for (int32_t y = 0; y < 10; ++y) {
    // Column 0 lacks its left tap, which leaves (64 + 129) * 255 = 49215 and a result of 192. Row
    // 0 gets the same value, so rows above the image do not count as 0.
    EXPECT_EQ(level[y * 11], (64 * 255 + 129 * 255) * 256 / 65536) << y;
    EXPECT_LT(level[y * 11 + 10], 255) << y;
    for (int32_t x = 1; x < 10; ++x) EXPECT_EQ(level[y * 11 + x], 255);
  }
}

TEST(CGaussianPyramidTest, LevelsMatchTheRule) {
  std::mt19937 rng(2);
  for (int round = 0; round < 25; ++round) {
    const int32_t w = 2 + static_cast<int32_t>(rng() % 70),
                  h = 2 + static_cast<int32_t>(rng() % 50);
    const auto pixels =
        round % 2 ? Patchy(rng, w, h) : fixtures::Noise32(rng, static_cast<size_t>(w) * h);
    auto source = Make32(w, h, pixels);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(source.get()), 0u);
    const auto level0 = ReferenceLevel(pixels, w, h);
    ASSERT_EQ(Read32(pyramid.GetLevel(0)), level0) << w << "x" << h;
    if (pyramid.GetLevelCount() > 1) {
      ASSERT_EQ(Read32(pyramid.GetLevel(1)), ReferenceLevel(level0, (w + 1) / 2, (h + 1) / 2));
    }
  }
  // Wide opaque rows take the paired path; banded levels as well.
  for (const int32_t workers : {1, 3}) {
    PyramidWorkers count(workers);
    auto pixels = fixtures::Noise32(rng, 700 * 301);
    // Alpha is at least 1 everywhere, so no tap is clear and the reference never substitutes a
    // mean colour, though the alphas still vary.
    for (auto& p : pixels) p |= 0x01000000u;
    auto source = Make32(700, 301, pixels);
    CGaussianPyramid pyramid;
    ASSERT_EQ(pyramid.Build(source.get()), 0u);
    ASSERT_EQ(Read32(pyramid.GetLevel(0)), ReferenceLevel(pixels, 700, 301)) << workers;
  }
}

TEST(CGaussianPyramidTest, TransparentPixelsLendNoColour) {
  std::mt19937 rng(3);
  auto red = Patchy(rng, 64, 48);
  auto green = red;
  for (size_t i = 0; i < red.size(); ++i)
    if (red[i] < 0x01000000u) {
      // The two sources now differ solely in colour under zero alpha, so their levels have to be
      // identical.
      red[i] = 0x00FF0000u;
      green[i] = 0x0000FF00u;
    }
  CGaussianPyramid a, b;
  auto ra = Make32(64, 48, red), gb = Make32(64, 48, green);
  ASSERT_EQ(a.Build(ra.get()), 0u);
  ASSERT_EQ(b.Build(gb.get()), 0u);
  EXPECT_EQ(Levels32(a), Levels32(b));
  // An opaque blue half beside a transparent red half stays free of red.
  std::vector<uint32_t> half(32 * 16);
  // Column 8 of the first level reads source columns 14 to 18: the two clear taps take the blue of
  // the three opaque ones, and red has no way in.
  for (int32_t i = 0; i < 32 * 16; ++i) half[i] = (i % 32) < 16 ? 0x00FF0000u : 0xFF0000FFu;
  auto split = Make32(32, 16, half);
  ASSERT_EQ(a.Build(split.get()), 0u);
  for (const auto& level : Levels32(a))
    for (uint32_t p : level) ASSERT_EQ(p & 0x00FF0000u, 0u) << std::hex << p;
}

TEST(CGaussianPyramidTest, UpdateRectEqualsAFreshBuild) {
  std::mt19937 rng(4);
  for (int round = 0; round < 60; ++round) {
    const bool wide = round % 3 != 0;
    const int32_t w = 2 + static_cast<int32_t>(rng() % 90),
                  h = 2 + static_cast<int32_t>(rng() % 60);
    auto pixels = Patchy(rng, w, h);
    std::unique_ptr<CImageBase> source;
    if (wide) {
      source = Make32(w, h, pixels);
    } else {
      source = Make8(w, h, std::vector<uint8_t>(pixels.begin(), pixels.end()));
    }
    CGaussianPyramid kept;
    ASSERT_EQ(kept.Build(source.get()), 0u);
    // Change a rectangle, sometimes reaching past the image.
    const int32_t l = static_cast<int32_t>(rng() % (w + 4)) - 2,
                  t = static_cast<int32_t>(rng() % (h + 4)) - 2;
    IRect rect{l, t, l + 1 + static_cast<int32_t>(rng() % 12),
               t + 1 + static_cast<int32_t>(rng() % 12)};
    {
      CImNavBase nav(source.get(), nullptr);
      for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, h); ++y)
        for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, w); ++x) {
          if (wide) {
            reinterpret_cast<uint32_t*>(nav.RowBytes(y))[x] = rng() % 4 == 0 ? 0 : rng();
          } else {
            nav.RowBytes(y)[x] = static_cast<uint8_t>(rng());
          }
        }
    }
    ASSERT_EQ(kept.UpdateRect(source.get(), &rect), 0u);
    CGaussianPyramid fresh;
    ASSERT_EQ(fresh.Build(source.get()), 0u);
    ASSERT_EQ(kept.GetLevelCount(), fresh.GetLevelCount());
    // Deeper levels matter too: a tap reaches two pixels to each side, so the touched area is
    // wider than the halved rectangle and has to be widened again at each level.
    for (int32_t i = 0; i < fresh.GetLevelCount(); ++i) {
      if (wide) {
        ASSERT_EQ(Read32(kept.GetLevel(i)), Read32(fresh.GetLevel(i)))
            << "round " << round << " level " << i;
      } else {
        ASSERT_EQ(Read8(kept.GetLevel(i)), Read8(fresh.GetLevel(i)))
            << "round " << round << " level " << i;
      }
    }
  }
}

TEST(CGaussianPyramidTest, UpdateRectOutsideOrAfterTheSourceChanged) {
  std::mt19937 rng(5);
  auto source = Make32(40, 30, Patchy(rng, 40, 30));
  CGaussianPyramid pyramid;
  ASSERT_EQ(pyramid.Build(source.get()), 0u);
  const auto before = Levels32(pyramid);
  IRect away{50, 0, 60, 10};
  EXPECT_EQ(pyramid.UpdateRect(source.get(), &away), 0u);
  EXPECT_EQ(Levels32(pyramid), before);
  IRect partly{-5, -5, 3, 2};
  EXPECT_EQ(pyramid.UpdateRect(source.get(), &partly), 0u);
  EXPECT_EQ(Levels32(pyramid), before);

  // A source that grew is built afresh instead of being written past the levels.
  auto larger = Make32(130, 90, Patchy(rng, 130, 90));
  IRect all{0, 0, 130, 90};
  ASSERT_EQ(pyramid.UpdateRect(larger.get(), &all), 0u);
  CGaussianPyramid fresh;
  ASSERT_EQ(fresh.Build(larger.get()), 0u);
  EXPECT_EQ(Levels32(pyramid), Levels32(fresh));
  // An update of a pyramid never built builds it.
  CGaussianPyramid unbuilt;
  IRect some{3, 3, 9, 9};
  ASSERT_EQ(unbuilt.UpdateRect(larger.get(), &some), 0u);
  EXPECT_EQ(Levels32(unbuilt), Levels32(fresh));
}

TEST(CGaussianPyramidTest, Statuses) {
  CGaussianPyramid pyramid;
  // A null source is no error but leaves no levels. 25 comes back for an image without pixels or
  // without width, 5 for the CImage24.
  EXPECT_EQ(pyramid.Build(nullptr), 0u);
  EXPECT_EQ(pyramid.GetLevelCount(), 0);
  CImage none;
  EXPECT_EQ(pyramid.Build(&none), 25u);
  CImage flat(0, 5);
  EXPECT_EQ(pyramid.Build(&flat), 25u);
  CImage24 deep;
  ASSERT_EQ(deep.Create(8, 8), 0u);
  EXPECT_EQ(pyramid.Build(&deep), 5u);
  // Levels of a 16-bit source have their sizes and are left as made.
  CImage16 plane(9, 9);
  ASSERT_EQ(pyramid.Build(&plane), 0u);
  // 9 halves to 5, 3, 2 and 1, hence four levels, and the first has 5 * 5 = 25 pixels.
  ASSERT_EQ(pyramid.GetLevelCount(), 4);
  EXPECT_EQ(fixtures::Read16(pyramid.GetLevel(0)), std::vector<uint16_t>(25, 0));
  // Another depth than the levels' cannot be reduced into them.
  CImage colour(9, 9);
  ASSERT_EQ(pyramid.Build(&colour), 0u);
  CImage8 grey(9, 9);
  IRect rect{0, 0, 9, 9};
  // The sizes match here, so the 6 comes from the depth alone.
  EXPECT_EQ(pyramid.UpdateRect(&grey, &rect), 6u);
  EXPECT_EQ(pyramid.UpdateRect(nullptr, &rect), 0u);
  EXPECT_EQ(pyramid.UpdateRect(&none, &rect), 25u);
  pyramid.Clear();
  EXPECT_EQ(pyramid.GetLevelCount(), 0);
  EXPECT_EQ(pyramid.GetLevel(0), nullptr);
}

}  // namespace
