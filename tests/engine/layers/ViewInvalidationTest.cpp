// Which parts of the canvas view are repainted after a change, seen through a view widget that
// records its invalidations and scrolls: canvas rectangles mapped through flips and turns,
// rotated regions cut into slices, view changes and pans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CanvasTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewBounds.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/Geometry.h"
#include "framework/widgets/CRegion.h"

namespace {

bool RectCovers(const std::vector<IRect>& rects, int32_t x, int32_t y) {
  return std::any_of(rects.begin(), rects.end(), [&](const IRect& r) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
  });
}

// How far a point lies outside a convex polygon given clockwise or anticlockwise; <= 0 inside.
float OutsideDistance(const FPoint corners[4], FPoint p) {
  float area = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const FPoint a = corners[k], b = corners[(k + 1) % 4];
    area += a.x * b.y - b.x * a.y;
  }
  const float sign = area > 0.0f ? 1.0f : -1.0f;
  float worst = -1e9f;
  for (int k = 0; k < 4; ++k) {
    const FPoint a = corners[k], b = corners[(k + 1) % 4];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    worst = std::max(worst, -sign * cross / len);
  }
  return worst;
}

std::vector<IRect> RegionRects(const CRegion& region) {
  return std::vector<IRect>(region.begin(), region.end());
}

class CountingGuidesHost final : public CanvasSymmetryGuidesHost {
 public:
  bool AreGuidesShown() override { return true; }
  void ShowGuides(bool) override {}
  void InvalidateGuides(const IRect& rect) override {
    ++invalidations;
    last = rect;
  }
  int32_t invalidations = 0;
  IRect last{1, 1, 2, 2};
};

TEST(ViewInvalidation, CanvasRectsMapThroughTheViewRectangleAndFlips) {
  CanvasInViewport setup(100, 50, 400, 300);
  CCanvas& canvas = *setup.canvas;
  CCanvasDirtyRectUpdater& updater = canvas.GetUpdater();
  canvas.SetViewRect(IRect{30, 20, 130, 70});
  struct Case {
    uint32_t flipH, flipV;
    IRect in, out;
  };
  const Case cases[] = {
      {0, 0, {10, 0, 20, 5}, {40, 20, 50, 25}},
      {1, 0, {10, 0, 20, 5}, {110, 20, 120, 25}},  // columns 80..90 of the view rectangle
      {0, 1, {10, 0, 20, 5}, {40, 65, 50, 70}},
      {0, 0, {-10, -10, 5, 5}, {30, 20, 35, 25}},  // clipped to the canvas
      {0, 0, {200, 0, 300, 10}, {0, 0, 0, 0}},     // wholly outside
  };
  for (const Case& c : cases) {
    canvas.SetFlipHorizontal(c.flipH);
    canvas.SetFlipVertical(c.flipV);
    EXPECT_EQ(updater.CanvasRectToViewRect(c.in), c.out) << c.flipH << c.flipV << c.in.left;
  }
  canvas.SetFlipHorizontal(0);
  canvas.SetFlipVertical(0);
  setup.view.Forget();
  updater.InvalidateCanvasRect(IRect{200, 0, 300, 10}, 0);
  EXPECT_TRUE(setup.view.invalidated.empty()) << "outside the canvas nothing is repainted";
  updater.InvalidateCanvasRect(IRect{10, 0, 20, 5}, 0);
  EXPECT_EQ(setup.view.invalidated, (std::vector<IRect>{IRect{40, 20, 50, 25}}));

  CRegion region;
  ASSERT_EQ(updater.BuildRegion(IRect{3, 4, 50, 60}, region, 1), kStatusOk);
  EXPECT_EQ(RegionRects(region), (std::vector<IRect>{IRect{3, 4, 50, 60}}))
      << "unrotated: exactly the rectangle";
}

