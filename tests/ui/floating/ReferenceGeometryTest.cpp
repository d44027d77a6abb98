/*
 * Pins down the arithmetic behind the reference panes with worked numbers: picture and card sizes,
 * tilt, pan limits, hit zones, point mapping, zooming and starting places. The refgeom functions
 * are called directly with plain sizes and points, so no pane or widget is needed. Pan offsets are
 * in picture pixels, while views and cards are in shown pixels, and many expected values are
 * conversions between the two. Only the tilt test touches shared state, the C library's random
 * sequence, which it seeds itself before drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "ui/floating/references/ReferenceGeometry.h"

namespace {

TEST(ReferenceGeometry, NewPicturesFitInto320KeepingTheirAspect) {
  // Pictures are shrunk but never enlarged, so 200 by 100 stays as it is. The shorter side is
  // rounded: 10 * 320 / 321 gives 10, and 1 * 320 / 4000 gives 0, so a very thin picture can get
  // an empty side.
  struct Case {
    IPoint picture;
    IPoint shown;
  } cases[] = {
      {{640, 480}, {320, 240}}, {{200, 100}, {200, 100}}, {{100, 1000}, {32, 320}},
      {{320, 320}, {320, 320}}, {{321, 10}, {320, 10}},   {{1, 4000}, {0, 320}},
  };
  for (const Case& c : cases) {
    const IPoint got = refgeom::FitDisplaySize(c.picture, refgeom::kDisplayFit);
    EXPECT_EQ(got, c.shown) << c.picture.x << " x " << c.picture.y;
  }
}

TEST(ReferenceGeometry, TiltFollowsTheMixOfThreeDrawsAndStaysInItsRange) {
  // Worked values of the mix; three zero draws give the scrap's fixed tilt.
  const struct {
    uint32_t r0, r1, r2;
    float tilt;
  } draws[] = {{1, 2, 3, 0.049901723861694336f},
               {0, 0, 0, -0.04452013596892357f},
               {41, 18467, 6334, 0.0755859985947609f}};
  // Exact equality is meant: a change in the mix or in the order of the float operations shows up
  // here.
  for (const auto& d : draws) EXPECT_EQ(refgeom::TiltFromRandom(d.r0, d.r1, d.r2), d.tilt);

  std::srand(1234);
  std::set<float> seen;
  for (int i = 0; i < 2000; ++i) {
    const float t = refgeom::RandomTilt();
    EXPECT_GE(t, -0.1f);
    EXPECT_LT(t, 0.1f);
    seen.insert(t);
  }
  // A few repeats among 2000 draws are allowed, but a generator stuck on a small set of values
  // fails.
  EXPECT_GT(seen.size(), 1900u);
  // Seeding again with the same number must repeat the first tilt, so the tilt depends on nothing
  // but the C library's sequence.
  std::srand(1234);
  const float first = refgeom::RandomTilt();
  std::srand(1234);
  EXPECT_EQ(refgeom::RandomTilt(), first);
}

TEST(ReferenceGeometry, TheLargestDrawStaysBelowTheUpperEnd) {
  // These draws mix to all ones in the low 28 bits, which would round to 0.1f itself.
  const float top = refgeom::TiltFromRandom(0, 0, 0x7D43FC16u);
  // The range is half-open, so the largest mix must land just under 0.1f and not on it.
  EXPECT_LT(top, 0.1f);
  EXPECT_GT(top, 0.0999999f);
}

TEST(ReferenceGeometry, CardsKeepThe120MinimumWithTheirAspect) {
  // The ratio comes from the aspect, not from the wanted size. For 70 by 50 with aspect 50 by 30,
  // the width rises to 120 and the height becomes 72, still too small; the height then rises to
  // 120 and the width becomes 200.
  struct Case {
    IPoint wanted;
    IPoint aspect;
    IPoint card;
  } cases[] = {
      {{70, 50}, {50, 30}, {200, 120}},    // both small: the height decides last
      {{50, 100}, {30, 80}, {120, 320}},   // narrow: the width goes to 120
      {{300, 60}, {280, 40}, {840, 120}},  // only the height is short
      {{400, 300}, {380, 280}, {400, 300}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refgeom::LimitCardSize(c.wanted, c.aspect), c.card) << c.wanted.x;
  // A drag back to the centre asks for a card of nothing: 120 on the shorter side.
  EXPECT_EQ(refgeom::LimitCardSizeReal({0.0f, 0.0f}, {340.0f, 260.0f}), (IPoint{157, 120}));
  // The shorter side gets the 120 and the other follows: 120 * 300 / 200 = 180.
  EXPECT_EQ(refgeom::LimitCardSizeReal({0.0f, 0.0f}, {200.0f, 300.0f}), (IPoint{120, 180}));
}

TEST(ReferenceGeometry, GestureCardsStopAt1000) {
  // The longer side stops at 1000 and the other keeps the ratio: 1000 * 200 / 300 rounds to 667.
  // The minimum of 120 still holds for gestures.
  EXPECT_EQ(refgeom::LimitGestureCardSize({3000.0f, 2000.0f}, {300.0f, 200.0f}),
            (IPoint{1000, 667}));
  EXPECT_EQ(refgeom::LimitGestureCardSize({2000.0f, 3000.0f}, {200.0f, 300.0f}),
            (IPoint{667, 1000}));
  EXPECT_EQ(refgeom::LimitGestureCardSize({30.0f, 20.0f}, {300.0f, 200.0f}), (IPoint{180, 120}));
  EXPECT_EQ(refgeom::LimitGestureCardSize({450.0f, 300.0f}, {300.0f, 200.0f}), (IPoint{450, 300}));
}

TEST(ReferenceGeometry, OffsetsLeaveAtMostAThirdBesideThePicture) {
  // 600 wide shown 300 wide: a third of the view is 200 picture pixels.
  EXPECT_FLOAT_EQ(refgeom::ClampedOffset({300, 200}, {600, 400}, 1.0f, {1000.0f, 0.0f}).x, 200.0f);
  EXPECT_FLOAT_EQ(refgeom::ClampedOffset({300, 200}, {600, 400}, 1.0f, {-1000.0f, 0.0f}).x,
                  -200.0f);
  const FPoint z3 = refgeom::ClampedOffset({300, 200}, {600, 400}, 3.0f, {5000.0f, 5000.0f});
  // At 1.5 shown pixels per picture pixel, the limit is 600 - 133.3 = 466.7. The second term is
  // twice the empty third because both the view's width and its empty part are taken off.
  EXPECT_NEAR(z3.x, 600.0f - 2.0f * 100.0f / 1.5f, 1e-3f);
  // The third of 200 is cut to a whole 66, giving 400 - 88 = 312; an exact third would give about
  // 311.1 and miss the tolerance.
  EXPECT_NEAR(z3.y, 400.0f - 2.0f * 66.0f / 1.5f, 1e-3f);
  EXPECT_EQ(refgeom::ClampedOffset({300, 200}, {600, 400}, 2.0f, {10.0f, 20.0f}),
            (FPoint{10.0f, 20.0f}));
}

TEST(ReferenceGeometry, HitZonesOverTheCardAndStrip) {
  // A 220 x 170 card with the strip out 30 pixels below it.
  const IRect area{0, 0, 220, 200};
  // Zones 0 to 7 run clockwise from the top left corner in a border 10 pixels deep, 8 is the card
  // and 9 the strip, which starts 10 above the card's bottom at 170. Points are rounded first, so
  // -0.4 is still inside and -0.6 is not; the right and bottom ends are outside.
  struct Case {
    FPoint at;
    int32_t zone;
  } cases[] = {
      {{5, 5}, 0},     {{110, 5}, 1},   {{215, 5}, 2},    {{215, 100}, 3}, {{215, 195}, 4},
      {{110, 195}, 5}, {{5, 195}, 6},   {{5, 100}, 7},    {{110, 100}, 8}, {{110, 160}, 8},
      {{110, 161}, 9}, {{110, 189}, 9}, {{-0.6f, 5}, -1}, {{220, 5}, -1},  {{110, 200}, -1},
      {{10, 10}, 8},   {{210, 190}, 9}, {{-0.4f, 5}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refgeom::HitZone(c.at, area, 170), c.zone) << c.at.x << ", " << c.at.y;
  // The table starts at zone -1, hence the index zone + 1. Opposite corners share a cursor, as do
  // the four edges.
  const int32_t cursors[] = {-1, 3, 6, 4, 6, 3, 6, 4, 6, 7, 7};
  for (int32_t zone = -1; zone <= 9; ++zone)
    EXPECT_EQ(refgeom::ZoneCursor(zone), cursors[zone + 1]) << zone;
}

TEST(ReferenceGeometry, FrameAndPicturePointsMapBothWays) {
  const IPoint picture{600, 400};
  const IPoint shown{300, 200};
  // Frame points include a 10 pixel border. Half size times zoom 2 is one to one, so x is 100 +
  // (60 - 10) = 150 and y is 50 + (30 - 10) = 70.
  const FPoint q = refgeom::FrameToImage({60.0f, 30.0f}, picture, shown, 2.0f, {100.0f, 50.0f});
  EXPECT_FLOAT_EQ(q.x, 150.0f);
  EXPECT_FLOAT_EQ(q.y, 70.0f);
  const FPoint back = refgeom::ImageToFrame(q, picture, shown, 2.0f, {100.0f, 50.0f});
  EXPECT_FLOAT_EQ(back.x, 60.0f);
  EXPECT_FLOAT_EQ(back.y, 30.0f);
  // Beyond the view: clamped to the shown image.
  const FPoint far = refgeom::ImageToFrame({5000.0f, -80.0f}, picture, shown, 1.0f, {});
  EXPECT_EQ(far, (FPoint{300.0f, 0.0f}));
  // An empty shown size has no scale to divide by and gives this fixed point instead.
  EXPECT_EQ(refgeom::FrameToImage({1, 1}, picture, {0, 0}, 1.0f, {}), (FPoint{-1.0f, 0.0f}));
}

TEST(ReferenceGeometry, ZoomingOutStopsAtOneAndInHasNoBound) {
  float zoom = 1.5f;
  FPoint pan{10.0f, 10.0f};
  // Positive x lowers the zoom, which is held at 1. The pan may go negative, here to about -56.7,
  // since no offset limit is applied.
  refgeom::ZoomBy(&zoom, &pan, {100.0f, 0.0f}, {400, 200});  // 100 pixels left
  EXPECT_FLOAT_EQ(zoom, 1.0f);
  // The picture point at the centre stays put: 10 + 200 / 1.5 = pan + 200 / 1.
  EXPECT_NEAR(pan.x, 10.0f + 200.0f / 1.5f - 200.0f, 1e-3f);
  zoom = 1.0f;
  pan = {};
  // 5000 pixels of negative x add 100 to the zoom. The pan moves on both axes to hold the centre,
  // though the 30 of vertical motion has no part in it.
  refgeom::ZoomBy(&zoom, &pan, {-5000.0f, 30.0f}, {400, 200});
  EXPECT_FLOAT_EQ(zoom, 101.0f);
  EXPECT_NEAR(pan.x, 200.0f - 200.0f / 101.0f, 1e-3f);
  EXPECT_NEAR(pan.y, 100.0f - 100.0f / 101.0f, 1e-3f);
  // Vertical motion alone changes nothing.
  zoom = 2.0f;
  pan = {5.0f, 5.0f};
  refgeom::ZoomBy(&zoom, &pan, {0.0f, 40.0f}, {400, 200});
  EXPECT_FLOAT_EQ(zoom, 2.0f);
  EXPECT_NEAR(pan.x, 5.0f, 1e-4f);
}

TEST(ReferenceGeometry, PanningTurnsTheMotionBackByTheRotation) {
  EXPECT_EQ(refgeom::PanBy({1.0f, 2.0f}, {3.0f, -4.0f}, 0.0f), (FPoint{4.0f, -2.0f}));
  const float quarter = 1.57079632679f;
  // The motion is turned by minus the angle before it is added, so a rightward drag on a card
  // turned a quarter moves the pan along negative y.
  const FPoint turned = refgeom::PanBy({}, {10.0f, 0.0f}, quarter);
  EXPECT_NEAR(turned.x, 0.0f, 1e-4f);
  EXPECT_NEAR(turned.y, -10.0f, 1e-4f);
}

TEST(ReferenceGeometry, TitleTopsAndInitialPlaces) {
  const struct {
    float size;
    int32_t top;
  } tops[] = {{9.0f, 15},  {10.4f, 15}, {10.6f, 14}, {12.0f, 13},
              {13.0f, 12}, {14.0f, 12}, {8.0f, 12}};
  // The size is rounded before the choice, which parts 10.4 from 10.6. Sizes below 9 get the same
  // 12 as large ones.
  for (const auto& t : tops) EXPECT_EQ(refgeom::TitleTop(t.size), t.top) << t.size;

  const IPoint root{1000, 800};
  // Places are centres given as fractions of the root: (320 + 26) / 2 = 173 pixels, or 0.173 of
  // 1000. The second argument changes the margins added to the picture's size.
  const FPoint none = refgeom::InitialLocation({320, 240}, -1, root);
  EXPECT_FLOAT_EQ(none.x, (320.0f + 26.0f) / 2.0f / 1000.0f);
  EXPECT_FLOAT_EQ(none.y, (240.0f + 104.0f) / 2.0f / 800.0f);
  const FPoint top = refgeom::InitialLocation({320, 240}, 1, root);
  EXPECT_FLOAT_EQ(top.y, (240.0f + 152.0f) / 2.0f / 800.0f);
  const FPoint left = refgeom::InitialLocation({320, 240}, 3, root);
  EXPECT_FLOAT_EQ(left.x, (320.0f + 146.0f) / 2.0f / 1000.0f);
  EXPECT_FLOAT_EQ(left.y, (240.0f + 32.0f) / 2.0f / 800.0f);
}

}  // namespace
