/*
 * Checks the shadow and the glow a widget can carry, through their bounds, falloff tables and
 * drawn pixels. An effect is attached by SetEffectBehind or SetEffectFront, which builds it for
 * the owner's rectangle; a Canvas then draws it alone and reads pixels back in widget coordinates.
 * SetRadius, SetClipToWidget and SetOutsideOnly store a value for the next build, so they come
 * before attaching or are followed by OnEffectChanged or SetOffset. SetOffset and SetOpacity work
 * on an attached effect at once. The table tests call BuildKernels directly, and the glow's
 * channel arithmetic is tested on single pixels through AddGlowPixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "EffectTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"

namespace shadowtest {
namespace {

using widgettest::Add;
using widgettest::Ring;
using widgettest::TestImage;
using widgettest::Text;

using effecttest::Canvas;

// A plain widget without an image, so its effects follow the rectangle. It sits at (10, 20) in its
// parent, which is the step from an effect's own coordinates to the owner's outer bounds.
struct Owner {
  explicit Owner(int32_t w = 100, int32_t h = 50) : tree(400, 300) {
    widget = Add<CWidget>(&tree.root, 10, 20, w, h);
  }
  widgettest::Tree tree;
  CWidget* widget;
};

TEST(ShadowEffect, DefaultsAndBoundsOfARectangularShadow) {
  Owner owner;
  auto* shadow = new CWidgetEffectShadow();
  EXPECT_EQ(shadow->GetTypeTag(), WidgetTag("shfx"));
  EXPECT_EQ(shadow->GetOpacity(), 200u);
  EXPECT_EQ(shadow->GetColour(), 0xFF000000u);
  EXPECT_EQ(shadow->GetRadius(), 7.0f);
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  // g = 15: the rectangle grown by 15, then moved by the offsets (8, 8).
  EXPECT_EQ(Text(shadow->GetBounds()), "-7,-7,123,73");
  // The shadow's left edge is 0 - 15 + 8 = -7 and its right edge 100 + 15 + 8 = 123. That box
  // already contains the widget, so the outer bounds are the same box moved by (10, 20).
  EXPECT_EQ(Text(owner.widget->GetOuterBounds()), "3,13,133,93");
  EXPECT_FALSE(shadow->IsShaped());

  auto* glow = new CWidgetEffectGlow();
  EXPECT_EQ(glow->GetTypeTag(), WidgetTag("glfx"));
  EXPECT_EQ(glow->GetOpacity(), 100u);
  EXPECT_EQ(glow->GetColour(), 0xFFFFFF00u);
  ASSERT_EQ(owner.widget->SetEffectFront(glow, 0, 0), 0u);
  // The glow grows the rectangle by 22 and has no offset, so it is even on all four sides.
  EXPECT_EQ(Text(glow->GetBounds()), "-22,-22,122,72");

  // Clip to the widget cuts the bounds to its rectangle.
  shadow->SetClipToWidget(1);
  ASSERT_EQ(owner.widget->OnEffectChanged(shadow, 0), 0u);
  EXPECT_EQ(Text(shadow->GetBounds()), "0,0,100,50");
}

TEST(ShadowEffect, AnOwnerWithoutARectangleLeavesTheBoundsAlone) {
  // Without a rectangle nothing is built: attaching succeeds, the effect's bounds stay empty, and
  // the outer bounds are the content's alone.
  Owner owner(0, 0);
  auto* shadow = new CWidgetEffectShadow();
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  EXPECT_TRUE(RectIsEmpty(shadow->GetBounds()));
  EXPECT_EQ(Text(owner.widget->GetOuterBounds()), Text(owner.widget->GetContentBounds()));
  Canvas canvas(40, 40, {20, 20});
  EXPECT_EQ(canvas.Draw(shadow), 0u);
  EXPECT_EQ(canvas.AtLocal(0, 0), 0xFFFFFFFFu);
  // A rectangle that goes empty later keeps the bounds of the last rebuild.
  ASSERT_EQ(owner.widget->SetSize(20, 10, 0), 0u);
  ASSERT_EQ(owner.widget->RebuildEffects(), 0u);
  EXPECT_EQ(Text(shadow->GetBounds()), "-7,-7,43,33");
  // A width of 0 is enough to make the rectangle empty, though the height is still 10. The bounds
  // that remain are those of the 20 x 10 size, with the right edge at 20 + 15 + 8 = 43.
  ASSERT_EQ(owner.widget->SetSize(0, 10, 0), 0u);
  ASSERT_EQ(owner.widget->RebuildEffects(), 0u);
  EXPECT_EQ(Text(shadow->GetBounds()), "-7,-7,43,33");
}

TEST(ShadowEffect, FalloffTablesFollowTheGaussianToOneUnitInTheLastPlace) {
  Owner owner;
  auto* shadow = new CWidgetEffectShadow();
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  // References to the effect's own tables, so the checks after the second BuildKernels see the new
  // contents.
  const CMemBlockT<float>& h = shadow->HorizontalFalloff();
  const CMemBlockT<float>& v = shadow->VerticalFalloff();
  // Each table spans its side plus the growth of 15 at both ends: 100 + 30 and 50 + 30.
  ASSERT_EQ(h.GetSize(), 130u);
  ASSERT_EQ(v.GetSize(), 80u);
  // s = 24.5, n = 25 (the half goes away from zero), step = 3.5 / 24.5.
  const float step = 3.5f / 24.5f;
  for (const CMemBlockT<float>* table : {&h, &v}) {
    const auto size = static_cast<int32_t>(table->GetSize());
    const float* f = table->GetData();
    // The slopes mirror each other: i = 0 is the peak, at entries 24 and size - 25, and i = 24 is
    // the outermost entry at either end. There t = 24 / 7 = 3.43 and the value is about 0.0028,
    // within the bound of 0.01 checked below.
    for (int32_t i = 0; i < 25; ++i) {
      // The product is rounded to float before it is widened, because a limit of one unit in the
      // last place leaves little room for a differently rounded t.
      const double t = static_cast<double>(static_cast<float>(i) * step);
      const auto reference = static_cast<float>(std::exp(-t * t / 2.0));
      for (const int32_t at : {24 - i, size - 25 + i}) {
        const float got = f[at];
        EXPECT_LE(std::fabs(got - reference), std::nextafter(reference, 2.0f) - reference)
            << "entry " << at;
      }
    }
    for (int32_t i = 25; i < size - 25; ++i) EXPECT_EQ(f[i], 1.0f) << i;
    EXPECT_LT(f[0], 0.01f);
  }
  // A table shorter than twice n rises over half of it only.
  ASSERT_EQ(shadow->BuildKernels(5, 1), 0u);
  // A side of 5 slopes over 3 entries and peaks in the middle one; a side of 1 is the peak alone.
  EXPECT_EQ(h.GetSize(), 5u);
  EXPECT_EQ(h.GetData()[2], 1.0f);
  EXPECT_EQ(h.GetData()[0], h.GetData()[4]);
  EXPECT_EQ(v.GetData()[0], 1.0f);
  // Sizes below 1 change nothing.
  EXPECT_EQ(shadow->BuildKernels(0, 7), 0u);
  EXPECT_EQ(h.GetSize(), 5u);
}

// Radius 1 gives s = 3.5, so one table entry per unit of the Gaussian (step 1) and n = 4 (the
// half rounds up); radius 0.5 gives s = 1.75, step 2 and n = 2. An odd side rises over the
// ceiling of half of it, so its middle entry is the peak, shared by both slopes.
TEST(ShadowEffect, OddSidesFallOffOverTheCeilingOfTheirHalf) {
  const float e0 = 1.0f, e1 = 0.60653066f /* exp(-1/2) */, e2 = 0.13533528f /* exp(-2) */,
              e3 = 0.011108997f /* exp(-9/2) */;
  struct Case {
    float radius;
    int32_t side;
    std::vector<float> table;
  };
  // For side 9 and radius 1, n = 4 is less than the ceiling of 5, so entries 0 to 3 slope, entry 4
  // is flat and the way down starts at 5. An even side such as 4 has no single middle: each half
  // ends in its own peak, giving 1 twice.
  const Case cases[] = {
      {1.0f, 1, {e0}},
      {1.0f, 3, {e1, e0, e1}},
      {1.0f, 5, {e2, e1, e0, e1, e2}},
      {1.0f, 7, {e3, e2, e1, e0, e1, e2, e3}},
      // Past twice n the count binds: four sloped entries, the rest flat.
      {1.0f, 9, {e3, e2, e1, e0, 1.0f, e0, e1, e2, e3}},
      {0.5f, 7, {e2, e0, 1.0f, 1.0f, 1.0f, e0, e2}},
      {1.0f, 4, {e1, e0, e0, e1}},
  };
  for (const Case& c : cases) {
    // Not attached to a widget, so the test owns it. The tables need the radius and the two sides,
    // but no owner.
    auto shadow = std::make_unique<CWidgetEffectShadow>();
    shadow->SetRadius(c.radius);
    // The same side across and down: both tables follow one rule.
    ASSERT_EQ(shadow->BuildKernels(c.side, c.side), 0u);
    for (const CMemBlockT<float>* table :
         {&shadow->HorizontalFalloff(), &shadow->VerticalFalloff()}) {
      ASSERT_EQ(table->GetSize(), c.table.size());
      for (size_t i = 0; i < c.table.size(); ++i) {
        EXPECT_NEAR(table->GetData()[i], c.table[i], 1e-6f)
            << "radius " << c.radius << " side " << c.side << " entry " << i;
      }
    }
  }
}

