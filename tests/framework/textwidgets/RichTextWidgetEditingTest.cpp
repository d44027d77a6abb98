// Styles, the clipboard, the drag loop, the wheel, focus and the key table of the rich-text
// widget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "LateModifierCases.h"
#include "RichTextWidgetTestSupport.h"
#include "support/ScopedAllocFailure.h"

namespace richtexttest {
namespace {

// Sends keys, clicks, wheel turns, commands and style setters to the widget and then reads back
// its text, style runs, caret and anchor. The fixture's App object carries the simulated
// modifiers, pointer, button and tick hook; tests set them before an event and put them back
// afterwards, since later events in the same test read them too. A style set on an empty selection
// is held pending until a character is typed, while a selection is styled at once. The last test
// repeats one edit with each allocation failing in turn.
constexpr uint32_t kRed = 0xFFC00000u;
constexpr uint32_t kBlue = 0xFF0000C0u;
constexpr uint32_t kSheetColour = 0xFFFCFAF4u;

class RichTextEditing : public RichTextWorld {
 protected:
  // Looks up the run that covers the character in the widget's own document. The result is a
  // reference into that document, so fetch it afresh after an edit.
  static const RichTextStyle& RunAt(CRichTextWidget& widget, int32_t index) {
    CRichText& doc = widget.GetRichText();
    return doc.StyleRuns()[doc.FindStyleRun(index)];
  }
  // Control is held just for this key, which arrives as a control code: 1 for A, 2 for B, 22 for
  // V. The result tells whether the widget took the key.
  bool ControlKey(CRichTextWidget& widget, uint32_t code) {
    App().control = true;
    const bool taken = Key(widget, code);
    App().control = false;
    return taken;
  }
};

TEST_F(RichTextEditing, BoldOnAnEmptySelectionStylesOnlyWhatIsTypedNext) {
  const CRichText doc = Plain(u"abcd");
  auto widget = Make(400, 100, &doc);
  ASSERT_EQ(widget->SetCaretIndex(2, 0), 0u);
  EXPECT_EQ(widget->GetBold(), 0u);
  EXPECT_TRUE(ControlKey(*widget, 2));
  EXPECT_EQ(widget->GetBold(), 1u);      // pending
  EXPECT_EQ(RunAt(*widget, 2).bold, 0);  // nothing changed yet
  EXPECT_TRUE(Key(*widget, u'X'));
  EXPECT_TRUE(Key(*widget, u'Y'));  // extends the new run
  EXPECT_EQ(TextOf(*widget), u"abXYcd");
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(RunAt(*widget, i).bold, i == 2 || i == 3 ? 1 : 0) << i;
  }
  EXPECT_EQ(widget->GetBold(), 1u);  // the character before the caret
  ASSERT_EQ(widget->SetCaretIndex(6, 0), 0u);
  EXPECT_EQ(widget->GetBold(), 0u);
}

TEST_F(RichTextEditing, BoldOverASelectionMakesAllBoldUnlessAllIsBold) {
  const CRichText doc = Doc(u"abcdef", {{0}, {3, 16.0f, 1}});
  auto widget = Make(400, 100, &doc);
  ASSERT_EQ(widget->SetSelection(5, 1, 0), 0u);
  EXPECT_EQ(widget->GetBold(), 2u);  // mixed
  EXPECT_TRUE(ControlKey(*widget, 2));
  EXPECT_EQ(widget->GetBold(), 1u);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(RunAt(*widget, i).bold, i == 0 ? 0 : 1) << i;
  // Now the whole selection is bold, so the same key clears 1 to 4. Index 5 lies outside the
  // selection and keeps the bold it had from the start.
  EXPECT_TRUE(ControlKey(*widget, 2));
  EXPECT_EQ(widget->GetBold(), 0u);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(RunAt(*widget, i).bold, i == 5 ? 1 : 0) << i;
  // The selection survives the style change.
  EXPECT_EQ(widget->GetCaretIndex(), 5);
  EXPECT_EQ(AnchorIndex(*widget), 1);
  // Italic and underline through their keys, on the same selection.
  EXPECT_TRUE(ControlKey(*widget, 9));
  EXPECT_TRUE(ControlKey(*widget, 21));
  EXPECT_EQ(widget->GetItalic(), 1u);
  EXPECT_EQ(widget->GetUnderline(), 1u);
  EXPECT_EQ(widget->GetStyleFlag(0), 1u);
}

TEST_F(RichTextEditing, AStyleOverASelectionEndingBeforeABreakStylesTheBreak) {
  const CRichText doc = Plain(u"ab\r\rcd");
  auto widget = Make(400, 200, &doc);
  ASSERT_EQ(widget->SetSelection(2, 0, 0), 0u);
  ASSERT_EQ(widget->SetTextColour(kRed, 0), 0u);
  for (int32_t i = 0; i < 6; ++i) {
    // The colour reaches indices 2 and 3 although the selection ends at 2: the breaks that follow
    // it directly are styled with it, while "cd" stays black.
    EXPECT_EQ(RunAt(*widget, i).colour, i < 4 ? kRed : 0xFF000000u) << i;
  }
  uint32_t colour = 0;
  EXPECT_EQ(widget->GetTextColour(colour), 0u);
  EXPECT_EQ(colour, kRed);
  ASSERT_EQ(widget->SetSelection(6, 0, 0), 0u);
  EXPECT_EQ(widget->GetTextColour(colour), kStatusHandled);
}

TEST_F(RichTextEditing, DeletingTheWholeTextKeepsTheFirstRunsStylePending) {
  const CRichText doc = Doc(u"abc", {{0, 24.0f, 0, 1, 0, kBlue}, {2, 12.0f}});
  auto widget = Make(400, 200, &doc);
  auto plain = Make(400, 200);
  ASSERT_EQ(plain->SetDocument(Plain(u""), 0), 0u);
  ASSERT_TRUE(ControlKey(*widget, 1));  // select all
  ASSERT_TRUE(Key(*widget, kBackspace));
  EXPECT_EQ(TextOf(*widget), u"");
  EXPECT_FLOAT_EQ(widget->GetFontSize(), 24.0f);
  // The empty line is already as high as the pending style.
  EXPECT_GT(widget->GetLine(0).height, plain->GetLine(0).height);
  ASSERT_TRUE(Key(*widget, u'z'));
  ASSERT_TRUE(Key(*widget, u'y'));
  const RichTextStyle& run = RunAt(*widget, 0);
  EXPECT_FLOAT_EQ(run.size, 24.0f);
  EXPECT_EQ(run.italic, 1);
  EXPECT_EQ(run.colour, kBlue);
  EXPECT_EQ(RunAt(*widget, 1).size, 24.0f);
  gCString face;
  ASSERT_EQ(widget->SetSelection(0, 2, 0), 0u);
  EXPECT_EQ(widget->GetFontFace(face), 0u);
  EXPECT_EQ(face, u"DejaVu Sans");
  // Typing over every character keeps the style too.
  ASSERT_TRUE(Key(*widget, u'w'));
  EXPECT_EQ(TextOf(*widget), u"w");
  EXPECT_FLOAT_EQ(RunAt(*widget, 0).size, 24.0f);
  // Backspace at the start and Delete at the end delete nothing.
  ASSERT_EQ(widget->SetCaretIndex(0, 0), 0u);
  EXPECT_TRUE(Key(*widget, kBackspace));
  ASSERT_EQ(widget->SetCaretIndex(1, 0), 0u);
  EXPECT_TRUE(Key(*widget, kDelete));
  EXPECT_EQ(TextOf(*widget), u"w");
}

TEST_F(RichTextEditing, QueriesAnswerUniformMixedAndPending) {
  const CRichText doc = Doc(u"one two", {{0, 16.0f}, {4, 20.0f, 0, 0, 0, kRed, 1}}, {},
                            {u"DejaVu Sans", u"DejaVu Serif"});
  auto widget = Make(400, 200, &doc);
  gCString face;
  uint32_t colour = 0;
  ASSERT_EQ(widget->SetSelection(0, 3, 0), 0u);
  EXPECT_FLOAT_EQ(widget->GetFontSize(), 16.0f);
  EXPECT_EQ(widget->GetFontFace(face), 0u);
  EXPECT_EQ(face, u"DejaVu Sans");
  // Both runs are covered: the size answers 0, and the face answers kStatusHandled and empties the
  // string it was given.
  ASSERT_EQ(widget->SetSelection(7, 0, 0), 0u);
  EXPECT_FLOAT_EQ(widget->GetFontSize(), 0.0f);
  EXPECT_EQ(widget->GetFontFace(face), kStatusHandled);
  EXPECT_TRUE(face.IsEmpty());
  EXPECT_EQ(widget->GetTextColour(colour), kStatusHandled);
  // A selection ending where the second run starts does not reach it.
  ASSERT_EQ(widget->SetSelection(4, 0, 0), 0u);
  EXPECT_EQ(widget->GetTextColour(colour), 0u);
  EXPECT_EQ(colour, 0xFF000000u);
  // Without a selection: the character before the caret.
  ASSERT_EQ(widget->SetCaretIndex(6, 0), 0u);
  EXPECT_EQ(widget->GetFontFace(face), 0u);
  EXPECT_EQ(face, u"DejaVu Serif");
  ASSERT_EQ(widget->SetCustomByte(2, 0x7E, 0), 0u);  // pending
  // The argument works both ways: it carries the byte's index in and its value out, so it has to
  // be set again before the next query.
  uint32_t custom = 2;
  EXPECT_EQ(widget->GetCustomByte(custom), 0u);
  EXPECT_EQ(custom, 0x7Eu);
  // Over a selection.
  ASSERT_EQ(widget->SetSelection(0, 2, 0), 0u);
  ASSERT_EQ(widget->SetCustomByte(1, 0x33, 0), 0u);
  custom = 1;
  EXPECT_EQ(widget->GetCustomByte(custom), 0u);
  EXPECT_EQ(custom, 0x33u);
  EXPECT_EQ(RunAt(*widget, 2).custom[1], 0);
  ASSERT_EQ(widget->SetFontFace(gCString(u"DejaVu Serif"), 0), 0u);
  EXPECT_EQ(widget->GetFontFace(face), 0u);
  EXPECT_EQ(face, u"DejaVu Serif");
  ASSERT_EQ(widget->SetFontSize(30.0f, 0), 0u);
  EXPECT_FLOAT_EQ(RunAt(*widget, 1).size, 30.0f);
  EXPECT_FLOAT_EQ(RunAt(*widget, 2).size, 16.0f);
  // Never laid out: nothing to answer.
  CRichTextWidget bare;
  EXPECT_EQ(bare.GetBold(), 0u);
  EXPECT_FLOAT_EQ(bare.GetFontSize(), 0.0f);
  EXPECT_EQ(bare.InsertChar(u'a'), 0u);
  EXPECT_EQ(std::u16string(bare.GetTextBuffer()), u"");
}

TEST_F(RichTextEditing, ParagraphAndDocumentAlignmentMoveTheLines) {
  const CRichText doc = Doc(u"left\rsecond", {{0}}, {{0, 0}});
  auto widget = Make(400, 200, &doc);
  // CaretBoundaries describes the line that holds the caret, and index 7 puts it in the second
  // paragraph, the one to be aligned.
  ASSERT_EQ(widget->SetCaretIndex(7, 0), 0u);
  const int32_t before = widget->CaretBoundaries()[0];
  ASSERT_EQ(widget->SetParagraphAlignment(2, 0), 0u);
  uint32_t alignment = 9;
  EXPECT_EQ(widget->GetParagraphAlignment(alignment), 0u);
  EXPECT_EQ(alignment, 2u);
  EXPECT_GT(widget->CaretBoundaries()[0], before + 100);
  EXPECT_EQ(widget->CaretBoundaries().Data()[widget->CaretBoundaries().Count() - 1], 396);
  EXPECT_EQ(widget->GetDocumentAlignment(alignment), kStatusHandled);
  ASSERT_EQ(widget->SetDocumentAlignment(1, 0), 0u);
  EXPECT_EQ(widget->GetDocumentAlignment(alignment), 0u);
  EXPECT_EQ(alignment, 1u);
  ASSERT_EQ(widget->SetSelection(0, 11, 0), 0u);
  EXPECT_EQ(widget->GetParagraphAlignment(alignment), 0u);
  EXPECT_EQ(alignment, 1u);
  // Both lines are centred: their middles meet the text area's.
  for (int32_t index : {0, 6}) {
    ASSERT_EQ(widget->SetCaretIndex(index, 0), 0u);
    const gCArray<int32_t>& xs = widget->CaretBoundaries();
    EXPECT_NEAR((xs[0] + xs[xs.Count() - 1]) / 2.0, 200.0, 1.5) << index;
  }
}

TEST_F(RichTextEditing, SizesScaleAndAPendingSizeGrowsTheEmptyLine) {
  const CRichText doc = Plain(u"ab\rcd", 12.0f);
  auto widget = Make(400, 200, &doc);
  const uint32_t height = widget->GetLine(0).height;
  ASSERT_EQ(widget->ScaleFontSizes(2.0f, 0), 0u);
  EXPECT_FLOAT_EQ(RunAt(*widget, 0).size, 24.0f);
  EXPECT_GT(widget->GetLine(0).height, height + 8);

  auto empty = Make(400, 200);
  ASSERT_EQ(empty->SetDocument(Plain(u""), 0), 0u);
  const uint32_t small = empty->GetLine(0).height;
  // The size is pending, as there is no character to carry it, and yet the empty line is laid out
  // at the new height at once.
  ASSERT_EQ(empty->SetFontSize(40.0f, 0), 0u);
  EXPECT_GT(empty->GetLine(0).height, small + 20);
  EXPECT_FLOAT_EQ(empty->GetFontSize(), 40.0f);
}

TEST_F(RichTextEditing, ClipboardKeysCopyCutAndPasteRichTextBetweenWidgets) {
  const CRichText doc = Doc(u"plain BOLD plain", {{0}, {6, 16.0f, 1}, {10, 16.0f}});
  auto source = Make(400, 100, &doc);
  auto target = Make(400, 100);
  ASSERT_EQ(target->SetDocument(Plain(u"[]"), 0), 0u);
  EXPECT_FALSE(source->CanPaste());
  ASSERT_EQ(source->SetSelection(10, 6, 0), 0u);
  EXPECT_TRUE(ControlKey(*source, 3));  // copy
  EXPECT_TRUE(target->CanPaste());
  ASSERT_EQ(target->SetCaretIndex(1, 0), 0u);
  EXPECT_TRUE(ControlKey(*target, 22));  // paste
  EXPECT_EQ(TextOf(*target), u"[BOLD]");
  EXPECT_EQ(target->GetCaretIndex(), 5);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(RunAt(*target, i).bold, i >= 1 && i <= 4) << i;
  // Cut removes what it copies.
  ASSERT_EQ(source->SetSelection(0, 6, 0), 0u);
  EXPECT_TRUE(ControlKey(*source, 24));
  EXPECT_EQ(TextOf(*source), u"BOLD plain");
  // The application's edit messages reach the same operations.
  ASSERT_EQ(target->SetSelection(0, 6, 0), 0u);
  // This command pastes: the clipboard holds the "plain " that was cut from the source, and it
  // replaces the selected "[BOLD]".
  EXPECT_EQ(target->ExecuteCommand(0xF000000Cu), 0u);
  EXPECT_EQ(TextOf(*target), u"plain ");
  EXPECT_EQ(target->ExecuteCommand(0x1234u), 0u);
  // Nothing usable on offer: the selection stays.
  ASSERT_TRUE(Clipboard().Set({}));
  ASSERT_EQ(target->SetSelection(0, 3, 0), 0u);
  // With an emptied clipboard Paste must not delete the selection first; the anchor still at 3
  // shows that it did not.
  EXPECT_EQ(target->Paste(), kStatusHandled);
  EXPECT_EQ(TextOf(*target), u"plain ");
  EXPECT_EQ(AnchorIndex(*target), 3);
  // An empty selection copies nothing and leaves the clipboard alone.
  ASSERT_EQ(target->SetCaretIndex(2, 0), 0u);
  // Copy answers 0 here as well. The clipboard was emptied above, so CanPaste staying false shows
  // that nothing was put on it.
  EXPECT_EQ(target->Copy(), 0u);
  EXPECT_FALSE(target->CanPaste());
}

TEST_F(RichTextEditing, TheDragLoopFollowsThePointerUntilTheButtonIsReleased) {
  const CRichText doc = Mono(u"abcdefghij\rklmnopqrst");
  auto widget = Make(400, 200, &doc);
  const int32_t x2 = widget->CaretBoundaries()[2];
  const int32_t x7 = widget->CaretBoundaries()[7];
  const int32_t line1 = widget->GetLineTop(1) + 3;
  App().primary = true;
  App().pointer = {x2, 3};
  // Click does not return until the drag ends, so the hook plays the user's part from inside the
  // loop: at tick 2 the pointer moves to the second line, at tick 4 the button goes up.
  App().onTick = [&] {
    if (App().ticks == 2) App().pointer = {x7, line1};
    if (App().ticks == 4) App().primary = false;
  };
  Click(*widget, {x2, 3});
  EXPECT_EQ(App().ticks, 4);
  EXPECT_EQ(AnchorIndex(*widget), 2);
  EXPECT_EQ(widget->GetCaretIndex(), 18);
  // The hook holds references to locals of this test, so it must not outlive them.
  App().onTick = nullptr;
}

TEST_F(RichTextEditing, ATickThatDeletesTheWidgetOrQuitsEndsTheDragLoop) {
  const CRichText doc = Plain(u"some text");
  CRichTextWidget* widget = Make(400, 100, &doc).release();
  App().primary = true;
  App().pointer = {5, 5};
  App().onTick = [&] {
    delete widget;
    widget = nullptr;
  };
  CWidget* handled = nullptr;
  // A copy of the pointer, since the hook sets widget to null while the call is still running.
  // After that tick the loop may not touch a member of the widget; it returns 0 after one tick.
  auto* target = widget;
  EXPECT_EQ(target->OnLeftButtonDown(handled, {5, 5}), 0u);
  EXPECT_EQ(App().ticks, 1);
  EXPECT_EQ(widget, nullptr);

  auto other = Make(400, 100, &doc);
  App().onTick = [&] { App().Quit(); };
  AdvanceMs(500);
  Click(*other, {5, 5});
  // The tick count carries on from the first drag, so 2 means one more tick. Quit ends this loop
  // although the button is still down.
  EXPECT_EQ(App().ticks, 2);
  App().onTick = nullptr;
  App().primary = false;
}

TEST_F(RichTextEditing, TheWheelScrollsByTwentyFourTimesItsStep) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"line\r";
  const CRichText doc = Plain(text);
  auto widget = Make(300, 100, &doc);
  CWidget* handled = nullptr;
  EXPECT_EQ(widget->OnMouseWheel(handled, {0, -120}, {5, 5}), 0u);
  EXPECT_EQ(handled, widget.get());
  // 96 is 24 times a step of 4; with the step set to 1 below, one notch moves 24, from 96 back to
  // 72.
  EXPECT_EQ(widget->GetScrollY(), 96);
  widget->SetWheelStep(1);
  EXPECT_EQ(widget->OnMouseWheel(handled, {0, 120}, {5, 5}), 0u);
  EXPECT_EQ(widget->GetScrollY(), 72);
  EXPECT_EQ(widget->GetWheelStep(), 1);
}

