/*
 * Renders stencils into a 16-bit map and reads single pixels back to check what RenderMask writes:
 * coverage goes into the low byte and the high byte stays as it was. The fixture sets the canvas
 * size, from which stencil positions, map size and starting clip all follow. Each render gets a
 * fresh clip of the whole canvas, because RenderMask narrows the rectangle it is given. Together
 * the tests cover overlap, inversion, mirroring with averaging, ruler edges and stencils that add
 * nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// A stencil map of the fake host's canvas, every pixel `fill`.
std::unique_ptr<CImage16> NewMap(FakeStencilHost& host, uint16_t fill) {
  auto map = std::make_unique<CImage16>();
  EXPECT_EQ(map->Create(host.canvasSize.x, host.canvasSize.y), 0);
  CImNav16 nav(map.get());
  nav.Fill(fill);
  return map;
}

// Coordinates are map pixels from the top-left corner, and they must lie inside the map because
// this helper does not check them.
uint16_t MapAt(CImage16& map, int32_t x, int32_t y) {
  CImNav16 nav(&map);
  return nav.Row(y)[x];
}

IRect Whole(FakeStencilHost& host) { return {0, 0, host.canvasSize.x, host.canvasSize.y}; }

class FrisketMaskRenderTest : public ::testing::Test {
 protected:
  // Puts the canvas centre at (100, 80); the expected pixels below are worked out from it unless a
  // test resizes the canvas.
  void SetUp() override { host.canvasSize = {200, 160}; }

  // A bitmap stencil of the mask at a canvas point (from the canvas centre).
  std::unique_ptr<CFrisketWidget> Stencil(CImage8* mask, FPoint location) {
    auto w = std::make_unique<CFrisketWidget>();
    w->SetManager(&host);
    EXPECT_EQ(w->SetStencilImage(*mask), 0);
    w->SetLocation(location);
    return w;
  }

  FakeStencilHost host;
};

TEST_F(FrisketMaskRenderTest, OverlapsKeepTheLargerCoverageInEitherOrder) {
  // Low is centred at (90, 80) and spans x 70..110; high is centred at (110, 80) and spans x
  // 90..130. They share x 90..110, both over y 60..100.
  auto low = Stencil(MakeMask(40, 40, [](int, int) { return 100; }), {-10.0f, 0.0f});
  auto high = Stencil(MakeMask(40, 40, [](int, int) { return 200; }), {10.0f, 0.0f});
  auto first = NewMap(host, 0xAB00);
  auto second = NewMap(host, 0xAB00);
  IRect clip = Whole(host);
  ASSERT_EQ(low->RenderMask(*first, clip), 0);
  // RenderMask hands back the area it worked on: 70..110 x 60..100 grown by 2 pixels on each side.
  EXPECT_EQ(clip, (IRect{68, 58, 112, 102}));
  // Without this reset the second stencil would be cut off at the first one's area.
  clip = Whole(host);
  ASSERT_EQ(high->RenderMask(*first, clip), 0);
  clip = Whole(host);
  ASSERT_EQ(high->RenderMask(*second, clip), 0);
  clip = Whole(host);
  ASSERT_EQ(low->RenderMask(*second, clip), 0);
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(MapAt(*first, x, y), MapAt(*second, x, y));
  // Centre of the overlap, of the low stencil alone, outside both; the high byte untouched.
  EXPECT_EQ(MapAt(*first, 100, 80), 0xAB00 | 200);
  // Column 75 lies left of 90, where the high stencil begins.
  EXPECT_EQ(MapAt(*first, 75, 80), 0xAB00 | 100);
  EXPECT_EQ(MapAt(*first, 20, 20), 0xAB00);
}

TEST_F(FrisketMaskRenderTest, AnInvertedStencilCoversWhereItsMaskIsEmptyInsideItsRectangle) {
  // A ring: 0 in the middle 20 x 20, 255 around it.
  auto w = Stencil(
      MakeMask(40, 40,
               [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 0 : 255; }),
      {0.0f, 0.0f});
  // The empty middle of the mask lands on canvas 90..110 x 70..90, so after inversion coverage is
  // expected there and not in the ring around it.
  w->SetInverted(1);
  auto map = NewMap(host, 0x1200);
  IRect clip = Whole(host);
  ASSERT_EQ(w->RenderMask(*map, clip), 0);
  EXPECT_EQ(MapAt(*map, 100, 80), 0x1200 | 255);
  // Canvas column 85 is mask column 5, in the ring: its 255 inverts to 0.
  EXPECT_EQ(MapAt(*map, 85, 80), 0x1200);
  // Outside the mask's rectangle (80..120 x 60..100) nothing is written.
  for (int32_t x : {10, 60, 78, 122, 150}) EXPECT_EQ(MapAt(*map, x, 80), 0x1200) << x;
  for (int32_t y : {10, 58, 102, 150}) EXPECT_EQ(MapAt(*map, 100, y), 0x1200) << y;
}

TEST_F(FrisketMaskRenderTest, AMirroredStencilAveragesLikeTheUnmirrored) {
  // Must come before the maps are made, since they take their size from it; the centre is now
  // (200, 150).
  host.canvasSize = {400, 300};
  // Stripes one mask pixel wide: only averaging turns them into an even grey.
  auto make = [] { return MakeMask(400, 240, [](int x, int y) { return (x + y) % 2 ? 255 : 0; }); };
  auto plain = Stencil(make(), {0.0f, 0.0f});
  auto mirrored = Stencil(make(), {0.0f, 0.0f});
  // At 0.25 each canvas pixel spans 4 x 4 mask pixels, eight of them 255, so the average is about
  // 127. Picking single mask pixels would give 0 or 255 instead.
  ASSERT_EQ(plain->SetScale(0.25f, 0, 0), 0);
  ASSERT_EQ(mirrored->SetScale(0.25f, 0, 0), 0);
  ASSERT_EQ(mirrored->SetMirrorH(1), 0);
  auto a = NewMap(host, 0);
  auto b = NewMap(host, 0);
  IRect clip = Whole(host);
  ASSERT_EQ(plain->RenderMask(*a, clip), 0);
  clip = Whole(host);
  ASSERT_EQ(mirrored->RenderMask(*b, clip), 0);
  // 100 x 60 on the canvas around (200, 150): compare the inner part, mirrored about x = 200.
  for (int32_t y = 125; y < 175; ++y) {
    for (int32_t x = 160; x < 240; ++x) {
      const int va = MapAt(*a, x, y) & 255;
      // Pixel x covers x..x+1, so its mirror about 200 is 399 - x: 160 pairs with 239.
      const int vb = MapAt(*b, 399 - x, y) & 255;
      ASSERT_LE(std::abs(va - vb), 2) << x << "," << y;
      ASSERT_NEAR(va, 127, 8) << x << "," << y;
    }
  }
}

TEST_F(FrisketMaskRenderTest, RulersRasterWithEdgeCoverage) {
  host.zoom = 1.0f;
  auto ruler = std::make_unique<CFrisketWidget>();
  ruler->SetManager(&host);
  ruler->SetKind(FrisketKind::kRuler);
  ruler->SetRulerLength(100.0f);
  // The quarter pixel puts both ends of the ruler inside a pixel, so that partial coverage can be
  // measured.
  ruler->SetLocation({0.25f, 0.0f});
  auto straight = NewMap(host, 0x0100);
  IRect clip = Whole(host);
  ASSERT_EQ(ruler->RenderMask(*straight, clip), 0);
  // 100 x 65 centred on (100.25, 80): x 50.25..150.25, y 47.5..112.5.
  EXPECT_EQ(MapAt(*straight, 100, 80), 0x01FF);
  // Partly covered pixels get their covered share of 255, rounded: column 50 is covered from
  // 50.25, 0.75 x 255 = 191; column 150 up to 150.25, 0.25 x 255 = 64; row 47 from 47.5, 0.5 x 255
  // = 128.
  EXPECT_EQ(MapAt(*straight, 50, 80), 0x0100 | 191);
  EXPECT_EQ(MapAt(*straight, 150, 80), 0x0100 | 64);
  EXPECT_EQ(MapAt(*straight, 100, 47), 0x0100 | 128);
  EXPECT_EQ(MapAt(*straight, 100, 46), 0x0100);
  EXPECT_EQ(MapAt(*straight, 151, 80), 0x0100);

  // Nearly a half turn gives the same band.
  ASSERT_EQ(ruler->SetRotation(0.49999f, 0, 0), 0);
  auto turned = NewMap(host, 0x0100);
  clip = Whole(host);
  ASSERT_EQ(ruler->RenderMask(*turned, clip), 0);
  // The match is exact: the remaining tilt moves the band's ends by only about 50 x 2 pi x 0.00001
  // = 0.003 pixel, and that must not change a single value.
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(MapAt(*straight, x, y), MapAt(*turned, x, y));

  // A quarter turn stands the band up.
  ASSERT_EQ(ruler->SetRotation(0.25f, 0, 0), 0);
  auto upright = NewMap(host, 0);
  clip = Whole(host);
  ASSERT_EQ(ruler->RenderMask(*upright, clip), 0);
  // Upright, the band spans x 67.75..132.75 and y 30..130, so row 40 is inside, row 20 above it
  // and column 60 to its left.
  EXPECT_EQ(MapAt(*upright, 100, 40), 255);
  EXPECT_EQ(MapAt(*upright, 100, 20), 0);
  EXPECT_EQ(MapAt(*upright, 60, 80), 0);
}

TEST_F(FrisketMaskRenderTest, KindsWithoutCoverageAndSmallMasksAddNothing) {
  // Every pixel of this 16 x 7 mask is 255, so an untouched map can only come from its size.
  // RenderMask still reports success for it and for the circle.
  auto one = Stencil(MakeMask(16, 7, [](int, int) { return 255; }), {0.0f, 0.0f});
  auto circle = std::make_unique<CFrisketWidget>();
  circle->SetManager(&host);
  circle->SetKind(FrisketKind::kCircle);
  auto map = NewMap(host, 0);
  for (CFrisketWidget* w : {one.get(), circle.get()}) {
    IRect clip = Whole(host);
    ASSERT_EQ(w->RenderMask(*map, clip), 0);
  }
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(MapAt(*map, x, y), 0);
}

}  // namespace
