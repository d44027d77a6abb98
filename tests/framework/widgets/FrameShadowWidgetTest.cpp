// Frame widgets (a fill and a frame region) and shadow widgets (Gaussian weight tables).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "WidgetTestSupport.h"
#include "framework/image/CImage.h"
#include "framework/widgets/classes/CFrameWidget.h"
#include "framework/widgets/classes/CShadWidget.h"

namespace widgettest {
namespace {

// Adds the rectangles one by one, so the result is the true area only if they do not overlap. The
// width is widened before the multiplication, which keeps large products from overflowing.
int64_t RegionArea(const CRegion& region) {
  int64_t area = 0;
  for (const IRect& r : region) {
    area += static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
  }
  return area;
}

// Copies the table, so the values stay valid after the shadow is rebuilt or destroyed and can be
// compared as a whole vector.
std::vector<float> Weights(const CMemBlockT<float>& table) {
  return {table.GetData(), table.GetData() + table.GetSize()};
}

// A parentless shadow of the size with sides and radius, its tables built.
std::unique_ptr<CShadWidget> Shadow(int32_t w, int32_t h, uint32_t sides, float radius) {
  auto shadow = std::make_unique<CShadWidget>();
  EXPECT_EQ(shadow->SetSize(w, h, 0), 0u);
  EXPECT_EQ(shadow->SetSides(sides, 0), 0u);
  EXPECT_EQ(shadow->SetRadius(radius, 0), 0u);
  // Building comes last because a change to the size makes the tables stale again.
  EXPECT_EQ(shadow->BuildShadow(), 0u);
  return shadow;
}

// The Gaussian curve without a scale factor: G(0) is 1 and G(3.5) is exp(-6.125), about 0.002, the
// weight the tests expect at the far end of a full fade.
float G(float t) { return std::exp(-(t * t) / 2.0f); }

// A fade spans 3.5 deviations. A negative radius stretches it over the widget's own length, while
// a positive radius r makes it 3.5 * r pixels long, so the curve advances by 1 / r per pixel.
// Columns fade only for the left and right sides, rows only for top and bottom; a direction
// without sides weighs 1.0 throughout.
TEST(ShadWidget, WeightTables) {
  {
    SCOPED_TRACE("defaults: bottom only, radius -1");
    auto s = std::make_unique<CShadWidget>();
    EXPECT_EQ(s->GetSides(), 2u);
    EXPECT_EQ(s->GetRadius(), -1.0f);
    uint32_t colour = 0;
    EXPECT_EQ(s->GetColour(colour), 0xFF000000u);
    ASSERT_EQ(s->SetSize(5, 8, 0), 0u);
    ASSERT_EQ(s->BuildShadow(), 0u);
    for (float x : Weights(s->ColumnWeights())) EXPECT_EQ(x, 1.0f);
    const std::vector<float> rows = Weights(s->RowWeights());
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.front(), 1.0f);
    EXPECT_FLOAT_EQ(rows.back(), std::exp(-6.125f));
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i], rows[i - 1]);
  }
  {
    SCOPED_TRACE("radius 0: flat");
    auto s = Shadow(6, 4, 15, 0.0f);
    for (float x : Weights(s->ColumnWeights())) EXPECT_EQ(x, 1.0f);
    for (float y : Weights(s->RowWeights())) EXPECT_EQ(y, 1.0f);
  }
  {
    SCOPED_TRACE("both sides, negative radius: 1.0 in the middle");
    // The middle of seven columns is index 3, so each half spreads the 3.5 deviations over three
    // steps and both ends reach G(3.5).
    auto s = Shadow(7, 1, CShadWidget::kLeft | CShadWidget::kRight, -1.0f);
    const std::vector<float> x = Weights(s->ColumnWeights());
    EXPECT_FLOAT_EQ(x[0], std::exp(-6.125f));
    EXPECT_FLOAT_EQ(x[6], std::exp(-6.125f));
    EXPECT_FLOAT_EQ(x[3], 1.0f);
  }
  {
    SCOPED_TRACE("left only, negative radius: 1.0 at the right end");
    auto s = Shadow(5, 1, CShadWidget::kLeft, -1.0f);
    const std::vector<float> x = Weights(s->ColumnWeights());
    EXPECT_EQ(x[4], 1.0f);
    EXPECT_FLOAT_EQ(x[0], std::exp(-6.125f));
  }
  {
    SCOPED_TRACE("one-sided fade longer than the widget covers the whole width");
    auto s = Shadow(6, 1, CShadWidget::kRight, 4.0f);  // Round(14) >= 6
    const std::vector<float> x = Weights(s->ColumnWeights());
    // The fade is 14 pixels long, so each column advances by 0.25. Column 5 gets G(1.25), about
    // 0.46: the fade is cut off at the widget's edge, not squeezed to fit.
    const float f = 3.5f / 14.0f;
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(x[i], G(f * static_cast<float>(i))) << i;
  }
  {
    SCOPED_TRACE("one-sided fade shorter than the widget");
    auto s = Shadow(10, 1, CShadWidget::kLeft, 1.0f);  // m = Round(3.5) = 4
    const std::vector<float> x = Weights(s->ColumnWeights());
    // The four fading columns are 0 to 3, with 1.0 already reached at column 3. Column 0 is three
    // steps of 1.0 away and gets G(3), about 0.011.
    EXPECT_FLOAT_EQ(x[0], G(1.0f * 3.0f));
    EXPECT_FLOAT_EQ(x[3], 1.0f);
    for (int i = 4; i < 10; ++i) EXPECT_EQ(x[i], 1.0f);
  }
  {
    SCOPED_TRACE("two-sided fades meet on an odd width");
    auto s = Shadow(1, 5, CShadWidget::kTop | CShadWidget::kBottom, 10.0f);
    const std::vector<float> y = Weights(s->RowWeights());
    // Each fade would be 35 rows long, but only two rows lie on either side of the middle. The
    // ends therefore stop at G(0.2), about 0.98.
    const float f = 3.5f / 35.0f;
    EXPECT_EQ(y[2], 1.0f);
    EXPECT_FLOAT_EQ(y[0], G(2.0f * f));
    EXPECT_FLOAT_EQ(y[4], G(2.0f * f));
    EXPECT_FLOAT_EQ(y[1], y[3]);
  }
}

