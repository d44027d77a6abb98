// Lines, positions, hit testing and scrolling of the rich-text widget.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RichTextWidgetTestSupport.h"
#include "framework/image/CImNav.h"

namespace richtexttest {
namespace {

// Lays out documents and checks where the widget puts its lines, how character indices, line and
// column positions and pixels convert into one another, and how far it scrolls. The fixture
// measures one line with the renderer alone, which gives expected heights and line ends that do
// not come from the widget itself. Lines stack from the top of the content; the first line's
// height includes the top margin and the last line's the bottom margin, a rule behind many of the
// numbers below. Tests that attach a listener detach it before it goes out of scope.
class RichTextLayout : public RichTextWorld {
 protected:
  // One line of the document from `start` as the renderer measures it alone, in pixels.
  struct Measured {
    int32_t last = 0;
    int32_t height = 0;
  };
  // Primes the walk at start, then lets MeasureLine lower last from the end of the document to the
  // last character that fits in wrap. last is inclusive, so the next line starts at last + 1. The
  // height comes back in twips and is made positive after conversion.
  Measured MeasureAlone(const CRichText& doc, int32_t start, int32_t wrap) {
    CRichTextRenderer renderer;
    int32_t last = static_cast<int32_t>(doc.GetTextLength() - 1);
    RichTextWalk walk;
    (void)CRichTextRenderer::NextSegmentEnd(doc, start, start, &walk);
    RichTextLineMetrics metrics;
    EXPECT_EQ(renderer.MeasureLine(wrap, doc, start, &last, walk, &metrics), 0u);
    return {last, std::abs(TwipsToPixels(metrics.height))};
  }
};

TEST_F(RichTextLayout, AnEmptyDocumentIsOneLineOfMPlusBothMarginsWithTheCaretAligned) {
  // The height of "M" in the default style, measured apart from the widget.
  const int32_t m = MeasureAlone(Doc(u"M", {}), 0, 1000).height;
  ASSERT_GT(m, 10);
  struct Case {
    uint32_t alignment;
    int32_t caretX;
  };
  // 200 wide with margins 4: centre of the text area, or the width less the right margin.
  for (const Case& c : {Case{0, 4}, Case{1, 100}, Case{2, 196}, Case{3, 4}}) {
    const CRichText doc = Doc(u"", {}, {{0, c.alignment}});
    auto widget = Make(200, 120, &doc);
    ASSERT_EQ(widget->GetLineCount(), 1u) << c.alignment;
    EXPECT_EQ(widget->GetLine(0).height, uint32_t(m + 8)) << c.alignment;
    EXPECT_EQ(widget->GetContentHeight(), m + 8);
    // Starts off wrong, so that a query which wrote nothing would be noticed.
    TextPosition caret{9, 9};
    widget->GetCaretPosition(caret);
    EXPECT_EQ(caret, (TextPosition{0, 0}));
    ASSERT_EQ(widget->CaretBoundaries().Count(), 1);
    EXPECT_EQ(widget->CaretBoundaries()[0], c.caretX) << c.alignment;
    IRect rect;
    widget->GetCaretRect(rect);
    EXPECT_EQ(rect.top, 4);
    EXPECT_EQ(rect.bottom, m + 4);
  }
}

TEST_F(RichTextLayout, AClosingBreakGivesAFinalEmptyLineThatCarriesTheBottomMargin) {
  auto single = Make(300, 200);
  ASSERT_EQ(single->SetMargins(4, 3, 4, 7, 0), 0u);
  ASSERT_EQ(single->SetDocument(Plain(u"ab"), 0), 0u);
  ASSERT_EQ(single->GetLineCount(), 1u);
  // The bare text height: a single line carries both the top margin 3 and the bottom margin 7.
  const uint32_t text = single->GetLine(0).height - 3 - 7;

  auto widget = Make(300, 200);
  ASSERT_EQ(widget->SetMargins(4, 3, 4, 7, 0), 0u);
  ASSERT_EQ(widget->SetDocument(Plain(u"ab\r"), 0), 0u);
  ASSERT_EQ(widget->GetLineCount(), 2u);
  EXPECT_EQ(widget->GetLine(0).height, text + 3);
  EXPECT_EQ(widget->GetLine(1).height, text + 7);
  EXPECT_EQ(widget->GetLine(1).firstChar, 3u);
  EXPECT_EQ(widget->GetLine(1).top, text + 3);
  EXPECT_EQ(widget->GetLineText(1), nullptr);
  EXPECT_EQ(widget->GetLineLength(1), 0);
  EXPECT_EQ(widget->GetLineLength(0), 3);
  ASSERT_EQ(widget->SetCaretIndex(3, 0), 0u);
  TextPosition caret;
  widget->GetCaretPosition(caret);
  EXPECT_EQ(caret, (TextPosition{0, 1}));
  EXPECT_EQ(widget->GetCaretIndex(), 3);
}

TEST_F(RichTextLayout, LinesOfOnlyBreaksStayBlank) {
  auto widget = Make(300, 200, nullptr);
  ASSERT_EQ(widget->SetDocument(Plain(u"a\r\r\rb"), 0), 0u);
  ASSERT_EQ(widget->GetLineCount(), 4u);
  const std::vector<uint32_t> firsts{0, 2, 3, 4};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(widget->GetLine(int32_t(i)).firstChar, firsts[i]);
  const auto inked = [&](int32_t line) {
    CImNav nav(widget->GetLine(line).textImage);
    EXPECT_TRUE(nav.IsLocked());
    int64_t n = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) n += (nav.Row(y)[x] >> 24) != 0;
    }
    return n;
  };
  EXPECT_GT(inked(0), 0);
  EXPECT_EQ(inked(1), 0);
  EXPECT_EQ(inked(2), 0);
  EXPECT_GT(inked(3), 0);
  // A break is never a caret column: line 0 ("a" and its break) ends at column 1.
  ASSERT_EQ(widget->SetSelection(0, 0, 0), 0u);
  ASSERT_EQ(widget->HandleKey(static_cast<int32_t>(kEnd)), 0u);
  TextPosition caret;
  widget->GetCaretPosition(caret);
  EXPECT_EQ(caret, (TextPosition{1, 0}));
}

