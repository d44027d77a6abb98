// The text prompts: the one-line prompt's sizing, number modes, length limit, validator and
// answers, and the several-line prompt's editor and answers.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/panes/CMLStringPrompt.h"
#include "ui/panes/CStringPrompt.h"

namespace dialogtest {
namespace {

// The texts the prompts look up by id. An @ in a text is expected as a carriage return when a
// notice shows it, and 3000000249 is the notice for a validator that names no message of its own.
const char* const kPromptStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n"
    "3000000249 \"r\" \"Not like that.@Try again.\"\n"
    "7101 \"p\" \"Name of the new preset:\"\n7102 \"m\" \"Names start with a letter.@No digits "
    "first.\"\n"
    "7103 \"t\" \"Preset name\"\n";

// Builds a set-up that carries its prompt text directly, with 0xFFFFFFFF as the id that names no
// string. The defaults of -1 mean any characters and no length limit. Open receives only the raw
// address, so each test holds the returned pointer in a local while the prompt is in use.
std::unique_ptr<CKV3StringPromptSetup> PromptSetup(const char16_t* prompt,
                                                   const char16_t* text = u"", int32_t mode = -1,
                                                   int32_t maxLength = -1) {
  return std::make_unique<CKV3StringPromptSetup>(0xFFFFFFFFu, IPoint{}, gCString(text), mode,
                                                 gCString(prompt), maxLength);
}

std::u16string FieldText(const CStringPrompt& prompt) {
  gCString text;
  prompt.GetField()->GetText(text);
  return text.Text();
}

class StringPrompts : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kPromptStrings);
  }
  // Gives null when the tree has no such widget or it is of another type, so a caller that cannot
  // be sure of the tree checks the result first.
  CTxWidget* PromptText(CStringPrompt& prompt) {
    return dynamic_cast<CTxWidget*>(prompt.GetRootWidget()->FindChildById(kStringPromptText));
  }
};

// A prompt whose Cancel button the resource makes 150 wide.
class WideCancelPrompt : public CStringPrompt {
 protected:
  // The button is widened before the tree is handed back to the code that asked for it, so the
  // least width worked out from the tree already counts the 150 pixels.
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = CStringPrompt::LoadWidget(id);
    if (tree != nullptr && id == kStringPromptId)
      if (CWidget* cancel = tree->FindChildById(kPromptCancel)) (void)cancel->SetWidth(150, 0);
    return tree;
  }
};

// One prompt is opened for all the cases in turn, so each opening must work out its size afresh.
// The expected sizes come from the prompt's own text renderer and not from fixed pixel counts,
// which keeps the test independent of the font's measurements.
TEST_F(StringPrompts, SizedByThePromptText) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  CTxWidget* text = PromptText(*prompt);
  ASSERT_NE(text, nullptr);
  CTextRenderer& renderer = text->GetTextRenderer();
  const int32_t cap = kWidth - 20;  // the main window's root, less a margin
  struct Case {
    const char* what;
    const char16_t* prompt;
  };
  const Case cases[] = {
      {"short", u"Name:"},
      // Wider than the least width but well inside the window: one line, as wide as the text.
      // (Capped at the least width it would wrap at 220 pixels.)
      {"wider than the minimum", u"Type the name the new brush preset will carry in the list"},
      {"wider than the window",
       u"Type the name the new brush preset will carry in the list of presets of this "
       u"category, which is shown in the preset pod and in the preset manager's window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto setup = PromptSetup(c.prompt);
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr), 0u);
    const gCString p(c.prompt);
    const int32_t w = renderer.Measure(p);
    // The wrapping width of 1 << 20 pixels is far beyond any of these texts, so this is the height
    // of a single line.
    const int32_t oneLine = renderer.GetHeight(p, 1 << 20);
    CWidget* tree = prompt->GetRootWidget();
    // The 20 is the room beside the text, the same 20 the text widget is narrower than the tree.
    // With a least width of 240, a text 200 wide needs 220 and the prompt stays at 240; a text 300
    // wide needs 320 and the prompt becomes 320.
    if (w + 20 <= prompt->GetMinimumWidth()) {
      EXPECT_EQ(tree->GetWidth(), prompt->GetMinimumWidth());
      EXPECT_EQ(tree->GetHeight(), CStringPrompt::kOneLineHeight);
      EXPECT_EQ(text->GetHeight(), oneLine);
    } else if (w + 20 <= cap) {
      EXPECT_EQ(tree->GetWidth(), w + 20);
      EXPECT_EQ(tree->GetHeight(), CStringPrompt::kOneLineHeight);
      EXPECT_EQ(text->GetHeight(), oneLine);
    } else {
      EXPECT_EQ(tree->GetWidth(), cap);
      // At the cap the text has cap - 20 pixels to wrap in. Checking that this is taller than one
      // line proves the case really wraps before the heights are compared.
      const int32_t wrapped = renderer.GetHeight(p, cap - 20);
      EXPECT_GT(wrapped, oneLine);
      EXPECT_EQ(text->GetHeight(), wrapped);
      // Only a wrapped text changes the height: the text's top, its wrapped height and a fixed 76
      // pixels below it.
      EXPECT_EQ(tree->GetHeight(), text->GetPosition().y + 76 + wrapped);
    }
    EXPECT_EQ(text->GetWidth(), tree->GetWidth() - 20);
    // The edit field follows the prompt's width.
    EXPECT_EQ(tree->FindChildById(kStringPromptEdit)->GetWidth(), tree->GetWidth() - 20);
    // Escape closes the prompt, so that the next case's Open starts from a closed one.
    Key(27);
  }
}

