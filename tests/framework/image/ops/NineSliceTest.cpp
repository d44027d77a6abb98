#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/image/ops/Resample.h"
#include "support/ImageFixtures.h"

using fixtures::Make32;
using fixtures::Read32;

namespace {

constexpr uint32_t kSliceMark = 0x5A5A5A5Au;

std::vector<uint32_t> Crop(CImageBase* image, const IRect& r) {
  std::vector<uint32_t> out;
  CImNav nav(image);
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) out.push_back(nav.Row(y)[x]);
  return out;
}

// What stretching the source rectangle `from` to the size of `to` gives on its own.
std::vector<uint32_t> Stretched(CImageBase* source, const IRect& from, const IRect& to) {
  CImage alone(to.right - to.left, to.bottom - to.top);
  CImNav t(&alone), s(source, &from);
  EXPECT_EQ(ResampleImage(&t, &s, false), 0u);
  return Read32(&alone);
}

std::unique_ptr<CImage> Noise(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  return Make32(w, h, fixtures::Noise32(rng, static_cast<size_t>(w) * h));
}

TEST(NineSliceTest, GeometryTable) {
  struct Case {
    int32_t w, h, W, H, cw, ch;
  };
  const Case cases[] = {
      {30, 30, 100, 20, 10, 10},  // side edges and centre have no height
      {30, 30, 10, 10, 5, 5},     // corners only, limited by the target
      {30, 30, 60, 60, 10, 10},   // all nine slices
      {31, 32, 7, 50, 3, 10},     // narrow corners: the centre still reads the middle third
      {5, 2, 40, 9, 1, 0},        // rows too few for corners: only the columns slice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H);
    auto source = Noise(c.w, c.h, static_cast<uint32_t>(c.w * 100 + c.W));
    CImage target(c.W, c.H);
    CImNav(&target).Fill(&kSliceMark);
    ASSERT_EQ(ResampleImageNineSlice(&target, source.get(), false), 0u);
    const int32_t W = c.W, H = c.H, w = c.w, h = c.h, cw = c.cw, ch = c.ch;
    // Corners are the source's own pixels.
    EXPECT_EQ(Crop(&target, {0, 0, cw, ch}), Crop(source.get(), {0, 0, cw, ch}));
    EXPECT_EQ(Crop(&target, {W - cw, 0, W, ch}), Crop(source.get(), {w - cw, 0, w, ch}));
    EXPECT_EQ(Crop(&target, {0, H - ch, cw, H}), Crop(source.get(), {0, h - ch, cw, h}));
    EXPECT_EQ(Crop(&target, {W - cw, H - ch, W, H}), Crop(source.get(), {w - cw, h - ch, w, h}));
    // Edges and the centre are their source rectangles stretched.
    const IRect slices[][2] = {
        {{cw, 0, W - cw, ch}, {cw, 0, w - cw, ch}},
        {{cw, H - ch, W - cw, H}, {cw, h - ch, w - cw, h}},
        {{W - cw, ch, W, H - ch}, {w - cw, ch, w, h - ch}},
        {{0, ch, cw, H - ch}, {0, ch, cw, h - ch}},
        {{cw, ch, W - cw, H - ch}, {w / 3, h / 3, w - w / 3, h - h / 3}},
    };
    for (const auto& s : slices)
      EXPECT_EQ(Crop(&target, s[0]), Stretched(source.get(), s[1], s[0]));
    // The slices cover the target exactly once: nothing is left marked.
    for (uint32_t p : Read32(&target)) ASSERT_NE(p, kSliceMark);
  }
}

TEST(NineSliceTest, SmallTargetWritesOnlyItsCorners) {
  auto source = Noise(30, 30, 4);
  CImage target(10, 10);
  CImNav(&target).Fill(&kSliceMark);
  ASSERT_EQ(ResampleImageNineSlice(&target, source.get(), true), 0u);
  std::vector<uint32_t> expected;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x)
      expected.push_back(
          Crop(source.get(), {0, 0, 30, 30})[(y < 5 ? y : y + 20) * 30 + (x < 5 ? x : x + 20)]);
  EXPECT_EQ(Read32(&target), expected);
}