TEST(ShadowEffect, RadiusZeroIsAHardCopyAtTheOffset) {
  Owner owner(30, 20);
  auto* shadow = new CWidgetEffectShadow();
  shadow->SetRadius(0.0f);
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  // Full opacity replaces the default of 200, so the copy comes out as exact black.
  ASSERT_EQ(shadow->SetOpacity(255, 0), 0u);
  EXPECT_EQ(Text(shadow->GetBounds()), "8,8,38,28");
  // Local (0, 0) sits at canvas pixel (5, 5), so the canvas covers -5 to 54 across and -5 to 44
  // down. Radius 0 grows nothing: the shadow is the 30 x 20 rectangle moved by (8, 8).
  Canvas canvas(60, 50, {5, 5});
  ASSERT_EQ(canvas.Draw(shadow), 0u);
  for (int32_t y = -5; y < 45; ++y) {
    for (int32_t x = -5; x < 55; ++x) {
      const bool inside = x >= 8 && x < 38 && y >= 8 && y < 28;
      ASSERT_EQ(canvas.AtLocal(x, y), inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
    }
  }
}

TEST(ShadowEffect, ClipAndOutsideOnlyKeepTheShadowOnTheirSideOfTheWidget) {
  struct Case {
    const char* name;
    uint32_t clip;
    uint32_t outside;
    bool drawsInside;
    bool drawsOutside;
  };
  // The row without limits is the control: it proves that this shadow reaches both sides, so a
  // side missing in the other rows comes from the flag.
  const Case cases[] = {
      {"no clip", 0, 0, true, true},
      {"clip to widget", 1, 0, true, false},
      {"outside only", 0, 1, false, true},
  };
  for (const Case& c : cases) {
    Owner owner(30, 20);
    auto* shadow = new CWidgetEffectShadow();
    shadow->SetRadius(2.0f);
    shadow->SetClipToWidget(c.clip);
    shadow->SetOutsideOnly(c.outside);
    ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
    ASSERT_EQ(shadow->SetOffset({3, 3}, 0), 0u);
    Canvas canvas(60, 50, {10, 10});
    ASSERT_EQ(canvas.Draw(shadow), 0u);
    // A pixel that is no longer the canvas's white counts as drawn, on whichever side of the
    // widget's 30 x 20 rectangle it lies.
    bool inside = false, outside = false;
    for (int32_t y = -10; y < 40; ++y) {
      for (int32_t x = -10; x < 50; ++x) {
        if (canvas.AtLocal(x, y) == 0xFFFFFFFFu) continue;
        (x >= 0 && x < 30 && y >= 0 && y < 20 ? inside : outside) = true;
      }
    }
    EXPECT_EQ(inside, c.drawsInside) << c.name;
    EXPECT_EQ(outside, c.drawsOutside) << c.name;
  }
}

// A ring-shaped image widget: its shaped shadow follows the ring, and outside-only leaves the
// ring's opaque pixels alone while the hole shows the shadow.
TEST(ShadowEffect, AShapedShadowFollowsTheImagesAlpha) {
  widgettest::Tree tree(100, 100);
  CImWidget* ring = Add<CImWidget>(&tree.root, 30, 30, 21, 21);
  ASSERT_EQ(ring->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
  auto* shadow = new CWidgetEffectShadow();
  shadow->SetRadius(1.0f);
  shadow->SetOutsideOnly(1);
  // The image is set before the effect, so attaching already finds an alpha to follow.
  ASSERT_EQ(ring->SetEffectBehind(shadow, 0, 0), 0u);
  ASSERT_TRUE(shadow->IsShaped());
  ASSERT_EQ(shadow->SetOffset({2, 2}, 0), 0u);
  ASSERT_EQ(shadow->SetOpacity(255, 0), 0u);
  // Radius 1 grows the box by 2: the left edge is 0 - 2 + 2 = 0 and the right 21 + 2 + 2 = 25.
  EXPECT_EQ(Text(shadow->GetBounds()), "0,0,25,25");
  Canvas canvas(40, 40, {5, 5});
  ASSERT_EQ(canvas.Draw(shadow), 0u);
  int drawnInHole = 0;
  for (int32_t y = 0; y < 21; ++y) {
    for (int32_t x = 0; x < 21; ++x) {
      const uint32_t p = canvas.AtLocal(x, y);
      // The fully opaque pixels must stay untouched; one with less alpha may show the shadow and
      // is counted when it does.
      if (Ring(x, y) >> 24 == 255) {
        EXPECT_EQ(p, 0xFFFFFFFFu) << "over the ring at " << x << "," << y;
      } else if (p != 0xFFFFFFFFu) {
        ++drawnInHole;
      }
    }
  }
  EXPECT_GT(drawnInHole, 0);
  // Far outside the ring's shadow nothing is drawn; just below-right of the ring it is.
  EXPECT_EQ(canvas.AtLocal(0, 0), 0xFFFFFFFFu);
  // Row 21 is the first one below the image, reached through the growth and the offset of 2. The
  // white pixel at (0, 0) lies inside the bounds too, so it is the ring's shape that keeps it
  // clear.
  EXPECT_NE(canvas.AtLocal(12, 21), 0xFFFFFFFFu);
}

TEST(ShadowEffect, AnImageSmallerThanTheWidgetCountsAsTransparentPastItsEdge) {
  widgettest::Tree tree(100, 100);
  CImWidget* widget = Add<CImWidget>(&tree.root, 10, 10, 8, 8);
  ASSERT_EQ(
      widget->SetImage(new TestImage(4, 4, [](int32_t, int32_t) { return 0xFF000000u; }), 0, 0),
      0u);
  // The image widget may size itself to its image; the effect is rebuilt with the widget
  // larger than the image.
  ASSERT_EQ(widget->SetSize(8, 8, 0), 0u);
  auto* shadow = new CWidgetEffectShadow();
  // With radius 0 and no offset the shadow is the image's alpha itself, so its edge must fall
  // exactly between columns 3 and 4.
  shadow->SetRadius(0.0f);
  ASSERT_EQ(widget->SetEffectBehind(shadow, 0, 0), 0u);
  ASSERT_EQ(shadow->SetOffset({0, 0}, 0), 0u);
  ASSERT_EQ(shadow->SetOpacity(255, 0), 0u);
  ASSERT_TRUE(shadow->IsShaped());
  Canvas canvas(8, 8, {0, 0});
  ASSERT_EQ(canvas.Draw(shadow), 0u);
  EXPECT_EQ(canvas.AtLocal(3, 3), 0xFF000000u);
  EXPECT_EQ(canvas.AtLocal(4, 3), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.AtLocal(7, 7), 0xFFFFFFFFu);
}

// The plane is kept while the same shape is set again, and made afresh for any change of the
// alpha, the radius or (outside only) the offset: each drawing equals a fresh widget's.
std::vector<uint32_t> CanvasPixels(Canvas& canvas) {
  std::vector<uint32_t> out;
  // Rows are fetched one by one through Row, so the comparison does not depend on how the image
  // lays them out in memory.
  CImNav nav(&canvas.image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  }
  return out;
}

TEST(ShadowEffect, ASetShapeIsBlurredOnceAndAnyChangeBlursAgain) {
  // Opaque from (6, 6) to the lower right and as large as the ring's image, so the size alone
  // cannot reveal the change.
  const auto dot = [](int32_t x, int32_t y) { return x >= 6 && y >= 6 ? 0xFF000000u : 0u; };
  // The reference: a new tree, widget and effect for each call, with no plane from an earlier
  // drawing to fall back on. The image goes to that widget, so each call is given a new one. The
  // checks are EXPECT because ASSERT cannot be used in a lambda that returns a value.
  const auto draw = [](CImage* image, float radius, IPoint offset) {
    widgettest::Tree tree(100, 100);
    CImWidget* widget = Add<CImWidget>(&tree.root, 20, 20, 21, 21);
    EXPECT_EQ(widget->SetImage(image, 0, 0), 0u);
    auto* shadow = new CWidgetEffectShadow();
    shadow->SetRadius(radius);
    shadow->SetOutsideOnly(1);
    EXPECT_EQ(widget->SetEffectBehind(shadow, 0, 0), 0u);
    EXPECT_EQ(shadow->SetOffset(offset, 0), 0u);
    EXPECT_EQ(shadow->SetOpacity(255, 0), 0u);
    Canvas canvas(40, 40, {5, 5});
    EXPECT_EQ(canvas.Draw(shadow), 0u);
    return CanvasPixels(canvas);
  };
  widgettest::Tree tree(100, 100);
  CImWidget* widget = Add<CImWidget>(&tree.root, 20, 20, 21, 21);
  ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
  auto* shadow = new CWidgetEffectShadow();
  shadow->SetRadius(2.0f);
  shadow->SetOutsideOnly(1);
  ASSERT_EQ(widget->SetEffectBehind(shadow, 0, 0), 0u);
  ASSERT_EQ(shadow->SetOffset({2, 2}, 0), 0u);
  ASSERT_EQ(shadow->SetOpacity(255, 0), 0u);
  // Draws the one long-lived shadow, whose kept plane is being tested, onto a new canvas.
  const auto now = [&] {
    Canvas canvas(40, 40, {5, 5});
    EXPECT_EQ(canvas.Draw(shadow), 0u);
    return CanvasPixels(canvas);
  };
  const auto ring = now();
  ASSERT_EQ(ring, draw(new TestImage(21, 21, Ring), 2.0f, {2, 2}));
  // The same picture again, as a pane's frame at each opening.
  ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
  ASSERT_EQ(widget->Refresh(0), 0u);
  EXPECT_EQ(now(), ring);
  // Another alpha of the same size.
  ASSERT_EQ(widget->SetImage(new TestImage(21, 21, dot), 0, 0), 0u);
  ASSERT_EQ(widget->Refresh(0), 0u);
  const auto dotted = now();
  EXPECT_NE(dotted, ring);
  EXPECT_EQ(dotted, draw(new TestImage(21, 21, dot), 2.0f, {2, 2}));
  // The radius, then the offset the outside-only cut depends on.
  shadow->SetRadius(3.0f);
  ASSERT_EQ(widget->OnEffectChanged(shadow, 0), 0u);
  EXPECT_EQ(now(), draw(new TestImage(21, 21, dot), 3.0f, {2, 2}));
  // The offset decides where the widget is cut out of the blurred shape, so sliding the finished
  // plane would give the wrong picture. SetOffset has to bring about the new plane by itself,
  // without OnEffectChanged.
  ASSERT_EQ(shadow->SetOffset({-3, 1}, 0), 0u);
  EXPECT_EQ(now(), draw(new TestImage(21, 21, dot), 3.0f, {-3, 1}));
}

TEST(ShadowEffect, OpacityZeroSuppressionAndAncestorIdsDrawNothing) {
  Owner owner(30, 20);
  auto* shadow = new CWidgetEffectShadow();
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  // Draws on a new white canvas and stops at the first changed pixel. The canvas starts at local
  // (-10, -10), so the widget and its surroundings are both in view.
  const auto drawsAnything = [&](uint32_t opacity) {
    Canvas canvas(60, 50, {10, 10});
    EXPECT_EQ(canvas.Draw(shadow, opacity), 0u);
    for (int32_t y = -10; y < 40; ++y) {
      for (int32_t x = -10; x < 50; ++x) {
        if (canvas.AtLocal(x, y) != 0xFFFFFFFFu) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(drawsAnything(255));
  EXPECT_FALSE(drawsAnything(0));
  // Suppression acts on the next drawing, with no rebuild in between.
  shadow->SetSuppressed(1);
  EXPECT_FALSE(drawsAnything(255));
  shadow->SetSuppressed(0);
  // A repeated id is kept, so the list is 77, 78, 77 with a count of 3, and removing 77 takes out
  // both copies. An index past the end still gives an id from the list, here 77, while an emptied
  // list gives 0.
  ASSERT_EQ(shadow->AddAncestorId(77, 0), 0u);
  ASSERT_EQ(shadow->AddAncestorId(78, 0), 0u);
  ASSERT_EQ(shadow->AddAncestorId(77, 0), 0u);
  EXPECT_FALSE(drawsAnything(255));
  // The ancestor mask is kept while the list is in use.
  ASSERT_EQ(owner.widget->OnEffectChanged(shadow, 0), 0u);
  EXPECT_TRUE(shadow->HasAncestorMask());
  EXPECT_EQ(shadow->GetAncestorIdCount(), 3);
  EXPECT_EQ(shadow->GetAncestorId(9), 77u);
  shadow->RemoveAncestorId(77, 0);
  EXPECT_EQ(shadow->GetAncestorIdCount(), 1);
  EXPECT_EQ(shadow->GetAncestorId(0), 78u);
  shadow->RemoveAncestorId(78, 0);
  EXPECT_EQ(shadow->GetAncestorId(0), 0u);
  // With the list empty, this rebuild must leave no mask behind, and the shadow draws again.
  ASSERT_EQ(owner.widget->OnEffectChanged(shadow, 0), 0u);
  EXPECT_FALSE(shadow->HasAncestorMask());
  EXPECT_TRUE(drawsAnything(255));
  shadow->SetBackdropKey(5);
  EXPECT_EQ(shadow->GetBackdropKey(), 5);
}

TEST(ShadowEffect, BadRadiiAndOffsetsNeverReachTheArithmetic) {
  Owner owner(30, 20);
  auto* shadow = new CWidgetEffectShadow();
  ASSERT_EQ(owner.widget->SetEffectBehind(shadow, 0, 0), 0u);
  // A refused radius must leave the last good bounds in place, so they are kept here for
  // comparison.
  const IRect before = shadow->GetBounds();
  for (const float radius :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    shadow->SetRadius(radius);
    EXPECT_EQ(owner.widget->OnEffectChanged(shadow, 0), kStatusBadParameter);
    EXPECT_EQ(Text(shadow->GetBounds()), Text(before));
  }
  // A finite but huge radius would need tables past the image limit.
  shadow->SetRadius(3.0e38f);
  EXPECT_EQ(owner.widget->OnEffectChanged(shadow, 0), kStatusNoMemory);
  Canvas canvas(60, 50, {10, 10});
  // After a failed build the effect must still draw without an error.
  EXPECT_EQ(canvas.Draw(shadow), 0u);
  shadow->SetRadius(1.0f);
  // Offsets are clamped, not refused: to 2^24 = 16777216 either way, which leaves room in int32_t
  // for the growth of 2 that radius 1 adds. This call also rebuilds with the new radius.
  ASSERT_EQ(shadow->SetOffset({INT32_MAX, INT32_MIN}, 0), 0u);
  EXPECT_EQ(shadow->GetOffset().x, 1 << 24);
  EXPECT_EQ(shadow->GetOffset().y, -(1 << 24));
  EXPECT_EQ(shadow->GetBounds().left, (1 << 24) - 2);
  EXPECT_EQ(shadow->GetBounds().top, -(1 << 24) - 2);
}

TEST(GlowEffect, AddingAColourSpillsEachOverflowingChannelIntoTheOthers) {
  struct Case {
    const char* name;
    uint32_t pixel;
    uint32_t colour;
    uint32_t weight;
    uint32_t expected;
  };
  // Weight 512 about doubles the colour, and 256 passes it nearly whole (0x80 gives 0x7F). In the
  // red row 0x20 adds about 64 to 240, which is 48 or 49 past 255; half of that, 24 or 0x18, goes
  // to green and to blue. Where red starts at 0xFA, the 24 from green brings it to 274, and the 19
  // too many go on to blue: 24 + 19 = 43, or 0x2B.
  const Case cases[] = {
      {"grey on light grey turns white", 0xFFC0C0C0u, 0xFF808080u, 512, 0xFFFFFFFFu},
      {"red overflows into green and blue", 0xFFF00000u, 0xFF200000u, 512, 0xFFFF1818u},
      {"green overflows into red, then blue", 0xFF10F000u, 0xFF002000u, 512, 0xFF28FF18u},
      {"green's half overflows red, which passes it on", 0xFFFAF000u, 0xFF002000u, 512,
       0xFFFFFF2Bu},
      {"blue overflows into red, then green", 0xFF0000F0u, 0xFF000020u, 512, 0xFF1818FFu},
      {"blue's spill fills red and green", 0xFFFAFAF0u, 0xFF000020u, 512, 0xFFFFFFFFu},
      {"a transparent pixel becomes opaque", 0x00000000u, 0xFF808080u, 256, 0xFF7F7F7Fu},
      {"weight 0 leaves the pixel", 0x80102030u, 0xFF808080u, 0, 0x80102030u},
      {"a transparent colour leaves the pixel", 0x80102030u, 0x00808080u, 512, 0x80102030u},
      {"white stays as it is, alpha too", 0x00FFFFFFu, 0xFF808080u, 512, 0x00FFFFFFu},
  };
  for (const Case& c : cases) {
    // AddGlowPixel changes its first argument in place, so it gets a copy of the table's value.
    uint32_t pixel = c.pixel;
    AddGlowPixel(pixel, c.colour, c.weight);
    EXPECT_EQ(pixel, c.expected) << c.name;
  }
}

TEST(GlowEffect, AGlowBrightensWhatLiesBeneath) {
  Owner owner(30, 20);
  auto* glow = new CWidgetEffectGlow();
  glow->SetColour(0xFF808080u);
  glow->SetOutsideOnly(1);
  ASSERT_EQ(owner.widget->SetEffectBehind(glow, 0, 0), 0u);
  ASSERT_EQ(glow->SetOpacity(255, 0), 0u);
  // The ground is grey because a white one has nothing left to brighten.
  Canvas canvas(80, 70, {25, 25}, 0xFFC0C0C0u);
  ASSERT_EQ(canvas.Draw(glow), 0u);
  // Next to the edge both factors are near 1: white; over the widget nothing (outside only);
  // far out the glow has faded.
  EXPECT_EQ(canvas.AtLocal(-1, 10), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.AtLocal(10, 10), 0xFFC0C0C0u);
  // The canvas's corner, 25 out, is past the 22 by which the glow grows the rectangle.
  EXPECT_EQ(canvas.AtLocal(-25, -25), 0xFFC0C0C0u);
  EXPECT_EQ(canvas.Draw(glow, 0), 0u);
}

}  // namespace
}  // namespace shadowtest