TEST_F(StringPrompts, WithoutAMainWindowAWideTextWrapsAtTheLeastWidth) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  auto setup = PromptSetup(u"Type the name the new brush preset will carry in the list");
  SetMainWindow(nullptr);
  const gCStatus opened = prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr);
  // The main window is put back before the result is asserted, because a failing ASSERT leaves the
  // test at once and would skip the restoring.
  SetMainWindow(window_);
  ASSERT_EQ(opened, 0u);
  EXPECT_EQ(prompt->GetRootWidget()->GetWidth(), prompt->GetMinimumWidth());
  EXPECT_EQ(PromptText(*prompt)->GetWidth(), prompt->GetMinimumWidth() - 20);
  EXPECT_GT(prompt->GetRootWidget()->GetHeight(), CStringPrompt::kOneLineHeight);
  Key(27);
}

// Both least widths are read before any opening, so they must be known once the prompt is created.
// The unchanged tree gives 240; a Cancel button of 150 gives 2 * 150 + 30 = 330, and a short text
// then opens at that width.
TEST_F(StringPrompts, AWideCancelButtonWidensTheLeastWidth) {
  auto narrow = Make<CStringPrompt>();
  auto wide = Make<WideCancelPrompt>();
  ASSERT_TRUE(narrow && wide);
  EXPECT_EQ(narrow->GetMinimumWidth(), 240);
  EXPECT_EQ(wide->GetMinimumWidth(), 2 * 150 + 30);
  auto setup = PromptSetup(u"Name:");
  ASSERT_EQ(wide->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr), 0u);
  EXPECT_EQ(wide->GetRootWidget()->GetWidth(), 330);
  Key(27);
}

// A short prompt keeps the size its tree was read with: its frame is that size from the
// start, in the main window and in a window of its own, and paints the ground under the text.
TEST_F(StringPrompts, AShortPromptStandsOnItsOwnBackground) {
  for (const bool ownWindow : {false, true}) {
    SCOPED_TRACE(ownWindow ? "own window" : "in the main window");
    CStringPrompt prompt;
    // Created directly, so that the parent can be chosen: the main window's root, or null for a
    // prompt that gets a palette window of its own.
    ASSERT_EQ(prompt.Create(&owner_, ownWindow ? nullptr : root_, 0), 0u);
    auto setup = PromptSetup(u"Name:");
    ASSERT_EQ(prompt.Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr), 0u);
    CWidget* tree = prompt.GetRootWidget();
    CImWidget* frame = prompt.GetFrameWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(tree->GetWidth(), prompt.GetMinimumWidth());
    EXPECT_EQ(tree->GetHeight(), CStringPrompt::kOneLineHeight);
    EXPECT_EQ(frame->GetWidth(), tree->GetWidth());
    EXPECT_EQ(frame->GetHeight(), tree->GetHeight());
    EXPECT_NE(frame->GetImage(), nullptr);
    if (ownWindow) {
      // Between the prompt's text and its field nothing but the frame is drawn.
      std::vector<uint32_t> pixels;
      int width = 0, height = 0;
      ASSERT_NE(prompt.GetPaletteWindow(), nullptr);
      ASSERT_TRUE(
          backend_.ReadPixels(prompt.GetPaletteWindow()->GetHandle(), pixels, width, height));
      // The offset is taken from the pane's place in the window, as the pixels read back cover the
      // whole window. For a pane at 10, 10 the point is 130, 45, and in a window 260 wide its
      // index is 45 * 260 + 130 = 11830.
      const IPoint at = PointAdd(prompt.GetTransformWidget()->GetPosition(), IPoint{120, 35});
      ASSERT_LT(at.y * width + at.x, static_cast<int>(pixels.size()));
      // The top byte is the alpha, so the ground under the text must be fully opaque.
      EXPECT_EQ(pixels[static_cast<size_t>(at.y * width + at.x)] >> 24, 0xFFu);
    }
    Key(27);
  }
}