// A turned rectangle: the bounding rectangle of its corners, grown to whole pixels and held to
// the view.
TEST(ViewInvalidation, RotatedCanvasRectsGiveTheTurnedBounds) {
  CanvasInViewport setup(100, 60, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{150, 120, 250, 180});
  canvas.SetRotation(0.25f);
  // The whole canvas turned a quarter about (200, 150): 60 wide, 100 high.
  const IRect r = canvas.GetUpdater().CanvasRectToViewRect(IRect{0, 0, 100, 60});
  EXPECT_NEAR(r.left, 170, 1);
  EXPECT_NEAR(r.right, 231, 1);
  EXPECT_NEAR(r.top, 100, 1);
  EXPECT_NEAR(r.bottom, 201, 1);
  // Held to the view's pixels.
  canvas.SetViewRect(IRect{-40, 250, 60, 310});
  const IRect held = canvas.GetUpdater().CanvasRectToViewRect(IRect{0, 0, 100, 60});
  EXPECT_GE(held.left, 0);
  EXPECT_LE(held.bottom, 299);
}

// Outer slices cover every pixel of the turned rectangle; inner ones lie inside it, and a
// slice line that no edge crosses gives no inner slice.
TEST(ViewInvalidation, RotatedRegionsCoverOrLieInsideTheTurnedRectangle) {
  CanvasInViewport setup(100, 60, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{150, 120, 250, 180});
  const IRect rect{140, 110, 260, 190};
  for (float turns : {0.25f, 0.1f, 0.6f}) {
    canvas.SetRotation(turns);
    float xy[8];
    RotateRectCorners(rect, turns * kTurn, FPoint{200.0f, 150.0f}, xy);
    const FPoint corners[4] = {{xy[0], xy[1]}, {xy[2], xy[3]}, {xy[4], xy[5]}, {xy[6], xy[7]}};

    CRegion outer;
    ASSERT_EQ(canvas.GetUpdater().BuildRegion(rect, outer, 1), kStatusOk);
    const std::vector<IRect> covering = RegionRects(outer);
    EXPECT_LE(covering.size(), 10u);
    for (int32_t y = 0; y < 300; ++y) {
      for (int32_t x = 0; x < 400; ++x) {
        const FPoint centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        if (OutsideDistance(corners, centre) <= 0.0f) {
          ASSERT_TRUE(RectCovers(covering, x, y)) << turns << " at " << x << ", " << y;
        }
      }
    }

    CRegion inner;
    ASSERT_EQ(canvas.GetUpdater().BuildRegion(rect, inner, 0), kStatusOk);
    const std::vector<IRect> inside = RegionRects(inner);
    EXPECT_FALSE(inside.empty());
    EXPECT_LT(inside.size(), 10u) << "the top and bottom slice lines cross no edge";
    for (const IRect& r : inside) {
      for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
          const FPoint centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
          ASSERT_LE(OutsideDistance(corners, centre), 1.0f) << turns << " at " << x << ", " << y;
        }
      }
    }
  }
  // The region of a turned view is what a view change invalidates.
  setup.view.Forget();
  canvas.GetUpdater().InvalidateRegion(rect);
  CRegion expected;
  ASSERT_EQ(canvas.GetUpdater().BuildRegion(rect, expected, 1), kStatusOk);
  EXPECT_EQ(setup.view.invalidated, RegionRects(expected));
}

