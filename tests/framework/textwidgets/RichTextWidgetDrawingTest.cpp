// Drawing of the rich-text widget: composed lines, selection, caret and blink, shadow and the
// background mask.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "RichTextWidgetTestSupport.h"
#include "framework/fonts/FontGoldenSet.h"
#include "framework/fonts/gCFont.h"
#include "support/GoldenImage.h"

namespace richtexttest {
namespace {

// Draws the widget into canvases of 230 by 96 pixels filled with kPaper and judges the result by
// golden pictures, pixel counts and single sample points. The fixture supplies a three-line
// document on an opaque sheet, the golden path that fits the resolved font, and a caret brought to
// its shown state. Several tests draw one widget repeatedly, changing a setting between draws, and
// compare a later canvas with an earlier one, so the order of setters and draws is part of what is
// checked.
constexpr uint32_t kPaper = 0xFFE8E4DCu;
constexpr uint32_t kSheet = 0xFFFCFAF4u;

class RichTextDrawing : public RichTextWorld {
 protected:
  // The face that the renderer picks for a plain letter names the golden set, so the pictures
  // compared belong to the font in use.
  std::string Golden(const std::string& name) {
    CRichTextRenderer renderer;
    const CRichText doc = Plain(u"a");
    RichTextRunFont font;
    EXPECT_EQ(renderer.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
    EXPECT_NE(font.font, nullptr);
    return GoldenSet(font.font->GetFace()) + "/" + name + ".png";
  }

  // Three lines of mixed runs on an opaque sheet.
  std::unique_ptr<CRichTextWidget> Sheet(int32_t width = 230, int32_t height = 96) {
    // Indices behind the other tests: the breaks sit at 15 and 33, the lines start at 0, 16 and
    // 34, and the text is 53 long. The runs make "paint" (4 to 8) bold and "cells" (19 to 23)
    // italic at size 18.
    const CRichText doc = Doc(u"Wet paint lives\rin cells that mix\rand smear on grain.",
                              {{0, 16.0f},
                               {4, 16.0f, 1, 0, 0, 0xFF8A2A10u},
                               {9, 16.0f},
                               {19, 18.0f, 0, 1, 0, 0xFF1B3F9Au},
                               {24, 16.0f}});
    auto widget = Make(width, height, &doc);
    EXPECT_EQ(widget->SetColour(kSheet, 0), 0u);
    return widget;
  }

  // The caret shown: the blink restarted and sampled at once.
  void ShowCaret(CRichTextWidget& widget) {
    EXPECT_EQ(widget.ResetCaretBlink(1, 0), 0u);
    // The level is sampled on one beat in sixteen, so sixteen beats take in a sample wherever the
    // count stands. No time passes here, so the sample falls at the start of the blink, where
    // level 0 means shown.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(widget.OnHeartbeat(), 0u);
    ASSERT_EQ(widget.GetCaretLevel(), 0);
  }
};

TEST_F(RichTextDrawing, GoldenSelectionOverThreeLines) {
  auto widget = Sheet();
  ASSERT_EQ(widget->SetSelection(40, 6, 0), 0u);
  Canvas canvas(230, 96, kPaper);
  ASSERT_EQ(canvas.Draw(*widget), 0u);
  EXPECT_TRUE(golden::MatchesGolden(canvas.image, Golden("rich-widget-selection")));

  // The highlight is the selection colour; black glyph cores come out in its complement.
  const uint32_t highlight = 0xFF202050u;
  int64_t highlighted = 0, complemented = 0;
  for (uint32_t p : canvas.Pixels()) {
    highlighted += p == highlight;
    // Inverting the colour bits of 0xFF202050 turns 0x20 into 0xDF and 0x50 into 0xAF while alpha
    // stays 0xFF.
    complemented += p == 0xFFDFDFAFu;
  }
  EXPECT_GT(highlighted, 2000);
  EXPECT_GT(complemented, 20);
  // The middle line is highlighted to the widget's edge; the first line only from the start.
  const int32_t middle = widget->GetLineTop(1) + 2;
  EXPECT_EQ(canvas.At(1, middle), highlight);
  EXPECT_EQ(canvas.At(228, middle), highlight);
  EXPECT_EQ(canvas.At(1, widget->GetLineTop(0) + 5), kSheet);
  EXPECT_EQ(canvas.At(228, widget->GetLineTop(2) + 5), kSheet);
}

TEST_F(RichTextDrawing, GoldenCaretAndAnInactiveWidgetShowsNoHighlight) {
  auto widget = Sheet();
  ASSERT_EQ(widget->SetCaretIndex(21, 0), 0u);
  ShowCaret(*widget);
  Canvas shown(230, 96, kPaper);
  ASSERT_EQ(shown.Draw(*widget), 0u);
  EXPECT_TRUE(golden::MatchesGolden(shown.image, Golden("rich-widget-caret")));
  IRect caret;
  widget->GetCaretRect(caret);
  // The caret inverts what lies under it: the sheet 0xFFFCFAF4 becomes 0xFF03050B.
  EXPECT_EQ(shown.At(caret.left, caret.top + 4), kSheet ^ 0x00FFFFFFu);

  // Hidden caret: the same picture without it.
  ASSERT_EQ(widget->ResetCaretBlink(0, 0), 0u);
  Canvas hidden(230, 96, kPaper);
  ASSERT_EQ(hidden.Draw(*widget), 0u);
  EXPECT_EQ(hidden.At(caret.left, caret.top + 4), kSheet);

  // Inactive with a selection: no highlight and no caret, as if nothing were selected.
  ASSERT_EQ(widget->SetSelection(40, 6, 0), 0u);
  widget->SetActive(0);
  Canvas inactive(230, 96, kPaper);
  ASSERT_EQ(inactive.Draw(*widget), 0u);
  EXPECT_EQ(inactive.Pixels(), hidden.Pixels());
  // Active again, the caret still does not show over a selection.
  widget->SetActive(1);
  ShowCaret(*widget);
  Canvas selected(230, 96, kPaper);
  ASSERT_EQ(selected.Draw(*widget), 0u);
  EXPECT_NE(selected.Pixels(), hidden.Pixels());
  // The enabled flag is apart from the blink level: ShowCaret still brings the level to 0, yet the
  // drawing has no caret. Setting the index first collapses the selection, so no highlight gets
  // into the comparison with the hidden picture.
  widget->SetCaretEnabled(0);
  ASSERT_EQ(widget->SetCaretIndex(21, 0), 0u);
  ShowCaret(*widget);
  Canvas disabled(230, 96, kPaper);
  ASSERT_EQ(disabled.Draw(*widget), 0u);
  EXPECT_EQ(disabled.Pixels(), hidden.Pixels());
}

TEST_F(RichTextDrawing, OpacityZeroDrawsNothingAndTheDefaultBackgroundShowsTheTarget) {
  auto widget = Sheet();
  ShowCaret(*widget);
  Canvas canvas(230, 96, kPaper);
  ASSERT_EQ(canvas.Draw(*widget, 0), 0u);
  for (uint32_t p : canvas.Pixels()) ASSERT_EQ(p, kPaper);

  // The default colour is transparent: only glyph pixels differ from the target.
  auto clear = Make(230, 96);
  ASSERT_EQ(clear->SetDocument(Plain(u"glyphs\ronly"), 0), 0u);
  Canvas under(230, 96, kPaper);
  ASSERT_EQ(under.Draw(*clear), 0u);
  int64_t changed = 0;
  for (int32_t y = 0; y < 96; ++y) {
    for (int32_t x = 0; x < 230; ++x) {
      CImNav nav(clear->GetLine(clear->LineAtY(y)).textImage);
      const int32_t row = y - clear->GetLineTop(clear->LineAtY(y));
      // LineAtY answers the last line for a y below the content, so the content height has to be
      // tested as well. The row test comes before Row, which keeps the read inside the line's
      // image.
      const bool ink =
          y < clear->GetContentHeight() && row < nav.GetHeight() && (nav.Row(row)[x] >> 24) != 0;
      if (!ink) {
        ASSERT_EQ(under.At(x, y), kPaper) << x << "," << y;
      }
      changed += under.At(x, y) != kPaper;
    }
  }
  EXPECT_GT(changed, 100);
}

TEST_F(RichTextDrawing, BelowTheLastLineOnlyTheBackgroundIsDrawn) {
  auto widget = Sheet();
  Canvas canvas(230, 96, kPaper);
  ASSERT_EQ(canvas.Draw(*widget), 0u);
  // Selects from the first break to the end, 15 to 53, so Backspace leaves "Wet paint lives". The
  // canvas still holds the three lines drawn before, and the second draw has to cover their ink
  // with the sheet.
  ASSERT_EQ(widget->SetSelection(15, 53, 0), 0u);
  ASSERT_TRUE(Key(*widget, kBackspace));
  ASSERT_EQ(widget->GetLineCount(), 1u);
  ASSERT_EQ(canvas.Draw(*widget), 0u);
  for (int32_t y = widget->GetContentHeight(); y < 96; ++y) {
    for (int32_t x = 0; x < 230; ++x) ASSERT_EQ(canvas.At(x, y), kSheet) << x << "," << y;
  }
}

TEST_F(RichTextDrawing, GoldenShadowOnAndOff) {
  auto widget = Sheet();
  Canvas plain(230, 96, kPaper);
  ASSERT_EQ(plain.Draw(*widget), 0u);
  ASSERT_EQ(widget->SetShadowEnabled(1, 0), 0u);
  ASSERT_EQ(widget->SetShadowOffset({2, 2}, 0), 0u);
  ASSERT_EQ(widget->SetShadowColour(0xFF203040u, 0), 0u);
  Canvas shadowed(230, 96, kPaper);
  ASSERT_EQ(shadowed.Draw(*widget), 0u);
  EXPECT_TRUE(golden::MatchesGolden(plain.image, Golden("rich-widget-no-shadow")));
  EXPECT_TRUE(golden::MatchesGolden(shadowed.image, Golden("rich-widget-shadow")));
  // Every line casts a shadow, and it falls right of and below the glyphs.
  ASSERT_NE(widget->GetLine(0).shadowMask, nullptr);
  EXPECT_EQ(widget->GetLine(0).shadowMask->GetWidth(), widget->GetLine(0).textImage->GetWidth());
  int64_t darker = 0;
  const std::vector<uint32_t> a = plain.Pixels(), b = shadowed.Pixels();
  for (size_t i = 0; i < a.size(); ++i) darker += (b[i] & 0xFF) < (a[i] & 0xFF);
  EXPECT_GT(darker, 1000);
  // Off again: the picture without it, masks gone.
  ASSERT_EQ(widget->SetShadowEnabled(0, 0), 0u);
  Canvas again(230, 96, kPaper);
  ASSERT_EQ(again.Draw(*widget), 0u);
  EXPECT_EQ(again.Pixels(), a);
  EXPECT_EQ(widget->GetLine(0).shadowMask, nullptr);
}

TEST_F(RichTextDrawing, ShadowSettingsRefuseRadiiThatCannotSizeTheWorkImage) {
  auto widget = Sheet();
  struct Case {
    float radius;
    gCStatus status;
    float stored;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c :
       {Case{std::nanf(""), kStatusBadParameter, 3.0f}, Case{-1.0f, kStatusBadParameter, 3.0f},
        Case{inf, kStatusBadParameter, 3.0f}, Case{0.0f, 0, 0.0f}, Case{5.5f, 0, 5.5f},
        Case{1.0e9f, 0, 256.0f}}) {
    // Back to 3 before each case, so that a refused radius shows up as the 3 still stored. The
    // last case is accepted with status 0 but cut from 1.0e9 to 256.
    ASSERT_EQ(widget->SetShadowBlur(3.0f, 0), 0u);
    EXPECT_EQ(widget->SetShadowBlur(c.radius, 0), c.status) << c.radius;
    EXPECT_FLOAT_EQ(widget->GetShadowBlur(), c.stored) << c.radius;
  }
  ASSERT_EQ(widget->SetShadowBlur(0.0f, 0), 0u);
  ASSERT_EQ(widget->SetShadowEnabled(1, 0), 0u);
  EXPECT_EQ(widget->RebuildShadowsIfDirty(), 0u);
  ASSERT_EQ(widget->SetShadowOpacity(128, 0), 0u);
  EXPECT_EQ(widget->GetShadowOpacity(), 128);
  IPoint offset;
  widget->GetShadowOffset(offset);
  EXPECT_EQ(offset.x, 1);
  uint32_t colour = 0;
  widget->GetShadowColour(colour);
  EXPECT_EQ(colour, 0xFF000000u);
  EXPECT_EQ(widget->RebuildLineShadow(99), 0u);
}

TEST_F(RichTextDrawing, GoldenBackgroundThroughTheMask) {
  auto widget = Sheet();
  ASSERT_EQ(widget->SetColour(0xFF3A6EA5u, 0), 0u);
  auto* mask = new CImage8(200, 80);
  {
    CImNav8 nav(mask);
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        // Doubling the vertical distance makes an ellipse, opaque to 70 pixels sideways but 35 up
        // and down. From 70 to 100 the mask fades at 8.5 a pixel: d = 80 gives 255 - 85 = 170, and
        // d = 100 reaches 0.
        const double d = std::hypot(x - 100.0, (y - 40.0) * 2.0);
        nav.Row(y)[x] = d < 70.0 ? 255 : (d < 100.0 ? uint8_t(255 - (d - 70.0) * 8.5) : 0);
      }
    }
  }
  widget->SetBackgroundMask(mask);
  Canvas canvas(230, 96, kPaper);
  ASSERT_EQ(canvas.Draw(*widget), 0u);
  EXPECT_TRUE(golden::MatchesGolden(canvas.image, Golden("rich-widget-mask")));
  // Outside the mask nothing is drawn; at its heart the background is opaque.
  EXPECT_EQ(canvas.At(2, 2), kPaper);
  EXPECT_EQ(canvas.At(215, 90), kPaper);
  EXPECT_EQ(canvas.At(100, 20) >> 24, 0xFFu);
}

TEST_F(RichTextDrawing, TheCaretBlinksHalfASecondOnAndOffSampledEverySixteenthBeat) {
  auto widget = Sheet();
  ASSERT_EQ(widget->ResetCaretBlink(1, 0), 0u);
  EXPECT_EQ(widget->GetCaretBlinkPeriod(), 500u);
  // Beat 0 samples at once; beats 1 to 15 do not, whatever the clock says.
  EXPECT_EQ(widget->OnHeartbeat(), 0u);
  EXPECT_EQ(widget->GetCaretLevel(), 0);
  AdvanceMs(300);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(widget->OnHeartbeat(), 0u);
  EXPECT_EQ(widget->GetCaretLevel(), 0);
  struct Sample {
    uint64_t at;  // since the restart
    int32_t level;
  };
  uint64_t now = 300;
  // The levels fit changes at 250, 750, 1250 and 1750 ms: the first shown phase lasts half a
  // period, the later phases a full 500 ms. Times must rise, because the step s.at - now is
  // unsigned.
  for (const Sample& s : {Sample{300, 50}, Sample{499, 50}, Sample{700, 50}, Sample{760, 0},
                          Sample{999, 0}, Sample{1010, 0}, Sample{1260, 50}, Sample{1800, 0}}) {
    AdvanceMs(s.at - now);
    now = s.at;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(widget->OnHeartbeat(), 0u);
    EXPECT_EQ(widget->GetCaretLevel(), s.level) << s.at;
  }
  // A key hides the caret at once and restarts the blink.
  ASSERT_TRUE(Key(*widget, kRight));
  EXPECT_EQ(widget->GetCaretLevel(), 50);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(widget->OnHeartbeat(), 0u);
  EXPECT_EQ(widget->GetCaretLevel(), 0);
  widget->SetCaretBlinkPeriod(250.0f);
  EXPECT_EQ(widget->GetCaretBlinkPeriod(), 250u);
}

}  // namespace
}  // namespace richtexttest
