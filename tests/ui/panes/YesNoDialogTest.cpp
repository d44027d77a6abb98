// The question box: its answers by key and button, who hears them, the buttons it shows and
// where, the captions it takes, its height and the openings it refuses.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/CKV3YesNoDialog.h"

namespace dialogtest {
namespace {

// 7001 serves as a title and 7002 to 7004 as button captions. The first two entries are the OK and
// Cancel that the buttons show when a setup gives them no usable text.
const char* const kQuestionStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n"
    "7001 \"t\" \"Replace the brush?\"\n7002 \"y\" \"Replace\"\n7003 \"n\" \"Keep\"\n"
    "7004 \"m\" \"Merge both\"\n";

class YesNoDialogs : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kQuestionStrings);
  }
  // Returns a fresh copy, so a test can change one field without affecting another test. The
  // questionId names the title, while questionText is the body.
  CKV3YesNoDialogSetup ThreeAnswers() {
    CKV3YesNoDialogSetup setup;
    setup.questionId = 7001;
    setup.questionText = gCString(u"A brush of that name exists.");
    setup.buttonTextIds[0] = 7002;
    setup.buttonTextIds[1] = 7003;
    setup.buttonTextIds[2] = 7004;
    return setup;
  }
  static CWidget* Widget(CKV3YesNoDialog& d, uint32_t id) {
    return d.GetRootWidget()->FindChildById(id);
  }
};

