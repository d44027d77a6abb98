// Small widget trees drawn into images and compared with reviewed pictures. Each tree is drawn
// both the plain way and by partial drawing where the two must agree.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

std::string GoldenPath(const char* name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/" + name + ".png";
}

template <typename W = CCoWidget>
W* Coloured(CWidget* parent, IRect at, uint32_t colour, uint32_t opacity = 255) {
  W* w = Add<W>(parent, at.left, at.top, at.right - at.left, at.bottom - at.top);
  EXPECT_EQ(w->SetColour(colour, 0), 0u);
  w->SetOpacity(opacity, 0);
  return w;
}

// Both passes over a fresh background; true when they give the same bytes.
bool PassesAgree(Tree& tree, const PixelAt& background) {
  tree.Paint(background);
  EXPECT_EQ(tree.Partial(), 0u);
  TestImage partial(tree.canvas.GetWidth(), tree.canvas.GetHeight(),
                    [&](int32_t x, int32_t y) { return tree.At(x, y); });
  tree.Paint(background);
  EXPECT_EQ(tree.Full(), 0u);
  for (int32_t y = 0; y < tree.canvas.GetHeight(); ++y) {
    for (int32_t x = 0; x < tree.canvas.GetWidth(); ++x) {
      if (partial.At(x, y) != tree.At(x, y)) {
        ADD_FAILURE() << "the passes differ at " << x << "," << y;
        return false;
      }
    }
  }
  return true;
}

TEST(WidgetGolden, TranslucentColouredWidgets) {
  Tree tree(80, 60);
  CCoWidget* panel = Coloured(&tree.root, {4, 4, 76, 56}, 0xFFE0E0D0u);
  panel->SetOpaqueBlit(1);
  Coloured(panel, {6, 6, 36, 36}, 0xC0FF2020u);
  CCoWidget* green = Coloured(panel, {21, 16, 51, 46}, 0xFF20C040u, 128);
  auto* sheen = new MarginEffect({0, 0, 0, 0}, 0x60FFFFFFu);
  ASSERT_EQ(green->SetEffectFront(sheen, 0, 0), 0u);
  ASSERT_EQ(sheen->ExcludeRect({0, 10, 30, 20}, 0), 0u);
  CCoWidget* multiply = Coloured(panel, {31, 4, 66, 26}, 0x8040A0FFu);
  ASSERT_EQ(multiply->SetBlendMode(5, 0), 0u);
  // A child reaching out of its parent is cut at the parent's content, not at its shadow.
  CCoWidget* parent = Coloured(panel, {46, 31, 68, 48}, 0x60FFE000u);
  ASSERT_EQ(parent->SetEffectBehind(new MarginEffect({3, 3, 3, 3}, 0x80000000u), 0, 0), 0u);
  Coloured(parent, {10, -6, 30, 10}, 0xFFC02080u);
  ASSERT_TRUE(PassesAgree(tree, Checker));
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, GoldenPath("translucent-tree")));
}

TEST(WidgetGolden, CompressedImageWidgetDrawsAsItsPixels) {
  Tree tree(50, 30);
  CImWidget* packed = Add<CImWidget>(&tree.root, 2, 4, 21, 21);
  CImWidget* plain = Add<CImWidget>(&tree.root, 26, 4, 21, 21);
  for (CImWidget* w : {packed, plain}) {
    ASSERT_EQ(w->SetImage(new TestImage(21, 21,
                                        [](int32_t x, int32_t y) {
                                          const uint32_t p = Ring(x, y);
                                          // A soft inner edge: one translucent ring of pixels.
                                          const int32_t d =
                                              (x - 10) * (x - 10) + (y - 10) * (y - 10);
                                          return d >= 30 && d < 36 ? 0x80F0A020u : p;
                                        }),
                          0, 0),
              0u);
    w->SetOpacity(200, 0);
  }
  ASSERT_EQ(packed->CompressImage(), 0u);
  ASSERT_TRUE(packed->IsImageCompressed());
  ASSERT_TRUE(PassesAgree(tree, Checker));
  // 24 columns apart, both lie over the same background and must look alike.
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 21; ++x)
      ASSERT_EQ(tree.At(x + 2, y), tree.At(x + 26, y)) << x << "," << y;
  }
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, GoldenPath("compressed-image")));
}

TEST(WidgetGolden, OpaqueWidgetAtOpacityZeroHidesInPartialDrawing) {
  Tree tree(40, 20);
  Coloured(&tree.root, {0, 0, 40, 20}, 0xFF2040C0u);
  CCoWidget* veil = Coloured(&tree.root, {2, 2, 18, 18}, 0xFFF0D000u, 0);
  veil->SetOpaqueBlit(1);
  // A translucent widget at opacity 0 hides nothing in either pass.
  Coloured(&tree.root, {22, 2, 38, 18}, 0x80F0D000u, 0);
  tree.Fill(0xFF000000u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(tree.At(10, 10), 0xFF2040C0u);
  tree.Fill(0xFF000000u);
  ASSERT_EQ(tree.Partial(), 0u);
  EXPECT_EQ(tree.At(10, 10), 0xFFF0D000u);
  EXPECT_EQ(tree.At(30, 10), 0xFF2040C0u);
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, GoldenPath("opacity-zero-partial")));
}

TEST(WidgetGolden, InvisibleVersusInactive) {
  Tree tree(40, 20);
  Coloured(&tree.root, {0, 0, 40, 20}, 0xFF606060u);
  CCoWidget* hidden = Coloured(&tree.root, {2, 2, 18, 18}, 0xFFE02020u);
  hidden->SetOpaqueBlit(1);
  hidden->SetVisible(0, 0);
  CCoWidget* idle = Coloured(&tree.root, {22, 2, 38, 18}, 0xA020E040u);
  idle->SetActive(0);
  ASSERT_TRUE(PassesAgree(tree, Checker));
  EXPECT_EQ(tree.At(10, 10), 0xFF606060u);
  EXPECT_NE(tree.At(30, 10), 0xFF606060u);
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, GoldenPath("invisible-inactive")));
}

}  // namespace
}  // namespace widgettest
