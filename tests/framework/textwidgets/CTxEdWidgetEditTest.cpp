// The single-line edit's editing rules: numbers only, maximum length, whole-text replacement,
// the editing keys and the clipboard, in DejaVu Sans named by its file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LateModifierCases.h"
#include "TxEdTestSupport.h"
#include "framework/shell/AppClipboard.h"
#include "support/ScopedAllocFailure.h"

namespace txedtest {
namespace {

using EditRules = EditWorld;

TEST_F(EditRules, NumericTypingTable) {
  struct Case {
    uint32_t realNumbers;
    const char16_t* start;
    char16_t typed;
    const char16_t* after;
  };
  const Case cases[] = {
      // A lone minus first: "-" and "0" make an integer.
      {0, u"", u'-', u"-"},
      // A point and "0" is no integer, but is a real number.
      {0, u"12", u'.', u"12"},
      {1, u"12", u'.', u"12."},
      {0, u"12", u'q', u"12"},
      {0, u"12", u'7', u"127"},
      // A second point makes no number.
      {1, u"1.5", u'.', u"1.5"},
  };
  for (const Case& c : cases) {
    CTxEdWidget* edit = AddEdit(u"");
    edit->SetNumeric(1, c.realNumbers);
    if (c.start[0] != 0) {
      ASSERT_EQ(edit->SetText(gCString(c.start), 1, 0), 0u);
    }
    Focus(edit);
    ASSERT_EQ(edit->SetCaret(static_cast<int32_t>(gCString(c.start).GetLength()), 0, 0), 0u);
    ASSERT_EQ(Press(edit, c.typed), 0u);
    EXPECT_EQ(TextOf(edit), std::u16string(c.after)) << static_cast<char>(c.typed);
    // A refused character is taken all the same.
    EXPECT_EQ(lastHandled_, edit);
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

TEST_F(EditRules, WholeTextReplacementIsValidated) {
  struct Case {
    uint32_t numeric;
    uint32_t realNumbers;
    const char16_t* text;
    gCStatus status;
    const char16_t* shown;
  };
  const Case cases[] = {
      {1, 0, u"2.6", 0, u"3"},
      {1, 0, u"-2.5", 0, u"-3"},
      {1, 0, u"41", 0, u"41"},
      {1, 0, u"word", kStatusHandled, u"7"},
      // Beyond what an integer holds: refused, not wrapped.
      {1, 0, u"3000000000.5", kStatusHandled, u"7"},
      {1, 1, u"2.6", 0, u"2.6"},
      {1, 1, u"word", kStatusHandled, u"7"},
      {0, 0, u"word", 0, u"word"},
  };
  for (const Case& c : cases) {
    CTxEdWidget* edit = AddEdit(u"7");
    edit->SetNumeric(c.numeric, c.realNumbers);
    EXPECT_EQ(edit->SetText(gCString(c.text), 1, 0), c.status) << std::u16string(c.text).size();
    EXPECT_EQ(TextOf(edit), std::u16string(c.shown));
    // Accepted or not, the text is wholly selected.
    EXPECT_EQ(edit->GetAnchor(), 0);
    EXPECT_EQ(edit->GetCaret(), static_cast<int32_t>(gCString(c.shown).GetLength()));
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

TEST_F(EditRules, MaximumLengthAllowsTypingOverASelection) {
  CTxEdWidget* edit = AddEdit(u"");
  edit->maxLength = 3;
  Focus(edit);
  Type(edit, u"abcd");
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  // The last character selected: typing replaces it.
  ASSERT_EQ(edit->SetCaret(2, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(3, 1, 0), 0u);
  ASSERT_EQ(Press(edit, u'z'), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abz"));
  EXPECT_EQ(edit->SetText(gCString(u"wxyz"), 1, 0), kStatusHandled);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abz"));
}

TEST_F(EditRules, DeletingAtTheEdgesChangesNothing) {
  CTxEdWidget* edit = AddEdit(u"abc");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(0, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 8), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  EXPECT_EQ(edit->GetCaret(), 0);
  ASSERT_EQ(edit->SetCaret(3, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 127), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  EXPECT_EQ(edit->GetCaret(), 3);
  // Inside the text each removes its own neighbour.
  ASSERT_EQ(edit->SetCaret(1, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 127), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"ac"));
  ASSERT_EQ(Press(edit, 8), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"c"));
  EXPECT_EQ(edit->GetCaret(), 0);
}

TEST_F(EditRules, CaretPositionsOutsideTheTextAreRefused) {
  CTxEdWidget* edit = AddEdit(u"abc");
  for (int32_t bad : {-1, 4, -2147483647}) {
    EXPECT_EQ(edit->SetCaret(bad, 0, 0), kStatusHandled) << bad;
  }
  EXPECT_EQ(edit->GetCaret(), 3);
  ASSERT_EQ(edit->SetCaret(1, 0, 0), 0u);
  Focus(edit);
  ASSERT_EQ(Press(edit, u'x'), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"axbc"));
}

TEST_F(EditRules, CaretKeysWithShiftAndControl) {
  CTxEdWidget* edit = AddEdit(u"one two");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(7, 0, 0), 0u);
  struct Step {
    int32_t key;
    bool shift;
    bool control;
    int32_t caret;
    int32_t anchor;
  };
  const Step steps[] = {
      {kHome, true, false, 0, 7},   // Shift+Home from the end selects everything
      {kHome, false, false, 0, 0},  // Home alone drops it
      {kEnd, false, false, 7, 7},
      {kLeft, false, true, 4, 4},   // a word back: to the start of "two"
      {kLeft, false, true, 0, 0},   // over the space to the start of "one"
      {kRight, false, true, 4, 4},  // a word on: past "one" and its space
      {kRight, true, true, 7, 4},   // extending over "two"
      {kLeft, false, false, 4, 4},  // Left ends a selection at its left end
      {kRight, false, false, 5, 5},
      {kLeft, true, false, 4, 5},
      {kRight, false, false, 5, 5},  // Right ends it at its right end
      {kLeft, false, false, 4, 4},
      {-254, false, false, 3, 3},  // Up steps back as Left does
      {-249, false, false, 7, 7},  // Page Down goes to the end
      {1, false, true, 7, 0},      // Control+A
      {-250, false, false, 0, 0},  // Page Up
      {0x21, false, true, 7, 0},   // the other code of Control+A
  };
  for (const Step& s : steps) {
    ASSERT_EQ(Press(edit, s.key, s.shift, s.control), 0u);
    EXPECT_EQ(edit->GetCaret(), s.caret)
        << s.key << (s.shift ? " shift" : "") << (s.control ? " control" : "");
    EXPECT_EQ(edit->GetAnchor(), s.anchor) << s.key;
    EXPECT_EQ(lastHandled_, edit) << s.key;
  }
  EXPECT_EQ(TextOf(edit), std::u16string(u"one two"));
  // Without Control the same codes are characters; with it, other characters are not taken.
  ASSERT_EQ(edit->SetCaret(7, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 0x21), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"one two!"));
  ASSERT_EQ(Press(edit, u'q', false, true), 0u);
  EXPECT_EQ(lastHandled_, nullptr);
  ASSERT_EQ(Press(edit, 9), 0u);
  EXPECT_EQ(lastHandled_, nullptr);
  EXPECT_EQ(TextOf(edit), std::u16string(u"one two!"));
}

TEST_F(EditRules, KeysFollowTheModifiersHeldWithThemNotThoseSince) {
  for (const edittest::LateModifierCase& c : edittest::LateModifierCases()) {
    SCOPED_TRACE(c.name);
    CTxEdWidget* edit = AddEdit(edittest::kLateModifierText);
    Focus(edit);
    ASSERT_EQ(edit->SetCaret(7, 0, 0), 0u);
    app_->shiftNow = c.shiftNow;
    app_->controlNow = c.controlNow;
    EXPECT_EQ(Press(edit, c.key, c.shift, c.control), 0u);
    app_->shiftNow = app_->controlNow = std::nullopt;
    EXPECT_EQ(lastHandled_, edit);
    EXPECT_EQ(TextOf(edit), c.text);
    EXPECT_EQ(edit->GetCaret(), c.caret);
    EXPECT_EQ(edit->GetAnchor(), c.anchor);
  }
}

TEST_F(EditRules, KeysNeedTheFocus) {
  CTxEdWidget* edit = AddEdit(u"abc");
  ASSERT_EQ(Press(edit, u'x'), 0u);
  EXPECT_EQ(lastHandled_, nullptr);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  // A key another handler took is left alone.
  Focus(edit);
  CWidget* taken = root_;
  ASSERT_EQ(edit->OnKeyDown(taken, Key(u'x')), 0u);
  EXPECT_EQ(taken, root_);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
}

// A notify target that records what it hears, and may close the edit's pane.
class EditListener : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back({id, a, b, static_cast<uint64_t>(flag)});
    if (close != nullptr) {
      EXPECT_EQ(close->GetParent()->DeleteChild(close, 0), 0u);
      close = nullptr;
    }
    return 0;
  }
  std::vector<std::vector<uint64_t>> heard;
  CWidget* close = nullptr;
};

TEST_F(EditRules, EnterAndEscapeGoToTheOwner) {
  CTxEdWidget* edit = AddEdit(u"abc");
  Focus(edit);
  const auto self = reinterpret_cast<uint64_t>(edit);
  ASSERT_EQ(Press(edit, 13), 0u);
  ASSERT_EQ(Press(edit, 27), 0u);
  ASSERT_EQ(Press(edit, 11), 0u);
  using Message = std::pair<uint32_t, uint64_t>;
  EXPECT_EQ(app_->messages,
            (std::vector<Message>{
                {kEditEnterMessage, self}, {kEditEscapeMessage, self}, {kEditEnterMessage, self}}));
  EXPECT_EQ(lastHandled_, edit);
  // Control+Enter is not the edit's.
  ASSERT_EQ(Press(edit, 13, false, true), 0u);
  EXPECT_EQ(lastHandled_, nullptr);
  EXPECT_EQ(app_->messages.size(), 3u);

  EditListener listener;
  edit->notifyTarget = &listener;
  ASSERT_EQ(Press(edit, 27), 0u);
  EXPECT_EQ(listener.heard, (std::vector<std::vector<uint64_t>>{{kEditEscapeMessage, self, 0, 1}}));
  EXPECT_EQ(app_->messages.size(), 3u);
  // An owner that closes the pane on Enter: the key ends without touching the edit.
  listener.close = edit;
  ASSERT_EQ(Press(edit, 13), 0u);
  EXPECT_EQ(root_->GetChildCount(), 0);
}

TEST_F(EditRules, ClipboardThroughTheMemoryClipboard) {
  CTxEdWidget* edit = AddEdit(u"wet paint");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(4, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(9, 1, 0), 0u);
  ASSERT_EQ(edit->ExecuteCommand(kEditCopyCommand), 0u);
  gCString held;
  ASSERT_EQ(GetClipboardText(held), 0u);
  EXPECT_EQ(held, gCString(u"paint"));
  ASSERT_EQ(edit->ExecuteCommand(kEditCutCommand), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"wet "));
  EXPECT_EQ(edit->GetCaret(), 4);
  ASSERT_EQ(edit->SetCaret(0, 0, 0), 0u);
  ASSERT_EQ(edit->ExecuteCommand(kEditPasteCommand), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"paintwet "));
  EXPECT_EQ(edit->GetCaret(), 5);
  // Nothing selected: nothing copied, nothing cut.
  ASSERT_EQ(SetClipboardText(gCString(u"kept")), 0u);
  ASSERT_EQ(edit->Copy(), 0u);
  ASSERT_EQ(edit->Cut(), 0u);
  ASSERT_EQ(GetClipboardText(held), 0u);
  EXPECT_EQ(held, gCString(u"kept"));
  EXPECT_EQ(TextOf(edit), std::u16string(u"paintwet "));
  EXPECT_EQ(edit->ExecuteCommand(0xF000000Du), 0u);
}

