// The end of a session while a dialog stands, in the real program on the walk's own X server: a
// person paints, asks to open a file and leaves the file dialog up; the logout's signal comes,
// and the program ends as at any other moment (a box left to wait held it until it was killed),
// leaving the painting behind. The next start asks whether to open it again; Return says yes
// and the painting's pixels are back. Quitting then asks to save it, for it has no file yet.
#include <sys/types.h>

#include <csignal>
#include <filesystem>

#include "WholeWorld.h"
#include "engine/backbone/document/RestartPainting.h"

namespace whole {

namespace {

bool RestartPaintingIn(const std::string& home, const std::u16string& name) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home, ignored))
    if (entry.path().filename().u16string() == name) return true;
  return false;
}

}  // namespace

class WholeRestartGui : public WholeWorld {};

TEST_F(WholeRestartGui, ALogoutDuringTheFileDialogLeavesThePaintingTheNextStartTakesBack) {
  ASSERT_NO_FATAL_FAILURE(Start("01-started"));
  const Window main = session_->Main();
  const Box canvas = CanvasRegion(main);
  const Shot empty = Settled();
  const Point end{main.width * 60 / 100, main.height * 40 / 100};
  session_->Drag({{main.width * 30 / 100, main.height * 30 / 100}, end});
  Shot shot;
  ASSERT_TRUE(session_->WaitForShot(
      [&](const Shot& s) { return Differences(s, empty, canvas) > 200; }, kStepLimit, &shot));
  const Shot painted = MoveOffAfterStroke(Settled(), end);
  Keep(painted, "02-painted");

  // File Open over unsaved changes: "Don't save" goes on to the file dialog, which stays up.
  const std::vector<Window> beforeOpen = session_->OtherWindows();
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Open", "03-open"));
  Window question;
  ASSERT_TRUE(session_->WaitForNewWindow(beforeOpen, kStepLimit, &question, 300))
      << "opening over unsaved changes asked nothing";
  session_->MoveToScreen(
      {question.origin.x + question.width / 2, question.origin.y + question.height / 2});
  session_->Key("n");
  ASSERT_TRUE(session_->WaitForWindowGone(question, kStepLimit));
  Window dialog;
  const bool shown = session_->WaitForNewWindow({}, kStepLimit, &dialog, 300);
  ASSERT_TRUE(shown) << "no file dialog";
  // Drawn and holding still: a person would be reading it.
  Keep(session_->CaptureWindowHeld(dialog, Millis{400}, kStepLimit), "04-file-dialog");

  // The logout.
  ASSERT_EQ(::kill(session_->Pid(), SIGTERM), 0);
  const int ended = session_->WaitForExit(kStepLimit * 2);
  EXPECT_EQ(ended, 0) << "the dialog held the end\n" << session_->ProgramStderr();
  if (session_->Running()) {
    ::kill(session_->Pid(), SIGKILL);
    (void)session_->WaitForExit(kStepLimit);
  }
  ASSERT_TRUE(RestartPaintingIn(home_, kRestartFileName)) << "no painting was left behind";

  // The next start asks; Return is yes.
  ASSERT_NO_FATAL_FAILURE(Start("05-started-again"));
  Window ask;
  const bool asked = session_->WaitForNewWindow({}, kStepLimit, &ask, 200);
  Keep(session_->Capture(), "06-restart-question");
  ASSERT_TRUE(asked) << "the start did not offer the painting left behind";
  session_->MoveToScreen({ask.origin.x + ask.width / 2, ask.origin.y + ask.height / 2});
  session_->Key("Return");
  ASSERT_TRUE(session_->WaitForWindowGone(ask, kStepLimit)) << "the question stayed";
  session_->MoveTo({main.width - 30, main.height / 3});
  Shot back;
  const bool restored = session_->WaitForShot(
      [&](const Shot& s) { return Differences(s, painted, canvas) < 50; }, kStepLimit, &back);
  Keep(back, "07-painting-back");
  EXPECT_TRUE(restored) << Differences(back, painted, canvas)
                        << " pixels differ from the painting left behind";
  EXPECT_FALSE(RestartPaintingIn(home_, kRestartFileName)) << "offered again next time";
  EXPECT_TRUE(RestartPaintingIn(home_, kRestartOldFileName));

  // It has no file: quitting asks to save it. No.
  const std::vector<Window> before = session_->OtherWindows();
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"Close Application", "08-quit"));
  Window save;
  const bool saveAsked = session_->WaitForNewWindow(before, kStepLimit, &save, 100);
  Keep(session_->Capture(), "09-save-question");
  ASSERT_TRUE(saveAsked) << "the painting taken back counts as unsaved";
  session_->MoveToScreen({save.origin.x + save.width / 2, save.origin.y + save.height / 2});
  session_->Key("n");
  EXPECT_EQ(session_->WaitForExit(kStepLimit), 0) << session_->ProgramStderr();
}

}  // namespace whole