TEST_F(RichTextEditing, KeysOfTheTableAndTheLimit) {
  const CRichText doc = Plain(u"ab");
  auto widget = Make(300, 100, &doc);
  ASSERT_EQ(widget->SetCaretIndex(2, 0), 0u);
  widget->SetMaxCharacters(3);
  EXPECT_TRUE(Key(*widget, u'c'));
  EXPECT_TRUE(Key(*widget, u'd'));  // consumed, not typed
  EXPECT_EQ(TextOf(*widget), u"abc");
  widget->SetMaxCharacters(-1);
  EXPECT_TRUE(Key(*widget, 13));
  EXPECT_EQ(TextOf(*widget), u"abc\r");
  EXPECT_EQ(widget->GetLineCount(), 2u);
  EXPECT_FALSE(Key(*widget, 9));         // Tab: not ours
  EXPECT_FALSE(ControlKey(*widget, 5));  // Ctrl+E: not in the table
  App().broadcasts.clear();
  EXPECT_TRUE(Key(*widget, 27));
  EXPECT_TRUE(ControlKey(*widget, 10));
  EXPECT_EQ(TextOf(*widget), u"abc\r");
  ASSERT_EQ(App().broadcasts.size(), 2u);
  EXPECT_EQ(App().broadcasts[0].first, 0xF0000004u);
  EXPECT_EQ(App().broadcasts[1].first, 0xF0000003u);
  EXPECT_EQ(App().broadcasts[1].second, reinterpret_cast<uintptr_t>(widget.get()));
  // A key another widget took is left alone.
  CRichTextWidget taker;
  // A non-null handled on entry means the key is already spoken for; the widget answers 0 and
  // types nothing.
  CWidget* handled = &taker;
  EXPECT_EQ(widget->OnKeyDown(handled, u'q'), 0u);
  EXPECT_EQ(TextOf(*widget), u"abc\r");
  // Ctrl+A, then a typed character replaces everything.
  EXPECT_TRUE(ControlKey(*widget, 33));
  EXPECT_TRUE(Key(*widget, u'z'));
  EXPECT_EQ(TextOf(*widget), u"z");
}

