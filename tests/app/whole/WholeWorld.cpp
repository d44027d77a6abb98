#include "WholeWorld.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "support/TestPaths.h"

namespace whole {

namespace {

// The File menu's list and the entries the walk takes, as the menu shows them.
constexpr uint32_t kFileMenuList = 100000;
constexpr char16_t kQuitEntry[] = u"Close Application";
// How long a file dialog holds still before it counts as ready for keys.
constexpr Millis kDialogQuiet{400};
// How often a name that came out otherwise is typed again, and how long its field is read.
constexpr int kRetypes = 3;
constexpr Millis kFieldRead{2000};

// The walk's X server, for every case of the program.
class ServerEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    started = Server::Start(&error);
    if (!started) fprintf(stderr, "the walk's X server did not start: %s\n", error.c_str());
  }
  void TearDown() override { Server::Stop(); }
  bool started = false;
};

ServerEnvironment* const gServer =
    static_cast<ServerEnvironment*>(::testing::AddGlobalTestEnvironment(new ServerEnvironment()));

size_t ColoursIn(const Shot& shot, const Box& box) {
  std::set<uint32_t> seen;
  for (int y = box.top; y < box.bottom; y += 2)
    for (int x = box.left; x < box.right; x += 2) seen.insert(shot.At(x, y));
  return seen.size();
}

}  // namespace

Box CanvasRegion(const Window& main) {
  // Clear of the menu bar along the top, the pods down the left and the corner pop-ups along
  // the bottom.
  return {120, 60, main.width - 120, main.height * 64 / 100};
}

void WholeWorld::SetUp() {
  if (!gServer->started) GTEST_SKIP() << "no X server for the walk";
  ASSERT_FALSE(scratch_.Path().empty());
  home_ = scratch_.Path() + "/home";
  std::filesystem::create_directories(home_ + "/pictures");
  program_ = testpaths::kProgram;
  ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  std::string error;
  ASSERT_TRUE(layout_.Load(std::filesystem::path(program_).parent_path().string(), &error))
      << error;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  screens_ =
      std::make_unique<ScreenFolder>(std::string(info->test_suite_name()) + "." + info->name());
}

void WholeWorld::TearDown() {
  if (session_ && session_->Running())
    ADD_FAILURE() << "the program was still running at the end\n" << session_->ProgramStderr();
  session_.reset();
  screens_.reset();
}

void WholeWorld::Start(const char* shotName) {
  session_ = std::make_unique<Session>();
  ASSERT_TRUE(session_->Open()) << "no display connection or X test extension";
  ASSERT_TRUE(session_->Launch(program_, home_));
  ASSERT_TRUE(session_->FindMainWindow(kStartLimit)) << "no main window within the start's limit\n"
                                                     << session_->ProgramStderr();
  const Window& main = session_->Main();
  const Box middle{main.width / 3, main.height / 3, main.width * 2 / 3, main.height * 2 / 3};
  Shot shot;
  // Paper has a grain: a middle third of one or two colours is no painting yet. A part of the
  // window not yet drawn is black on this server, and the interface has no black of its own
  // that large.
  const bool paper = session_->WaitForShot(
      [&](const Shot& s) {
        return ColoursIn(s, middle) > 16 && std::count(s.pixels.begin(), s.pixels.end(), 0u) * 100 <
                                                static_cast<std::ptrdiff_t>(s.pixels.size());
      },
      kStartLimit, &shot);
  Keep(shot, shotName);
  ASSERT_TRUE(paper) << "no painting in the window's middle\n" << session_->ProgramStderr();
  Keep(Settled(), shotName);
}

void WholeWorld::FileMenu(const std::u16string& entry, const char* shotName) {
  const std::vector<Window> before = session_->OtherWindows();
  session_->Click(layout_.FirstMenuTitle());
  Window menu;
  const bool opened = session_->WaitForNewWindow(before, kStepLimit, &menu, 60);
  if (!opened) Keep(session_->Capture(), shotName);
  ASSERT_TRUE(opened) << "the File title opened no menu";
  // The menu draws a moment after it maps: its rows are counted once it holds still.
  Shot shot = session_->CaptureWindow(menu);
  for (auto end = Clock::now() + kStepLimit; Clock::now() < end;) {
    Shot next = session_->CaptureWindow(menu);
    if (next.pixels == shot.pixels && !MenuRows(next).empty()) break;
    shot = std::move(next);
  }
  const std::vector<Box> rows = MenuRows(shot);
  const std::vector<std::u16string> texts = layout_.ListTexts(kFileMenuList);
  int index = MenuEntryIndex(texts, entry);
  // The last entry stays last when the menu leaves out one it does not offer.
  if (entry == kQuitEntry && !rows.empty()) index = static_cast<int>(rows.size()) - 1;
  screens_->Save(shot, std::string(shotName) + "-menu");
  ASSERT_GE(index, 0) << "the File menu lists no such entry among " << texts.size();
  ASSERT_LT(static_cast<size_t>(index), rows.size()) << "the menu shows fewer rows";
  const Box& row = rows[static_cast<size_t>(index)];
  session_->ClickScreen(
      {menu.origin.x + menu.width / 3, menu.origin.y + (row.top + row.bottom) / 2});
  ASSERT_TRUE(session_->WaitForWindowGone(menu, kStepLimit)) << "the menu stayed open";
}

