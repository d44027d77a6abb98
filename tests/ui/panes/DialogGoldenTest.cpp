// The dialogs as they draw with the program's own trees, skins and texts in DejaVu Sans,
// compared with reviewed pictures.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "LanguageFolderFixture.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/gCProgress.h"
#include "ui/panes/CEULAPrompt.h"
#include "ui/panes/CKV2Busy.h"
#include "ui/panes/CKV2Progress.h"
#include "ui/panes/CKV3About.h"
#include "ui/panes/CKV3YesNoDialog.h"
#include "ui/panes/CMLStringPrompt.h"
#include "ui/panes/CSavePrompt.h"
#include "ui/panes/CStringPrompt.h"

namespace dialogtest {
namespace {

// Draws each dialog into the test window and compares the result with a stored picture. The
// fixture loads these strings after the shared world is set up, so that the ids the dialogs look
// up resolve to fixed texts. A test then makes its pane, brings it to the state to be shown,
// through Open or through progress broadcasts, and lets Matches render the root and compare.
// Closing comes after the comparison, because the picture has to be taken while the dialog is
// still up.
const char* const kGoldenStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n"
    "7201 \"t\" \"Replace the brush?\"\n7202 \"y\" \"Replace\"\n7203 \"n\" \"Keep both\"\n"
    "7204 \"m\" \"Merge\"\n"
    "1010 \"s\" \"Save\"\n1011 \"d\" \"Don't save\"\n"
    "3000000430 \"q\" \"The painting has changes that are not saved.|Save them before you go "
    "on?\"\n3000000431 \"t\" \"Unsaved changes\"\n"
    "3000000202 \"w\" \"Working...\"\n3000000272 \"p\" \"%\"\n"
    "151810 \"d\" \"Decline\"\n151811 \"a\" \"Accept\"\n"
    "100 \"v\" \"Standard|2.0.0\"\n150172 \"b\" \"32-bit|64-bit\"\n127500 \"a\" \"About Kolvane\"\n"
    "127582 \"w\" \"Web page\"\n3000000448 \"c\" \"Kolvane\"\n"
    "3000000449 \"c\" \"_A natural-media painting program_\"\n3000000450 \"c\" \"_\"\n"
    "3000000451 \"c\" \"Paint engine_The Kolvane team\"\n";

class DialogGoldens : public DialogWorld {
 protected:
  // The base SetUp has to run first, since it packs the resources that Strings points at and
  // connects the host. The tint is fixed so that the colours in the pictures can be repeated, and
  // transitions goes from its default of 1 to 0.
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kGoldenStrings);
    dialogHost_.tint = 0xFF5C9AD8u;
    dialogHost_.transitions = 0;
  }
};

TEST_F(DialogGoldens, AQuestionWithThreeAnswers) {
  auto dialog = Make<CKV3YesNoDialog>();
  ASSERT_TRUE(dialog);
  CKV3YesNoDialogSetup setup;
  // The host records questionId as the title's id, so 7201 gives the heading and questionText the
  // question itself. The ids 7202, 7203 and 7204 below resolve to "Replace", "Keep both" and
  // "Merge" in kGoldenStrings.
  setup.questionId = 7201;
  setup.questionText = gCString(
      u"A brush called \"Soft oil\" is already in this category. Replace it, keep both, "
      u"or merge their settings?");
  setup.buttonTextIds[0] = 7202;
  setup.buttonTextIds[1] = 7203;
  setup.buttonTextIds[2] = 7204;
  // The setup travels as an integer made from its address, so it has to be a live object of
  // exactly this type during the call.
  ASSERT_EQ(dialog->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
  EXPECT_TRUE(Matches("question-three-answers.png"));
  Key(27);
}

TEST_F(DialogGoldens, AWrappedPrompt) {
  auto prompt = Make<CStringPrompt>();
  ASSERT_TRUE(prompt);
  // The label is deliberately longer than one line, since wrapping is what this picture checks;
  // the short name is the text to be edited.
  CKV3StringPromptSetup setup(
      0xFFFFFFFFu, {}, gCString(u"Evening sky"), -1,
      gCString(u"Type the name the new preset will carry in the list of presets of this "
               u"category, shown in the preset pod and in the preset manager"),
      -1);
  ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
  EXPECT_TRUE(Matches("prompt-wrapped.png"));
  Key(27);
}

TEST_F(DialogGoldens, TheSeveralLinePrompt) {
  auto prompt = Make<CMLStringPrompt>();
  ASSERT_TRUE(prompt);
  // The lines of the starting text are parted by a lone carriage return, without a line feed.
  CKV3StringPromptSetup setup(0xFFFFFFFFu, {},
                              gCString(u"Layered glazes over a warm ground.\r"
                                       u"Soft edges in the distance."),
                              -1, gCString(u"Notes for this painting"), -1);
  // The pointer is placed before the prompt opens, so the picture doesn't depend on where an
  // earlier step left it.
  PointAt(140, 60);
  ASSERT_EQ(prompt->Open(0, 1, reinterpret_cast<uint64_t>(&setup), nullptr), 0u);
  EXPECT_TRUE(Matches("prompt-several-lines.png"));
  Key(27);
}

TEST_F(DialogGoldens, TheSavePrompt) {
  auto prompt = Make<CSavePrompt>();
  ASSERT_TRUE(prompt);
  // This prompt takes no setup, hence the 0; its question and its button texts come from the
  // string table.
  ASSERT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("save-prompt.png"));
  Key(27);
}