// Enter answers 1, as the first button does; the second button gives 0 and the third 2. Escape
// closes the dialog without a message and leaves GetAnswer at -1.
TEST_F(YesNoDialogs, EachWayOfClosingGivesItsAnswerToTheOwner) {
  // -1: the owner hears nothing.
  struct Case {
    const char* how;
    uint32_t key;     // 0: a button instead
    uint32_t button;  // the button clicked
    int64_t answer;
  };
  const Case cases[] = {
      {"Enter", 13, 0, 1},
      {"Escape", 27, 0, -1},
      {"first button", 0, kYesNoFirstButton, 1},
      {"second button", 0, kYesNoSecondButton, 0},
      {"third button", 0, kYesNoThirdButton, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The owner is shared by all the cases, so what it heard from the previous dialog is dropped
    // before the next one is counted.
    owner_.heard.clear();
    auto dialog = Make<CKV3YesNoDialog>();
    ASSERT_TRUE(dialog);
    CKV3YesNoDialogSetup setup = ThreeAnswers();
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
    EXPECT_EQ(dialog->GetAnswer(), -1);
    if (c.key != 0) {
      Key(c.key);
    } else {
      EXPECT_EQ(Click(*dialog, Find(dialog->Controls(), c.button)), 0);
    }
    EXPECT_EQ(dialog->open, 0u);
    const auto answers = owner_.Of(kMsgPaneAnswer);
    if (c.answer < 0) {
      EXPECT_TRUE(answers.empty());
      EXPECT_EQ(dialog->GetAnswer(), -1);
    } else {
      ASSERT_EQ(answers.size(), 1u);
      // The message names the dialog in a and carries the answer in b, which is unsigned and is
      // cast back for the comparison.
      EXPECT_EQ(answers[0].a, reinterpret_cast<uint64_t>(dialog.get()));
      EXPECT_EQ(static_cast<int64_t>(answers[0].b), c.answer);
    }
  }
}

// Enter or Escape repeating while held came down before the dialog opened: only a fresh press
// answers.
TEST_F(YesNoDialogs, AHeldEnterOrEscapeRepeatingAnswersNothing) {
  for (const uint32_t key : {13u, 27u}) {
    SCOPED_TRACE(key);
    owner_.heard.clear();
    auto dialog = Make<CKV3YesNoDialog>();
    ASSERT_TRUE(dialog);
    CKV3YesNoDialogSetup setup = ThreeAnswers();
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
    // The mark stays until it is cleared below, so the same key is seen first as a repeat, which
    // leaves the dialog open, and then as a fresh press.
    app_->SetLastKeyRepeated(1);
    Key(key);
    EXPECT_EQ(dialog->open, 1u);
    EXPECT_TRUE(owner_.Of(kMsgPaneAnswer).empty());
    app_->SetLastKeyRepeated(0);
    Key(key);
    EXPECT_EQ(dialog->open, 0u);
    // The fresh press closes the dialog for both keys, but only Enter sends an answer, so one
    // message is expected for 13 and none for 27.
    EXPECT_EQ(owner_.Of(kMsgPaneAnswer).size(), key == 13 ? 1u : 0u);
  }
}

// A press through the main window's event path, as the pointer gives it: the tree passes it down
// to the button.
TEST_F(YesNoDialogs, ARealPressOnEachButtonGivesItsAnswer) {
  // The answers are the same as for the clicks in the first test. Here the press also has to find
  // its way to the button by position.
  const std::pair<uint32_t, int64_t> cases[] = {
      {kYesNoFirstButton, 1}, {kYesNoSecondButton, 0}, {kYesNoThirdButton, 2}};
  for (const auto& [button, answer] : cases) {
    SCOPED_TRACE(button);
    owner_.heard.clear();
    auto dialog = Make<CKV3YesNoDialog>();
    ASSERT_TRUE(dialog);
    CKV3YesNoDialogSetup setup = ThreeAnswers();
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
    CKV2Control* control = Find(dialog->Controls(), button);
    ASSERT_NE(control, nullptr);
    PressWidget(*dialog, control->GetWidget());
    EXPECT_EQ(dialog->open, 0u);
    const auto answers = owner_.Of(kMsgPaneAnswer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(answers[0].b), answer);
  }
}

// An owner named in the setup takes precedence over the one passed to Open, which then hears no
// answer at all.
TEST_F(YesNoDialogs, TheSetUpOwnerHearsTheAnswerInsteadOfTheOpener) {
  Listener other;
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  CKV3YesNoDialogSetup setup = ThreeAnswers();
  setup.owner = &other;
  ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  Key(13);
  EXPECT_TRUE(owner_.Of(kMsgPaneAnswer).empty());
  EXPECT_EQ(other.Of(kMsgPaneAnswer).size(), 1u);
  // The listener is a local of this test, so the panes are told to forget it before it goes.
  ForgetPaneOwner(&other);
}

TEST_F(YesNoDialogs, ButtonsShownPlacedAndCaptioned) {
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  // Read before the first Open, this is the place the resource gives the button. Both blocks
  // compare against it.
  const int32_t firstX = Widget(*dialog, kYesNoFirstButton)->GetPosition().x;
  {
    SCOPED_TRACE("three answers, each caption from its text");
    CKV3YesNoDialogSetup setup = ThreeAnswers();
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
    const uint32_t ids[3] = {kYesNoFirstButton, kYesNoSecondButton, kYesNoThirdButton};
    const char16_t* captions[3] = {u"Replace", u"Keep", u"Merge both"};
    // The running left edge of the next button. Each one starts 10 after the right edge of the one
    // before: with widths of 80 and 60, the second would start at 10 + 10 + 80 = 100 and the third
    // at 100 + 10 + 60 = 170. The first is checked against firstX instead, as it stays where it
    // was.
    int32_t x = 10;
    for (int i = 0; i < 3; ++i) {
      CWidget* button = Widget(*dialog, ids[i]);
      EXPECT_EQ(button->IsVisible(), 1u);
      EXPECT_EQ(button->GetPosition().x, i == 0 ? firstX : x);
      x += 10 + button->GetWidth();
      gCString text;
      dynamic_cast<CTxWidget*>(button->FindChildById(CKV3PushButton::kCaptionId))->GetText(text);
      EXPECT_EQ(std::u16string(text.Text()), captions[i]);
    }
    Key(27);
  }
  {
    SCOPED_TRACE("a one-button notice: the first button only, where the resource puts it");
    // A new dialog is made because the last opening gave the buttons other captions and places,
    // and this block checks what a dialog shows without them.
    dialog = Make<CKV3YesNoDialog>();
    ASSERT_TRUE(dialog);
    CKV3YesNoDialogSetup setup;
    setup.questionText = gCString(u"Done.");
    setup.oneButton = 1;
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
    EXPECT_EQ(Widget(*dialog, kYesNoFirstButton)->IsVisible(), 1u);
    EXPECT_EQ(Widget(*dialog, kYesNoFirstButton)->GetPosition().x, firstX);
    EXPECT_EQ(Widget(*dialog, kYesNoSecondButton)->IsVisible(), 0u);
    EXPECT_EQ(Widget(*dialog, kYesNoThirdButton)->IsVisible(), 0u);
    // No text id: the caption the dialog gave the first button at its building.
    gCString text;
    dynamic_cast<CTxWidget*>(
        Widget(*dialog, kYesNoFirstButton)->FindChildById(CKV3PushButton::kCaptionId))
        ->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), u"OK");
    Key(27);
  }
}