TEST_F(RichTextLayout, WrappedLinesAgreeWithTheRendererLineByLine) {
  const CRichText doc =
      Doc(u"Wet paint lives in cells that mix and smear.\rOil, watercolour and pencil lay it "
          u"on a paper grain under canvas light.",
          {{0, 16.0f}, {10, 24.0f, 1}, {16, 16.0f}, {50, 12.0f, 0, 1}});
  auto widget = Make(180, 400, &doc);
  const int32_t wrap = 180 - 8;
  int32_t start = 0;
  uint32_t top = 0;
  int32_t i = 0;
  const int32_t length = static_cast<int32_t>(doc.GetTextLength());
  while (start < length) {
    // GetLine answers the last line for an index past the end, so without this check a missing
    // line would be compared with the wrong one.
    ASSERT_LT(i, int32_t(widget->GetLineCount()));
    const Measured m = MeasureAlone(doc, start, wrap);
    const RichTextLine& line = widget->GetLine(i);
    EXPECT_EQ(line.firstChar, uint32_t(start)) << i;
    EXPECT_EQ(line.top, top) << i;
    // The first line adds the top margin and the line that reaches the end of the text adds the
    // bottom one; a text that fitted on one line would get both.
    int32_t expected = m.height + (i == 0 ? 4 : 0) + (m.last + 1 >= length ? 4 : 0);
    EXPECT_EQ(line.height, uint32_t(expected)) << i;
    // The text image is wider than the widget by the line's own height.
    EXPECT_EQ(line.textImage->GetWidth(), 180 + expected);
    top += line.height;
    start = m.last + 1;
    ++i;
  }
  EXPECT_EQ(int32_t(widget->GetLineCount()), i);
  EXPECT_GT(i, 4);
  EXPECT_EQ(widget->GetContentHeight(), int32_t(top));
}

