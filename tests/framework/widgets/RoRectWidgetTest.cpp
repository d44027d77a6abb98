// The rounded rectangle's shape: corners, fractional borders, the top band, and the narrow
// sizes where bands turn negative.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "WidgetTestSupport.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

constexpr uint32_t kBorder = 0xFF204080u;

std::string RoRectGolden(const char* name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/" + name + ".png";
}

// The widget's image pixels as drawn, alpha included (opaque blit copies them as they are).
struct Shape {
  // The picture is taken once, at construction, so a widget changed afterwards needs a new Shape.
  // The image starts as zeroes, which makes undrawn pixels read as transparent. The opaque blit is
  // set back to 0 at the end, whatever it was before.
  explicit Shape(CRoRectWidget& widget)
      : image(widget.GetWidth(), widget.GetHeight(), [](int32_t, int32_t) { return 0u; }) {
    widget.SetOpaqueBlit(1);
    BlendContext blend;
    EXPECT_EQ(widget.DrawContent({0, 0, widget.GetWidth(), widget.GetHeight()}, &image, 255, blend),
              0u);
    widget.SetOpaqueBlit(0);
  }
  uint32_t At(int32_t x, int32_t y) { return image.At(x, y); }
  TestImage image;
};

// A 100 x 60 white widget with the given look, drawn over a checker for the picture.
struct Drawn {
  // The tree is 10 larger than the widget each way, which leaves a 5 pixel checker margin around
  // it. An ASSERT inside look returns from that lambda alone, so the painting below still runs
  // after a failed setter.
  explicit Drawn(const std::function<void(CRoRectWidget&)>& look) : tree(110, 70) {
    widget = Add<CRoRectWidget>(&tree.root, 5, 5, 100, 60);
    look(*widget);
    tree.Paint(Checker);
    EXPECT_EQ(tree.Full(), 0u);
  }
  Tree tree;
  CRoRectWidget* widget = nullptr;
};

TEST(RoRectWidget, DefaultsCutEachCornerByAQuarterCircle) {
  Drawn drawn([](CRoRectWidget&) {});
  CRoRectWidget& w = *drawn.widget;
  EXPECT_EQ(w.GetRadius(), 20.0f);
  EXPECT_EQ(w.GetCorners(), 15u);
  // Rounded images are kept compressed.
  EXPECT_TRUE(w.IsImageCompressed());
  Shape shape(w);
  EXPECT_EQ(shape.At(50, 30), 0xFFFFFFFFu);
  EXPECT_EQ(shape.At(20, 0), 0xFFFFFFFFu);
  int partial = 0;
  // With radius 20 the centres lie at 20 and 99 - 20 = 79 across, 20 and 59 - 20 = 39 down.
  // Clamping at 0 keeps the straight sides in the same rule: pixel (20, 0) has dx 0 and dy 20, so
  // d is 20 and it must be opaque, while (0, 0) has d = 28.3 and must be empty. Between 20 and 21
  // the coverage is left open.
  for (int32_t y = 0; y < 60; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      // Distance from the nearest corner's centre, inside its corner square.
      const float cx = x < 50 ? 20.0f : 79.0f, cy = y < 30 ? 20.0f : 39.0f;
      const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float dx = std::fmax(0.0f, x < 50 ? cx - fx : fx - cx);
      const float dy = std::fmax(0.0f, y < 30 ? cy - fy : fy - cy);
      const float d = std::sqrt(dx * dx + dy * dy);
      const uint32_t alpha = shape.At(x, y) >> 24;
      if (d > 21.0f) {
        EXPECT_EQ(alpha, 0u) << x << "," << y;
      } else if (d <= 20.0f) {
        EXPECT_EQ(alpha, 255u) << x << "," << y;
      }
      if (alpha != 0 && alpha != 255) ++partial;
    }
  }
  // More than ten blended pixels per corner on average; a hard-edged curve would have none.
  EXPECT_GT(partial, 4 * 10);
  EXPECT_TRUE(golden::MatchesGolden(drawn.tree.canvas, RoRectGolden("rorect-defaults")));
}