TEST_F(RichTextEditing, KeysAndClicksFollowTheModifiersHeldWithThemNotThoseSince) {
  const CRichText doc = Plain(edittest::kLateModifierText);
  std::vector<edittest::LateModifierCase> cases = edittest::LateModifierCases();
  // Key 0: a click at the start of the text.
  cases.push_back(
      {"shift with a click, let go since", 0, true, false, false, {}, u"one two", 0, 7});
  cases.push_back({"a click, shift pressed since", 0, false, false, true, {}, u"one two", 0, 0});
  for (const edittest::LateModifierCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto widget = Make(300, 100, &doc);
    ASSERT_EQ(widget->SetCaretIndex(7, 0), 0u);
    // shift and control are the state that came with the event, shiftNow and controlNow the state
    // at the moment of handling. Of the two click cases, the first extends from 7 to 0 by the
    // shift it came with; the second ignores the shift pressed since and collapses at 0.
    App().shift = c.shift;
    App().control = c.control;
    App().shiftNow = c.shiftNow;
    App().controlNow = c.controlNow;
    if (c.key != 0)
      EXPECT_TRUE(Key(*widget, static_cast<uint32_t>(c.key)));
    else
      Click(*widget, {1, 8});
    App().shift = App().control = false;
    App().shiftNow = App().controlNow = std::nullopt;
    EXPECT_EQ(TextOf(*widget), c.text);
    EXPECT_EQ(widget->GetCaretIndex(), c.caret);
    EXPECT_EQ(AnchorIndex(*widget), c.anchor);
  }
}