// Worked slices: the rectangle's corners turned about the view rectangle's centre (200, 150),
// the span from the top corner less a half to the bottom corner plus one cut at ten heights
// (each truncated), and each slice bounded by the crossings of the edges, or by the corners it
// holds: outer slices reach one pixel further each side, inner ones start one pixel in and end
// one pixel past the nearer crossing.
TEST(ViewInvalidation, TurnedRegionsAreTheWorkedSlices) {
  struct Case {
    float turns;
    IRect rect;
    std::vector<IRect> outer, inner;
  };
  const std::vector<int32_t> quarterRows{89, 101, 113, 125, 138, 150, 162, 174, 186, 198, 211};
  Case quarter{0.25f, {140, 110, 260, 190}, {}, {}};
  for (size_t i = 0; i < 10; ++i) {
    quarter.outer.push_back({159, quarterRows[i], 241, quarterRows[i + 1]});
    // The first and last lines meet no edge: no inner slice there.
    if (i > 0 && i < 9) quarter.inner.push_back({161, quarterRows[i], 241, quarterRows[i + 1]});
  }
  // An eighth of a turn: the corners at 200 +- 42.43 and 150 +- 42.43 apart, a diamond leaning
  // on its long sides; the inner bounds take the nearer crossing of each slice's two lines.
  const Case eighth{0.125f,
                    {160, 130, 240, 170},
                    {{177, 107, 194, 115},
                     {168, 115, 203, 124},
                     {160, 124, 211, 132},
                     {156, 132, 220, 141},
                     {161, 141, 229, 150},
                     {170, 150, 237, 158},
                     {178, 158, 243, 167},
                     {187, 167, 240, 176},
                     {196, 176, 231, 184},
                     {204, 184, 223, 193}},
                    {{179, 115, 194, 124},
                     {170, 124, 203, 132},
                     {163, 132, 211, 141},
                     {172, 141, 220, 150},
                     {180, 150, 229, 158},
                     {189, 158, 237, 167},
                     {198, 167, 231, 176},
                     {206, 176, 223, 184}}};
  CanvasInViewport setup(100, 60, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{150, 120, 250, 180});
  for (const Case& c : {quarter, eighth}) {
    canvas.SetRotation(c.turns);
    CRegion outer, inner;
    ASSERT_EQ(canvas.GetUpdater().BuildRegion(c.rect, outer, 1), kStatusOk);
    ASSERT_EQ(canvas.GetUpdater().BuildRegion(c.rect, inner, 0), kStatusOk);
    EXPECT_EQ(RegionRects(outer), c.outer) << c.turns;
    EXPECT_EQ(RegionRects(inner), c.inner) << c.turns;
  }
  // The canvas turned a quarter: its corners at x 170..230, y 100..200; a half pixel more on
  // the leading sides, one more on the trailing ones, rounded.
  canvas.SetRotation(0.25f);
  EXPECT_EQ(canvas.GetUpdater().CanvasRectToViewRect(IRect{0, 0, 100, 60}),
            (IRect{170, 100, 231, 201}));
}

// A pan of a turned view moves the pixels inside the view rectangle's inner slices and
// repaints, at the old place and at the new, what the outer slices of the canvas and its
// shadow hold beyond them.
TEST(ViewInvalidation, APanOfATurnedViewScrollsItsInnerSlices) {
  CanvasInViewport setup(100, 60, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{150, 120, 250, 180});
  canvas.SetRotation(0.25f);
  canvas.GetUpdater().OnViewChanged(0);
  // The shadow's offset (2, 2) turned with the view to (2, -2), grown by 9: it holds the view
  // rectangle, so it is the outer rectangle.
  ASSERT_EQ(canvas.GetUpdater().GetOuterRect(), (IRect{143, 109, 261, 187}));
  setup.view.Forget();
  canvas.GetUpdater().ScrollView(IPoint{160, 120});
  ASSERT_EQ(canvas.GetViewRect(), (IRect{160, 120, 260, 180}));
  ASSERT_EQ(setup.view.scrolls, 1);
  EXPECT_EQ(setup.view.scrollDelta, (IPoint{10, 0}));
  // The view rectangle turned: x 170..230, y 100..200, cut at 99.5 + 10.15 i.
  const int32_t viewRows[] = {99, 109, 119, 129, 140, 150, 160, 170, 180, 190, 201};
  std::vector<IRect> moved;
  for (int i = 1; i < 9; ++i) moved.push_back({171, viewRows[i], 231, viewRows[i + 1]});
  EXPECT_EQ(setup.view.scrolled, moved);
  // The outer rectangle turned: x 163..241, y 93..211, cut at 92.5 + 11.95 i.
  const int32_t outerRows[] = {92, 104, 116, 128, 140, 152, 164, 176, 188, 200, 212};
  std::vector<IRect> outer;
  for (int i = 0; i < 10; ++i) outer.push_back({162, outerRows[i], 242, outerRows[i + 1]});
  // What the repaint covers, pixel by pixel: the outer slices less the moved ones, at the old
  // place and again moved by the pan.
  const auto strip = [&](int32_t x, int32_t y) {
    return RectCovers(outer, x, y) && !RectCovers(moved, x, y);
  };
  int32_t strips = 0;
  for (int32_t y = 80; y < 230; ++y) {
    for (int32_t x = 150; x < 270; ++x) {
      strips += strip(x, y);
      ASSERT_EQ(RectCovers(setup.view.invalidated, x, y), strip(x, y) || strip(x - 10, y))
          << x << "," << y;
    }
  }
  EXPECT_GT(strips, 0);
}