TEST_F(RichTextLayout, AWidgetNarrowerThanItsMarginsKeepsTheCaretAtTheStart) {
  const CRichText doc = Plain(u"narrow text");
  // The margins need 8 pixels and the widget has 6, so no width is left for text. The text still
  // breaks into several lines, but a caret set to index 5 answers position (0, 0) and a single
  // boundary.
  auto widget = Make(6, 100, &doc);
  EXPECT_GT(widget->GetLineCount(), 1u);
  ASSERT_EQ(widget->SetCaretIndex(5, 0), 0u);
  TextPosition caret{7, 7};
  widget->GetCaretPosition(caret);
  EXPECT_EQ(caret, (TextPosition{0, 0}));
  EXPECT_EQ(widget->CaretBoundaries().Count(), 1);
}

TEST_F(RichTextLayout, AutoSizeFollowsTheText) {
  auto widget = std::make_unique<CRichTextWidget>();
  widget->SetVisible(1, 0);
  widget->SetAutoSize(1);
  ASSERT_EQ(widget->SetDocument(Plain(u"short"), 0), 0u);
  IPoint extent;
  // The limit is far wider than the text, so the extent is that of unwrapped lines, and the widget
  // must have taken it as its size.
  ASSERT_EQ(widget->GetTextExtent(extent, 1000000), 0u);
  EXPECT_EQ(widget->GetWidth(), extent.x);
  EXPECT_EQ(widget->GetHeight(), extent.y);
  EXPECT_EQ(widget->GetLineCount(), 1u);
  const int32_t narrow = widget->GetWidth();
  ASSERT_EQ(widget->SetCaretIndex(5, 0), 0u);
  const gCString more(u" and a good deal longer\rwith a second line");
  ASSERT_EQ(widget->InsertText(&more, 0), 0u);
  EXPECT_GT(widget->GetWidth(), narrow);
  EXPECT_EQ(widget->GetLineCount(), 2u);
  EXPECT_EQ(widget->GetHeight(), widget->GetContentHeight());
  EXPECT_EQ(widget->GetAutoSize(), 1u);
}

TEST_F(RichTextLayout, PositionsAndIndicesConvertBothWays) {
  const CRichText doc = Plain(u"ab\rcd\ref");
  auto widget = Make(300, 200, &doc);
  ASSERT_EQ(widget->GetLineCount(), 3u);
  struct ToIndex {
    TextPosition position;
    int32_t index;
  };
  for (const ToIndex& c : {ToIndex{{0, 0}, 0}, ToIndex{{2, 0}, 2}, ToIndex{{5, 0}, 3},
                           ToIndex{{1, 1}, 4}, ToIndex{{9, 1}, 6}, ToIndex{{99, 2}, 8},
                           ToIndex{{1, 9}, 7}, ToIndex{{1, -3}, 1}, ToIndex{{-4, 1}, 3}}) {
    EXPECT_EQ(widget->PositionToIndex(c.position), c.index)
        << c.position.column << "," << c.position.line;
  }
  struct ToPosition {
    int32_t index;
    TextPosition position;
  };
  // The way back does not limit the column: index 100 answers column 100 - 6 = 94 on the last
  // line, while a negative index answers the start.
  for (const ToPosition& c :
       {ToPosition{0, {0, 0}}, ToPosition{2, {2, 0}}, ToPosition{3, {0, 1}}, ToPosition{8, {2, 2}},
        ToPosition{-5, {0, 0}}, ToPosition{100, {94, 2}}}) {
    TextPosition p;
    widget->IndexToPosition(p, c.index);
    EXPECT_EQ(p, c.position) << c.index;
  }
  // A negative index puts the caret at the start, never at the line's end.
  ASSERT_EQ(widget->SetCaretIndex(-7, 0), 0u);
  EXPECT_EQ(widget->GetCaretIndex(), 0);
  ASSERT_EQ(widget->SetCaretIndex(500, 0), 0u);
  EXPECT_EQ(widget->GetCaretIndex(), 8);
  gCString selected;
  ASSERT_EQ(widget->SetSelection(1, 4, 0), 0u);
  widget->GetSelectedText(selected, 0);
  EXPECT_EQ(selected, u"b\rc");
  ASSERT_EQ(widget->SetSelection(4, 4, 0), 0u);
  widget->GetSelectedText(selected, 0);
  EXPECT_TRUE(selected.IsEmpty());
  // The last argument 1 asks for the whole text when nothing is selected; 0 gives an empty string.
  widget->GetSelectedText(selected, 1);
  EXPECT_EQ(selected, u"ab\rcd\ref");
}

