/*
 * Checks drawing of a turned and scaled image into a clipped box of a target. ReferenceTransformed
 * works the result out again pixel by pixel: it finds the box, walks it in steps of 1/65536 source
 * pixel and samples with the navigator, and random rounds must match it exactly. Other tests use
 * marked targets to tell untouched pixels from overwritten ones, and pin refused transforms, the
 * reported box, sources without area, sampling far outside the source and equal output for
 * different worker counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/ImageDraw.h"
#include "support/ImageFixtures.h"

using fixtures::Make32;
using fixtures::Read32;

namespace {

// Differs from 0 and from the source colours used beside it, so a pixel left alone can be told
// from one overwritten with a transparent sample.
constexpr uint32_t kMark = 0x11223344u;

// Colour interpolation drops the colour of a transparent pixel sampled on the grid.
std::vector<uint32_t> OnGrid(std::vector<uint32_t> pixels) {
  for (auto& p : pixels)
    if (p < 0x01000000u) p = 0;
  return pixels;
}

int64_t Round(float v) { return static_cast<int64_t>(v > 0 ? v + 0.5f : v - 0.5f); }

// DrawImageTransformed written out from the rule with the navigator's own sampler.
std::vector<uint32_t> ReferenceTransformed(CImage* target, CImage* source, float angle, float scale,
                                           float fx, float fy, bool blend) {
  // Starts from the target's present pixels, because those outside the box must survive; it
  // therefore has to run before the drawing under test.
  std::vector<uint32_t> out = Read32(target);
  const float inv = 1.0f / scale, s = std::sin(angle), c = std::cos(angle);
  const float hw = source->GetWidth() * 0.5f * scale, hh = source->GetHeight() * 0.5f * scale;
  const float ex = std::max(std::fabs(hw * c - hh * s), std::fabs(hw * c + hh * s));
  const float ey = std::max(std::fabs(hw * s + hh * c), std::fabs(hh * c - hw * s));
  const float W = target->GetWidth(), H = target->GetHeight();
  const float cx = W * fx, cy = H * fy;
  const int32_t l = Round(std::max(cx - ex - 2, 0.0f)), t = Round(std::max(cy - ey - 2, 0.0f));
  const int32_t r = Round(std::min(cx + ex + 2, W)), b = Round(std::min(cy + ey + 2, H));
  const float dx = cx - l, dy = cy - t;
  // Source position, in 1/65536 pixel, read by the box's first pixel: the inverse rotation and
  // scale applied to its offset from the centre. The 0.5 is there because whole positions mean
  // pixel centres, so a source 4 wide has its middle at 1.5.
  const int64_t x0 = Round(((source->GetWidth() * 0.5f - 0.5f) - (dx * c - dy * s) * inv) * 65536);
  const int64_t y0 = Round(((source->GetHeight() * 0.5f - 0.5f) - (dy * c + dx * s) * inv) * 65536);
  // Steps are rounded once and then multiplied, so their rounding error grows across the box.
  // Working out each position afresh in floats could give slightly different samples and break the
  // exact comparison.
  const int64_t colX = Round(c * inv * 65536), colY = Round(s * inv * 65536);
  const int64_t rowX = Round(-s * inv * 65536), rowY = Round(c * inv * 65536);
  CImNav nav(source);
  for (int32_t y = t; y < b; ++y) {
    for (int32_t x = l; x < r; ++x) {
      const int64_t px = x0 + (x - l) * colX + (y - t) * rowX;
      const int64_t py = y0 + (x - l) * colY + (y - t) * rowY;
      uint32_t sample = 0;
      nav.SampleBilinear(&sample, static_cast<int32_t>(px), static_cast<int32_t>(py));
      uint32_t& pixel = out[static_cast<size_t>(y) * target->GetWidth() + x];
      pixel = blend ? ColourOver(pixel, sample) : sample;
    }
  }
  return out;
}

TEST(ImageDrawTest, AngleZeroOnTheGridReproducesTheSource) {
  std::mt19937 rng(1);
  const auto pixels = fixtures::Noise32(rng, 17 * 11);
  auto source = Make32(17, 11, pixels);
  CImage target(17, 11);
  // The middle of a 17x11 source is at (8, 5) in pixel-centre terms, so this centre maps each
  // target pixel onto the same source pixel and nothing is mixed.
  ASSERT_EQ(DrawImageRotated(&target, source.get(), 0.0f, FPoint{8.5f - 0.5f, 5.5f - 0.5f},
                             IRect{0, 0, 17, 11}, false),
            0u);
  EXPECT_EQ(Read32(&target), OnGrid(pixels));

  // Half a pixel further every sample lies up and to the left: the first row and column fade
  // in from outside.
  auto opaque = Make32(4, 4, std::vector<uint32_t>(16, 0xFF808080u));
  CImage shifted(4, 4);
  ASSERT_EQ(
      DrawImageRotated(&shifted, opaque.get(), 0.0f, FPoint{2.0f, 2.0f}, IRect{0, 0, 4, 4}, false),
      0u);
  const auto out = Read32(&shifted);
  // Target (0, 0) reads (-0.5, -0.5), where one of four neighbours is inside: a quarter of 255
  // rounds to 0x40. Pixel (1, 0) has two inside, giving 0x80, and (1, 1) has all four.
  EXPECT_EQ(out[0] >> 24, 0x40u);
  EXPECT_EQ(out[1] >> 24, 0x80u);
  EXPECT_EQ(out[5], 0xFF808080u);
}

TEST(ImageDrawTest, BlendFlagDecidesWhatHappensOutsideTheSource) {
  auto source = Make32(6, 6, std::vector<uint32_t>(36, 0xFF00FF00u));
  for (const bool blend : {false, true}) {
    CImage target(20, 20);
    CImNav(&target).Fill(&kMark);
    ASSERT_EQ(
        DrawImageRotated(&target, source.get(), 0.7f, FPoint{10, 10}, IRect{0, 0, 20, 20}, blend),
        0u);
    const auto out = Read32(&target);
    // The box's corner lies outside the turned source.
    const uint32_t corner = out[static_cast<size_t>(5) * 20 + 5];
    const uint32_t middle = out[static_cast<size_t>(10) * 20 + 10];
    // The turned square reaches 3 * (cos 0.7 + sin 0.7), about 4.2 pixels, from the centre at 10,
    // so (5, 5) lies in the margin around it: sampled, but transparent.
    EXPECT_EQ(corner, blend ? kMark : 0u);
    EXPECT_EQ(middle, 0xFF00FF00u);
    // Far outside the box nothing is written.
    EXPECT_EQ(out[0], kMark);
  }
}

// Missing the clip counts as success, not as an error. With blending off even a transparent sample
// would replace a mark, so the final comparison shows that nothing was written.
TEST(ImageDrawTest, ClipThatMissesTheBoxWritesNothing) {
  auto source = Make32(6, 6, std::vector<uint32_t>(36, 0xFF00FF00u));
  CImage target(20, 20);
  CImNav(&target).Fill(&kMark);
  EXPECT_EQ(
      DrawImageRotated(&target, source.get(), 0.3f, FPoint{5, 5}, IRect{15, 15, 20, 20}, false),
      0u);
  EXPECT_EQ(
      DrawImageRotated(&target, source.get(), 0.3f, FPoint{500, 5}, IRect{0, 0, 20, 20}, false),
      0u);
  EXPECT_EQ(Read32(&target), std::vector<uint32_t>(400, kMark));
}

TEST(ImageDrawTest, TransformedMatchesTheRule) {
  std::mt19937 rng(4);
  for (int round = 0; round < 60; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 30),
                  h = 1 + static_cast<int32_t>(rng() % 30);
    // Sources of one alpha take the paired fast path; mixed ones the colour interpolation.
    auto pixels = fixtures::Noise32(rng, static_cast<size_t>(w) * h);
    if (round % 3 != 0)
      for (auto& p : pixels) p = (p & 0x00FFFFFFu) | (round % 3 == 1 ? 0xFF000000u : 0x80000000u);
    auto source = Make32(w, h, pixels);
    auto target = Make32(40, 30, fixtures::Noise32(rng, 1200));
    const float angle = static_cast<float>(rng() % 1000) / 100.0f - 5.0f;
    const float scale = 0.2f + static_cast<float>(rng() % 300) / 100.0f;
    // Runs from -0.1 to about 1.14, so the centre may lie outside the target and the box may be
    // cut off by its edges.
    const float fx = static_cast<float>(rng() % 100) / 80.0f - 0.1f;
    const float fy = static_cast<float>(rng() % 100) / 80.0f - 0.1f;
    const bool blend = (rng() & 1) != 0;
    const auto expected =
        ReferenceTransformed(target.get(), source.get(), angle, scale, fx, fy, blend);
    IRect changed;
    ASSERT_EQ(
        DrawImageTransformed(target.get(), source.get(), angle, scale, fx, fy, &changed, blend),
        0u);
    ASSERT_EQ(Read32(target.get()), expected) << "round " << round;
  }
}

TEST(ImageDrawTest, ScaleTwoDoublesAboutTheCentreAndReportsTheBox) {
  auto source = Make32(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u));
  CImage target(20, 20);
  IRect changed;
  ASSERT_EQ(DrawImageTransformed(&target, source.get(), 0.0f, 2.0f, 0.5f, 0.5f, &changed, false),
            0u);
  // Half of 4 pixels at scale 2 is 4, plus a margin of 2, about the centre at 10: 10 - 6 = 4 and
  // 10 + 6 = 16.
  EXPECT_EQ(changed, (IRect{4, 4, 16, 16}));
  const auto out = Read32(&target);
  // Eight pixels across are covered; the samples of the outer ring fade at the edges.
  EXPECT_EQ(out[static_cast<size_t>(10) * 20 + 7], 0xFFFF0000u);
  EXPECT_EQ(out[static_cast<size_t>(10) * 20 + 12], 0xFFFF0000u);
  EXPECT_EQ(out[static_cast<size_t>(10) * 20 + 4], 0u);
  EXPECT_EQ(out[0], 0u);

  // The box is reported even when the target cannot be drawn into.
  CImage8 grey(20, 20);
  EXPECT_EQ(DrawImageTransformed(&grey, source.get(), 0.0f, 2.0f, 0.5f, 0.5f, &changed, false), 5u);
  EXPECT_EQ(changed, (IRect{4, 4, 16, 16}));
  // DrawImageBilinear lays the samples over what is there.
  auto base = Make32(20, 20, std::vector<uint32_t>(400, kMark));
  ASSERT_EQ(DrawImageBilinear(base.get(), source.get(), 0.0f, 2.0f, 0.5f, 0.5f, &changed), 0u);
  EXPECT_EQ(Read32(base.get())[static_cast<size_t>(10) * 20 + 4], kMark);
  EXPECT_EQ(Read32(base.get())[static_cast<size_t>(10) * 20 + 10], 0xFFFF0000u);
}

TEST(ImageDrawTest, UnusableTransformsAreRefused) {
  auto source = Make32(8, 8, std::vector<uint32_t>(64, 0xFFFF0000u));
  CImage target(16, 16);
  CImNav(&target).Fill(&kMark);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 1e-6 and 1e-38 are positive and finite but refused too: their inverses step a million source
  // pixels or more per target pixel.
  for (const float scale : {0.0f, -1.0f, -0.0f, nan, inf, -inf, 1e-6f, 1e-38f}) {
    IRect changed{1, 2, 3, 4};
    EXPECT_EQ(DrawImageTransformed(&target, source.get(), 0.3f, scale, 0.5f, 0.5f, &changed, false),
              6u)
        << scale;
    EXPECT_EQ(changed, IRect{});
  }
  IRect changed;
  EXPECT_EQ(DrawImageTransformed(&target, source.get(), nan, 1.0f, 0.5f, 0.5f, &changed, false),
            6u);
  EXPECT_EQ(DrawImageTransformed(&target, source.get(), 0.0f, 1.0f, inf, 0.5f, &changed, false),
            6u);
  EXPECT_EQ(DrawImageRotated(&target, source.get(), inf, FPoint{8, 8}, IRect{0, 0, 16, 16}, false),
            6u);
  EXPECT_EQ(
      DrawImageRotated(&target, source.get(), 0.0f, FPoint{nan, 8}, IRect{0, 0, 16, 16}, false),
      6u);
  EXPECT_EQ(Read32(&target), std::vector<uint32_t>(256, kMark));
  // Huge but finite scales and centres stay in range.
  EXPECT_EQ(DrawImageTransformed(&target, source.get(), 0.3f, 3e38f, 0.5f, 0.5f, &changed, false),
            0u);
  EXPECT_EQ(changed, (IRect{0, 0, 16, 16}));
  EXPECT_EQ(DrawImageTransformed(&target, source.get(), 0.3f, 1.0f, 1e30f, -1e30f, &changed, false),
            0u);
  EXPECT_EQ(DrawImageRotated(&target, source.get(), 0.3f, FPoint{-1e30f, 3e38f},
                             IRect{0, 0, 16, 16}, false),
            0u);
}

// A source with pixels but no width or no height has nothing to sample: the box comes out
// transparent (or unchanged when blending), and nothing outside the source block is read.
TEST(ImageDrawTest, SourcesWithoutWidthOrHeightSampleAsTransparent) {
  for (const IPoint size : {IPoint{0, 6}, IPoint{6, 0}, IPoint{0, 0}}) {
    CImage source(size.x, size.y);
    // The image counts as allocated even with zero area, so a check for missing pixels does not
    // catch these sources.
    ASSERT_TRUE(source.IsAllocated());
    for (const bool blend : {false, true}) {
      CImage target(16, 16);
      CImNav(&target).Fill(&kMark);
      // 0.28125 * 16 puts the centre at 4.5. A source of width 0 has its middle at -0.5, so target
      // column x reads column x - 5, and 5 and 6 land on 0 and 1.
      IRect changed;
      // Centres half a pixel off the grid put pairs of samples on columns and rows 0 and 1.
      ASSERT_EQ(
          DrawImageTransformed(&target, &source, 0.0f, 1.0f, 0.28125f, 0.28125f, &changed, blend),
          0u);
      ASSERT_EQ(
          DrawImageRotated(&target, &source, 0.0f, FPoint{9.5f, 9.5f}, IRect{0, 0, 16, 16}, blend),
          0u);
      const auto pixels = Read32(&target);
      for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
          const uint32_t p = pixels[static_cast<size_t>(y) * 16 + x];
          EXPECT_TRUE(p == kMark || (!blend && p == 0u)) << x << "," << y;
        }
      }
    }
  }
}

TEST(ImageDrawTest, WideSamplerAgreesWithTheNavigator) {
  std::mt19937 rng(8);
  for (int round = 0; round < 20; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 12),
                  h = 1 + static_cast<int32_t>(rng() % 12);
    auto image = Make32(w, h, fixtures::Noise32(rng, static_cast<size_t>(w) * h));
    CImNav nav(image.get());
    for (int i = 0; i < 2000; ++i) {
      // Positions run from two pixels before the image to two past it, so inner, edge and outside
      // samples can all occur.
      const int32_t x = static_cast<int32_t>(rng() % ((w + 4) << 16)) - (2 << 16);
      const int32_t y = static_cast<int32_t>(rng() % ((h + 4) << 16)) - (2 << 16);
      uint32_t expected = 0;
      nav.SampleBilinear(&expected, x, y);
      ASSERT_EQ(SampleBilinearWide(nav, x, y), expected) << x << "," << y;
    }
    // 2^40 is column 2^24 in 1/65536 steps, far outside. Its low 32 bits are 0, so cutting it down
    // to 32 bits would wrongly sample column 0.
    EXPECT_EQ(SampleBilinearWide(nav, int64_t{1} << 40, 0), 0u);
    EXPECT_EQ(SampleBilinearWide(nav, 0, -(int64_t{1} << 40)), 0u);
  }
}

TEST(ImageDrawTest, BandedDrawingEqualsUnbanded) {
  std::mt19937 rng(12);
  auto pixels = fixtures::Noise32(rng, 300 * 260);
  // Of every 50 rows 40 become opaque and 10 keep mixed alpha, so the drawing passes through both
  // kinds.
  for (size_t i = 0; i < pixels.size(); ++i)
    if ((i / 300) % 50 < 40) pixels[i] |= 0xFF000000u;
  auto source = Make32(300, 260, pixels);
  const auto background = fixtures::Noise32(rng, 400 * 300);
  for (const bool blend : {false, true}) {
    std::vector<std::vector<uint32_t>> results;
    for (const int32_t workers : {1, 3, 8}) {
      WorkerJob::SetWorkerCount(workers);
      // Each run starts from the same background; otherwise blending would build on the run before
      // and the results could not be compared.
      auto target = Make32(400, 300, background);
      IRect changed;
      ASSERT_EQ(DrawImageTransformed(target.get(), source.get(), 0.3f, 0.9f, 0.45f, 0.55f, &changed,
                                     blend),
                0u);
      results.push_back(Read32(target.get()));
    }
    WorkerJob::SetWorkerCount(1);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
  }
}

}  // namespace
