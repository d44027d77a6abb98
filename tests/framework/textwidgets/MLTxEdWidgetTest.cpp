// The multi-line edit's cases: empty and CR-ended texts, LF handling, paste normalising and
// length limits, multiple clicks, word moves, justification fallback, focus loss, the Enter
// and Escape broadcasts, the blink, short pages, the drag loop and a drawn selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LateModifierCases.h"
#include "TableTestSupport.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppClipboard.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"
#include "support/GoldenImage.h"
#include "support/ScopedAllocFailure.h"

namespace tabletest {
namespace {

using Position = CMLTxEdWidget::TextPosition;

// Calls the edit's own key and mouse handlers directly, not through a window's dispatch, so a test
// sees the status and the claim that one event gave.
class EditCases : public TableWorld {
 protected:
  // Returns the edit focused, with black text that turns white when selected. The checks are
  // EXPECT because gtest's ASSERT needs a function that returns void.
  CMLTxEdWidget* MakeEdit(const char16_t* text, int32_t w = 200, int32_t h = 100) {
    auto* edit = Place<CMLTxEdWidget>(10, 10, w, h);
    CTextRenderer font;
    UseFont(font, 12, 0xFF000000u);
    EXPECT_EQ(edit->SetFont(font, 0), 0u);
    UseFont(font, 12, 0xFFFFFFFFu);
    EXPECT_EQ(edit->SetSelectedFont(font, 0), 0u);
    EXPECT_EQ(edit->SetText(text, 0), 0u);
    edit->SetFocus(0);
    return edit;
  }
  static std::u16string Text(const CMLTxEdWidget& edit) {
    return std::u16string(edit.GetTextString().Text());
  }
  static Position Caret(const CMLTxEdWidget& edit) {
    Position p;
    edit.GetCaretPosition(p);
    return p;
  }
  static Position Anchor(const CMLTxEdWidget& edit) {
    Position p;
    edit.GetAnchorPosition(p);
    return p;
  }
  static std::u16string Selected(const CMLTxEdWidget& edit) {
    gCString s;
    edit.GetSelectedText(s, 0);
    return std::u16string(s.Text());
  }
  // Holds the modifiers for this one call and clears them after, so anything a test put in
  // app_->shift or app_->control beforehand is lost. claimed_ tells whether the edit named itself
  // as the handler, which is separate from the status: a key left alone also returns 0.
  gCStatus Key(CMLTxEdWidget* edit, uint32_t key, bool control = false, bool shift = false) {
    app_->control = control ? 1 : 0;
    app_->shift = shift ? 1 : 0;
    CWidget* handledBy = nullptr;
    const gCStatus status = edit->OnKeyDown(handledBy, key);
    claimed_ = handledBy == edit;
    app_->control = 0;
    app_->shift = 0;
    return status;
  }
  // A click at a character's left edge on a line, plus dx.
  gCStatus Click(CMLTxEdWidget* edit, int32_t line, int32_t x) {
    // x is counted from the edit's left edge, so callers add the 8-pixel margin themselves. Unlike
    // Key, this leaves the modifiers alone; a test sets app_->shift around the call.
    CWidget* handledBy = nullptr;
    return edit->OnLeftButtonDown(handledBy, {x, edit->GetRowTop(line) + 3});
  }
  bool claimed_ = false;
};

TEST_F(EditCases, EmptyAndBreakEndedTexts) {
  CMLTxEdWidget* edit = MakeEdit(u"");
  EXPECT_EQ(edit->GetRowCount(), 1);
  // Position lists the column first and then the line.
  EXPECT_EQ(Caret(*edit), (Position{0, 0}));
  EXPECT_EQ(edit->CaretRect().left, 8);
  EXPECT_EQ(edit->GetTypeTag(), WidgetTag("mxwg"));

  ASSERT_EQ(Key(edit, 'a'), 0u);
  ASSERT_EQ(Key(edit, 13), 0u);
  EXPECT_TRUE(claimed_);
  EXPECT_EQ(Text(*edit), u"a\r");
  EXPECT_EQ(edit->GetRowCount(), 2) << "a text ending in CR ends with an empty line";
  EXPECT_EQ(Caret(*edit), (Position{0, 1}));
  // Control+End has to come back to the empty last line, not stop at the end of the line before
  // it.
  ASSERT_EQ(Key(edit, kHomeKey, true), 0u);
  ASSERT_EQ(Key(edit, kEndKey, true), 0u);
  EXPECT_EQ(Caret(*edit), (Position{0, 1}));

  // LF becomes CR when set; a lone LF pasted stays and still breaks the line.
  ASSERT_EQ(edit->SetText(u"one\ntwo", 0), 0u);
  EXPECT_EQ(Text(*edit), u"one\rtwo");
  ASSERT_EQ(SetClipboardText(gCString(u"x\ny")), 0u);
  ASSERT_EQ(Key(edit, kEndKey, true), 0u);
  ASSERT_EQ(Key(edit, 22, true), 0u);
  EXPECT_EQ(Text(*edit), u"one\rtwox\ny");
  EXPECT_EQ(edit->GetRowCount(), 3);
  // A row's id is the index of its first character: "one" and CR take 0 to 3, "twox" and LF take 4
  // to 8, so "y" starts at 9.
  EXPECT_EQ(edit->GetRowId(2), 9u);
}

TEST_F(EditCases, PastesAreTrimmedAndPairsFolded) {
  struct Case {
    const char16_t* clip;
    const char16_t* pasted;
  };
  // In the first case CR LF and LF CR each fold to one CR, and the tab, spaces and last break go
  // from the ends. Two CRs are no pair and stay two breaks; a text of white space alone pastes as
  // nothing.
  const Case cases[] = {
      {u"\t  one\r\ntwo\n\rthree \r\n", u"one\rtwo\rthree"},
      {u"a\r\rb", u"a\r\rb"},
      {u" \r\n\t", u""},
      {u"lone\nfeed", u"lone\nfeed"},
  };
  for (const Case& c : cases) {
    CMLTxEdWidget* edit = MakeEdit(u"");
    ASSERT_EQ(SetClipboardText(gCString(c.clip)), 0u);
    ASSERT_EQ(edit->ExecuteCommand(kEditPasteCommand), 0u);
    EXPECT_EQ(Text(*edit), std::u16string(c.pasted));
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

TEST_F(EditCases, MaxLengthRefusesQuietly) {
  CMLTxEdWidget* edit = MakeEdit(u"0123456789");
  edit->maxLength = 10;
  edit->SetCaretIndex(2, 0);
  edit->SetCaretIndex(5, 1);
  ASSERT_EQ(Selected(*edit), u"234");
  // Typing is refused because the text already stands at 10 of 10, although replacing three
  // characters by one would leave 8. Pastes below are counted differently, with the selection's
  // three taken off first.
  ASSERT_EQ(Key(edit, 'x'), 0u);
  EXPECT_TRUE(claimed_) << "a refused character still claims the key";
  EXPECT_EQ(Text(*edit), u"0123456789") << "even with a selection to replace";
  struct Case {
    const char16_t* clip;
    const char16_t* after;
  };
  // 10 - 3 + 4 exceeds 10; 10 - 3 + 3 does not.
  for (const Case& c : {Case{u"abcd", u"0123456789"}, Case{u"abc", u"01abc56789"}}) {
    // The order of the two cases matters: the refused "abcd" must leave "234" selected, or "abc"
    // would have nothing to replace. Both return 0 and show no message box.
    ASSERT_EQ(SetClipboardText(gCString(c.clip)), 0u);
    ASSERT_EQ(edit->Paste(), 0u);
    EXPECT_EQ(Text(*edit), std::u16string(c.after));
  }
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

TEST_F(EditCases, MultipleClicks) {
  CMLTxEdWidget* edit = MakeEdit(u"Wet, paint  dries\rslowly here");
  std::vector<int32_t> x(32);
  CTextRenderer font;
  UseFont(font, 12, 0xFF000000u);
  ASSERT_EQ(font.GetPositions(gCString(u"Wet, paint  dries"), x.data(), 0), 0u);
  struct Case {
    int32_t column;  // clicked just right of this column's left edge
    int clicks;
    Position anchor;
    Position caret;
  };
  const Case cases[] = {
      {1, 2, {0, 0}, {4, 0}},     // "Wet," with its comma
      {6, 2, {5, 0}, {10, 0}},    // "paint"
      {11, 2, {12, 0}, {11, 0}},  // the second of two spaces: itself
      {3, 3, {0, 0}, {17, 0}},    // the line
      {3, 4, {0, 0}, {11, 1}},    // everything
      {3, 5, {0, 0}, {11, 1}},    // a fifth click changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clicks << " clicks at column " << c.column);
    // The clock counts microseconds. A full second before each case makes its first click a new
    // one, while the 100 ms between clicks keeps them in one series.
    plat::AdvanceManualClock(1000000);
    for (int i = 0; i < c.clicks; ++i) {
      ASSERT_EQ(Click(edit, 0, 8 + x[size_t(c.column)] + 1), 0u);
      plat::AdvanceManualClock(100000);
    }
    EXPECT_EQ(Anchor(*edit), c.anchor);
    EXPECT_EQ(Caret(*edit), c.caret);
  }
  // A click past the gap starts again.
  plat::AdvanceManualClock(1000000);
  ASSERT_EQ(Click(edit, 1, 8), 0u);
  EXPECT_EQ(Caret(*edit), (Position{0, 1}));
  EXPECT_EQ(Anchor(*edit), (Position{0, 1}));
  // Shift extends.
  plat::AdvanceManualClock(1000000);
  app_->shift = 1;
  ASSERT_EQ(Click(edit, 0, 8 + x[4]), 0u);
  app_->shift = 0;
  EXPECT_EQ(Anchor(*edit), (Position{0, 1}));
  EXPECT_EQ(Caret(*edit), (Position{4, 0}));
}

TEST_F(EditCases, WordAndLineMoves) {
  CMLTxEdWidget* edit = MakeEdit(u"first line\rsecond one");
  edit->SetCaretIndex(12, 0);  // line 1, column 1
  ASSERT_EQ(Key(edit, kLeftKey, true), 0u);
  EXPECT_TRUE(claimed_);
  EXPECT_EQ(Caret(*edit), (Position{10, 0})) << "Control+Left from column 1: the line before";
  ASSERT_EQ(Key(edit, kLeftKey, true), 0u);
  EXPECT_EQ(Caret(*edit), (Position{6, 0}));
  ASSERT_EQ(Key(edit, kUpKey), 0u);
  EXPECT_EQ(Caret(*edit).line, 0u) << "Up on the first line keeps the line";
  EXPECT_EQ(Caret(*edit).column, 6u);
  ASSERT_EQ(Key(edit, kHomeKey, true), 0u);
  EXPECT_EQ(Caret(*edit), (Position{0, 0}));
  ASSERT_EQ(Key(edit, kEndKey, false, true), 0u);
  EXPECT_EQ(Selected(*edit), u"first line");
  ASSERT_EQ(Key(edit, kPageDownKey, true), 0u);
  EXPECT_FALSE(claimed_) << "Control with the page keys is not the edit's";
}

TEST_F(EditCases, KeysFollowTheModifiersHeldWithThemNotThoseSince) {
  const auto now = [](std::optional<bool> held) -> std::optional<uint32_t> {
    if (!held) return std::nullopt;
    return *held ? 1u : 0u;
  };
  for (const edittest::LateModifierCase& c : edittest::LateModifierCases()) {
    SCOPED_TRACE(c.name);
    CMLTxEdWidget* edit = MakeEdit(edittest::kLateModifierText);
    edit->SetCaretIndex(7, 0);
    // Set before Key, which writes only the modifiers held with the key and leaves these alone.
    // With Control held for Left but let go since, the caret must go from 7 to 4, a word back;
    // following the later state would give 6.
    app_->controlNow = now(c.controlNow);
    app_->shiftNow = now(c.shiftNow);
    EXPECT_EQ(Key(edit, static_cast<uint32_t>(c.key), c.control, c.shift), 0u);
    app_->controlNow = app_->shiftNow = std::nullopt;
    EXPECT_TRUE(claimed_);
    EXPECT_EQ(Text(*edit), c.text);
    EXPECT_EQ(Caret(*edit), (Position{static_cast<uint32_t>(c.caret), 0}));
    EXPECT_EQ(Anchor(*edit), (Position{static_cast<uint32_t>(c.anchor), 0}));
  }
}

TEST_F(EditCases, PageKeysMoveAtLeastOneLine) {
  // 20 pixels high: one row and a bit, so a page is less than one line.
  CMLTxEdWidget* edit = MakeEdit(u"a\rb\rc\rd", 200, 20);
  edit->SetCaretIndex(2, 0);
  ASSERT_EQ(Key(edit, kPageDownKey), 0u);
  EXPECT_EQ(Caret(*edit).line, 2u);
  ASSERT_EQ(Key(edit, kPageUpKey), 0u);
  ASSERT_EQ(Key(edit, kPageUpKey), 0u);
  EXPECT_EQ(Caret(*edit).line, 0u);
  EXPECT_TRUE(edit->IsRowVisible(0));
}

TEST_F(EditCases, FullJustificationLeavesLastAndHardLinesLeft) {
  CMLTxEdWidget* edit = MakeEdit(u"", 120);
  ASSERT_EQ(edit->SetText(u"aa bb cc dd ee ff gg hh\rii jj", 0), 0u);
  ASSERT_GE(edit->GetRowCount(), 3);
  // Sets the justification, then puts the caret on the row, because CaretPositions answers for the
  // caret's line; the row's id serves as the index of its first character. The values are copied
  // out, since p is only a reference and two results are compared.
  auto positionsOf = [&](int32_t line, uint32_t justification) {
    CTextRenderer font;
    UseFont(font, 12, 0xFF000000u);
    font.justification = justification;
    EXPECT_EQ(edit->SetFont(font, 0), 0u);
    edit->SetCaretIndex(static_cast<int32_t>(edit->GetRowId(line)), 0);
    const gCArray<int32_t>& p = edit->CaretPositions();
    return std::vector<int32_t>(p.begin(), p.end());
  };
  // Counted once, so the rows have to break at the same places under either justification. last
  // holds "ii jj" and last - 1 is the row that ends at the CR.
  const int32_t last = edit->GetRowCount() - 1;
  // A wrapped line stretches; the line a CR ends and the last line do not.
  EXPECT_NE(positionsOf(0, 3), positionsOf(0, 0));
  EXPECT_EQ(positionsOf(last - 1, 3), positionsOf(last - 1, 0));
  EXPECT_EQ(positionsOf(last, 3), positionsOf(last, 0));
}

TEST_F(EditCases, FocusLossHidesTheCaretAndDropsTheSelection) {
  for (uint32_t collapse : {1u, 0u}) {
    CMLTxEdWidget* edit = MakeEdit(u"some text");
    // The caret is hidden either way; 1 also drops the selection and 0 keeps it.
    edit->collapseOnFocusLoss = collapse;
    edit->SelectAll(0);
    edit->ShowCaret();
    ASSERT_EQ(edit->IsCaretShown(), 1u);
    CTableWidget* other = Place<CTableWidget>(250, 10, 40, 40);
    other->SetFocus(0);
    EXPECT_EQ(edit->IsCaretShown(), 0u);
    EXPECT_EQ(Selected(*edit).empty(), collapse != 0);
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
    ASSERT_EQ(root_->DeleteChild(other, 0), 0u);
  }
}

TEST_F(EditCases, ClipboardFailuresAreShownAndLoseNothing) {
  plat::MemoryClipboard clipboard;
  plat::SetActiveClipboard(&clipboard);
  CMLTxEdWidget* edit = MakeEdit(u"keep all of this");
  edit->SetCaretIndex(5, 0);
  edit->SetCaretIndex(8, 1);
  // Put there while the clipboard still works, so that the paste below fails on reading and not
  // for want of text.
  ASSERT_EQ(SetClipboardText(gCString(u"offered")), 0u);
  clipboard.failing = true;
  struct Case {
    uint32_t command;
    const char16_t* report;
  };
  for (const Case& c : {Case{kEditCopyCommand, u"Failed to copy the requested text."},
                        Case{kEditCutCommand, u"Failed to cut the requested text."},
                        Case{kEditPasteCommand, u"Failed to paste clipboard text."}}) {
    HeadlessMessageBoxes().Clear();
    // A failure both returns a status and shows exactly one box. For the cut, the text must stay
    // until the copy has succeeded, or "all" would be lost; the selection stays too, so the next
    // case starts from the same state.
    EXPECT_NE(edit->ExecuteCommand(c.command), 0u);
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(c.report), std::u16string::npos);
    EXPECT_EQ(Text(*edit), u"keep all of this");
    EXPECT_EQ(Selected(*edit), u"all");
  }
  // A clipboard without text is no failure.
  clipboard.failing = false;
  ASSERT_TRUE(clipboard.Set({}));
  HeadlessMessageBoxes().Clear();
  EXPECT_EQ(edit->ExecuteCommand(kEditPasteCommand), 0u);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(Text(*edit), u"keep all of this");
  // Cutting "all" leaves both spaces around it and the caret between them, so the paste that
  // follows restores the text exactly.
  EXPECT_EQ(edit->ExecuteCommand(kEditCutCommand), 0u);
  EXPECT_EQ(Text(*edit), u"keep  of this");
  EXPECT_EQ(edit->ExecuteCommand(kEditPasteCommand), 0u);
  EXPECT_EQ(Text(*edit), u"keep all of this");
  plat::SetActiveClipboard(nullptr);
}

TEST_F(EditCases, RunningOutOfMemoryStopsAnEditCleanly) {
  CMLTxEdWidget* edit = MakeEdit(u"");
  bool refused = false;
  // Each round lets the failure strike one allocation later, until an insert gets through
  // untouched and ends the loop. refused then proves that at least one round really ran out of
  // memory.
  for (uint64_t nth = 1; nth < 80; ++nth) {
    ASSERT_EQ(edit->SetText(u"one two\rthree", 0), 0u);
    edit->SetCaretIndex(3, 0);
    gCStatus status;
    {
      // The inner scope confines the failure to InsertText; the strings built by the checks below
      // must be able to allocate.
      ScopedAllocFailure fail(nth);
      status = edit->InsertText(u" more", 0);
    }
    ASSERT_TRUE(status == 0 || status == kStatusNoMemory) << status;
    const std::u16string text = Text(*edit);
    // The insertion is whole or absent, never a part of " more". An error may come with either
    // text, since the failure may strike after the characters are in; that is why the rows are
    // laid out again before they are checked.
    EXPECT_TRUE(text == u"one two\rthree" || text == u"one more two\rthree") << nth;
    if (status == 0) {
      EXPECT_EQ(text, u"one more two\rthree") << "success inserted it all";
    }
    refused = refused || status == kStatusNoMemory;
    // Laid out again, the edit is whole.
    ASSERT_EQ(edit->RelayoutKeepSelection(), 0u);
    ASSERT_EQ(edit->GetRowCount(), 2);
    EXPECT_EQ(edit->GetRowId(1), uint32_t(text.find(u'\r') + 1));
    if (status == 0) break;
  }
  EXPECT_TRUE(refused);
}

TEST_F(EditCases, EnterAndEscapeBroadcasts) {
  CMLTxEdWidget* edit = MakeEdit(u"x");
  const auto self = reinterpret_cast<uintptr_t>(edit);
  app_->broadcasts.clear();
  ASSERT_EQ(Key(edit, 27), 0u);
  EXPECT_TRUE(claimed_);
  ASSERT_EQ(Key(edit, 10, true), 0u);
  ASSERT_EQ(app_->broadcasts.size(), 2u);
  EXPECT_EQ(app_->broadcasts[0], std::make_pair(kEditEscapeMessage, uint64_t(self)));
  EXPECT_EQ(app_->broadcasts[1], std::make_pair(kEditEnterMessage, uint64_t(self)));
  // What the broadcast answers comes back as the key's status, here 7.
  app_->broadcastAnswer = 7;
  EXPECT_EQ(Key(edit, 10, true), 7u);
  EXPECT_EQ(Text(*edit), u"x");
  // Unclaimed with Control: Backspace, Enter, Escape, letters.
  for (uint32_t key : {8u, 13u, 27u, uint32_t('q')}) {
    // The answer still stands at 7, so a status of 0 also shows that Control+Enter by key 13
    // passed on no broadcast, unlike key 10.
    ASSERT_EQ(Key(edit, key, true), 0u);
    EXPECT_FALSE(claimed_) << key;
  }
  EXPECT_EQ(Text(*edit), u"x");
}

TEST_F(EditCases, TheCaretBlinksOnEverySixteenthHeartbeat) {
  CMLTxEdWidget* edit = MakeEdit(u"blink");
  edit->SetCaretBlinkPeriod(400);
  EXPECT_EQ(edit->GetCaretBlinkPeriod(), 400u);
  edit->ShowCaret();
  std::vector<uint32_t> seen;
  // Eight steps of 200 ms cover two full rounds of 800 ms, and the 16 beats in each give one look
  // at the blink per step. Only the presence of both states is checked, not their order.
  for (int step = 0; step < 8; ++step) {
    plat::AdvanceManualClock(200000);
    for (int beat = 0; beat < 16; ++beat) ASSERT_EQ(edit->OnHeartbeat(), 0u);
    seen.push_back(edit->IsCaretShown());
  }
  EXPECT_NE(std::count(seen.begin(), seen.end(), 1u), 0);
  EXPECT_NE(std::count(seen.begin(), seen.end(), 0u), 0);
  // Typing shows it again at once.
  edit->HideCaret(0);
  // The caret was hidden just before, so being shown afterwards must come from the typing.
  ASSERT_EQ(Key(edit, 'a'), 0u);
  EXPECT_EQ(edit->IsCaretShown(), 1u);
}

// The blink is looked at on the 16th heartbeat and every 16th after it, never between. With a
// 400 ms period the track stands at 0 for its first 200 ms, at its half-way step after that,
// and at 0 again when a new round starts at 800 ms.
TEST_F(EditCases, TheBlinkIsSampledOnlyOnTheSixteenthHeartbeat) {
  CMLTxEdWidget* edit = MakeEdit(u"blink");
  edit->SetCaretBlinkPeriod(400);
  edit->ShowCaret();
  // At 250 ms the caret is already due to be hidden, yet the first 15 beats must leave it shown
  // because none of them looks at the clock.
  plat::AdvanceManualClock(250000);
  for (int beat = 1; beat <= 15; ++beat) {
    ASSERT_EQ(edit->OnHeartbeat(), 0u);
    ASSERT_EQ(edit->IsCaretShown(), 1u) << "beat " << beat;
  }
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  EXPECT_EQ(edit->IsCaretShown(), 0u) << "beat 16";
  plat::AdvanceManualClock(600000);  // 850 ms: the next round's start
  for (int beat = 17; beat <= 31; ++beat) {
    ASSERT_EQ(edit->OnHeartbeat(), 0u);
    ASSERT_EQ(edit->IsCaretShown(), 0u) << "beat " << beat;
  }
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  EXPECT_EQ(edit->IsCaretShown(), 1u) << "beat 32";
}

// The caret is 2 pixels wide and one pixel less than a row high. A right-aligned line starts
// after the box's width less both margins less the line's width, a centred one after half of
// that; the caret moves with its line's start.
TEST_F(EditCases, CaretRectangleFollowsTheLinesAlignment) {
  CMLTxEdWidget* edit = MakeEdit(u"ab\rwide line", 200, 100);
  const int32_t margin = edit->GetCellMargin();
  ASSERT_EQ(margin, 8);
  CTextRenderer font;
  UseFont(font, 12, 0xFF000000u);
  // Each line with its break character, as it is measured.
  const int32_t widths[2] = {font.Measure(gCString(u"ab\r")), font.Measure(gCString(u"wide line"))};
  ASSERT_GT(widths[0], 0);
  ASSERT_GT(widths[1], widths[0]);
  struct Case {
    uint32_t index;  // in the text
    Position at;
  };
  const Case cases[] = {{0, {0, 0}}, {1, {1, 0}}, {2, {2, 0}}, {4, {1, 1}}, {12, {9, 1}}};
  for (const Case& c : cases) {
    // Back to the left each time, as the rectangle measured here is the base for the other two
    // alignments, which may shift it sideways only.
    ASSERT_EQ(edit->SetColumnAlignment(0, 0, 0), 0u);
    edit->SetCaretIndex(c.index, 0);
    ASSERT_EQ(Caret(*edit), c.at);
    const IRect left = edit->CaretRect();
    if (c.at.column == 0) {
      EXPECT_EQ(left.left, margin);
    }
    EXPECT_EQ(left.right - left.left, 2);
    EXPECT_EQ(left.top, edit->GetRowTop(int32_t(c.at.line)));
    EXPECT_EQ(left.bottom - left.top, edit->GetRowHeight() - 1);
    const int32_t room = 200 - 2 * margin - widths[c.at.line];
    for (const uint32_t alignment : {1u, 2u}) {
      ASSERT_EQ(edit->SetColumnAlignment(0, alignment, 0), 0u);
      const int32_t offset = alignment == 2 ? room / 2 : room;
      EXPECT_EQ(edit->CaretRect(), RectOffset(left, {offset, 0}))
          << "index " << c.index << " alignment " << alignment;
    }
  }
}

TEST_F(EditCases, DragSelectsAndEndsWhenTheEditGoes) {
  CMLTxEdWidget* edit = MakeEdit(u"drag over these words\rand the next");
  // The pointer moves to line 1 while the button is held, then the button is let go.
  IPoint target{60, edit->GetRowTop(1) + 4};
  edit->LocalToWindow(target);
  app_->primary = 1;
  // The press does not return while the button is held, so the test can act only from this hook,
  // which runs inside the drag loop: the first tick moves the pointer, the third lets go.
  app_->onTick = [&] {
    if (app_->ticks == 1) app_->pointer = target;
    if (app_->ticks == 3) app_->primary = 0;
  };
  plat::AdvanceManualClock(1000000);
  ASSERT_EQ(Click(edit, 0, 8), 0u);
  EXPECT_EQ(app_->ticks, 3);
  EXPECT_EQ(Anchor(*edit), (Position{0, 0}));
  EXPECT_EQ(Caret(*edit).line, 1u);
  EXPECT_GT(Caret(*edit).column, 0u);

  // A tick that deletes the edit ends the loop; so does quitting.
  app_->ticks = 0;
  app_->primary = 1;
  app_->onTick = [&] {
    if (app_->ticks == 2) {
      EXPECT_EQ(root_->DeleteChild(edit, 0), 0u);
    }
  };
  plat::AdvanceManualClock(1000000);
  // Click reads the row's position before the press, and nothing after this line may use edit,
  // which the second tick has deleted.
  ASSERT_EQ(Click(edit, 0, 8), 0u);
  EXPECT_EQ(app_->ticks, 2);

  CMLTxEdWidget* second = MakeEdit(u"quit");
  app_->ticks = 0;
  // The button stays down from the case before, so quitting alone can end this loop.
  app_->onTick = [&] {
    if (app_->ticks == 4) app_->quitting = 1;
  };
  plat::AdvanceManualClock(1000000);
  ASSERT_EQ(Click(second, 0, 8), 0u);
  EXPECT_EQ(app_->ticks, 4);
  app_->primary = 0;
  app_->quitting = 0;
  app_->onTick = nullptr;
}

TEST_F(EditCases, SelectionAndCaretAreDrawn) {
  CMLTxEdWidget* edit = MakeEdit(u"", 180, 64);
  ASSERT_EQ(edit->SetColour(0xFFF4F0E8u, 0), 0u);
  ASSERT_EQ(edit->SetText(u"Wet paint dries slowly on a cold morning\rby the sea", 0), 0u);
  edit->SetCaretIndex(4, 0);
  edit->SetCaretIndex(30, 1);
  CImage selected = Paint(*edit, 0xFF000000u);
  EXPECT_TRUE(golden::MatchesGolden(selected,
                                    std::string(testpaths::kGoldenDir) + "/mledit-selection.png"));
  // Without a selection the caret is drawn inverted, only while it shows.
  edit->SetCaretIndex(4, 0);
  edit->ShowCaret();
  const IRect caret = edit->CaretRect();
  CImage shown = Paint(*edit, 0xFF000000u);
  edit->HideCaret(0);
  CImage hidden = Paint(*edit, 0xFF000000u);
  const uint32_t a = At(shown, caret.left, caret.top + 2);
  const uint32_t b = At(hidden, caret.left, caret.top + 2);
  // The caret inverts what lies under it: flipping the three colour bytes of the hidden pixel
  // gives the shown one, while the alpha byte stays.
  EXPECT_EQ(a, b ^ 0x00FFFFFFu);
  edit->ShowCaret();
  edit->caretEnabled = 0;
  CImage disabled = Paint(*edit, 0xFF000000u);
  EXPECT_EQ(At(disabled, caret.left, caret.top + 2), b);
  // With a last argument of 0 nothing of the edit may be painted: the pixel keeps the black
  // ground, not the edit's own 0xFFF4F0E8.
  CImage none = Paint(*edit, 0xFF000000u, 0);
  EXPECT_EQ(At(none, 5, 5), 0xFF000000u);
}

}  // namespace
}  // namespace tabletest