// A text in the set-up wins over the id, and the id is looked up only when the text is empty. An
// id of 0xFFFFFFFF, or one the table lacks such as 7199, leaves the prompt text empty, and the
// prompt still opens.
TEST_F(StringPrompts, ThePromptTextComesFromTheTextThenTheId) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  struct Case {
    uint32_t id;
    const char16_t* text;
    std::u16string shown;
  };
  const Case cases[] = {{7101, u"Given", u"Given"},
                        {7101, u"", u"Name of the new preset:"},
                        {0xFFFFFFFFu, u"", u""},
                        {7199, u"", u""}};
  for (const Case& c : cases) {
    CKV3StringPromptSetup setup(c.id, {}, gCString(), -1, gCString(c.text), -1);
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
    gCString shown;
    PromptText(*prompt)->GetText(shown);
    EXPECT_EQ(std::u16string(shown.Text()), c.shown);
    Key(27);
  }
}

// Mode -1 keeps every character, mode 0 keeps digits alone, so 1.5a2 becomes 152, and mode 1 keeps
// the decimal point too, giving 1.52. A limit of 3 cuts abcdef to abc, while 0 and -1 both mean no
// limit and reach the field as -1.
TEST_F(StringPrompts, NumberModesAndTheLengthLimitShapeWhatIsTyped) {
  struct Case {
    int32_t mode;
    int32_t maxLength;
    std::u16string typed;
    std::u16string kept;
  };
  const Case cases[] = {
      {-1, -1, u"a1.5b", u"a1.5b"},  {0, -1, u"1.5a2", u"152"},
      {1, -1, u"1.5a2", u"1.52"},    {-1, 3, u"abcdef", u"abc"},
      {-1, 0, u"abcdef", u"abcdef"}, {-1, -1, u"abcdefghijkl", u"abcdefghijkl"},
  };
  for (const Case& c : cases) {
    // Folds both settings into one number for the failure message: mode 1 with limit -1 shows as
    // 99, mode -1 with limit 3 as -97.
    SCOPED_TRACE(static_cast<int>(c.mode * 100 + c.maxLength));
    auto prompt = Make<CStringPrompt>();
    ASSERT_TRUE(prompt);
    auto setup = PromptSetup(u"Value:", u"", c.mode, c.maxLength);
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &owner_), 0u);
    EXPECT_EQ(prompt->GetField()->GetNumeric(), c.mode == -1 ? 0u : 1u);
    EXPECT_EQ(prompt->GetField()->maxLength, c.maxLength >= 1 ? c.maxLength : -1);
    Type(c.typed);
    EXPECT_EQ(FieldText(*prompt), c.kept);
    Key(13);
    const auto accepted = owner_.Of(kMsgPromptAccepted);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].text, c.kept);
    // The owner is shared by all the cases, so without this the next one would count this
    // acceptance as well.
    owner_.heard.clear();
  }
}

// If the default text were there but not selected, the typed letters would join it and the field
// would not read just Sky.
TEST_F(StringPrompts, TheDefaultTextIsThereWhollySelected) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  auto setup = PromptSetup(u"Name:", u"Untitled");
  ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &owner_), 0u);
  EXPECT_EQ(FieldText(*prompt), u"Untitled");
  // Typing replaces the selection.
  Type(u"Sky");
  EXPECT_EQ(FieldText(*prompt), u"Sky");
  Key(27);
}