TEST_F(RichTextLayout, LineAtYAndLineQueriesAnswerOutsideTheContent) {
  const CRichText doc = Plain(u"one\rtwo\rthree");
  auto widget = Make(300, 400, &doc);
  ASSERT_EQ(widget->GetLineCount(), 3u);
  const RichTextLine& second = widget->GetLine(1);
  EXPECT_EQ(widget->LineAtY(-1), -1);
  EXPECT_EQ(widget->LineAtY(0), 0);
  EXPECT_EQ(widget->LineAtY(int32_t(second.top) - 1), 0);
  EXPECT_EQ(widget->LineAtY(int32_t(second.top)), 1);
  // Below the content the last line answers, above it -1, so callers have to test the content
  // height when the difference matters.
  EXPECT_EQ(widget->LineAtY(10000), 2);
  EXPECT_EQ(widget->GetLineTop(1), int32_t(second.top));
  EXPECT_EQ(widget->GetLineBottom(1), int32_t(second.top + second.height - 1));
  EXPECT_EQ(widget->GetLineTop(3), 0);
  EXPECT_EQ(widget->GetLineText(-1), nullptr);
  EXPECT_EQ(widget->GetLineLength(7), 0);
  EXPECT_FALSE(widget->IsLineVisible(3));
  EXPECT_TRUE(widget->IsLineVisible(2));
  EXPECT_EQ(&widget->GetLine(99), &widget->GetLine(2));
  // Never laid out: queries answer nothing.
  CRichTextWidget bare;
  EXPECT_EQ(bare.GetLineCount(), 0u);
  EXPECT_EQ(bare.LineAtY(5), -1);
  EXPECT_EQ(bare.ColumnAtX(5), -1);
  EXPECT_EQ(bare.PositionToIndex({3, 0}), 0);
  EXPECT_EQ(bare.GetContentHeight(), 0);
  EXPECT_FLOAT_EQ(bare.GetVisibleFraction(), 1.0f);
  EXPECT_EQ(bare.ScrollToLine(0, 0), kStatusBadParameter);
  IRect rect{1, 1, 2, 2};
  bare.GetCaretRect(rect);
  EXPECT_EQ(rect, IRect{});
}

TEST_F(RichTextLayout, AClickHalfwayBetweenTwoBoundariesLandsOnTheRight) {
  const CRichText doc = Mono(u"abcdefghij");
  auto widget = Make(400, 100, &doc);
  const gCArray<int32_t>& xs = widget->CaretBoundaries();
  ASSERT_EQ(xs.Count(), 11);
  int32_t column = -1;
  // An even gap puts the midpoint on a whole pixel. With boundaries at 20 and 30, x = 25 goes to
  // the right one and 24 to the left.
  for (int32_t i = 1; i + 1 < xs.Count(); ++i) {
    if ((xs[i + 1] - xs[i]) % 2 == 0) {
      column = i;
      break;
    }
  }
  ASSERT_GE(column, 0) << "no boundary pair with an even gap";
  const int32_t y = widget->GetLineTop(0) + 10;
  Click(*widget, {(xs[column] + xs[column + 1]) / 2, y});
  EXPECT_EQ(widget->GetCaretIndex(), column + 1);
  AdvanceMs(400);
  Click(*widget, {(xs[column] + xs[column + 1]) / 2 - 1, y});
  EXPECT_EQ(widget->GetCaretIndex(), column);
  AdvanceMs(400);
  Click(*widget, {-50, y});
  EXPECT_EQ(widget->GetCaretIndex(), 0);
  AdvanceMs(400);
  Click(*widget, {5000, 5000});
  EXPECT_EQ(widget->GetCaretIndex(), 10);
  // ColumnAtX does not round to the nearer boundary as a click does: it answers the last boundary
  // at or before x, and -1 left of the first.
  EXPECT_EQ(widget->ColumnAtX(xs[3]), 3);
  EXPECT_EQ(widget->ColumnAtX(xs[3] - 1), 2);
  EXPECT_EQ(widget->ColumnAtX(-100), -1);
}

