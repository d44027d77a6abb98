// The rich-text widget against a reference model of text, caret and selection, driven by
// random sequences of keys and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RichTextWidgetTestSupport.h"

namespace richtexttest {
namespace {

// Text, caret and anchor as indices, and what each key and click does to them, written from
// the behaviour a user sees: lines are the text split after each CR (a line's full length
// counts its break, the caret never stands after the break).
struct EditModel {
  std::u16string text;
  int32_t caret = 0;
  // Equal to the caret when nothing is selected. Otherwise it may lie on either side of it, so
  // code that needs a range takes the min and max of the two.
  int32_t anchor = 0;

  struct Line {
    int32_t start;
    int32_t full;  // with the break
  };
  // Rebuilt from the text on every call, so no edit can leave it stale. "ab cd\ref gh" gives {0,
  // 6} and {6, 5}.
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    int32_t start = 0;
    for (int32_t i = 0; i < int32_t(text.size()); ++i) {
      if (text[size_t(i)] == u'\r') {
        lines.push_back({start, i - start + 1});
        start = i + 1;
      }
    }
    // The rest after the final break is pushed even when empty, so empty text still has one line
    // {0, 0} and "ab\r" ends with {3, 0}.
    lines.push_back({start, int32_t(text.size()) - start});
    return lines;
  }
  // Columns the caret may take on a line.
  int32_t CaretLength(int32_t line) const {
    const std::vector<Line> lines = Lines();
    return line + 1 < int32_t(lines.size()) ? lines[size_t(line)].full - 1
                                            : lines[size_t(line)].full;
  }
  // Takes the last line starting at or before the index, so an index just after a break is column
  // 0 of the next line, not the end of the one before.
  void Position(int32_t index, int32_t& column, int32_t& line) const {
    const std::vector<Line> lines = Lines();
    line = 0;
    for (int32_t i = 0; i < int32_t(lines.size()); ++i) {
      if (lines[size_t(i)].start <= index) line = i;
    }
    column = index - lines[size_t(line)].start;
  }
  // The line must exist, but the column may be out of range: the clamp pulls it back before the
  // break, which Move and the click methods rely on.
  int32_t Index(int32_t column, int32_t line) const {
    return Lines()[size_t(line)].start + std::clamp(column, 0, CaretLength(line));
  }
  bool Selected() const { return caret != anchor; }
  // With no selection this erases nothing and returns the caret, which is why Type can call it
  // without checking Selected().
  int32_t DeleteSelection() {
    const int32_t low = std::min(caret, anchor);
    text.erase(size_t(low), size_t(std::max(caret, anchor) - low));
    caret = anchor = low;
    return low;
  }

  void Type(char16_t c) {
    const int32_t at = DeleteSelection();
    text.insert(text.begin() + at, c);
    caret = anchor = at + 1;
  }
  void Backspace() {
    if (Selected()) {
      DeleteSelection();
    } else if (caret > 0) {
      text.erase(size_t(caret - 1), 1);
      anchor = --caret;
    }
  }
  void Delete() {
    if (Selected()) {
      DeleteSelection();
    } else if (caret < int32_t(text.size())) {
      text.erase(size_t(caret), 1);
    }
  }