TEST_F(DialogGoldens, BusyAndProgressAtFortyPercent) {
  auto busy = Make<CKV2Busy>();
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(busy && progress);
  gCProgress indeterminate(0, gCString(u"Loading brushes"), 1);
  // The same indeterminate progress is sent three times, so the picture shows the busy pane after
  // several updates and not just after the first.
  for (int i = 0; i < 3; ++i)
    (void)busy->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&indeterminate), 0);
  // The two panes share a horizontal centre of 320 but sit 150 apart vertically, at 110 and 260,
  // so that one picture can hold both.
  ASSERT_EQ(busy->GetTransformWidget()->SetCentre({320, 110}, 1, 0), 0u);
  // A third argument of 0 makes this progress a known one, so the fraction sent with it counts.
  // The value 6710886 is 0.4 of 16777216 (2^24), rounded down, which gives the forty percent in
  // the test's name.
  gCProgress known(0, gCString(u"Saving the painting"), 0);
  (void)progress->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&known), 6710886);
  ASSERT_EQ(progress->GetTransformWidget()->SetCentre({320, 260}, 1, 0), 0u);
  EXPECT_TRUE(Matches("busy-and-progress-40.png"));
}

// A filter run's progress, which the person may end: the Cancel below the bar.
TEST_F(DialogGoldens, AProgressThePersonMayCancel) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  // The fourth argument, true here and left out in the test above, is what makes the run one that
  // can be cancelled. The fraction sent, 10066329, is 0.6 of 16777216, rounded down.
  gCProgress run(0, gCString(u"Invert"), 0, true);
  (void)progress->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&run), 10066329);
  ASSERT_EQ(progress->GetTransformWidget()->SetCentre({320, 200}, 1, 0), 0u);
  EXPECT_TRUE(Matches("progress-with-cancel.png"));
}

TEST_F(DialogGoldens, TheLicenceText) {
  // The licence text is read from a language folder, so the fixture and its eula.txt, written as
  // UTF-16, have to be in place before the prompt opens. The fixture is declared first and so
  // outlives the prompt.
  LanguageFolderFixture folders;
  LanguageFolderFixture::Write(
      folders.Language(), "eula.txt",
      LanguageFolderFixture::Utf16(
          u"Kolvane licence\r\n\r\n"
          u"Kolvane is free to use for painting, drawing and sketching, for yourself or for "
          u"your work.\r\n"
          u"You may copy the program and give it to others, as long as it stays whole and "
          u"unchanged, with this text beside it.\r\n"
          u"Paintings you make with the program are yours.\r\n"));
  auto prompt = Make<CEULAPrompt>();
  ASSERT_TRUE(prompt);
  ASSERT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("licence.png"));
  Key(27);
}

TEST_F(DialogGoldens, TheAboutBox) {
  auto about = Make<CKV3About>();
  ASSERT_TRUE(about);
  ASSERT_EQ(about->Open(0, 1, 0, nullptr), 0u);
  // The box names the program's word size, so each build needs its own picture: 8-byte pointers
  // choose about-64.png, others about-32.png.
  EXPECT_TRUE(Matches(sizeof(void*) == 8 ? "about-64.png" : "about-32.png"));
  (void)about->Close(0, 1, 0);
}

}  // namespace
}  // namespace dialogtest