// Accepting always tells the owner, whichever way it is done. Cancelling tells it only when the
// set-up asks for that with reportCancel, and then the message still carries the field's text. The
// prompt closes in all six cases.
TEST_F(StringPrompts, OkAndCancelAndEscapeTellTheOwner) {
  struct Case {
    const char* how;
    uint32_t key;  // 0: a button
    uint32_t button;
    uint32_t reportCancel;
    uint32_t heard;  // 0: nothing
  };
  const Case cases[] = {
      {"Enter", 13, 0, 0, kMsgPromptAccepted},
      {"OK", 0, kPromptOk, 0, kMsgPromptAccepted},
      {"Escape", 27, 0, 0, 0},
      {"Cancel", 0, kPromptCancel, 0, 0},
      {"Escape, told", 27, 0, 1, kMsgPromptCancelled},
      {"Cancel, told", 0, kPromptCancel, 1, kMsgPromptCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    owner_.heard.clear();
    auto prompt = Make<CStringPrompt>();
    ASSERT_TRUE(prompt);
    auto setup = PromptSetup(u"Name:", u"Brush 7");
    setup->reportCancel = c.reportCancel;
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &owner_), 0u);
    if (c.key != 0) {
      Key(c.key);
    } else {
      (void)Click(*prompt, Find(prompt->Controls(), c.button));
    }
    EXPECT_EQ(prompt->open, 0u);
    const auto accepted = owner_.Of(kMsgPromptAccepted);
    const auto cancelled = owner_.Of(kMsgPromptCancelled);
    EXPECT_EQ(accepted.size(), c.heard == kMsgPromptAccepted ? 1u : 0u);
    EXPECT_EQ(cancelled.size(), c.heard == kMsgPromptCancelled ? 1u : 0u);
    // Where nothing should be heard this picks the cancelled list, which the check above expects
    // to be empty, so the loop has nothing to do.
    for (const auto& h : c.heard == kMsgPromptAccepted ? accepted : cancelled) {
      EXPECT_EQ(h.a, reinterpret_cast<uint64_t>(prompt.get()));
      EXPECT_EQ(h.text, u"Brush 7");
    }
  }
}

// The first case has the validator name its own message and title. The second leaves both
// untouched, so the notice falls back to the text of 3000000249 and the title id stays 0xFFFFFFFF.
TEST_F(StringPrompts, ARefusedTextShowsAOneButtonNoticeAndKeepsThePrompt) {
  struct Case {
    uint32_t messageId;
    uint32_t titleId;
    std::u16string question;
  };
  const Case cases[] = {
      {7102, 7103, u"Names start with a letter.\rNo digits first."},
      {0xFFFFFFFFu, 0xFFFFFFFFu, u"Not like that.\rTry again."},
  };
  for (const Case& c : cases) {
    dialogHost_.asked.clear();
    owner_.heard.clear();
    auto prompt = Make<CStringPrompt>();
    ASSERT_TRUE(prompt);
    auto setup = PromptSetup(u"Name:", u"9lives");
    std::vector<std::u16string> checked;
    // Returning 0 refuses the text and 1 takes it. The lambda holds references to checked and to
    // the case, which both live until the end of this round of the loop.
    setup->validator = [&](gCCmdTarget*, const gCString& text, uint32_t* message,
                           uint32_t* title) -> uint32_t {
      checked.emplace_back(text.Text());
      if (text.Text()[0] >= u'0' && text.Text()[0] <= u'9') {
        if (c.messageId != 0xFFFFFFFFu) *message = c.messageId;
        if (c.titleId != 0xFFFFFFFFu) *title = c.titleId;
        return 0;
      }
      return 1;
    };
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), &owner_), 0u);
    Key(13);
    EXPECT_EQ(prompt->open, 1u) << "stays open";
    ASSERT_EQ(dialogHost_.asked.size(), 1u);
    const DialogHost::Command& asked = dialogHost_.asked[0];
    EXPECT_EQ(asked.id, kCommandShowYesNoDialog);
    EXPECT_EQ(asked.sender, prompt.get());
    EXPECT_EQ(asked.question, c.question);
    EXPECT_EQ(asked.titleId, c.titleId);
    // The one button takes its label from the string that reads OK.
    EXPECT_EQ(asked.firstButton, 3000000015u);
    EXPECT_EQ(asked.oneButton, 1u);
    EXPECT_TRUE(owner_.Of(kMsgPromptAccepted).empty());
    // A text it takes closes the prompt.
    Type(u"Lives");
    (void)Click(*prompt, Find(prompt->Controls(), kPromptOk));
    EXPECT_EQ(prompt->open, 0u);
    // The validator ran once for each attempt. The second text is Lives and not a mixture with
    // 9lives, so the refused text was selected when typing went on.
    EXPECT_EQ(checked, (std::vector<std::u16string>{u"9lives", u"Lives"}));
    ASSERT_EQ(owner_.Of(kMsgPromptAccepted).size(), 1u);
  }
}