// A notify target that records what it hears.
class Listener : public gCCmdTarget {
 public:
  // Records the notice and returns answer, which a test can set to see whether the status gets
  // back to the caller of the widget.
  uint32_t OnBroadcast(uint32_t id, uint64_t param, uint64_t) override {
    heard.push_back(id);
    sender = param;
    return answer;
  }
  std::vector<uint32_t> heard;
  uint64_t sender = 0;
  uint32_t answer = 0;
};

TEST_F(RichTextLayout, ScrollingStaysInsideTheContent) {
  // Short text: every scroll ends at the top.
  auto shortText = Make(300, 200);
  ASSERT_EQ(shortText->SetDocument(Plain(u"one line"), 0), 0u);
  for (int32_t y : {-10, 0, 5, 1000}) {
    EXPECT_EQ(shortText->ScrollTo(y, 0), 0u);
    EXPECT_EQ(shortText->GetScrollY(), 0) << y;
  }
  EXPECT_FLOAT_EQ(shortText->GetScrollFraction(), 0.0f);
  EXPECT_FLOAT_EQ(shortText->GetVisibleFraction(), 1.0f);

  std::u16string text;
  for (int i = 0; i < 20; ++i) text += u"line\r";
  text += u"last";
  auto widget = Make(300, 100);
  Listener listener;
  widget->SetNotifyTarget(&listener);
  ASSERT_EQ(widget->SetDocument(Plain(text), 0), 0u);
  const int32_t content = widget->GetContentHeight();
  const int32_t range = content - 100;
  ASSERT_GT(range, 100);
  struct Case {
    int32_t y;
    int32_t expected;
  };
  // Out-of-range targets stop at 0 or range. The last case starts at range and stays there, and
  // still sends its one notice.
  for (const Case& c : {Case{-10, 0}, Case{37, 37}, Case{range, range}, Case{range + 50, range}}) {
    listener.heard.clear();
    EXPECT_EQ(widget->ScrollTo(c.y, 0), 0u);
    EXPECT_EQ(widget->GetScrollY(), c.expected) << c.y;
    EXPECT_EQ(listener.heard, std::vector<uint32_t>{kRichTextScrolled});
  }
  EXPECT_EQ(listener.sender, reinterpret_cast<uintptr_t>(widget.get()));
  listener.answer = 9;
  // The target's answer becomes the result of ScrollTo; it is set back to 0 so that the checks for
  // 0 below hold.
  EXPECT_EQ(widget->ScrollTo(3, 0), 9u);
  listener.answer = 0;
  EXPECT_FLOAT_EQ(widget->GetVisibleFraction(), 100.0f / float(content));

  ASSERT_EQ(widget->ScrollToFraction(0.5f, 0), 0u);
  // The fraction is of range, the distance that can be scrolled, not of the content height; values
  // above 1 stop at 1 and NaN goes to the top.
  EXPECT_EQ(widget->GetScrollY(), int32_t(std::lround(range * 0.5)));
  ASSERT_EQ(widget->ScrollToFraction(7.0f, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), range);
  EXPECT_FLOAT_EQ(widget->GetScrollFraction(), 1.0f);
  ASSERT_EQ(widget->ScrollToFraction(std::nanf(""), 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), 0);
  // A ratio over no span, or a negative one, goes to the top instead of dividing by it.
  ASSERT_EQ(widget->ScrollTo(50, 0), 0u);
  ASSERT_EQ(widget->ScrollToRatio(3, 3, {1, 5}, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), 0);
  ASSERT_EQ(widget->ScrollToRatio(2, 1, {1, 1}, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), range);
  ASSERT_EQ(widget->ScrollToRatio(1, 5, {1, 2}, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), 0);
  ASSERT_EQ(widget->ScrollTo(50, 0), 0u);
  ASSERT_EQ(widget->ScrollToStart(0), 0u);
  EXPECT_EQ(widget->GetScrollY(), 0);
  ASSERT_EQ(widget->ScrollDownOnePixel(0), 0u);
  ASSERT_EQ(widget->ScrollDownOnePixel(0), 0u);
  ASSERT_EQ(widget->ScrollUpOnePixel(0), 0u);
  EXPECT_EQ(widget->GetScrollY(), 1);
  // The listener was declared after the widget and is destroyed first, so the widget must let go
  // of it here.
  widget->SetNotifyTarget(nullptr);
}