// A single pixel leaves no distance to spread the fade over. The weight must come out as 1.0, not
// as the NaN that a division by a length of zero could give.
TEST(ShadWidget, OnePixelWideWithANegativeRadiusWeighsOne) {
  auto s = Shadow(1, 1, 15, -1.0f);
  EXPECT_EQ(Weights(s->ColumnWeights()), std::vector<float>{1.0f});
  EXPECT_EQ(Weights(s->RowWeights()), std::vector<float>{1.0f});
  TestImage canvas(1, 1, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  BlendContext blend;
  ASSERT_EQ(s->DrawContent({0, 0, 1, 1}, &canvas, 255, blend), 0u);
  EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
}

TEST(ShadWidget, DrawsTheColourAtTheWeightedOpacity) {
  auto s = Shadow(4, 4, CShadWidget::kBottom, -1.0f);
  ASSERT_EQ(s->SetColour(0x00FF0000u, 0), 0u);  // its alpha plays no part
  TestImage canvas(4, 4, [](int32_t, int32_t) { return 0xFF0000FFu; });
  BlendContext blend;
  ASSERT_EQ(s->DrawContent({0, 0, 4, 4}, &canvas, 255, blend), 0u);
  // Full weight: a plain fill of the colour; the last row nearly nothing.
  EXPECT_EQ(canvas.At(2, 0), 0xFFFF0000u);
  // The last row weighs about 0.002, and 255 times that is about 0.56, so red may round to 0 or 1
  // and blue may lose at most one step.
  EXPECT_LE((canvas.At(2, 3) >> 16) & 0xFF, 1u);
  EXPECT_GE(canvas.At(2, 3) & 0xFF, 0xFEu);
  EXPECT_EQ(s->DrawContent({0, 0, 4, 4}, &canvas, 0, blend), 0u);
  // A change makes the tables stale until the next drawing.
  ASSERT_EQ(s->SetSize(3, 2, 0), 0u);
  // Preparing succeeds but does not rebuild the tables; the next drawing does, and the row table
  // then has the new height of 2.
  EXPECT_EQ(s->PrepareImage(), 0u);
  EXPECT_EQ(s->IsDirty(), 1u);
  ASSERT_EQ(s->DrawContent({0, 0, 3, 2}, &canvas, 255, blend), 0u);
  EXPECT_EQ(s->IsDirty(), 0u);
  EXPECT_EQ(s->RowWeights().GetSize(), 2u);
}

TEST(ShadWidget, AnEmptyWidgetKeepsItsTablesStale) {
  CShadWidget s;
  EXPECT_EQ(s.BuildShadow(), 0u);
  // Building with no size reports success yet leaves the dirty flag set, so the tables are still
  // due once the widget gets a size.
  EXPECT_EQ(s.IsDirty(), 1u);
  TestImage canvas(2, 2, [](int32_t, int32_t) { return 0xFF0000FFu; });
  BlendContext blend;
  EXPECT_EQ(s.DrawContent({0, 0, 2, 2}, &canvas, 255, blend), 0u);
  EXPECT_EQ(canvas.At(0, 0), 0xFF0000FFu);
}

TEST(ShadWidget, SideSettersAndRadiiThatAreNotNumbers) {
  CShadWidget s;
  // Sides are added to the default, which is the bottom side with value 2: 2 | 5 gives 7, and
  // removing the bottom leaves 5.
  ASSERT_EQ(s.AddSides(CShadWidget::kTop | CShadWidget::kLeft, 0), 0u);
  EXPECT_EQ(s.GetSides(), 7u);
  ASSERT_EQ(s.RemoveSides(CShadWidget::kBottom, 0), 0u);
  EXPECT_EQ(s.GetSides(), 5u);
  // NaN and infinity are refused with status 6, and the radius set before stays in place.
  for (float bad : {NAN, INFINITY}) EXPECT_EQ(s.SetRadius(bad, 0), 6u);
  EXPECT_EQ(s.GetRadius(), -1.0f);
  EXPECT_EQ(s.GetTypeTag(), WidgetTag("shwg"));
}

TEST(FrameWidget, RegionsAddRemoveAndReset) {
  CFrameWidget frame;
  EXPECT_EQ(frame.GetResetOnPrepare(), 1u);
  ASSERT_EQ(frame.SetSize(20, 10, 0), 0u);
  ASSERT_EQ(frame.PrepareImage(), 0u);
  // Preparing gives the fill the whole 20 by 10 area. Each frame rectangle is then cut out of the
  // fill, so the two areas keep adding up to the widget: the 4 by 3 rectangle leaves 188 and 12.
  EXPECT_EQ(RegionArea(frame.FillRegion()), 200);
  ASSERT_EQ(frame.AddFrameRect({2, 2, 6, 5}, 0), 0u);
  EXPECT_EQ(RegionArea(frame.FillRegion()), 188);
  EXPECT_EQ(RegionArea(frame.FrameRegion()), 12);
  ASSERT_EQ(frame.RemoveFrameRect({2, 2, 6, 5}, 0), 0u);
  EXPECT_EQ(RegionArea(frame.FillRegion()), 200);
  EXPECT_TRUE(frame.FrameRegion().IsEmpty());
  // The default drops frame rectangles at the next layout; cleared, they survive it.
  ASSERT_EQ(frame.AddFrameRect({0, 0, 5, 5}, 0), 0u);
  ASSERT_EQ(frame.PrepareImage(), 0u);
  EXPECT_TRUE(frame.FrameRegion().IsEmpty());
  EXPECT_EQ(RegionArea(frame.FillRegion()), 200);
  frame.SetResetOnPrepare(0);
  ASSERT_EQ(frame.AddFrameRect({0, 0, 5, 5}, 0), 0u);
  // The new size reaches the fill when the widget is prepared: 30 * 10 less the 25 kept by the
  // frame is 275.
  ASSERT_EQ(frame.SetSize(30, 10, 0), 0u);
  ASSERT_EQ(frame.PrepareImage(), 0u);
  EXPECT_EQ(RegionArea(frame.FrameRegion()), 25);
  EXPECT_EQ(RegionArea(frame.FillRegion()), 275);
  ASSERT_EQ(frame.ClearFrame(0), 0u);
  EXPECT_TRUE(frame.FrameRegion().IsEmpty());
  EXPECT_EQ(RegionArea(frame.FillRegion()), 300);
}

TEST(FrameWidget, DrawsFillAndFrameInTheirColours) {
  CFrameWidget frame;
  ASSERT_EQ(frame.SetSize(6, 2, 0), 0u);
  // Preparing has to come before the frame rectangle is added, because with the default setting a
  // later prepare would drop it.
  ASSERT_EQ(frame.PrepareImage(), 0u);
  ASSERT_EQ(frame.SetFrameColour(0xFF00FF00u, 0), 0u);
  uint32_t colour = 0;
  EXPECT_EQ(frame.GetFrameColour(colour), 0xFF00FF00u);
  ASSERT_EQ(frame.AddFrameRect({0, 0, 2, 2}, 0), 0u);
  BlendContext blend;
  {
    SCOPED_TRACE("a fill of alpha 0 paints only the frame");
    ASSERT_EQ(frame.SetColour(0x00FFFFFFu, 0), 0u);
    TestImage canvas(6, 2, [](int32_t, int32_t) { return 0xFF000080u; });
    ASSERT_EQ(frame.DrawContent({0, 0, 6, 2}, &canvas, 255, blend), 0u);
    EXPECT_EQ(canvas.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(canvas.At(4, 1), 0xFF000080u);
  }
  {
    SCOPED_TRACE("half opacity blends both; the clip bounds the drawing");
    ASSERT_EQ(frame.SetColour(0xFFFF0000u, 0), 0u);
    TestImage canvas(6, 2, [](int32_t, int32_t) { return 0xFF000000u; });
    // The clip covers columns 1 to 4, so columns 0 and 5 stay black. Column 1 belongs to the frame
    // and column 3 to the fill; each shows its colour at about 128 of 255, with one step allowed
    // for rounding.
    ASSERT_EQ(frame.DrawContent({1, 0, 5, 2}, &canvas, 128, blend), 0u);
    EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
    EXPECT_NEAR(static_cast<int>((canvas.At(1, 0) >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(static_cast<int>((canvas.At(3, 0) >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(canvas.At(5, 0), 0xFF000000u);
  }
  {
    SCOPED_TRACE("opaque blit paints both opaque");
    // With this flag neither the fill's alpha of 0x10 nor the drawing opacity of 10 has an effect
    // on the result.
    frame.SetOpaqueBlit(1);
    ASSERT_EQ(frame.SetColour(0x10FF0000u, 0), 0u);
    TestImage canvas(6, 2, [](int32_t, int32_t) { return 0xFF000000u; });
    ASSERT_EQ(frame.DrawContent({0, 0, 6, 2}, &canvas, 10, blend), 0u);
    EXPECT_EQ(canvas.At(4, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(1, 1), 0xFF00FF00u);
  }
}

}  // namespace
}  // namespace widgettest
