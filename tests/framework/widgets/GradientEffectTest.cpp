/*
 * Checks a gradient effect on two levels: the mapping that turns a pixel into an index of the
 * colour table, and the widget effect that draws through it. The mapping tests need no widget and
 * pin indices for linear, radial and angular types (0, 1 and 2). The effect tests attach the
 * effect to a widget first, then draw it to a canvas and compare pixels. On a plain coloured
 * widget the effect draws straight from its gradient; on an image widget it draws from a cache
 * that SetEffect fills, so later changes to the gradient need OnEffectChanged before they show.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "EffectTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/detail/GradientMapping.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"

namespace gradientfx {
namespace {

using effect_gradient::GradientMapping;
using effect_gradient::kCacheLinearStart;
using effect_gradient::kDrawLinearStart;
using effecttest::Canvas;
using widgettest::Add;
using widgettest::TestImage;

// Returns the mapping even when Setup fails, because EXPECT only records the failure. Cases where
// Setup has to refuse therefore call it directly.
GradientMapping Mapping(int32_t type, float angle, float cx, float cy, int32_t w, int32_t h) {
  GradientMapping mapping;
  EXPECT_TRUE(mapping.Setup(type, angle, cx, cy, w, h, kDrawLinearStart));
  return mapping;
}

TEST(GradientMapping, LinearRowsReverseAtHalfATurn) {
  GradientMapping flat;
  ASSERT_TRUE(flat.Setup(0, 0.0f, 0.5f, 0.5f, 10, 20, kDrawLinearStart));
  EXPECT_TRUE(flat.ByRow());
  const GradientMapping reversed = Mapping(0, 0.5f, 0.5f, 0.5f, 10, 20);
  // ByRow is false here although each row still has a single index, as the loop below checks. It
  // tells how the mapping was set up, not whether rows are uniform.
  EXPECT_FALSE(reversed.ByRow());
  // With 20 rows over 4096 entries one row spans about 205, so the last row may sit one step above
  // 0; the limit of 300 leaves room for that.
  EXPECT_GE(reversed.Index(0, 0), 4090);
  EXPECT_LE(reversed.Index(0, 19), 300);
  for (int32_t y = 0; y < 20; ++y) {
    EXPECT_EQ(reversed.Index(0, y), reversed.Index(9, y)) << y;
    if (y > 0) {
      EXPECT_LT(reversed.Index(0, y), reversed.Index(0, y - 1)) << y;
    }
  }
  // A quarter turn runs along the rows instead: the centre of the bounds is mid-table.
  const GradientMapping quarter = Mapping(0, 0.25f, 0.5f, 0.5f, 40, 10);
  EXPECT_NEAR(quarter.Index(20, 5), 2048, 2);
  EXPECT_EQ(quarter.Index(20, 0), quarter.Index(20, 9));
}

TEST(GradientMapping, RadialAndAngularAroundTheirCentres) {
  // Centre (0, 0): R is the diagonal, so the far corner is just below the table's end.
  const GradientMapping radial = Mapping(1, 0.0f, 0.0f, 0.0f, 30, 40);
  EXPECT_EQ(radial.Index(0, 0), 0);
  // The diagonal of 30 x 40 is 50 and this pixel is about 48.6 from the corner, so its index is
  // near 48.6 / 50 * 4096 = 3981.
  EXPECT_GT(radial.Index(29, 39), 3900);
  EXPECT_LT(radial.Index(29, 39), 4095);
  // Angle 0, default centre: the seam above, growing clockwise.
  const GradientMapping angular = Mapping(2, 0.0f, 0.5f, 0.5f, 41, 41);
  // Half of 41 is 20.5, which rounds to a centre of 21. The three points lie 10 pixels right of,
  // below and left of it: a quarter, a half and three quarters of the 4096 entries.
  EXPECT_NEAR(angular.Index(31, 21), 1024, 2);
  EXPECT_NEAR(angular.Index(21, 31), 2048, 2);
  EXPECT_NEAR(angular.Index(11, 21), 3072, 2);
  // A quarter turn moves the seam to the right.
  const GradientMapping turned = Mapping(2, 0.25f, 0.5f, 0.5f, 41, 41);
  EXPECT_NEAR(turned.Index(21, 31), 1024, 2);
  GradientMapping none;
  // Setup reports an unknown type or an empty width by returning false.
  EXPECT_FALSE(none.Setup(3, 0.0f, 0.5f, 0.5f, 10, 10, kDrawLinearStart));
  EXPECT_FALSE(none.Setup(0, 0.3f, 0.5f, 0.5f, 0, 10, kDrawLinearStart));
}

TEST(GradientMapping, IndexesPastTheTableTakeItsEndEntries) {
  // The rounded centre of a 1 x 1 radial lies a pixel away: the pixel is past R.
  EXPECT_EQ(Mapping(1, 0.0f, 0.5f, 0.5f, 1, 1).Index(0, 0), 4095);
  // A centre far outside the bounds, and a large angled linear, stay within the table; a
  // centre so far that no distance to it is finite gives no colours.
  const GradientMapping far = Mapping(1, 0.0f, 1.0e6f, -1.0e6f, 50, 50);
  EXPECT_GE(far.Index(0, 0), 0);
  EXPECT_LE(far.Index(49, 49), 4095);
  GradientMapping infinite;
  // 1e30 times a width of 50 is 5e31, and its square is far above the largest float, about 3.4e38.
  EXPECT_FALSE(infinite.Setup(1, 0.0f, 1.0e30f, 0.5f, 50, 50, kDrawLinearStart));
  const GradientMapping wide = Mapping(0, 0.125f, 0.5f, 0.5f, 9000, 9000);
  for (const int32_t at : {0, 4500, 8999}) {
    // Walks the diagonal from bottom left to top right, the line along which an eighth of a turn
    // runs: the table starts at the top right and ends at the bottom left.
    const int32_t i = wide.Index(at, 8999 - at);
    EXPECT_GE(i, 0);
    EXPECT_LE(i, 4095);
  }
  EXPECT_EQ(wide.Index(8999, 0), 0);
  EXPECT_GE(wide.Index(0, 8999), 4090);
  const GradientMapping spun = Mapping(2, 1.0e6f, 0.5f, 0.5f, 20, 20);
  EXPECT_GE(spun.Index(3, 3), 0);
  EXPECT_LE(spun.Index(3, 3), 4095);
}

// Two widgets of equal size side by side in one tree. The right one holds an opaque grey image, so
// the same effect can be tried with and without a cache.
struct Pair {
  Pair(int32_t w, int32_t h) : tree(2 * w + 10, h + 10) {
    coloured = Add<CWidget>(&tree.root, 0, 0, w, h);
    image = Add<CImWidget>(&tree.root, w + 5, 0, w, h);
    EXPECT_EQ(
        image->SetImage(new TestImage(w, h, [](int32_t, int32_t) { return 0xFF808080u; }), 0, 0),
        0u);
  }
  widgettest::Tree tree;
  CWidget* coloured;
  CImWidget* image;
};

// Call this before SetEffect, since a cache is built from the settings of that moment. The second
// stop has alpha 0x80, so translucent colours are compared too.
void Configure(CWidgetEffectGradient* g, int32_t type, float angle, float cx, float cy) {
  g->SetType(type);
  g->SetAngle(angle);
  g->SetCentreX(cx);
  g->SetCentreY(cy);
  g->Gradient().SetStopColour(0, 0xFF2040C0u);
  g->Gradient().SetStopColour(1, 0x80F0E010u);
}

TEST(GradientEffect, TheCacheOfAnOpaqueImageDrawsAsTheGradientItself) {
  struct Case {
    const char* name;
    int32_t type;
    float angle;
    float cx, cy;
  };
  // The linear case stays at angle 0 because an angled linear cache uses another start offset,
  // which the next test covers.
  const Case cases[] = {{"linear, angle 0", 0, 0.0f, 0.5f, 0.5f},
                        {"radial", 1, 0.0f, 0.3f, 0.7f},
                        {"angular", 2, 0.2f, 0.6f, 0.4f}};
  for (const Case& c : cases) {
    Pair pair(33, 21);
    auto* direct = new CWidgetEffectGradient();
    auto* cached = new CWidgetEffectGradient();
    Configure(direct, c.type, c.angle, c.cx, c.cy);
    Configure(cached, c.type, c.angle, c.cx, c.cy);
    ASSERT_EQ(pair.coloured->SetEffect(direct, 0, 0), 0u);
    ASSERT_EQ(pair.image->SetEffect(cached, 0, 0), 0u);
    EXPECT_FALSE(direct->HasCache()) << c.name;
    ASSERT_TRUE(cached->HasCache()) << c.name;
    for (const uint32_t opacity : {255u, 90u}) {
      // New canvases for each opacity, so the second pass does not blend over the first.
      Canvas a(33, 21, {0, 0}, 0xFF406080u);
      Canvas b(33, 21, {0, 0}, 0xFF406080u);
      ASSERT_EQ(a.Draw(direct, opacity), 0u);
      ASSERT_EQ(b.Draw(cached, opacity), 0u);
      for (int32_t y = 0; y < 21; ++y) {
        for (int32_t x = 0; x < 33; ++x) {
          ASSERT_EQ(a.AtLocal(x, y), b.AtLocal(x, y)) << c.name << " at " << x << "," << y;
        }
      }
      // Guards against two canvases that agree only because nothing was drawn.
      EXPECT_TRUE(a.Changed(0xFF406080u));
    }
  }
}

TEST(GradientEffect, AnAngledLinearCacheStartsHalfAnEntryLower) {
  Pair pair(40, 25);
  auto* cached = new CWidgetEffectGradient();
  Configure(cached, 0, 0.3f, 0.5f, 0.5f);
  // Mode 3 puts the source pixel into the target as it is, alpha included, so canvas pixels can be
  // compared with table entries directly.
  cached->SetBlendMode(3);
  ASSERT_EQ(pair.image->SetEffect(cached, 0, 0), 0u);
  GradientMapping mapping;
  ASSERT_TRUE(mapping.Setup(0, 0.3f, 0.5f, 0.5f, 40, 25, kCacheLinearStart));
  const uint32_t* table = cached->Gradient().Table();
  Canvas canvas(40, 25, {0, 0});
  ASSERT_EQ(canvas.Draw(cached), 0u);
  for (int32_t y = 0; y < 25; y += 3) {
    for (int32_t x = 0; x < 40; x += 3) {
      ASSERT_EQ(canvas.AtLocal(x, y), table[mapping.Index(x, y)]) << x << "," << y;
    }
  }
}

TEST(GradientEffect, RowsOfTheDefaultGradientAndWhatDrawsNothing) {
  widgettest::Tree tree(50, 50);
  CWidget* owner = Add<CWidget>(&tree.root, 0, 0, 10, 20);
  auto* gradient = new CWidgetEffectGradient();
  EXPECT_EQ(gradient->GetTypeTag(), WidgetTag("grfx"));
  EXPECT_EQ(gradient->GetOpacity(), 255u);
  EXPECT_EQ(gradient->GetBlendMode(), 0);
  EXPECT_EQ(gradient->GetCentreX(), 0.5f);
  ASSERT_EQ(owner->SetEffect(gradient, 0, 0), 0u);
  gradient->SetBlendMode(3);
  Canvas canvas(10, 20, {0, 0});
  ASSERT_EQ(canvas.Draw(gradient), 0u);
  EXPECT_EQ(canvas.AtLocal(0, 0), 0xFF000000u);
  for (int32_t y = 0; y < 20; ++y) {
    uint32_t expected = 0;
    // GetColour for position y of 20 serves as the reference for a whole row.
    gradient->Gradient().GetColour(&expected, y, 20);
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(canvas.AtLocal(x, y), expected) << x << "," << y;
  }
  // Half a turn: the top rows take the end of the table.
  gradient->SetAngle(0.5f);
  ASSERT_EQ(canvas.Draw(gradient), 0u);
  // The default gradient runs from black upwards, so the low byte shows the position: the last
  // row, about 205 entries in, gives roughly 205 / 4096 * 255 = 13, below 0x14.
  EXPECT_GE(canvas.AtLocal(3, 0) & 0xFFu, 0xFEu);
  EXPECT_LE(canvas.AtLocal(3, 19) & 0xFFu, 0x14u);
  // Opacity 0 and a type of 3 leave the target; a blend with no function draws as plain
  // drawing.
  Canvas untouched(10, 20, {0, 0});
  EXPECT_EQ(untouched.Draw(gradient, 0), 0u);
  gradient->SetType(3);
  EXPECT_EQ(untouched.Draw(gradient), 0u);
  EXPECT_FALSE(untouched.Changed());
  // Undoes the type and half turn set above, so that row 0 takes exactly the colour of the first
  // stop.
  gradient->SetType(0);
  gradient->SetAngle(0.0f);
  gradient->Gradient().SetStopColour(0, 0x80FF0000u);
  BlendContext context;
  for (const int32_t mode : {-3, 28}) {
    gradient->SetBlendMode(mode);
    Canvas plain(10, 20, {0, 0}, 0xFF0000FFu);
    ASSERT_EQ(plain.Draw(gradient), 0u);
    EXPECT_EQ(plain.AtLocal(4, 0), PixelBlendNormal(0x80FF0000u, 0xFF0000FFu, context)) << mode;
  }
}

TEST(GradientEffect, AShapedCacheTakesTheImagesAlphaAndATypeOfThreeLeavesItClear) {
  widgettest::Tree tree(50, 50);
  CImWidget* owner = Add<CImWidget>(&tree.root, 0, 0, 4, 1);
  const uint32_t alphas[] = {0x00, 0xFF, 0x80, 0xFF};
  ASSERT_EQ(
      owner->SetImage(
          new TestImage(4, 1, [&](int32_t x, int32_t) { return alphas[x] << 24 | 0x00FFFFFFu; }), 0,
          0),
      0u);
  auto* gradient = new CWidgetEffectGradient();
  gradient->Gradient().SetStopColour(0, 0xC0102030u);
  gradient->SetBlendMode(3);
  ASSERT_EQ(owner->SetEffect(gradient, 0, 0), 0u);
  Canvas canvas(4, 1, {0, 0});
  ASSERT_EQ(canvas.Draw(gradient), 0u);
  // The image's alpha scales only the alpha of the gradient: 0 keeps the colour bits, 0xFF keeps
  // 0xC0, and 0x80 gives 0xC0 * 0x80 / 0xFF, about 0x60.
  EXPECT_EQ(canvas.AtLocal(0, 0), 0x00102030u);
  EXPECT_EQ(canvas.AtLocal(1, 0), 0xC0102030u);
  EXPECT_EQ(canvas.AtLocal(2, 0), 0x60102030u);
  gradient->SetType(3);
  ASSERT_EQ(owner->OnEffectChanged(gradient, 0), 0u);
  // The cache still exists for type 3, but its pixels are clear, and mode 3 copies them.
  EXPECT_TRUE(gradient->HasCache());
  Canvas cleared(4, 1, {0, 0});
  ASSERT_EQ(cleared.Draw(gradient), 0u);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(cleared.AtLocal(x, 0), 0u) << x;
}

TEST(GradientEffect, AChangedStopShowsAtOnceWithoutACacheAndAfterARebuildWithOne) {
  Pair pair(8, 8);
  auto* direct = new CWidgetEffectGradient();
  auto* cached = new CWidgetEffectGradient();
  ASSERT_EQ(pair.coloured->SetEffect(direct, 0, 0), 0u);
  ASSERT_EQ(pair.image->SetEffect(cached, 0, 0), 0u);
  for (CWidgetEffectGradient* g : {direct, cached}) {
    g->SetBlendMode(3);
    g->Gradient().SetStopColour(0, 0xFFFF0000u);
  }
  const auto topLeft = [](CWidgetEffectGradient* g) {
    Canvas canvas(8, 8, {0, 0});
    EXPECT_EQ(canvas.Draw(g), 0u);
    return canvas.AtLocal(0, 0);
  };
  EXPECT_EQ(topLeft(direct), 0xFFFF0000u);
  // Still the black of the default first stop: the cache was filled by SetEffect, before the stop
  // changed.
  EXPECT_EQ(topLeft(cached), 0xFF000000u);
  ASSERT_EQ(pair.image->OnEffectChanged(cached, 0), 0u);
  EXPECT_EQ(topLeft(cached), 0xFFFF0000u);
  // A plain rebuild drops the cache.
  ASSERT_EQ(cached->Rebuild(), 0u);
  EXPECT_FALSE(cached->HasCache());
}

}  // namespace
}  // namespace gradientfx