  // A movement key; the status the widget answers.
  gCStatus Move(uint32_t key, bool shift, bool control) {
    const std::vector<Line> lines = Lines();
    const int32_t last = int32_t(lines.size()) - 1;
    int32_t column = 0, line = 0;
    Position(caret, column, line);
    const bool had = Selected();
    if (key == kLeft && control) {
      // An empty last line starts at the end of the text. The return comes before the anchor
      // update at the bottom, so caret and anchor both stay.
      if (lines[size_t(line)].start >= int32_t(text.size())) return kStatusDamaged;
      if (column <= 1) {
        // This also skips the anchor update, so a selection survives even without Shift.
        if (line == 0) return 0;
        --line;
        // The column counts the break here, so the search two back starts on the last character
        // before it. From index 8 of "one two\rthree four\rfive", column becomes 8, k runs from 6
        // down to the space at 3, and the caret lands on 4.
        column = lines[size_t(line)].full;
      }
      // Starting two back skips a space directly before the caret; otherwise a caret already at a
      // word's start would never leave it.
      int32_t k = column - 2;
      while (k >= 0 && text[size_t(lines[size_t(line)].start + k)] != u' ') --k;
      caret = Index(k >= 0 ? k + 1 : 0, line);
    } else if (key == kRight && control) {
      if (lines[size_t(line)].start >= int32_t(text.size())) return kStatusDamaged;
      const int32_t full = lines[size_t(line)].full;
      if (column < full) {
        // Starting one past the caret skips a space under it. The break is not a space, so on a
        // line's last word k reaches full and the caret moves to the next line, or to the end of
        // the text on the last line.
        int32_t k = column + 1;
        while (k < full && text[size_t(lines[size_t(line)].start + k)] != u' ') ++k;
        if (k < full) {
          caret = Index(k + 1, line);
        } else if (line < last) {
          caret = Index(0, line + 1);
        } else {
          caret = Index(full, line);
        }
      } else {
        if (line >= last) return 0;
        caret = Index(0, line + 1);
      }
    } else if (key == kLeft) {
      // Collapsing replaces the step: a selection from 4 to 10 goes to 4 on Left and to 10 on
      // Right, not to 3 or 11.
      caret = had && !shift ? std::min(caret, anchor) : std::max(caret - 1, 0);
    } else if (key == kRight) {
      caret = had && !shift ? std::max(caret, anchor) : std::min(caret + 1, int32_t(text.size()));
    } else if (key == kUp || key == kDown) {
      // One monospaced face: the nearest boundary on the other line is the same column.
      line = std::clamp(line + (key == kUp ? -1 : 1), 0, last);
      // The column comes from the caret each time and is not remembered, so passing through a
      // shorter line loses the longer column.
      caret = Index(column, line);
    } else if (key == kHome) {
      caret = Index(0, control ? 0 : line);
    } else if (key == kEnd) {
      caret = control ? int32_t(text.size()) : Index(CaretLength(line), line);
    }
    // With Shift the anchor stays behind and the selection grows or shrinks from it.
    if (!shift) anchor = caret;
    return 0;
  }

  void Click(int32_t column, int32_t line, bool shift) {
    caret = Index(column, line);
    if (!shift) anchor = caret;
  }
  // Works from the caret that the preceding Click placed, so it must run after one. Any anchor
  // that click left is replaced, except on an empty last line, where nothing changes.
  void DoubleClick() {
    int32_t column = 0, line = 0;
    Position(caret, column, line);
    const Line l = Lines()[size_t(line)];
    if (l.start >= int32_t(text.size())) return;
    const auto at = [&](int32_t k) { return text[size_t(l.start + k)]; };
    int32_t start = 0;
    // At the end of the last line, column equals full and has no character, so the search starts
    // one earlier and the click selects the last word.
    for (int32_t k = std::min(column, l.full - 1); k >= 0; --k) {
      if (at(k) <= 32) {
        start = k + 1;
        break;
      }
    }
    int32_t end = l.full;
    for (int32_t k = column; k < l.full; ++k) {
      // Both searches stop at any code up to 32, which covers the break as well as the space. In
      // "one two", column 5 gives start 4 and end 7.
      if (at(k) <= 32) {
        end = k;
        break;
      }
    }
    caret = Index(end, line);
    // On a space at column 3, start is 4 and end is 3, so the caret stands before the anchor. On a
    // break, start lies past it and the clamp brings both to the same index, selecting nothing.
    anchor = Index(start, line);
  }
  // A double click leaves the caret on the same line, so Position still finds the line that was
  // clicked.
  void TripleClick() {
    int32_t column = 0, line = 0;
    Position(caret, column, line);
    anchor = Index(0, line);
    caret = Index(CaretLength(line), line);
  }
  void QuadrupleClick() {
    anchor = 0;
    caret = int32_t(text.size());
  }
};

class RichTextModel : public RichTextWorld {
 protected:
  // Boundary x of every column, read from a long line in the same face: one monospaced face
  // places column n of every line at the same x.
  std::vector<int32_t> ColumnXs() {
    const CRichText doc = Mono(std::u16string(300, u'a'));
    auto reference = Make(4000, 100, &doc);
    const gCArray<int32_t>& xs = reference->CaretBoundaries();
    // Copied out because the reference widget is destroyed on return.
    return std::vector<int32_t>(xs.begin(), xs.end());
  }

