// A person opens every pane the program's menus open, one after another in one run of the
// program: by its menu bar entry, as the packed menus list it. Each pane is kept as a shot for a
// person to look at, must lie inside the screen, lets the painting take a stroke while it is
// open that undo takes back, and closes by its close box (a modal dialog, which has none, by
// Escape); the painting is then as it was before the pane opened. The table of ways holds one
// for every pane the factory makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "PaneWalkLayout.h"
#include "PaneWays.h"
#include "WholeWorld.h"
#include "app/PaneFactoryTable.h"

namespace whole {

namespace {

// The screen of the walk's X server.
constexpr Box kWalkScreen{0, 0, 1600, 1000};
// A pane's window is larger than a menu's tool tip, which comes and goes as the hand rests.
constexpr int kPaneMinWidth = 100;
constexpr int kPaneMinHeight = 60;
// How long a pane's window holds its place and its pixels before it counts as open.
constexpr Millis kPaneQuiet{300};
constexpr Millis kWalkPoll{20};
// The File menu's last entry, and the save prompt's answer that leaves the painting unsaved.
constexpr char16_t kWalkQuitEntry[] = u"Close Application";
constexpr uint32_t kSavePrompt = 1000;
constexpr uint32_t kDiscardAnswer = 1011;
// Pixels a stroke changes at the least: the brush's dabs along its path.
constexpr size_t kStrokeInk = 200;

std::string PaneTag(size_t index, PaneId pane) {
  std::string n = std::to_string(index + 1);
  if (n.size() < 2) n = "0" + n;
  return n + "-" + std::to_string(pane);
}

// "--pane=<id>" on the command line walks that pane alone (given again, those panes), to look
// at one pane's steps without the others before it.
bool PaneAsked(PaneId pane) {
  bool any = false;
  for (const std::string& arg : ::testing::internal::GetArgvs()) {
    if (arg.rfind("--pane=", 0) != 0) continue;
    any = true;
    if (arg.substr(7) == std::to_string(pane)) return true;
  }
  return !any;
}

Box InMain(const Window& main, const Window& w) {
  return {w.origin.x - main.origin.x, w.origin.y - main.origin.y,
          w.origin.x - main.origin.x + w.width, w.origin.y - main.origin.y + w.height};
}

}  // namespace

class PaneWalkGui : public WholeWorld {
 protected:
  // Starts the program and rests the hand beside the painting: the brush's outline follows the
  // pointer over the painting, and would stand in every shot compared.
  void StartWalk() {
    ASSERT_NO_FATAL_FAILURE(Start("00-started"));
    Rest();
    start_ = Settled();
  }
  void Rest() {
    const Window& main = session_->Main();
    session_->MoveTo({main.width - 30, main.height / 3});
  }

  // Every way through a menu bar menu whose title is among `titles`, in the table's order.
  std::vector<const PaneWay*> MenuWays(const std::vector<int>& titles) const {
    std::vector<const PaneWay*> out;
    for (const PaneWay& way : PaneWays()) {
      if (way.kind != PaneWayKind::kMenuEntry || !PaneAsked(way.pane)) continue;
      const MenuPlace place = FindMenuPlace(layout_, way.entry);
      if (std::find(titles.begin(), titles.end(), place.title) != titles.end()) out.push_back(&way);
    }
    return out;
  }

  // A window of the program that was not among `before` and is large enough to be a pane.
  bool WaitForPane(const std::vector<Window>& before, Window* out) {
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running();) {
      for (const Window& w : session_->OtherWindows()) {
        const bool old = std::any_of(before.begin(), before.end(),
                                     [&](const Window& b) { return b.id == w.id; });
        if (!old && w.width >= kPaneMinWidth && w.height >= kPaneMinHeight) {
          *out = w;
          return true;
        }
      }
      std::this_thread::sleep_for(kWalkPoll);
    }
    return false;
  }