// A prompt can be refused at two stages. A missing prompt text is noticed only on opening, while a
// missing edit control or a missing field inside it already makes Create fail, with 22 and 24. A
// null set-up is answered with 6 and leaves the prompt fit to be opened properly afterwards.
TEST_F(StringPrompts, OpeningsRefused) {
  auto setup = PromptSetup(u"Name:");
  {
    auto prompt = Make<CStringPrompt>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->Open(0, 1, 0, nullptr), 6u);
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr), 0u);
    // Asks the opening handler itself, which answers 2 when the prompt is open. The last test here
    // shows Open on an open several-line prompt answering 0 instead.
    EXPECT_EQ(prompt->OnOpening(0, 1, reinterpret_cast<uint64_t>(setup.get())), 2u)
        << "already open";
    Key(27);
  }
  {
    Trimmed<CStringPrompt> prompt;
    // The list is filled before Create, since two of these cases expect Create itself to fail.
    prompt.missing = {kStringPromptText};
    ASSERT_EQ(prompt.Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(prompt.Open(0, 1, reinterpret_cast<uint64_t>(setup.get()), nullptr), 22u);
  }
  {
    Trimmed<CStringPrompt> prompt;
    prompt.missing = {kStringPromptEdit};
    EXPECT_EQ(prompt.Create(&owner_, root_, 0), 22u);
  }
  {
    Trimmed<CStringPrompt> prompt;
    prompt.missing = {CKV3TextEdit::kFieldId};
    EXPECT_EQ(prompt.Create(&owner_, root_, 0), 24u);
  }
}

// The prompt is never opened here. Both messages must be answered with 0, the one with a colour
// behind its pointer and the one with no pointer at all.
TEST_F(StringPrompts, ThePaneMessagesDoNotReachAPrompt) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  const uint32_t colour = 0xFF112233u;
  EXPECT_EQ(prompt->HandleMessage(kMsgPaneColour, 0, reinterpret_cast<uint64_t>(&colour), 1), 0);
  EXPECT_EQ(prompt->HandleMessage(kMsgPanePoint, 0, 0, 1), 0);
}

// ---- The several-line prompt ----

class SeveralLinePrompts : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kPromptStrings);
  }
};

// The editor must exist and have its place as soon as the prompt is created, as nothing is opened
// here. In a tree 200 high it would be 125 high, from 30 to 155, which leaves 45 pixels at the
// foot.
TEST_F(SeveralLinePrompts, TheEditorIsMadeAsThePromptWantsIt) {
  auto prompt = Make<CMLStringPrompt>();
  ASSERT_TRUE(prompt);
  CRichTextWidget* editor = prompt->GetEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(std::u16string(editor->GetRichText().GetDefaultFace().Text()), u"VI3_BaseFont");
  EXPECT_EQ(editor->GetPosition().y, 30);
  EXPECT_EQ(editor->GetWidth(), prompt->GetRootWidget()->GetWidth());
  EXPECT_EQ(editor->GetHeight(), prompt->GetRootWidget()->GetHeight() - 75);
  EXPECT_EQ(editor->GetSecondaryImages(), 0u);
}

// With caret and anchor at the same place nothing is selected and the whole text is reported. In
// this text the indices 2 to 6 cover long, the carriage return being at 6, and the order of the
// two ends makes no difference.
TEST_F(SeveralLinePrompts, OkReportsTheSelectionOrTheWholeText) {
  struct Case {
    int32_t caret;
    int32_t anchor;
    std::u16string reported;
  };
  const Case cases[] = {
      {0, 0, u"A long\rnote"},
      {2, 6, u"long"},
      {6, 2, u"long"},
  };
  for (const Case& c : cases) {
    owner_.heard.clear();
    auto prompt = Make<CMLStringPrompt>();
    ASSERT_TRUE(prompt);
    CKV3StringPromptSetup setup(7101, {}, gCString(u"A long\rnote"), -1, gCString(), -1);
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
    ASSERT_EQ(prompt->GetEditor()->SetSelection(c.caret, c.anchor, 0), 0u);
    (void)Click(*prompt, Find(prompt->Controls(), kPromptOk));
    const auto accepted = owner_.Of(kMsgPromptAccepted);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].text, c.reported);
  }
}