  // Text is compared first, since the indices mean little once the texts differ. A failed ASSERT
  // leaves only this helper, not the calling test.
  void Check(CRichTextWidget& widget, const EditModel& model, const std::string& step) {
    ASSERT_EQ(TextOf(widget), model.text) << step;
    ASSERT_EQ(widget.GetCaretIndex(), model.caret) << step;
    ASSERT_EQ(AnchorIndex(widget), model.anchor) << step;
  }
};

// Each step goes to the widget and the model alike. The text starts at 11 characters and gains at
// most one per step, so no line outgrows the 300 columns measured by ColumnXs.
TEST_F(RichTextModel, RandomKeysAndClicksAgreeWithTheModelAfterEveryStep) {
  const std::vector<int32_t> xs = ColumnXs();
  ASSERT_GT(xs.size(), 200u);
  const uint32_t keys[] = {kLeft, kRight, kUp, kDown, kHome, kEnd};
  // Two of the five letters are spaces, so word moves and double clicks meet single spaces, runs
  // of spaces and spaces at line ends.
  const char16_t letters[] = u"ab  c";
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    // A plain remainder instead of a standard distribution keeps the sequence for a seed the same
    // on every standard library.
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const CRichText doc = Mono(u"ab cd\ref gh");
    auto widget = Make(4000, 3000, &doc);
    EditModel model{u"ab cd\ref gh"};
    Check(*widget, model, "start");
    for (int step = 0; step < 250; ++step) {
      const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      App().shift = App().control = false;
      // Of 14 outcomes, five type a letter, one each types a break, Backspace or Delete, three
      // move and three click.
      const uint32_t action = pick(14);
      if (action < 5) {
        const char16_t c = letters[pick(5)];
        ASSERT_TRUE(Key(*widget, c)) << where;
        model.Type(c);
      } else if (action == 5) {
        ASSERT_TRUE(Key(*widget, 13)) << where;
        model.Type(u'\r');
      } else if (action == 6) {
        ASSERT_TRUE(Key(*widget, kBackspace)) << where;
        model.Backspace();
      } else if (action == 7) {
        ASSERT_TRUE(Key(*widget, kDelete)) << where;
        model.Delete();
      } else if (action < 11) {
        const uint32_t key = keys[pick(6)];
        const bool shift = pick(3) == 0;
        const bool control = pick(3) == 0 && key != kUp && key != kDown;
        App().shift = shift;
        App().control = control;
        // The model moves first because its status is what the widget must answer; a key with a
        // nonzero status must also be left unhandled.
        const gCStatus expected = model.Move(key, shift, control);
        EXPECT_EQ(Key(*widget, key, expected), expected == 0) << where;
      } else {
        // A click on some column of some line, then perhaps more on the same spot.
        AdvanceMs(300);
        const auto lines = model.Lines();
        const int32_t line = int32_t(pick(uint32_t(lines.size())));
        // Reaches up to two columns past the line's end, so clicks beyond the text are tried too.
        const int32_t column = int32_t(pick(uint32_t(model.CaretLength(line) + 3)));
        const IPoint at{xs[size_t(std::min<int32_t>(column, int32_t(xs.size()) - 1))],
                        widget->GetLineTop(line) + 3};
        const bool shift = pick(4) == 0;
        App().shift = shift;
        Click(*widget, at);
        model.Click(column, line, shift);
        Check(*widget, model, where + " click");
        // Shift applies to the first click only; the model's double and triple clicks take no
        // modifier.
        App().shift = false;
        const uint32_t more = action == 11 ? 0 : action - 11;  // 0, 1 or 2 more clicks
        for (uint32_t k = 0; k < more; ++k) {
          AdvanceMs(100);
          Click(*widget, at);
          if (k == 0) model.DoubleClick();
          if (k == 1) model.TripleClick();
          Check(*widget, model, where + " click " + std::to_string(k + 2));
        }
      }
      Check(*widget, model, where);
    }
  }
}