TEST(RoRectWidget, FractionalBorderGivesTwoFullRowsAndAHalfOne) {
  Drawn drawn([](CRoRectWidget& w) {
    // Setters given 0 as their second argument store the value without redrawing, so the one given
    // 1 comes last and redraws with both.
    ASSERT_EQ(w.SetBorderColour(kBorder, 0, 0), 0u);
    ASSERT_EQ(w.SetBorderWidth(2.5f, 1, 0), 0u);
  });
  Shape shape(*drawn.widget);
  for (int32_t edge : {0, 1}) {
    EXPECT_EQ(shape.At(50, edge), kBorder);
    EXPECT_EQ(shape.At(50, 59 - edge), kBorder);
    EXPECT_EQ(shape.At(edge, 30), kBorder);
    EXPECT_EQ(shape.At(99 - edge, 30), kBorder);
  }
  // The third row and column on each side: half way between the fill and the border.
  for (uint32_t p : {shape.At(50, 2), shape.At(50, 57), shape.At(2, 30), shape.At(97, 30)}) {
    // (255 + 128) / 2 is 191 in the blue channel; two units either way leave room for rounding.
    EXPECT_NEAR(static_cast<int>(p & 0xFF), (0xFF + 0x80) / 2, 2);
  }
  EXPECT_EQ(shape.At(50, 3), 0xFFFFFFFFu);
  EXPECT_TRUE(golden::MatchesGolden(drawn.tree.canvas, RoRectGolden("rorect-border")));
}

TEST(RoRectWidget, CornerFlagsRoundOnlyTheirCorners) {
  // Corner bits 1 and 2 are the two top corners; the bottom two stay square and show the fill at
  // their outermost pixel.
  Drawn drawn([](CRoRectWidget& w) { ASSERT_EQ(w.SetCorners(3, 1, 0), 0u); });
  Shape shape(*drawn.widget);
  EXPECT_EQ(shape.At(0, 0) >> 24, 0u);
  EXPECT_EQ(shape.At(99, 0) >> 24, 0u);
  EXPECT_EQ(shape.At(0, 59), 0xFFFFFFFFu);
  EXPECT_EQ(shape.At(99, 59), 0xFFFFFFFFu);
  EXPECT_TRUE(golden::MatchesGolden(drawn.tree.canvas, RoRectGolden("rorect-top-corners")));
}

TEST(RoRectWidget, TopBandFillsTheRoundedTopCorners) {
  Drawn drawn([](CRoRectWidget& w) {
    ASSERT_EQ(w.SetBorderColour(kBorder, 0, 0), 0u);
    ASSERT_EQ(w.SetBorderWidth(1.0f, 0, 0), 0u);
    ASSERT_EQ(w.SetTopBandHeight(24.0f, 1, 0), 0u);
  });
  Shape shape(*drawn.widget);
  // The band's 24 rows are counted from the image's top edge and take in the 1 pixel border, so
  // the fill starts at row 24 and not 25.
  for (int32_t y = 0; y < 24; ++y) EXPECT_EQ(shape.At(50, y), kBorder) << y;
  EXPECT_EQ(shape.At(50, 24), 0xFFFFFFFFu);
  // Inside the top-left corner's curve, the band's colour.
  EXPECT_EQ(shape.At(10, 8), kBorder);
  EXPECT_EQ(shape.At(10, 50), 0xFFFFFFFFu);
  EXPECT_TRUE(golden::MatchesGolden(drawn.tree.canvas, RoRectGolden("rorect-top-band")));
}

// An inner corner radius would be 6 - 8 = -2, so there is no inner curve. The outer one still
// cuts: (0, 0) is 8.5 from the centre (6, 6) and empty, while (6, 0) is exactly 6 away and shows
// the border.
TEST(RoRectWidget, BorderAtLeastTheRadiusStaysStraightInside) {
  Drawn drawn([](CRoRectWidget& w) {
    ASSERT_EQ(w.SetBorderColour(kBorder, 0, 0), 0u);
    ASSERT_EQ(w.SetRadius(6.0f, 0, 0), 0u);
    ASSERT_EQ(w.SetBorderWidth(8.0f, 1, 0), 0u);
  });
  Shape shape(*drawn.widget);
  // The inner edge is square: the fill starts at row and column 8 right at the corner.
  EXPECT_EQ(shape.At(8, 8), 0xFFFFFFFFu);
  EXPECT_EQ(shape.At(7, 8), kBorder);
  EXPECT_EQ(shape.At(0, 0) >> 24, 0u);
  EXPECT_EQ(shape.At(6, 0), kBorder);
  EXPECT_TRUE(golden::MatchesGolden(drawn.tree.canvas, RoRectGolden("rorect-thick-border")));
}