TEST(NineSliceTest, TilingRepeatsEachSliceFromItsTopLeft) {
  auto source = Noise(9, 9, 8);
  CImage target(20, 14);
  ASSERT_EQ(ResampleImageNineSlice(&target, source.get(), true), 0u);
  const auto src = Crop(source.get(), {0, 0, 9, 9});
  const auto out = Read32(&target);
  auto at = [&](int32_t x, int32_t y) { return out[static_cast<size_t>(y) * 20 + x]; };
  // cw = ch = 3; the centre (3, 3)-(17, 11) repeats the middle third (3, 3)-(6, 6).
  for (int32_t y = 3; y < 11; ++y)
    for (int32_t x = 3; x < 17; ++x)
      ASSERT_EQ(at(x, y), src[(3 + (y - 3) % 3) * 9 + 3 + (x - 3) % 3]) << x << "," << y;
  // The top edge (3, 0)-(17, 3) repeats (3, 0)-(6, 3).
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 3; x < 17; ++x) ASSERT_EQ(at(x, y), src[y * 9 + 3 + (x - 3) % 3]);
  // Into 8 bits the tiles take the mean of red, green and blue.
  CImage8 grey(20, 14);
  ASSERT_EQ(ResampleImageNineSlice(&grey, source.get(), true), 0u);
  const uint32_t p = src[4 * 9 + 4];
  EXPECT_EQ(fixtures::Read8(&grey)[4 * 20 + 4],
            (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3);
}

TEST(NineSliceTest, ThreeSliceStretchesOneWayAndKeepsTheEnds) {
  auto source = Noise(12, 9, 3);
  CImage target(12, 30);
  ASSERT_EQ(ResampleImageThreeSlice(&target, source.get(), false, false), 0u);
  // ch = 3: the top and bottom three rows are exact (box resampling at equal size copies).
  EXPECT_EQ(Crop(&target, {0, 0, 12, 3}), Crop(source.get(), {0, 0, 12, 3}));
  EXPECT_EQ(Crop(&target, {0, 27, 12, 30}), Crop(source.get(), {0, 6, 12, 9}));
  EXPECT_EQ(Crop(&target, {0, 3, 12, 27}), Stretched(source.get(), {0, 3, 12, 6}, {0, 3, 12, 27}));

  CImage wide(40, 9);
  ASSERT_EQ(ResampleImageThreeSlice(&wide, source.get(), true, true), 0u);
  // cw = 4: the ends are exact, the middle repeats columns 4 to 7.
  EXPECT_EQ(Crop(&wide, {0, 0, 4, 9}), Crop(source.get(), {0, 0, 4, 9}));
  EXPECT_EQ(Crop(&wide, {36, 0, 40, 9}), Crop(source.get(), {8, 0, 12, 9}));
  const auto src = Crop(source.get(), {0, 0, 12, 9});
  const auto out = Read32(&wide);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 4; x < 36; ++x) ASSERT_EQ(out[y * 40 + x], src[y * 12 + 4 + (x - 4) % 4]);
}

TEST(NineSliceTest, MissingAndUnusableImages) {
  auto source = Noise(9, 9, 1);
  CImage target(20, 20);
  CImage none;
  EXPECT_EQ(ResampleImageNineSlice(nullptr, source.get(), false), 6u);
  EXPECT_EQ(ResampleImageNineSlice(&target, nullptr, true), 6u);
  EXPECT_EQ(ResampleImageThreeSlice(&target, nullptr, false, false), 6u);
  EXPECT_EQ(ResampleImageNineSlice(&target, &none, false), 6u);
  EXPECT_EQ(ResampleImageThreeSlice(&target, &none, true, false), 24u);
  // An allocated source without pixels has nothing to tile from.
  CImage empty(0, 0);
  EXPECT_EQ(ResampleImageNineSlice(&target, &empty, true), 6u);
}

}  // namespace