// The key and click cases a user meets at the edges, each from a fresh widget.
TEST_F(RichTextModel, EdgeKeysAndClicksAsATable) {
  struct Case {
    const char* name;
    int32_t caret;
    uint32_t key;
    bool control;
    bool shift;
    int32_t caretAfter;
    int32_t anchorAfter;
  };
  // "one two\rthree four\rfive": line 1 starts at 8, line 2 at 19.
  const Case cases[] = {
      {"Ctrl+Left at column 0 goes after the previous line's last space", 8, kLeft, true, false, 4,
       4},
      {"Ctrl+Left at column 1 does the same", 9, kLeft, true, false, 4, 4},
      {"Ctrl+Left at column 0 of the first line stays", 0, kLeft, true, false, 0, 0},
      {"Ctrl+Left at column 1 of the first line stays", 1, kLeft, true, false, 1, 1},
      {"Ctrl+Left in a word goes to its start", 16, kLeft, true, false, 14, 14},
      {"Ctrl+Left with no space before goes to column 0", 21, kLeft, true, false, 19, 19},
      {"Ctrl+Right on a line's last word goes to the next line", 15, kRight, true, false, 19, 19},
      {"Ctrl+Right on the last line's last word goes to its end", 20, kRight, true, false, 23, 23},
      {"Ctrl+Right at the end of the text stays", 23, kRight, true, false, 23, 23},
      {"Ctrl+Right with Shift extends", 0, kRight, true, true, 4, 0},
      {"Up on the first line keeps the line", 2, kUp, false, false, 2, 2},
      {"Down on the last line keeps the line", 21, kDown, false, false, 21, 21},
      {"Down keeps the column", 2, kDown, false, false, 10, 10},
      {"Down to a shorter line ends at its end", 17, kDown, false, false, 23, 23},
      {"Home", 12, kHome, false, false, 8, 8},
      {"Ctrl+Home", 12, kHome, true, false, 0, 0},
      {"End stops before the break", 9, kEnd, false, false, 18, 18},
      {"Ctrl+End", 3, kEnd, true, false, 23, 23},
      {"Shift+End selects to the end of the line", 9, kEnd, false, true, 18, 9},
  };
  const CRichText doc = Mono(u"one two\rthree four\rfive");
  for (const Case& c : cases) {
    auto widget = Make(600, 400, &doc);
    // Also brings the anchor along, as the rows without Shift start with nothing selected and the
    // Shift rows expect the anchor at this index.
    ASSERT_EQ(widget->SetCaretIndex(c.caret, 0), 0u) << c.name;
    App().control = c.control;
    App().shift = c.shift;
    EXPECT_TRUE(Key(*widget, c.key)) << c.name;
    EXPECT_EQ(widget->GetCaretIndex(), c.caretAfter) << c.name;
    EXPECT_EQ(AnchorIndex(*widget), c.anchorAfter) << c.name;
  }
  // The modifiers live in the application, not the widget, so a fresh widget would still see them
  // held.
  App().control = App().shift = false;

  // Left and Right without Shift collapse a selection to its start or end and go no further.
  auto widget = Make(600, 400, &doc);
  // The two selections run in opposite directions, and each key must land on the index given
  // second.
  ASSERT_EQ(widget->SetSelection(10, 4, 0), 0u);
  EXPECT_TRUE(Key(*widget, kLeft));
  EXPECT_EQ(widget->GetCaretIndex(), 4);
  EXPECT_EQ(AnchorIndex(*widget), 4);
  ASSERT_EQ(widget->SetSelection(4, 10, 0), 0u);
  EXPECT_TRUE(Key(*widget, kRight));
  EXPECT_EQ(widget->GetCaretIndex(), 10);
  EXPECT_EQ(AnchorIndex(*widget), 10);
  // Ctrl+Left on the empty line after a closing break has no text to search.
  auto closing = Make(600, 400);
  ASSERT_EQ(closing->SetDocument(Mono(u"ab\r"), 0), 0u);
  ASSERT_EQ(closing->SetCaretIndex(3, 0), 0u);
  App().control = true;
  EXPECT_FALSE(Key(*closing, kLeft, kStatusDamaged));
  App().control = false;
}

TEST_F(RichTextModel, ClicksCountUpToFourThenStartAgain) {
  const CRichText doc = Mono(u"one two\rthree four");
  auto widget = Make(600, 400, &doc);
  const gCArray<int32_t>& xs = widget->CaretBoundaries();
  // Column 5 falls inside "two", after its "t", so each click count gives a different result from
  // the one before.
  const IPoint onTwo{xs[5], widget->GetLineTop(0) + 3};
  Click(*widget, onTwo);
  EXPECT_EQ(widget->GetCaretIndex(), 5);
  AdvanceMs(100);
  Click(*widget, onTwo);  // double: the word
  EXPECT_EQ(AnchorIndex(*widget), 4);
  EXPECT_EQ(widget->GetCaretIndex(), 7);
  AdvanceMs(100);
  Click(*widget, onTwo);  // triple: the line
  EXPECT_EQ(AnchorIndex(*widget), 0);
  // The break at index 7 is left out of the line.
  EXPECT_EQ(widget->GetCaretIndex(), 7);
  AdvanceMs(100);
  Click(*widget, onTwo);  // quadruple: everything
  EXPECT_EQ(AnchorIndex(*widget), 0);
  // 7 characters, the break and 10 more.
  EXPECT_EQ(widget->GetCaretIndex(), 18);
  AdvanceMs(100);
  Click(*widget, onTwo);  // the fifth is a single click again
  EXPECT_EQ(widget->GetCaretIndex(), 5);
  EXPECT_EQ(AnchorIndex(*widget), 5);
  // Too slow: single again.
  AdvanceMs(250);
  Click(*widget, onTwo);
  // A double click would have put the anchor at 4, the word's start.
  EXPECT_EQ(AnchorIndex(*widget), 5);
  // A double click on a space selects the space alone.
  AdvanceMs(300);
  const IPoint onSpace{widget->CaretBoundaries()[3], onTwo.y};
  Click(*widget, onSpace);
  AdvanceMs(50);
  Click(*widget, onSpace);
  EXPECT_EQ(widget->GetCaretIndex(), 3);
  EXPECT_EQ(AnchorIndex(*widget), 4);
}

}  // namespace
}  // namespace richtexttest