TEST(RoRectWidget, SettersWithoutRebuildWaitForTheNextSizeChange) {
  CRoRectWidget widget;
  ASSERT_EQ(widget.SetSize(40, 30, 0), 0u);
  ASSERT_EQ(widget.SetRadius(0.0f, 0, 0), 0u);
  EXPECT_EQ(widget.GetRadius(), 0.0f);
  // Still the shape drawn with radius 20.
  EXPECT_EQ(Shape(widget).At(0, 0) >> 24, 0u);
  // One more row is enough of a change to rebuild the shape, now with the stored radius of 0.
  ASSERT_EQ(widget.SetSize(40, 31, 0), 0u);
  EXPECT_EQ(Shape(widget).At(0, 0), 0xFFFFFFFFu);
  // Without corners the image stays uncompressed.
  EXPECT_FALSE(widget.IsImageCompressed());
  ASSERT_EQ(widget.SetFillColour(0xFF00FF00u, 1, 0), 0u);
  EXPECT_EQ(Shape(widget).At(5, 5), 0xFF00FF00u);
  // 15 already holds bit 8, so adding it changes nothing; removing bit 1 leaves 14.
  ASSERT_EQ(widget.AddCorners(8, 0, 0), 0u);
  ASSERT_EQ(widget.RemoveCorners(1, 0, 0), 0u);
  EXPECT_EQ(widget.GetCorners(), 14u);
  uint32_t colour = 0;
  EXPECT_EQ(widget.GetBorderColour(colour), 0xFF000000u);
}

TEST(RoRectWidget, LengthsThatAreNotNumbersAreRefusedAndKept) {
  CRoRectWidget widget;
  // Each setter is asked to redraw at once, so a bad value that got through would also reach the
  // drawing.
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    EXPECT_EQ(widget.SetRadius(bad, 1, 0), 6u);
    EXPECT_EQ(widget.SetBorderWidth(bad, 1, 0), 6u);
    EXPECT_EQ(widget.SetTopBandHeight(bad, 1, 0), 6u);
  }
  EXPECT_EQ(widget.GetRadius(), 20.0f);
  EXPECT_EQ(widget.GetBorderWidth(), 0.0f);
  EXPECT_EQ(widget.GetTopBandHeight(), 0.0f);
}

TEST(RoRectWidget, ImageOperationsAreSwitchedOff) {
  CRoRectWidget widget;
  ASSERT_EQ(widget.SetSize(10, 10, 0), 0u);
  CImage* own = widget.GetImage();
  // A local image: a widget that kept it would be left with a dangling pointer, as other is
  // destroyed before widget.
  CImage other(3, 3);
  EXPECT_EQ(widget.SetImage(&other, 1, 0), 0u);
  EXPECT_EQ(widget.ShowFrame(0, 0, 0), 0u);
  EXPECT_EQ(widget.NextFrame(0, 0), 0u);
  EXPECT_EQ(widget.SetImageList(nullptr), 0u);
  EXPECT_EQ(widget.GetImage(), own);
  EXPECT_EQ(widget.GetWidth(), 10);
}

// Small sizes, where the top band and the bottom border meet or turn negative, must keep every
// write inside the image (AddressSanitizer watches the rows above and below).
TEST(RoRectWidget, EverySmallSizeStaysInsideItsImage) {
  // A height of 1 with a border of 3 leaves 1 - 6 = -5 inner rows, and a band of 4 is taller than
  // the first three heights.
  for (int32_t w = 1; w <= 6; ++w) {
    for (int32_t h = 1; h <= 6; ++h) {
      for (float border : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}) {
        for (float band : {0.0f, 4.0f}) {
          SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " border " +
                       std::to_string(border) + " band " + std::to_string(band));
          CRoRectWidget widget;
          ASSERT_EQ(widget.SetBorderColour(kBorder, 0, 0), 0u);
          ASSERT_EQ(widget.SetRadius(2.0f, 0, 0), 0u);
          ASSERT_EQ(widget.SetBorderWidth(border, 0, 0), 0u);
          ASSERT_EQ(widget.SetTopBandHeight(band, 0, 0), 0u);
          ASSERT_EQ(widget.SetSize(w, h, 0), 0u);
          ASSERT_NE(widget.GetImage(), nullptr);
          Shape shape(widget);
        }
      }
    }
  }
}

TEST(RoRectWidget, HugeLengthsStayWithinTheImage) {
  CRoRectWidget widget;
  ASSERT_EQ(widget.SetSize(8, 5, 0), 0u);
  // These are finite and so accepted, but far outside int32_t, where converting a float is
  // undefined behaviour; doubling 3e38 would even overflow to infinity.
  for (float big : {1e30f, -1e30f, 3e38f}) {
    EXPECT_EQ(widget.SetBorderWidth(big, 1, 0), 0u);
    EXPECT_EQ(widget.SetTopBandHeight(big, 1, 0), 0u);
    EXPECT_EQ(widget.SetRadius(big, 1, 0), 0u);
  }
}

}  // namespace
}  // namespace widgettest