TEST(ViewInvalidation, AViewChangeRepaintsTheCanvasAndItsShadow) {
  CountingGuidesHost guides;
  SetCanvasSymmetryGuidesHost(&guides);
  {
    CanvasInViewport setup(100, 80, 400, 300);
    CCanvas& canvas = *setup.canvas;
    canvas.SetViewRect(IRect{100, 100, 200, 180});
    guides.invalidations = 0;
    canvas.GetUpdater().OnViewChanged(0);
    // Shadow: the rectangle moved by (2, 2) and grown by 9 on every side.
    EXPECT_EQ(canvas.GetUpdater().GetShadowRect(), (IRect{93, 93, 211, 191}));
    EXPECT_EQ(canvas.GetUpdater().GetOuterRect(), (IRect{93, 93, 211, 191}));
    EXPECT_EQ(setup.view.invalidated, (std::vector<IRect>{IRect{93, 93, 211, 191}}));
    EXPECT_EQ(guides.invalidations, 1);
    EXPECT_TRUE(RectIsEmpty(guides.last)) << "all guides";

    setup.view.Forget();
    canvas.SetViewRect(IRect{});
    canvas.GetUpdater().OnViewChanged(0);
    EXPECT_TRUE(setup.view.invalidated.empty()) << "an empty view rectangle repaints nothing";
  }
  SetCanvasSymmetryGuidesHost(nullptr);
}

// A pan moves the pixels that stay and repaints the exposed strips and the shadow's edges at
// the old and the new place.
TEST(ViewInvalidation, APanScrollsTheCanvasAndRepaintsTheShadowAtBothPlaces) {
  CanvasInViewport setup(100, 80, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{100, 100, 200, 180});
  canvas.GetUpdater().OnViewChanged(0);
  setup.view.Forget();
  canvas.GetUpdater().ScrollView(IPoint{130, 100});
  EXPECT_EQ(canvas.GetViewRect(), (IRect{130, 100, 230, 180}));
  EXPECT_EQ(canvas.GetUpdater().GetShadowRect(), (IRect{123, 93, 241, 191}));
  ASSERT_EQ(setup.view.scrolls, 1);
  EXPECT_EQ(setup.view.scrolled, (std::vector<IRect>{IRect{100, 100, 200, 180}}));
  EXPECT_EQ(setup.view.scrollDelta, (IPoint{30, 0}));
  const std::vector<IRect>& inv = setup.view.invalidated;
  // The shadow's right edge at the old place and at the new one.
  EXPECT_TRUE(RectCovers(inv, 205, 150));
  EXPECT_TRUE(RectCovers(inv, 235, 150));
  // Its bottom edge, both places.
  EXPECT_TRUE(RectCovers(inv, 95, 185));
  EXPECT_TRUE(RectCovers(inv, 240, 185));
  // The canvas itself was moved, not repainted.
  EXPECT_FALSE(RectCovers(inv, 150, 140));
  EXPECT_EQ(setup.view.updates, 1);
}

TEST(ViewInvalidation, APanTheKeepInViewRuleBlocksMovesAndRepaintsNothing) {
  CanvasInViewport setup(800, 200, 400, 300);
  CCanvas& canvas = *setup.canvas;
  // Wider than the viewport: its left edge may go no further right than the centre line.
  canvas.SetViewRect(IRect{200, 50, 1000, 250});
  canvas.GetUpdater().OnViewChanged(0);
  const IRect shadow = canvas.GetUpdater().GetShadowRect();
  setup.view.Forget();
  canvas.GetUpdater().ScrollView(IPoint{230, 50});
  EXPECT_EQ(canvas.GetViewRect(), (IRect{200, 50, 1000, 250}));
  EXPECT_EQ(canvas.GetUpdater().GetShadowRect(), shadow);
  EXPECT_EQ(setup.view.scrolls, 0);
  EXPECT_TRUE(setup.view.invalidated.empty());
  EXPECT_EQ(setup.view.updates, 1) << "the view is still asked to update";
}

}  // namespace