void WholeWorld::AnswerFileDialog(const std::string& path, bool saving, const char* shotName) {
  // Typed from the home folder, as a person names a file there: "~/pictures/picture.ptg".
  const std::string typed =
      path.rfind(home_ + "/", 0) == 0 ? "~" + path.substr(home_.size()) : path;
  Window dialog;
  const bool shown = session_->WaitForNewWindow({}, kStepLimit, &dialog, 300);
  ASSERT_TRUE(shown) << "no file dialog";
  // The dialog is fitted to the screen once it has its size: typed at its first place, the
  // keys' echo was looked for where it no longer stood.
  ASSERT_TRUE(session_->WaitForWindowSettled(&dialog, kDialogQuiet, kStepLimit))
      << "the file dialog went";
  Keep(session_->Capture(), shotName);
  session_->MoveToScreen({dialog.origin.x + dialog.width / 2, dialog.origin.y + dialog.height / 2});
  // Keys wait for the dialog's folder: typed while it loads, the name's completion had no list
  // to complete from and a loaded machine's dialog never took the Return after them.
  (void)session_->CaptureWindowHeld(dialog, kDialogQuiet, kStepLimit);
  if (saving) {
    // The name field has the focus with the painting's name in it: replaced whole.
    session_->Chord({"Control_L", "a"});
    ASSERT_TRUE(session_->Type(typed, dialog)) << "the dialog did not take " << typed;
  } else {
    // A path typed into the file list opens the location field.
    ASSERT_TRUE(session_->Type(typed, dialog)) << "the dialog did not take " << typed;
  }
  // The same for the typed name's own folder, listed for completion once typed.
  screens_->Save(session_->CaptureWindowHeld(dialog, kDialogQuiet, kStepLimit),
                 std::string(shotName) + "-typed");
  // Read back before Return, as a person reads the field: the open dialog's inline completion,
  // racing the keys on a loaded machine, left "~/pictures/ictures/notes.ptg" there. A name that
  // came out otherwise is typed again over the whole field.
  std::string seen;
  bool retyped = false;
  for (int attempt = 0; attempt < kRetypes && seen != typed; ++attempt) {
    if (attempt > 0) {
      std::fprintf(stderr, "%s: the field read \"%s\", typed again\n", shotName, seen.c_str());
      retyped = true;
      ASSERT_TRUE(session_->Type(typed, dialog)) << "the dialog did not take " << typed;
      (void)session_->CaptureWindowHeld(dialog, kDialogQuiet, kStepLimit);
    }
    // The field's whole text selected, until the selection reads back as typed.
    session_->Chord({"Control_L", "a"});
    for (auto end = Clock::now() + kFieldRead; Clock::now() < end && seen != typed;)
      seen = session_->SelectedText(kFieldRead);
  }
  ASSERT_EQ(seen, typed) << "the dialog's field holds another name";
  if (retyped) screens_->Save(session_->Capture(), std::string(shotName) + "-retyped");
  session_->Key("Return");
  // The dialog looks the file up before it answers, off the main thread: on a loaded machine
  // that takes longer than a step.
  const bool gone = session_->WaitForWindowGone(dialog, kStepLimit * 3);
  if (!gone) screens_->Save(session_->Capture(), std::string(shotName) + "-stayed");
  ASSERT_TRUE(gone) << "the dialog stayed";
}

Shot WholeWorld::MoveOffAfterStroke(const Shot& stroked, Point strokeEnd) {
  const Window& main = session_->Main();
  session_->MoveTo({main.width - 30, main.height / 3});
  const Box end{strokeEnd.x - 30, strokeEnd.y - 30, strokeEnd.x + 30, strokeEnd.y + 30};
  Shot shot;
  (void)session_->WaitForShot([&](const Shot& s) { return Differences(s, stroked, end) > 20; },
                              kStepLimit, &shot);
  return Settled();
}

int WholeWorld::QuitThroughMenu(const char* shotName) {
  FileMenu(kQuitEntry, shotName);
  if (HasFatalFailure()) return -1;
  return session_->WaitForExit(kStepLimit);
}

}  // namespace whole