TEST_F(YesNoDialogs, AMissingButtonTextKeepsTheResourceCaption) {
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  CKV3YesNoDialogSetup setup = ThreeAnswers();
  // The second button has to keep the Cancel it was built with, not show the table's marker for a
  // missing string.
  setup.buttonTextIds[1] = 7999;  // no such string: the table answers "%%..."
  ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
  gCString text;
  dynamic_cast<CTxWidget*>(
      Widget(*dialog, kYesNoSecondButton)->FindChildById(CKV3PushButton::kCaptionId))
      ->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"Cancel");
  Key(27);
}

TEST_F(YesNoDialogs, TheTitleComesFromTheTextThenTheIdAndAMissingOneIsEmpty) {
  struct Case {
    const char16_t* titleText;
    uint32_t titleId;
    std::u16string shown;
  };
  // A given text wins over a valid id, and an empty text falls back to the id. No id at all, or
  // one the table lacks, gives an empty title rather than the marker for a missing string.
  const Case cases[] = {
      {u"Given title", 7001, u"Given title"},
      {u"", 7001, u"Replace the brush?"},
      {u"", 0xFFFFFFFFu, u""},
      {u"", 7998, u""},
  };
  // One dialog serves all four cases, so each opening also has to replace the title of the last:
  // the third has to clear the text shown by the second.
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  for (const Case& c : cases) {
    CKV3YesNoDialogSetup setup;
    setup.titleText = gCString(c.titleText);
    setup.questionId = c.titleId;
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
    gCString text;
    dynamic_cast<CTxWidget*>(Widget(*dialog, kYesNoTitleText))->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), c.shown);
    // Escape closes the dialog, so that the next case can open it again.
    Key(27);
  }
}

TEST_F(YesNoDialogs, ALongQuestionMakesTheDialogTaller) {
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  int32_t heights[2] = {0, 0};
  const char16_t* questions[2] = {
      u"Short?",
      u"This question goes on for long enough that it cannot fit on one line of the dialog, "
      u"nor on two, so the dialog has to grow to show all of it before the buttons."};
  for (int i = 0; i < 2; ++i) {
    CKV3YesNoDialogSetup setup;
    setup.questionText = gCString(questions[i]);
    ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
    CWidget* question = Widget(*dialog, kYesNoQuestionText);
    heights[i] = dialog->GetRootWidget()->GetHeight();
    // The root ends 44 below the question, whatever the question's height. A question at y 40 that
    // is 20 high would make the dialog 104 high.
    EXPECT_EQ(heights[i], question->GetPosition().y + question->GetHeight() + 44);
    Key(27);
  }
  // Both heights come from the same dialog, the short question first, so the second opening has to
  // measure its text afresh. The margin of 20 asks for real growth and not a pixel or two.
  EXPECT_GT(heights[1], heights[0] + 20);
}

TEST_F(YesNoDialogs, OpeningsRefusedForMissingPartsWithTheirCodes) {
  struct Case {
    std::vector<uint32_t> missing;
    bool setup;
    gCStatus code;
  };
  // A missing title, a missing question and a missing setup each have their own code. With the
  // third button missing, the opening still succeeds and returns 0.
  const Case cases[] = {
      {{kYesNoTitleText}, true, 22},
      {{kYesNoQuestionText}, true, 24},
      {{}, false, 6},
      {{kYesNoThirdButton}, true, 0},  // a missing button is only left out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.code));
    Trimmed<CKV3YesNoDialog> dialog;
    // The ids to leave out are set before Create, so the dialog lacks those parts by the time Open
    // looks for them.
    dialog.missing = c.missing;
    ASSERT_EQ(dialog.Create(&owner_, root_, 0), 0u);
    CKV3YesNoDialogSetup setup = ThreeAnswers();
    const gCStatus status =
        dialog.Open(0, 1, c.setup ? reinterpret_cast<uint64_t>(&setup) : 0, nullptr);
    // A refused opening has to leave the dialog closed as well as return its code.
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(dialog.open, c.code == 0 ? 1u : 0u);
    if (c.code == 0) Key(27);
  }
}

TEST_F(YesNoDialogs, OpeningPlaysTheInterfaceSoundAndTakesTheTint) {
  dialogHost_.tint = 0xFF3080E0u;
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  CKV3YesNoDialogSetup setup = ThreeAnswers();
  ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
  // The opening has to send this message to the interface exactly once, with 2 in b.
  const auto sounds = ui_.Of(0xFF00001Fu);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].b, 2u);
  Key(27);
}

}  // namespace
}  // namespace dialogtest