TEST_F(RichTextEditing, LosingTheFocusHidesTheCaretAndMayCollapse) {
  const CRichText doc = Plain(u"focus");
  auto widget = Make(300, 100, &doc);
  widget->SetCollapseOnFocusLoss(1);
  widget->SetInputScopeOnFocus(1);
  CTabletManager* tablet = App().GetTabletManager();
  ASSERT_NE(tablet, nullptr);
  tablet->SetTextInputScope(1);
  ASSERT_EQ(widget->SetSelection(4, 1, 0), 0u);
  (void)widget->BroadcastMessage(0xF0000001u, reinterpret_cast<uintptr_t>(widget.get()), 0);
  EXPECT_EQ(widget->GetCaretLevel(), 50);
  EXPECT_EQ(AnchorIndex(*widget), 4);
  EXPECT_EQ(tablet->GetTextInputScope(), 0u);
  // Another widget losing it is no news here without a backdrop focusing this one.
  CRichTextWidget other;
  (void)widget->BroadcastMessage(0xF0000001u, reinterpret_cast<uintptr_t>(&other), 0);
  EXPECT_EQ(tablet->GetTextInputScope(), 0u);
}

// Memory running out anywhere in an edit and its layout gives a status, never a crash, and a
// later layout makes the table whole again.
TEST_F(RichTextEditing, AnEditThatRunsOutOfMemoryLeavesAWidgetThatLaysOutAgain) {
  const CRichText doc = Doc(u"first line\rsecond line\rthird", {{0}, {6, 20.0f, 1}});
  const gCString more(u" more\rlines");
  uint64_t attempts = 0;
  {
    auto widget = Make(200, 120, &doc);
    ASSERT_EQ(widget->SetCaretIndex(14, 0), 0u);
    // With a limit that is not reached nothing fails; this run counts the allocations of the edit,
    // and that count bounds the loop below.
    ScopedAllocFailure none(UINT64_MAX);
    ASSERT_EQ(widget->InsertText(&more, 0), 0u);
    attempts = none.Attempts();
  }
  ASSERT_GT(attempts, 5u);
  int failures = 0;
  for (uint64_t nth = 1; nth <= attempts; ++nth) {
    auto widget = Make(200, 120, &doc);
    ASSERT_EQ(widget->SetCaretIndex(14, 0), 0u);
    gCStatus status = 0;
    {
      // Confined to the edit: the scope ends before the text is read and the layout repeated, so
      // those can allocate.
      ScopedAllocFailure fail(nth, true);
      status = widget->InsertText(&more, 0);
    }
    EXPECT_TRUE(status == 0 || status == kStatusNoMemory || status == kStatusCreateFailed)
        << nth << ": " << status;
    // A failed allocation need not surface as a status, so the failures are counted and one is
    // enough at the end.
    failures += status != 0;
    const std::u16string text = TextOf(*widget);
    // The edit is whole or absent, with no half-inserted text. Index 14 is three characters into
    // "second", past the eleven of the first line and its break, which gives "sec", the new text,
    // then "ond".
    EXPECT_TRUE(text == u"first line\rsecond line\rthird" ||
                text == u"first line\rsec more\rlinesond line\rthird")
        << nth;
    ASSERT_EQ(widget->RelayoutKeepSelection(), 0u) << nth;
    uint32_t top = 0;
    for (uint32_t i = 0; i < widget->GetLineCount(); ++i) {
      const RichTextLine& line = widget->GetLine(int32_t(i));
      // Lines must stack without gap or overlap: each top is the sum of the heights above it.
      EXPECT_EQ(line.top, top) << nth;
      EXPECT_NE(line.textImage, nullptr) << nth;
      top += line.height;
    }
    Canvas canvas(200, 120, kSheetColour);
    EXPECT_EQ(canvas.Draw(*widget), 0u) << nth;
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace richtexttest