TEST_F(EditRules, ClipboardFailuresKeepTheText) {
  CTxEdWidget* edit = AddEdit(u"wet paint");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(0, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(3, 1, 0), 0u);
  // Offered, but held by another program.
  ASSERT_EQ(SetClipboardText(gCString(u"offered")), 0u);
  clipboard_.failing = true;
  struct Case {
    gCStatus (CTxEdWidget::*operation)();
    const char16_t* report;
  };
  for (const Case& c : {Case{&CTxEdWidget::Copy, u"Failed to copy the requested text."},
                        Case{&CTxEdWidget::Cut, u"Failed to cut the requested text."},
                        Case{&CTxEdWidget::Paste, u"Failed to paste clipboard text."}}) {
    widgettest::PackedResources::ClearReports();
    EXPECT_EQ((edit->*c.operation)(), kStatusCreateFailed);
    EXPECT_TRUE(widgettest::PackedResources::Reported(c.report));
    EXPECT_EQ(TextOf(edit), std::u16string(u"wet paint"));
  }
  // An empty clipboard is no failure.
  clipboard_.failing = false;
  widgettest::PackedResources::ClearReports();
  ASSERT_TRUE(clipboard_.Set({}));
  EXPECT_EQ(edit->Paste(), 0u);
  EXPECT_TRUE(widgettest::PackedResources::Reports().empty());
  EXPECT_EQ(TextOf(edit), std::u16string(u"wet paint"));
}

