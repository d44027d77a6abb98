// The tracing image drawn over the view: its strength and the wash beside it, tiles under a
// flip, a very wide image, bands on 1, 3 and 8 workers against one piece, and golden views.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TracingTestSupport.h"
#include "support/GoldenImage.h"
#include "support/ImageFixtures.h"

namespace trace60test {
namespace {

using namespace tracingmsg;

uint32_t Red(uint32_t p) { return (p >> 16) & 255u; }

class TracingDrawTest : public TracingStand {
 protected:
  // The overlay alone over a view image of one colour, the view at the origin.
  std::unique_ptr<CImage> Overlay(uint32_t background, bool turned = false) {
    const IRect shown = Canvas()->GetViewRect();
    const int32_t w = turned ? view.GetWidth() : shown.right - shown.left;
    const int32_t h = turned ? view.GetHeight() : shown.bottom - shown.top;
    auto image = std::make_unique<CImage>(w, h);
    CImNav nav(image.get());
    nav.Fill(&background);
    const IRect rect{0, 0, w, h};
    EXPECT_EQ(
        turned ? Tracing().DrawOverlayTransformed(rect, nav) : Tracing().DrawOverlay(rect, nav),
        kStatusOk);
    return image;
  }
  static uint32_t At(CImage& image, int32_t x, int32_t y) { return CImNav(&image).Row(y)[x]; }
  std::string Golden(const char* name) {
    return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
  }
};

TEST_F(TracingDrawTest, FullOpacityKeepsTheViewVisibleAndWashesBesideTheImageTowardsWhite) {
  MakePainting(100, 80);
  // A 10 x 10 image, half white and half black, at scale 1 in the middle of the canvas.
  auto* image = new CImage(10, 10);
  {
    CImNav nav(image);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) nav.Row(y)[x] = x < 5 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  Show(image, 3, 1.0f);
  float scale = 1.0f;
  ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
  std::unique_ptr<CImage> out = Overlay(0x80000000u);
  // Beside the image: black moved 220/255 of the way to white, its alpha kept.
  EXPECT_EQ(At(*out, 2, 3), 0x80DCDCDCu);
  EXPECT_EQ(At(*out, 99, 79), 0x80DCDCDCu);
  // On white image pixels the same; on black ones the image at 121/256 over white: 135, then
  // 220/255 of the way from the view's black.
  EXPECT_EQ(At(*out, 52, 42), 0x80DCDCDCu);
  EXPECT_EQ(At(*out, 47, 42), 0x80757575u);
  // A white view never turns darker than the image's darkest trace.
  out = Overlay(0xFFFFFFFFu);
  EXPECT_EQ(At(*out, 47, 42), 0xFF979797u);
  EXPECT_EQ(At(*out, 2, 3), 0xFFFFFFFFu);

  // Opacity 0 leaves the view; hidden, or without a view, nothing is drawn.
  float none = 0.0f;
  ASSERT_EQ(Send(kOpacity, Ptr(&none)), 0);
  out = Overlay(0xFF123456u);
  EXPECT_EQ(At(*out, 47, 42), 0xFF123456u);
  float full = 1.0f;
  ASSERT_EQ(Send(kOpacity, Ptr(&full)), 0);
  ASSERT_EQ(Send(kShown, 0), 0);
  EXPECT_FALSE(Tracing().IsDrawn());
  out = Overlay(0xFF123456u);
  EXPECT_EQ(At(*out, 47, 42), 0xFF123456u);
  // No pixels: 5.
  CImage empty;
  empty.SetPooled(1);
  Tracing().SetImage(&empty);
  CImage target(4, 4);
  CImNav nav(&target);
  EXPECT_EQ(Tracing().DrawOverlay(IRect{0, 0, 4, 4}, nav), kStatusNoMemory);
  EXPECT_EQ(Tracing().DrawOverlayTransformed(IRect{0, 0, 4, 4}, nav), kStatusNoMemory);
  Tracing().SetImage(nullptr);
}

TEST_F(TracingDrawTest, TilesRepeatAcrossTheWholeViewUnderAHorizontalFlip) {
  MakePainting(40, 30);
  Show(PatternImage(8, 6), 4, 1.0f);
  float scale = 1.0f;
  ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
  std::unique_ptr<CImage> plain = Overlay(0xFF000000u);
  Place(1.0f, 0.0f, {0, 0}, true, false);
  std::unique_ptr<CImage> flipped = Overlay(0xFF000000u);
  const uint32_t wash = 0xFFDCDCDCu;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      EXPECT_NE(At(*flipped, x, y), wash) << "traced everywhere: " << x << ", " << y;
      if (x + 8 < 40) {
        EXPECT_EQ(At(*flipped, x, y), At(*flipped, x + 8, y)) << x << ", " << y;
      }
      // Mirrored about the view's edges: pixel x shows what the unflipped pixel 40 - x shows.
      if (x > 0) {
        EXPECT_EQ(At(*flipped, x, y), At(*plain, 40 - x, y)) << x << ", " << y;
      }
    }
  }
  // Flipped both ways and turned, the tiles still cover the canvas.
  Place(1.0f, 0.25f, {0, 0}, true, true);
  std::unique_ptr<CImage> turned = Overlay(0xFF000000u, true);
  const FPoint centre = Canvas()->CanvasToView(FPoint{20.0f, 15.0f});
  EXPECT_NE(At(*turned, RoundHalfAway(centre.x), RoundHalfAway(centre.y)), wash);
}