  // Whether the pane's window comes to show something else than the main window showed
  // there before it opened, within the limit.
  bool PaneDrawn(const Window& pane, const Shot& behind) {
    const Window& main = session_->Main();
    const Box box = InMain(main, pane);
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running();) {
      const Shot now = session_->Capture();
      if (now.Empty()) continue;
      size_t differ = 0, all = 0;
      for (int y = std::max(box.top, 0); y < std::min(box.bottom, now.height); y += 2)
        for (int x = std::max(box.left, 0); x < std::min(box.right, now.width); x += 2) {
          ++all;
          if (now.At(x, y) != behind.At(x, y)) ++differ;
        }
      if (all > 0 && differ * 10 > all) return true;
      std::this_thread::sleep_for(kWalkPoll);
    }
    return false;
  }

  bool Shown(const Window& pane) {
    const std::vector<Window> now = session_->OtherWindows();
    return std::any_of(now.begin(), now.end(), [&](const Window& w) { return w.id == pane.id; });
  }

  // Opens the menu under the title and clicks the entry's row.
  void ChooseMenuEntry(const MenuPlace& place, const std::string& tag) {
    const size_t count = layout_.ListTexts(kMenuBarTitleList).size();
    const std::vector<Box> titles = MenuBarTitles(Settled(), layout_, count);
    ASSERT_EQ(titles.size(), count) << "the menu bar shows another number of titles";
    const Box& title = titles[static_cast<size_t>(place.title)];
    const std::vector<Window> before = session_->OtherWindows();
    session_->Click({(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    Window menu;
    const bool opened = session_->WaitForNewWindow(before, kStepLimit, &menu, 60);
    if (!opened) Keep(session_->Capture(), (tag + "-no-menu").c_str());
    ASSERT_TRUE(opened) << "the title at (" << title.left << ", " << title.top << ")-("
                        << title.right << ", " << title.bottom << ") opened no menu";
    Shot shot = session_->CaptureWindow(menu);
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end;) {
      Shot next = session_->CaptureWindow(menu);
      if (next.pixels == shot.pixels && !MenuRows(next).empty()) break;
      shot = std::move(next);
    }
    const std::vector<Box> rows = MenuRows(shot);
    const size_t entries = ShownMenuEntries(layout_, place.title).size();
    screens_->Save(shot, tag + "-menu");
    // A row more or less than the walk expects moves the rows after it.
    ASSERT_EQ(rows.size(), entries) << "the menu shows another number of rows than expected";
    const Box& row = rows[static_cast<size_t>(place.row)];
    session_->ClickScreen(
        {menu.origin.x + menu.width / 3, menu.origin.y + (row.top + row.bottom) / 2});
    ASSERT_TRUE(session_->WaitForWindowGone(menu, kStepLimit)) << "the menu stayed open";
  }

  void VisitPane(const PaneWay& way, const std::string& tag) {
    SCOPED_TRACE("pane " + std::to_string(way.pane) + " (" + tag + ")");
    const PaneFactoryRow* row = FindPaneFactoryRow(way.pane);
    ASSERT_NE(row, nullptr);
    const MenuPlace place = FindMenuPlace(layout_, way.entry);
    ASSERT_GE(place.title, 0) << "no menu of the menu bar lists the pane's entry";
    const Window main = session_->Main();
    const Box canvas = CanvasRegion(main);
    const std::vector<Window> before = session_->OtherWindows();
    const Shot unpainted = Settled();
    if (way.afterPaint) {
      ASSERT_NO_FATAL_FAILURE(PaintBeforehand(unpainted));
      Keep(Settled(), (tag + "-painted").c_str());
    }
    const Shot closedShot = Settled();

    // 1. Opened by its entry; a pane that lies inside the screen.
    ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(place, tag));
    Window pane;
    const bool opened = WaitForPane(before, &pane);
    if (!opened) Keep(session_->Capture(), (tag + "-not-opened").c_str());
    ASSERT_TRUE(opened) << "the entry opened no pane\n" << session_->ProgramStderr();
    ASSERT_TRUE(session_->WaitForWindowSettled(&pane, kPaneQuiet, kStepLimit))
        << "the pane went as soon as it opened";
    Rest();
    // The window is see-through until the pane draws in it: a loaded program mapped it well
    // before its first frame.
    const bool drawn = PaneDrawn(pane, closedShot);
    const Shot paneShot = session_->CaptureWindowHeld(pane, kPaneQuiet, kStepLimit);
    Keep(paneShot, (tag + "-pane").c_str());
    ASSERT_TRUE(drawn) << "the pane's window shows only what lies behind it\n"
                       << session_->ProgramStderr();
    const Box onScreen = pane.OnScreen();
    EXPECT_TRUE(onScreen.left >= kWalkScreen.left && onScreen.top >= kWalkScreen.top &&
                onScreen.right <= kWalkScreen.right && onScreen.bottom <= kWalkScreen.bottom)
        << "the pane stands at (" << onScreen.left << ", " << onScreen.top << ")-("
        << onScreen.right << ", " << onScreen.bottom << "), beyond the screen";

    // 2. A stroke on the painting beside the pane, and undo by its keys. A modal pane keeps the
    // painting from the hand: then the stroke leaves nothing, and there is nothing to undo.
    std::vector<Box> covered;
    for (const Window& w : session_->OtherWindows()) covered.push_back(InMain(main, w).Grown(4));
    const Shot withPane = Settled();
    const std::vector<Point> stroke = StrokeClearOf(main, covered);
    ASSERT_FALSE(stroke.empty()) << "the open panes leave no room on the painting for a stroke";
    session_->Drag(stroke);
    Rest();
    Shot shot;
    bool painted = false;
    if (row->modal != 0) {
      shot = Settled();
      painted = DifferencesOutside(shot, withPane, canvas, covered) > 0;
    } else {
      painted = session_->WaitForShot(
          [&](const Shot& s) {
            return DifferencesOutside(s, withPane, canvas, covered) > kStrokeInk;
          },
          kStepLimit, &shot);
      EXPECT_TRUE(painted) << "the stroke left nothing on the painting while the pane was open";
    }
    Keep(shot, (tag + "-stroke").c_str());
    EXPECT_TRUE(session_->Running()) << session_->ProgramStderr();
    if (painted) {
      session_->Chord({"Control_L", "z"});
      const bool undone = session_->WaitForShot(
          [&](const Shot& s) { return DifferencesOutside(s, withPane, canvas, covered) == 0; },
          kStepLimit, &shot);
      Keep(shot, (tag + "-undone").c_str());
      EXPECT_TRUE(undone) << DifferencesOutside(shot, withPane, canvas, covered)
                          << " pixels of the painting differ after undo";
    }

    // 3. Closed by its close box, or a modal dialog by Escape.
    ASSERT_TRUE(Shown(pane)) << "the pane closed before the walk closed it";
    if (row->modal == 0) {
      const Box close = PaneCloseBox(session_->CaptureWindow(pane));
      ASSERT_GT(close.right, close.left) << "the pane shows no close box";
      session_->ClickScreen({pane.origin.x + (close.left + close.right) / 2,
                             pane.origin.y + (close.top + close.bottom) / 2});
    } else {
      session_->Key("Escape");
    }
    const bool closed = session_->WaitForWindowGone(pane, kStepLimit);
    Rest();
    Keep(Settled(), (tag + "-closed").c_str());
    ASSERT_TRUE(closed) << (row->modal == 0 ? "the close box" : "Escape") << " left the pane open";
    EXPECT_TRUE(session_->Running()) << session_->ProgramStderr();

    // 4. The painting as it was before the pane opened, and when the walk began once the
    // paint put down for the pane is undone.
    const Shot after = Settled();
    EXPECT_EQ(DifferencesOutside(after, closedShot, canvas, {}), 0u)
        << "the painting differs from before the pane opened once it is closed";
    if (way.afterPaint) {
      session_->Chord({"Control_L", "z"});
      Shot undone;
      EXPECT_TRUE(session_->WaitForShot(
          [&](const Shot& s) { return DifferencesOutside(s, unpainted, canvas, {}) == 0; },
          kStepLimit, &undone))
          << "undo did not take back the paint put down for the pane";
    }
    EXPECT_EQ(DifferencesOutside(Settled(), start_, canvas, {}), 0u)
        << "the painting differs from the start once the pane is closed";
  }

  // A stroke across the painting's middle, kept: the work a pane acts on.
  void PaintBeforehand(const Shot& unpainted) {
    const Window& main = session_->Main();
    const Box canvas = CanvasRegion(main);
    const std::vector<Point> stroke = StrokeClearOf(main, {});
    ASSERT_FALSE(stroke.empty());
    session_->Drag(stroke);
    Rest();
    Shot shot;
    ASSERT_TRUE(session_->WaitForShot(
        [&](const Shot& s) { return DifferencesOutside(s, unpainted, canvas, {}) > kStrokeInk; },
        kStepLimit, &shot))
        << "the stroke before the pane left nothing";
  }

  void WalkMenus(const std::vector<int>& titles) {
    ASSERT_NO_FATAL_FAILURE(StartWalk());
    const std::vector<const PaneWay*> ways = MenuWays(titles);
    ASSERT_FALSE(ways.empty());
    for (size_t i = 0; i < ways.size(); ++i) {
      ASSERT_NO_FATAL_FAILURE(VisitPane(*ways[i], PaneTag(i, ways[i]->pane)));
      ASSERT_TRUE(session_->Running()) << session_->ProgramStderr();
    }
    EXPECT_EQ(QuitDiscarding(), 0) << session_->ProgramStderr();
  }

  // Quits through the File menu. The strokes the walk undid leave the painting changed, so
  // the program asks whether to save it: the walk keeps the question's shot and answers that
  // the painting goes unsaved. The exit status within the limit.
  int QuitDiscarding() {
    const std::vector<Window> before = session_->OtherWindows();
    FileMenu(kWalkQuitEntry, "99-quit");
    if (HasFatalFailure()) return -1;
    Window prompt;
    bool asked = false;
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running() && !asked;)
      asked = WaitForPane(before, &prompt);
    if (!asked) return session_->WaitForExit(kStepLimit);
    EXPECT_TRUE(session_->WaitForWindowSettled(&prompt, kPaneQuiet, kStepLimit));
    Keep(session_->CaptureWindowHeld(prompt, kPaneQuiet, kStepLimit), "99-save-prompt");
    Box discard;
    int treeW = 0, treeH = 0;
    EXPECT_TRUE(layout_.ChildBox(kSavePrompt, kDiscardAnswer, &discard) &&
                layout_.TreeSize(kSavePrompt, &treeW, &treeH))
        << "the save prompt's tree has no discard answer";
    const Point tree = TreeOriginInWindow(prompt, treeW, treeH);
    // Read alone, the tree places a child kept from its bottom edge above its top.
    if (discard.top < 0) {
      discard.top += treeH;
      discard.bottom += treeH;
    }
    session_->ClickScreen({prompt.origin.x + tree.x + (discard.left + discard.right) / 2,
                           prompt.origin.y + tree.y + (discard.top + discard.bottom) / 2});
    return session_->WaitForExit(kStepLimit);
  }

  Shot start_;
};

TEST_F(PaneWalkGui, EveryPaneOfTheFactoryHasAWayAPersonOpensIt) {
  const std::vector<std::string> faults = PaneWayFaults(layout_);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  EXPECT_EQ(PaneWays().size(), static_cast<size_t>(kPaneFactoryRowCount));
}

// The menu bar's titles: File, Edit, Canvas, Window, Help.
TEST_F(PaneWalkGui, FileCanvasAndHelpMenuPanes) { WalkMenus({0, 2, 4}); }
TEST_F(PaneWalkGui, WindowMenuPanes) { WalkMenus({3}); }

}  // namespace whole
