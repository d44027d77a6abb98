// Two failures a person meets, in the real program on the walk's own X server: saving into a
// folder that is not writable shows the error box and leaves the painting open and unsaved (so
// quitting asks the save question, answered No), and opening a file that is not a painting
// shows the error box and keeps the painting's pixels.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "WholeWorld.h"

namespace whole {

namespace {

// A folder this user cannot write into: a read-only one of the home, or where even the
// superuser cannot write, for a run as root.
std::string UnwritableFolder(const std::string& home) {
  const std::string locked = home + "/locked";
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  return ::access(locked.c_str(), W_OK) != 0 ? locked : std::string("/proc");
}

}  // namespace

class WholeFailuresGui : public WholeWorld {};

TEST_F(WholeFailuresGui, AFileThatIsNoPaintingAndAnUnwritableFolderEachShowTheErrorBox) {
  ASSERT_NO_FATAL_FAILURE(Start("01-started"));
  const Window main = session_->Main();
  const Box canvas = CanvasRegion(main);
  const Shot empty = Settled();
  session_->Drag({{main.width * 30 / 100, main.height * 30 / 100},
                  {main.width * 60 / 100, main.height * 40 / 100}});
  Shot shot;
  ASSERT_TRUE(session_->WaitForShot(
      [&](const Shot& s) { return Differences(s, empty, canvas) > 200; }, kStepLimit, &shot));
  const Shot stroked = Settled();
  const Shot painted = MoveOffAfterStroke(stroked, {main.width * 60 / 100, main.height * 40 / 100});
  Keep(painted, "02-painted");

  // A file that is not a painting: the error box, and the painting stays as it was.
  const std::string notes = home_ + "/pictures/notes.ptg";
  { std::ofstream(notes) << "a shopping list, not a painting\n"; }
  const std::vector<Window> beforeOpen = session_->OtherWindows();
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Open", "03-open"));
  {
    // The painting has changes: opening another asks first. "Don't save" goes on to the
    // file dialog.
    Window question;
    const bool asked = session_->WaitForNewWindow(beforeOpen, kStepLimit, &question, 300);
    Keep(session_->Capture(), "03-open-question");
    ASSERT_TRUE(asked) << "opening over unsaved changes asked nothing";
    session_->MoveToScreen(
        {question.origin.x + question.width / 2, question.origin.y + question.height / 2});
    session_->Key("n");
    ASSERT_TRUE(session_->WaitForWindowGone(question, kStepLimit)) << "the question stayed";
  }
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(notes, false, "03-open-dialog"));
  {
    Window box;
    const bool shown = session_->WaitForNewWindow(beforeOpen, kStepLimit, &box, 100);
    Keep(session_->Capture(), "04-open-failed");
    ASSERT_TRUE(shown) << "opening a file that is not a painting showed no error box";
    session_->MoveToScreen({box.origin.x + box.width / 2, box.origin.y + box.height / 2});
    session_->Key("Return");
    ASSERT_TRUE(session_->WaitForWindowGone(box, kStepLimit)) << "the error box stayed";
  }
  // The pointer was on the box, over the canvas: the brush outline leaves with it once the
  // program has taken the move. Loaded, two equal shots came before it had.
  session_->MoveTo({main.width - 30, main.height / 3});
  Shot kept;
  (void)session_->WaitForShot(
      [&](const Shot& s) { return s.Region(canvas) == painted.Region(canvas); }, kStepLimit, &kept);
  Keep(kept, "05-painting-kept");
  EXPECT_TRUE(kept.Region(canvas) == painted.Region(canvas)) << "the painting's pixels changed";

  // Saving where nothing may be written.
  const std::string target = UnwritableFolder(home_) + "/picture.ptg";
  // Taken before the dialog: the box may be up by the time the dialog is seen gone.
  const std::vector<Window> beforeSave = session_->OtherWindows();
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"File Save", "06-save"));
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog(target, true, "06-save-dialog"));
  Window box;
  const bool told = session_->WaitForNewWindow(beforeSave, kStepLimit, &box, 100);
  Keep(session_->Capture(), "07-save-failed");
  if (told) {
    session_->MoveToScreen({box.origin.x + box.width / 2, box.origin.y + box.height / 2});
    session_->Key("Return");
    ASSERT_TRUE(session_->WaitForWindowGone(box, kStepLimit)) << "the error box stayed";
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  session_->MoveTo({main.width - 30, main.height / 3});
  Shot open;
  (void)session_->WaitForShot(
      [&](const Shot& s) { return s.Region(canvas) == painted.Region(canvas); }, kStepLimit, &open);
  EXPECT_TRUE(open.Region(canvas) == painted.Region(canvas)) << "the painting changed";

  // Quitting asks the save question: the painting is not saved. No is its answer.
  const std::vector<Window> before = session_->OtherWindows();
  ASSERT_NO_FATAL_FAILURE(FileMenu(u"Close Application", "08-quit"));
  Window question;
  const bool asked = session_->WaitForNewWindow(before, kStepLimit, &question, 100);
  Keep(session_->Capture(), "09-save-question");
  ASSERT_TRUE(asked) << "quitting an unsaved painting asked nothing";
  session_->MoveToScreen(
      {question.origin.x + question.width / 2, question.origin.y + question.height / 2});
  session_->Key("n");
  EXPECT_TRUE(told) << "saving into " << target << " failed without the error box";
  const int exitStatus = session_->WaitForExit(kStepLimit);
  EXPECT_EQ(exitStatus, 0) << session_->ProgramStderr();
}

}  // namespace whole