TEST_F(TracingDrawTest, AVeryWideImageMapsWithoutOverflow) {
  MakePainting(400, 300);
  Show(PatternImage(40000, 100), 1, 1.0f);
  std::unique_ptr<CImage> out = Overlay(0xFF000000u);
  // Inside fit: 40000 wide onto 400, 100 pixels of image a view pixel; the band of the image
  // is one view pixel high in the middle and the red ramp runs across it.
  const int32_t y = 150;
  uint32_t last = 0;
  for (int32_t x = 0; x < 400; x += 20) {
    const uint32_t red = Red(At(*out, x, y));
    EXPECT_GE(red, last) << x;
    last = red;
  }
  EXPECT_GT(Red(At(*out, 399, y)), Red(At(*out, 0, y)) + 60);
  // Sampled at the far right the image gives its last columns' red.
  const uint32_t right = Tracing().SampleAtCanvas({398.0f, 150.0f});
  EXPECT_GE(Red(right), 250u);
  EXPECT_EQ(right >> 24, 0xFFu);
}

TEST_F(TracingDrawTest, BandsOnAnyNumberOfWorkersDrawAsOnePiece) {
  MakePainting(150, 110, {10, 8}, {200, 150});
  struct Case {
    const char* what;
    int32_t mode;
    float zoom;
    float turns;
    bool flipH;
    bool flipV;
  };
  const Case cases[] = {
      {"inside fit", 1, 1.0f, 0.0f, false, false},
      {"tiles, zoomed and flipped", 4, 1.3f, 0.0f, true, true},
      {"inside fit, turned", 1, 0.9f, 0.1f, false, false},
      {"tiles, turned and flipped", 4, 1.0f, 0.3f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tracing().SetImage(nullptr);
    Show(PatternImage(33, 21), c.mode, 0.9f);
    float scale = 1.7f;
    ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
    IPoint offset{-7, 5};
    ASSERT_EQ(Send(kOffset, Ptr(&offset)), 0);
    Place(c.zoom, c.turns, {10, 8}, c.flipH, c.flipV);
    std::unique_ptr<CImage> one;
    {
      WorkerScope workers(1);
      one = RenderView();
    }
    for (const int32_t n : {3, 8}) {
      WorkerScope workers(n);
      std::unique_ptr<CImage> banded = RenderView();
      EXPECT_EQ(fixtures::Read32(banded.get()), fixtures::Read32(one.get())) << n << " workers";
    }
    // The overlay is there at all.
    ASSERT_EQ(Send(kShown, 0), 0);
    std::unique_ptr<CImage> bare = RenderView();
    EXPECT_NE(fixtures::Read32(bare.get()), fixtures::Read32(one.get()));
  }
}

TEST_F(TracingDrawTest, GoldenViewsOfATracedCanvas) {
  MakePainting(120, 90, {20, 15}, {160, 120});
  // A soft-edged picture: opaque in the middle, fading out towards its sides.
  auto* image = new CImage(48, 24);
  {
    CImNav nav(image);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const int32_t edge = std::min(std::min(x, 47 - x), std::min(y, 23 - y));
        const uint32_t a = edge >= 4 ? 255u : static_cast<uint32_t>(60 + edge * 48);
        nav.Row(y)[x] = a << 24 | (PatternPixel(x, y, 48, 24) & 0xFFFFFFu);
      }
  }
  Show(image, 1, 1.0f);
  std::unique_ptr<CImage> plain = RenderView();
  EXPECT_TRUE(golden::MatchesGolden(*plain, Golden("tracing_inside_fit")));
  float scale = 1.5f;
  ASSERT_EQ(Send(kScale, Ptr(&scale)), 0);
  int32_t tile = 4;
  ASSERT_EQ(Send(kScaleMode, Ptr(&tile)), 0);
  Place(1.0f, 0.08f, {20, 15});
  std::unique_ptr<CImage> turned = RenderView();
  EXPECT_TRUE(golden::MatchesGolden(*turned, Golden("tracing_tiles_turned")));
}

}  // namespace
}  // namespace trace60test
