// The save-changes question: each key and button gives its answer to the UI manager with the
// open parameter as it came, cancelling closes with the transition and the others at once.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/panes/CSavePrompt.h"

namespace dialogtest {
namespace {

// The bar in the question is a break mark: the prompt shows it as two carriage returns, which sets
// the second sentence apart as its own paragraph.
const char* const kSaveStrings =
    "3000000014 \"c\" \"Cancel\"\n1010 \"s\" \"Save\"\n1011 \"d\" \"Don't save\"\n"
    "3000000430 \"q\" \"The painting has changes.|Save them first?\"\n"
    "3000000431 \"t\" \"Unsaved changes\"\n";

class SavePrompts : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kSaveStrings);
  }
};

// A key of 0 means that the case clicks the button instead. Save and discard close at once, while
// both ways of cancelling start the closing transition.
TEST_F(SavePrompts, EachAnswerReachesTheUiManagerWithTheOpenParameter) {
  struct Case {
    const char* how;
    uint32_t key;  // 0: the button instead
    uint32_t button;
    uint32_t message;
    bool animated;
  };
  const Case cases[] = {
      {"Enter", 13, 0, kMsgSaveAnswerSave, false},
      {"y", 'y', 0, kMsgSaveAnswerSave, false},
      {"Y", 'Y', 0, kMsgSaveAnswerSave, false},
      {"n", 'n', 0, kMsgSaveAnswerDiscard, false},
      {"N", 'N', 0, kMsgSaveAnswerDiscard, false},
      {"Escape", 27, 0, kMsgSaveAnswerCancel, true},
      {"save button", 0, kSavePromptSave, kMsgSaveAnswerSave, false},
      {"discard button", 0, kSavePromptDiscard, kMsgSaveAnswerDiscard, false},
      {"cancel button", 0, kSavePromptCancel, kMsgSaveAnswerCancel, true},
  };
  // The second value fills all 64 bits, so a parameter cut to 32 bits on its way would be noticed.
  const uint64_t parameters[2] = {0, 0x1234'5678'9ABC'DEF0u};
  for (const Case& c : cases) {
    for (uint64_t parameter : parameters) {
      SCOPED_TRACE(c.how);
      // Cleared before the prompt is made, so the counts below cover its opening and closing and
      // nothing from an earlier case.
      ui_.heard.clear();
      dialogHost_.released.clear();
      auto prompt = Make<CSavePrompt>();
      ASSERT_TRUE(prompt);
      ASSERT_EQ(prompt->Open(0, 1, parameter, nullptr), 0u);
      if (c.key != 0) {
        Key(c.key);
      } else {
        (void)Click(*prompt, Find(prompt->Controls(), c.button));
      }
      const auto answers = ui_.Of(c.message);
      ASSERT_EQ(answers.size(), 1u);
      // The answer carries the prompt itself in a and the open parameter, unchanged, in b.
      EXPECT_EQ(answers[0].a, reinterpret_cast<uint64_t>(prompt.get()));
      EXPECT_EQ(answers[0].b, parameter);
      // One answer only, and the closing click sound with it.
      int answered = 0;
      // Summed over the three messages, so a second answer of another kind would fail the test
      // too.
      for (uint32_t m : {kMsgSaveAnswerSave, kMsgSaveAnswerDiscard, kMsgSaveAnswerCancel})
        answered += static_cast<int>(ui_.Of(m).size());
      EXPECT_EQ(answered, 1);
      const auto sounds = ui_.Of(0xFF00001Fu);
      ASSERT_EQ(sounds.size(), 2u);
      // The first sound, 2, belongs to opening and the second, 3, to closing.
      EXPECT_EQ(sounds[0].b, 2u);
      EXPECT_EQ(sounds[1].b, 3u);
      EXPECT_EQ(prompt->open, 0u);
      EXPECT_EQ(prompt->GetTransition() != nullptr, c.animated) << "closing transition";
      Run(400);
      // An answer given at once ends the close before destruction: the UI manager carries it
      // out. The pane base finishes a closing transition by releasing the pane it hid.
      if (!c.animated) {
        EXPECT_TRUE(dialogHost_.released.empty());
      }
    }
  }
}

// y and n work in either case, but a capital S is no shortcut for saving. The return of 0 with
// handledBy set shows that the prompt swallows such keys and passes them no further.
TEST_F(SavePrompts, OtherKeysDoNothingAndAreTaken) {
  auto prompt = Make<CSavePrompt>();
  ASSERT_TRUE(prompt);
  ASSERT_EQ(prompt->Open(0, 1, 7, nullptr), 0u);
  for (uint32_t key : {uint32_t{'a'}, uint32_t{'S'}, uint32_t{32}, uint32_t{9}}) {
    CWidget* handledBy = nullptr;
    EXPECT_EQ(prompt->GetTransformWidget()->HandleKeyDown(handledBy, key), 0u);
    EXPECT_NE(handledBy, nullptr);
  }
  EXPECT_EQ(prompt->open, 1u);
  EXPECT_TRUE(ui_.Of(kMsgSaveAnswerSave).empty());
  Key(27);
}

TEST_F(SavePrompts, AFailureOfTheUiManagerComesBackFromTheClose) {
  ui_.answerTo = kMsgSaveAnswerSave;
  struct Case {
    int64_t answer;
    gCStatus close;
  };
  // Not every nonzero answer counts as a failure: 3 still closes with 0, while 9 comes back from
  // Close as it is.
  for (const Case c : {Case{0, 0}, Case{3, 0}, Case{9, 9}}) {
    ui_.answer = c.answer;
    auto prompt = Make<CSavePrompt>();
    ASSERT_TRUE(prompt);
    ASSERT_EQ(prompt->Open(0, 1, 1, nullptr), 0u);
    EXPECT_EQ(prompt->Close(0, 1, kSavePromptSave), c.close);
  }
}

TEST_F(SavePrompts, TheQuestionIsTwoParagraphsAndSizesThePrompt) {
  auto prompt = Make<CSavePrompt>();
  ASSERT_TRUE(prompt);
  auto* question =
      dynamic_cast<CTxWidget*>(prompt->GetRootWidget()->FindChildById(kSavePromptQuestion));
  ASSERT_NE(question, nullptr);
  gCString text;
  question->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"The painting has changes.\r\rSave them first?");
  // The prompt's height follows the question's text, with a fixed 87 for everything around it.
  EXPECT_EQ(prompt->GetRootWidget()->GetHeight(), question->GetHeight() + 87);
  EXPECT_GT(question->GetHeight(), 30) << "three lines";
}

// The three buttons are required, and Create returns 22 when one is absent. The question is
// optional, so a prompt without it still builds.
TEST_F(SavePrompts, AMissingButtonFailsTheBuildAndAMissingQuestionDoesNot) {
  for (uint32_t gone : {kSavePromptSave, kSavePromptDiscard, kSavePromptCancel}) {
    Trimmed<CSavePrompt> prompt;
    prompt.missing = {gone};
    EXPECT_EQ(prompt.Create(&owner_, root_, 0), 22u);
  }
  Trimmed<CSavePrompt> prompt;
  prompt.missing = {kSavePromptQuestion};
  EXPECT_EQ(prompt.Create(&owner_, root_, 0), 0u);
}

}  // namespace
}  // namespace dialogtest