TEST_F(RichTextLayout, ScrollToLineBringsALineInAndRemovesOnlySpacePastTheEnd) {
  std::u16string text;
  for (int i = 0; i < 20; ++i) text += u"line\r";
  text += u"last";
  auto widget = Make(300, 100);
  ASSERT_EQ(widget->SetDocument(Plain(text), 0), 0u);
  const int32_t range = widget->GetContentHeight() - 100;
  // Below the view: its bottom meets the widget's bottom.
  ASSERT_EQ(widget->ScrollToLine(10, 0), 0u);
  const RichTextLine& ten = widget->GetLine(10);
  EXPECT_EQ(widget->GetScrollY(), int32_t(ten.top + ten.height) - 100);
  // Fully visible: nothing moves.
  const int32_t before = widget->GetScrollY();
  ASSERT_EQ(widget->ScrollToLine(9, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), before);
  // Above the view: its top meets the widget's top.
  ASSERT_EQ(widget->ScrollToLine(2, 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), int32_t(widget->GetLine(2).top));
  EXPECT_EQ(widget->ScrollToLine(21, 0), kStatusBadParameter);
  EXPECT_EQ(widget->ScrollToLine(-1, 0), kStatusBadParameter);

  // At the end, deleting the last lines would leave space below the text: the view moves up
  // only as far as the text then fills it.
  ASSERT_EQ(widget->SetCaretIndex(static_cast<int32_t>(text.size()), 0), 0u);
  EXPECT_EQ(widget->GetScrollY(), range);
  // Nine keys remove "last", the break and the "line" before it, which leaves an empty line there
  // and one line fewer in all.
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(Key(*widget, kBackspace));
  EXPECT_EQ(widget->GetScrollY(), widget->GetContentHeight() - 100);
  EXPECT_LT(widget->GetScrollY(), range);
}

TEST_F(RichTextLayout, LayoutAndBoundsChangesNotifyTheTarget) {
  auto widget = Make(300, 100);
  Listener listener;
  widget->SetNotifyTarget(&listener);
  ASSERT_EQ(widget->SetDocument(Plain(u"text"), 0), 0u);
  EXPECT_NE(std::find(listener.heard.begin(), listener.heard.end(), kRichTextLaidOut),
            listener.heard.end());
  listener.heard.clear();
  ASSERT_EQ(widget->SetSelection(1, 3, 0), 0u);
  // The resize lays the text out again, and the selection is put back once that is done; the two
  // notices must end the list in that order. Earlier notices do not matter.
  ASSERT_EQ(widget->SetSize(200, 80, 0), 0u);
  ASSERT_GE(listener.heard.size(), 2u);
  EXPECT_EQ(listener.heard[listener.heard.size() - 2], kRichTextLaidOut);
  EXPECT_EQ(listener.heard.back(), kRichTextSelectionRestored);
  // The selection is where it was.
  EXPECT_EQ(widget->GetCaretIndex(), 1);
  EXPECT_EQ(AnchorIndex(*widget), 3);
  widget->SetNotifyTarget(nullptr);
}

}  // namespace
}  // namespace richtexttest
