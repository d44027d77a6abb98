// Labels drawn by the toolkit in DejaVu Sans (named by its file) and compared with reviewed
// pictures: justification with word wrap, styles, spacing, colours and the quarter turns.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LabelTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/FontEngine.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

std::string LabelGoldenPath(const char* name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/" + name + ".png";
}

// A label at x, y in DejaVu Sans at 12 pixels; with a width it keeps that size and wraps.
CTxWidget* Label(CWidget* parent, int32_t x, int32_t y, int32_t width, const char16_t* text,
                 uint32_t colour = 0xFF000000u) {
  // The raw pointer is handed to the parent by AddChild and is not deleted here; callers use it to
  // change settings while the tree lives.
  auto* label = new CTxWidget();
  EXPECT_EQ(label->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  EXPECT_EQ(label->SetPixelSize(12, 0, 0), 0u);
  EXPECT_EQ(label->SetPosition(x, y, 0), 0u);
  label->SetVisible(1, 0);
  EXPECT_EQ(parent->AddChild(label, 0), 0u);
  EXPECT_EQ(label->SetColour(colour, 0), 0u);
  // A label sizes itself to its text by default. That is switched off before SetSize, or the text
  // would replace the width it should wrap at. With width 0 the default stays and the label fits
  // one line.
  if (width > 0) {
    label->SetSizeToText(0);
    EXPECT_EQ(label->SetWordWrap(1, 0, 0), 0u);
    EXPECT_EQ(label->SetSize(width, 44, 0), 0u);
  }
  // The text comes last, so it is laid out with the font, size, wrap and width already in place.
  EXPECT_EQ(label->SetText(gCString(text), 1, 0), 0u);
  return label;
}

using LabelGolden = LabelFontWorld;

TEST_F(LabelGolden, JustifiedWrappedAndStyled) {
  Tree tree(200, 220);
  tree.Fill(0xFFF0F0E8u);
  const char16_t* words = u"Wet paint dries slowly here";
  struct Case {
    int32_t y;
    int32_t justification;
  };
  // The rows are 44 apart, the height the helper gives a wrapped label, so the four blocks do not
  // overlap: 2, 46, 90, 134.
  for (const Case& c : {Case{2, 0}, Case{46, 1}, Case{90, 2}, Case{134, 3}}) {
    CTxWidget* label = Label(&tree.root, 4, c.y, 110, words);
    ASSERT_EQ(label->SetJustification(c.justification, 0, 0), 0u);
  }
  CTxWidget* styled = Label(&tree.root, 120, 2, 0, u"Bold line");
  // Bold and underlined, not italic. The fourth argument asks for relayout, since bold text needs
  // a wider label than the one already measured.
  ASSERT_EQ(styled->SetStyle(1, 0, 1, 1, 0), 0u);
  CTxWidget* spaced = Label(&tree.root, 120, 24, 76, u"Far and wide");
  ASSERT_EQ(spaced->SetLetterSpacing(1.2f, 0, 0), 0u);
  ASSERT_EQ(spaced->SetLineSpacing(1.6f, 0, 0), 0u);
  // Wider line spacing needs more room than the helper's 44 pixels of height; the width stays at
  // 76 so the wrapping width is unchanged.
  ASSERT_EQ(spaced->SetSize(76, 64, 0), 0u);
  CTxWidget* faint = Label(&tree.root, 4, 182, 0, u"Half seen", 0xFF2040C0u);
  faint->SetOpacity(128, 0);
  CTxWidget* multiplied = Label(&tree.root, 100, 182, 0, u"Multiplied", 0xFFE04020u);
  ASSERT_EQ(multiplied->SetBlendMode(5, 0), 0u);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, LabelGoldenPath("label-justified-styled")));
}

TEST_F(LabelGolden, ColoursAndQuarterTurns) {
  Tree tree(160, 120);
  tree.Fill(0xFF606060u);
  CTxWidget* light = Label(&tree.root, 4, 4, 0, u"Light", 0xFFF0F0F0u);
  CTxWidget* dark = Label(&tree.root, 4, 22, 0, u"Dark", 0xFF101010u);
  // The flag comes from the mean of the colour's channels: 0xF0 is 240 and counts as light, 0x10
  // is 16 and does not.
  EXPECT_EQ(light->GetTextRenderer().lightColour, 1u);
  EXPECT_EQ(dark->GetTextRenderer().lightColour, 0u);
  struct Case {
    int32_t x;
    int32_t y;
    int32_t orientation;
  };
  for (const Case& c : {Case{60, 4, 1}, Case{80, 4, 3}, Case{100, 4, 2}}) {
    CTxWidget* turned = Label(&tree.root, c.x, c.y, 0, u"Turned", 0xFFFFE040u);
    // Relayout gives the widget the turned mask's size; an upright box would not fit text that now
    // runs down or up.
    ASSERT_EQ(turned->SetOrientation(c.orientation, 1, 0), 0u);
  }
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, LabelGoldenPath("label-colours-turns")));
}

}  // namespace
}  // namespace widgettest