TEST_F(EditRules, PasteFollowsTheNumberAndLengthRules) {
  CTxEdWidget* edit = AddEdit(u"12");
  edit->SetNumeric(1, 0);
  edit->maxLength = 4;
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(2, 0, 0), 0u);
  struct Case {
    const char16_t* pasted;
    const char16_t* after;
  };
  // A pasted text is tested as it stands: no trailing zero helps it.
  for (const Case& c : {Case{u"abc", u"12"}, Case{u"3.5", u"12"}, Case{u"345", u"12"},
                        Case{u"34", u"1234"}, Case{u"5", u"1234"}}) {
    ASSERT_EQ(SetClipboardText(gCString(c.pasted)), 0u);
    ASSERT_EQ(edit->Paste(), 0u);
    EXPECT_EQ(TextOf(edit), std::u16string(c.after)) << std::u16string(c.pasted).size();
  }
}

TEST_F(EditRules, ALongTextKeepsTheCaretInsideTheField) {
  CTxEdWidget* edit = AddEdit(u"", 8, 8, 60, 24);
  Focus(edit);
  ASSERT_EQ(edit->SetText(gCString(u"paint mixes on the palette knife"), 1, 0), 0u);
  const int32_t width = edit->GetWidth();
  ASSERT_GT(edit->Label().GetWidth(), width);
  const auto inside = [&](const char* step) {
    const int32_t x = FieldX(edit, edit->GetCaret());
    EXPECT_GE(x, 2) << step;
    EXPECT_LE(x, width - 2) << step;
  };
  ASSERT_EQ(Press(edit, kEnd), 0u);
  inside("end");
  ASSERT_EQ(Press(edit, kHome), 0u);
  inside("home");
  EXPECT_EQ(edit->Label().GetPosition().x, 2);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(Press(edit, kRight), 0u);
  inside("right");
  Type(edit, u"wet ");
  inside("typing");
  ASSERT_EQ(Press(edit, kEnd), 0u);
  Type(edit, u" and more");
  inside("typing at the end");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Press(edit, 8), 0u);
  inside("backspace");
}