// Who gets the Enter depends on the focus. With the caret at 0, typing A and Enter puts a new line
// in front of first, so the text becomes A, a carriage return and first. Once the editor has lost
// the focus, the same key closes the prompt and reports that text.
TEST_F(SeveralLinePrompts, EnterInTheEditorMakesALineAndEnterAtThePaneAccepts) {
  auto prompt = Make<CMLStringPrompt>();
  ASSERT_TRUE(prompt);
  CKV3StringPromptSetup setup(7101, {}, gCString(u"first"), -1, gCString(), -1);
  ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  EXPECT_EQ(prompt->GetEditor()->GetCaretIndex(), 0) << "the caret starts at the text's start";
  Type(u"A");
  Key(13);
  EXPECT_EQ(prompt->open, 1u) << "the editor took the Enter";
  EXPECT_EQ(std::u16string(prompt->GetEditor()->GetTextBuffer()), u"A\rfirst");
  // Enter that reaches the pane itself, the editor not focused, accepts.
  prompt->GetRootWidget()->SetFocusChild(nullptr, nullptr, 0);
  // The focus is dropped in the prompt's tree and in the main window's root, and the assertion
  // below makes sure the editor has really lost it before Enter is sent again.
  root_->SetFocusChild(nullptr, nullptr, 0);
  ASSERT_EQ(prompt->GetEditor()->HasFocus(), 0u);
  Key(13);
  EXPECT_EQ(prompt->open, 0u);
  ASSERT_EQ(owner_.Of(kMsgPromptAccepted).size(), 1u);
  EXPECT_EQ(owner_.Of(kMsgPromptAccepted)[0].text, u"A\rfirst");
}

TEST_F(SeveralLinePrompts, EscapeAndCancelTellNobody) {
  for (bool escape : {true, false}) {
    owner_.heard.clear();
    auto prompt = Make<CMLStringPrompt>();
    ASSERT_TRUE(prompt);
    CKV3StringPromptSetup setup(7101, {}, gCString(u"x"), -1, gCString(), -1);
    setup.reportCancel = 1;  // the several-line prompt does not read it
    ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
    if (escape) {
      Key(27);
    } else {
      (void)Click(*prompt, Find(prompt->Controls(), kPromptCancel));
    }
    EXPECT_EQ(prompt->open, 0u);
    // Other messages to the owner are allowed; what must be absent is either of the two prompt
    // answers.
    EXPECT_TRUE(owner_.heard.empty() ||
                (owner_.Of(kMsgPromptAccepted).empty() && owner_.Of(kMsgPromptCancelled).empty()));
  }
}

// Here the string named by the set-up's id becomes the pane's title, so it is looked for from the
// transform widget and not in the prompt's own tree. The limit of 4 cuts the typed abcdefg to
// abcd.
TEST_F(SeveralLinePrompts, TheTitleAndTheLengthLimitComeFromTheSetUp) {
  auto prompt = Make<CMLStringPrompt>();
  ASSERT_TRUE(prompt);
  CKV3StringPromptSetup setup(7101, {}, gCString(), -1, gCString(), 4);
  ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), &owner_), 0u);
  auto* title =
      dynamic_cast<CTxWidget*>(prompt->GetTransformWidget()->FindChildById(kPaneTitleTextId));
  ASSERT_NE(title, nullptr);
  gCString shown;
  title->GetText(shown);
  EXPECT_EQ(std::u16string(shown.Text()), u"Name of the new preset:");
  Type(u"abcdefg");
  EXPECT_EQ(std::u16string(prompt->GetEditor()->GetTextBuffer()), u"abcd");
  // Being open is noticed before the null set-up is, hence 0. After Escape the same call gets as
  // far as the set-up and is answered with 6.
  EXPECT_EQ(prompt->Open(0, 1, 0, nullptr), 0u) << "already open: refused quietly";
  Key(27);
  EXPECT_EQ(prompt->Open(0, 1, 0, nullptr), 6u);
}

}  // namespace
}  // namespace dialogtest