TEST_F(EditRules, JustificationPlacesAShortText) {
  CTxEdWidget* edit = AddEdit(u"oil");
  Focus(edit);
  const int32_t width = edit->GetWidth();
  const int32_t text = edit->Label().GetWidth();
  ASSERT_LT(text, width - 4);
  struct Case {
    int32_t justification;
    int32_t left;
  };
  // Placed two pixels in from its side once the caret moves; centred in the middle.
  for (const Case& c : {Case{1, width - 2 - text}, Case{2, (width - text + 1) / 2}, Case{0, 2}}) {
    ASSERT_EQ(edit->SetJustification(c.justification, 1, 1), 0u);
    EXPECT_EQ(edit->GetJustification(), c.justification);
    ASSERT_EQ(Press(edit, kEnd), 0u);
    EXPECT_EQ(edit->Label().GetPosition().x, c.left) << c.justification;
    // Clicks and the caret follow the label wherever it sits.
    plat::AdvanceManualClock(1'000'000);
    ASSERT_EQ(Click(edit, {c.left + 1, 12}), 0u);
    EXPECT_EQ(edit->GetCaret(), 0);
  }
}

TEST_F(EditRules, EdgesThatCannotGrowKeepTheOldOnes) {
  CTxEdWidget* edit = AddEdit(u"oil");
  ASSERT_EQ(edit->UpdateCharPositions(), 0u);
  const std::vector<int32_t> before(edit->GetEdges().begin(), edit->GetEdges().end());
  ASSERT_EQ(before.size(), 4u);
  // A longer text than the edges were made for, and no memory for new ones.
  ASSERT_EQ(edit->Label().SetText(gCString(u"oil paint"), 0, 0), 0u);
  {
    ScopedAllocFailure failing(1, true);
    EXPECT_EQ(edit->UpdateCharPositions(), kStatusNoMemory);
  }
  EXPECT_EQ(std::vector<int32_t>(edit->GetEdges().begin(), edit->GetEdges().end()), before);
  ASSERT_EQ(edit->UpdateCharPositions(), 0u);
  EXPECT_EQ(edit->GetEdges().Count(), 10);
}

}  // namespace
}  // namespace txedtest
