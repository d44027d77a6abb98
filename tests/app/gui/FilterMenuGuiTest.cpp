// A filter plug-in run from the real menu: the program starts with settings of its own whose
// user plug-in folder holds one of our test plug-ins, the current layer is given a pattern, a
// right click made at the X server on the canvas opens the canvas menu, and its Filters sub-menu
// lists the scanned filters by category, also those of a folder the user added in a former run.
// "Invert" chosen there runs through the runner program and inverts the layer's colours cell by
// cell, and Undo brings the pattern back; "Loop", which never returns, is ended by Escape with
// the layer untouched and the window going on, with the pointer over the window or beside it,
// and by its progress pane's Cancel button, a moment after the person asks.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterRunSession.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2Progress.h"

namespace filtermenugui {

constexpr uint32_t kUndoCommand = 0xB2DFA09Du;
// The patterned square at the layer's top left.
constexpr int32_t kSide = 48;

uint32_t PatternColour(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 5 % 256) << 16 |
         static_cast<uint32_t>(y * 3 % 256) << 8 | static_cast<uint32_t>((x + 2 * y) % 256);
}

gCString Utf8Text(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str());
  return out;
}

class FilterMenuApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    ++idles;
    plat::SleepMs(10);
    if (idles > 3000) return Finish(main, "the steps did not finish in time");
    switch (step) {
      case 0: {
        if (idles < 20) return ticked;
        if (!addFolder.empty()) {
          // As the preferences page adds a folder; the closing keeps it in the settings file.
          gCFolderRef add(Utf8Text(addFolder + "/"));
          if (engine->ForwardToEngine(kMsgFilterFolderAdd, 0, reinterpret_cast<uint64_t>(&add)) !=
              0)
            return Finish(main, "the registry refused the folder");
          return Finish(main, nullptr);
        }
        if (!FindFilter(engine)) return Finish(main, nullptr);
        auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
        if (layer == nullptr) return Finish(main, "the current layer is not a paint layer");
        for (int32_t row = 0; row < kSide; ++row)
          for (int32_t column = 0; column < kSide; ++column) {
            const IRect one{column, row, column + 1, row + 1};
            const PaintCell cell{PatternColour(column, row), 0, 0, 0};
            CPaintCellNav nav(&layer->Cells(), &one);
            nav.Fill(&cell);
          }
        seen.push_back(Colours(canvas));
        if (!FindOutside(gtk, main))
          return Finish(main, "no point of the screen is outside the window");
        FPoint at{float(canvas->GetWidth()) / 2, float(canvas->GetHeight()) / 2};
        canvas->CanvasToView(&at);
        IPoint screen = canvas->ViewToRoot(IPoint{int32_t(at.x), int32_t(at.y)});
        IPoint origin{0, 0};
        main->ClientToScreen(origin);
        target = {screen.x + origin.x, screen.y + origin.y};
        x->MoveTo(target.x, target.y);
        step = 1;
        wait = idles + 30;
        return ticked;
      }
      case 1: {
        if (idles < wait) return ticked;
        int px = 0, py = 0;
        if (!gtk.GetPointerPosition(px, py) || px != target.x || py != target.y) {
          x->MoveTo(target.x, target.y);
          wait = idles + 5;
          return ticked;
        }
        x->Button(3, true);
        x->Button(3, false);
        // The open menu holds the pointer and keys: they are typed from beside the loop, once the
        // loop has seen the menu open (before, they would reach the main window). From no
        // selection Up reaches the last entry, "Filters"; Right opens it on its one category and
        // Right again on that category's first filter, Down walks to the one chosen. Escape is
        // pressed until the loop sees the run over.
        typist = std::thread([this, downs = filterRow] {
          while (!menuSeen && !done) plat::SleepMs(10);
          // As on a server without a window manager before any window took the focus; the
          // menu holds the keys meanwhile.
          if (escapeOutside) keys.FocusFollowsPointer();
          std::vector<const char*> sequence{"Up", "Right", "Right"};
          for (int32_t i = 0; i < downs; ++i) sequence.push_back("Down");
          sequence.push_back("Return");
          for (const char* key : sequence) {
            if (done) return;
            keys.Key(key, true);
            plat::SleepMs(30);
            keys.Key(key, false);
            plat::SleepMs(250);
          }
          // Beside the window, with the focus following the pointer: the keys would go elsewhere
          // unless the run takes them.
          if (escapeOutside) keys.MoveTo(outside.x, outside.y);
          while (pressEscape && !done && !runOver) {
            // Again only while the run has not ended from the last press.
            for (int i = 0; i < 70 && !done && !runOver; ++i) plat::SleepMs(10);
            if (done || runOver) break;
            askedAt = plat::MicroClock();
            keys.Key("Escape", true);
            plat::SleepMs(30);
            keys.Key("Escape", false);
            ++escapes;
          }
          while (pressCancel && !done && !runOver) {
            if (!cancelFound) {
              plat::SleepMs(20);
              continue;
            }
            keys.MoveTo(cancelX, cancelY);
            plat::SleepMs(150);
            askedAt = plat::MicroClock();
            keys.Button(1, true);
            plat::SleepMs(100);
            keys.Button(1, false);
            ++cancels;
            for (int i = 0; i < 150 && !done && !runOver; ++i) plat::SleepMs(10);
          }
          for (int i = 0; i < 80 && !done; ++i) {
            keys.MoveTo(target.x + 300 + (i & 1), target.y + 100);
            plat::SleepMs(50);
          }
        });
        step = 2;
        wait = idles + 500;
        return ticked;
      }
      case 2:
        if (!gtk.PopupMenuOpen()) {
          if (idles > wait) return Finish(main, "the right click opened no menu");
          return ticked;
        }
        ReadMenu();
        menuSeen = true;
        step = 3;
        wait = idles + 1500;
        return ticked;
      case 3: {
        const std::vector<uint32_t> now = Colours(canvas);
        if (pressCancel && !cancelFound) FindCancel();
        if (pressEscape || pressCancel) {
          // The run is over when the registry names it its last filter; the window's ticks go
          // on meanwhile.
          ReadLastFilter(engine);
          if (lastFilter != filterSerial || (escapes == 0 && cancels == 0)) {
            if (escapes > 0 || cancels > 0) ++passesAfterEscape;
            if (idles > wait) return Finish(main, "the looping filter's run did not end");
            return ticked;
          }
          endedAfterMs = static_cast<int64_t>(plat::MicroClock() - askedAt.load()) / 1000;
          runOver = true;
          seen.push_back(now);
          return Finish(main, nullptr);
        }
        if (now == seen.back() && idles < wait) return ticked;
        seen.push_back(now);
        ReadLastFilter(engine);
        step = 5;
        wait = idles + 40;
        return ticked;
      }
      case 5: {
        // The inverted square as the window shows it, for a person to look at.
        if (idles < wait) return ticked;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        if (gtk.CaptureClient(main->GetHandle(), pixels, w, h))
          appgui::SaveClientShot(pixels, w, h, "filter-menu-inverted.png");
        (void)GetUiManager()->HandleCommand(kUndoCommand, nullptr, nullptr);
        step = 4;
        wait = idles + 300;
        return ticked;
      }
      case 4: {
        const std::vector<uint32_t> now = Colours(canvas);
        if (now == seen.back() && idles < wait) return ticked;
        seen.push_back(now);
        return Finish(main, nullptr);
      }
      default:
        return ticked;
    }
  }

  // The row of the chosen filter among the shown filters of its category, asked of the registry
  // as the menu asks it.
  bool FindFilter(CDWXBackbone* engine) {
    uint32_t categories = 0;
    (void)engine->HandleMessage(kMsgFilterCategoryCount, 0, reinterpret_cast<uint64_t>(&categories),
                                0);
    if (categories != 1) {
      gCFolderRef own;
      (void)CKV3FileLocationManager::GetDefaultFolder(kLocationFilterPlugins, &own, 0);
      gCString path;
      own.GetPath(&path);
      const gCByteString bytes = path.ToUtf8();
      failure = "the scan found " + std::to_string(categories) + " categories, not 1, in " +
                std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
      return false;
    }
    FilterCategoryRecord category;
    (void)engine->HandleMessage(kMsgFilterCategory, 0, reinterpret_cast<uint64_t>(&category), 0);
    int32_t row = 0;
    for (int32_t j = 0; j < category.count; ++j) {
      FilterEntryRecord entry;
      entry.filter = j;
      (void)engine->HandleMessage(kMsgFilterEntry, 0, reinterpret_cast<uint64_t>(&entry), 0);
      if (entry.incompatible != 0 || entry.name.IsEmpty()) continue;
      gCString wanted;
      (void)wanted.AssignUtf8(filterName.c_str());
      if (entry.name == wanted) {
        filterRow = row;
        filterSerial = entry.serial;
        return true;
      }
      ++row;
    }
    failure = "the scan found no filter " + filterName;
    return false;
  }

  // A point of the screen beside the main window.
  bool FindOutside(plat::GtkBackend& gtk, CWinWindow* main) {
    plat::Rect frame{};
    const std::vector<plat::MonitorAreas> monitors = gtk.Monitors();
    if (!gtk.GetFrameRect(main->GetHandle(), frame) || monitors.empty()) return false;
    const plat::Rect& screen = monitors.front().whole;
    const int32_t right = frame.x + frame.width, bottom = frame.y + frame.height;
    if (right + 40 < screen.x + screen.width) {
      outside = {right + 20, frame.y + frame.height / 2};
    } else if (frame.x - 40 > screen.x) {
      outside = {frame.x - 20, frame.y + frame.height / 2};
    } else if (bottom + 40 < screen.y + screen.height) {
      outside = {frame.x + frame.width / 2, bottom + 20};
    } else {
      return false;
    }
    return true;
  }

  // The progress pane's Cancel, once the pane shows it: its screen point, for the hand that
  // presses it.
  void FindCancel() {
    auto* pane =
        dynamic_cast<CKV2Progress*>(GetUiManager()->GetPanel(kProgressPaneId, nullptr, 0, nullptr));
    if (pane == nullptr || pane->GetCancellable() == nullptr ||
        pane->GetCancelWidget() == nullptr || pane->GetCancelWidget()->IsVisible() == 0)
      return;
    const IPoint at = appgui::PaneScreenPoint(*pane, pane->GetCancelWidget());
    cancelX = at.x;
    cancelY = at.y;
    cancelFound = true;
  }

  // The registry's last filter: set by a run that ended, cancelled or not.
  void ReadLastFilter(CDWXBackbone* engine) {
    FilterRunRequest last;
    (void)engine->HandleMessage(kMsgFilterRun, 0, reinterpret_cast<uint64_t>(&last), 0);
    lastFilter = last.serial;
  }

  void ReadMenu() {
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    const plat::PopupMenu* menu = menus != nullptr ? menus->CurrentMenu() : nullptr;
    if (menu == nullptr || menu->items.empty()) return;
    const plat::PopupMenuItem& last = menu->items.back();
    topLabel = last.label;
    if (last.subMenu == nullptr || last.subMenu->items.empty()) return;
    const plat::PopupMenuItem& category = last.subMenu->items.front();
    categoryLabel = category.label;
    if (category.subMenu == nullptr) return;
    for (const plat::PopupMenuItem& item : category.subMenu->items)
      filterLabels.push_back(item.label);
  }

  static std::vector<uint32_t> Colours(CCanvas* canvas) {
    std::vector<uint32_t> out;
    auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
    if (layer == nullptr) return out;
    for (int32_t row = 0; row < kSide; ++row)
      for (int32_t column = 0; column < kSide; ++column) {
        const PaintCell* cell = layer->Cells().PeekCell(column, row);
        out.push_back(cell != nullptr ? cell->colour : 0u);
      }
    return out;
  }

  XTestInput* x = nullptr;
  // A connection of its own for the keys typed beside the loop.
  XTestInput keys;
  std::thread typist;
  std::atomic<bool> done{false};
  std::string failure;
  std::string filterName;
  // Set: the run adds this folder to the user's filter folders and closes.
  std::string addFolder;
  bool pressEscape = false;
  // Escape pressed with the pointer beside the window.
  bool escapeOutside = false;
  // The progress pane's Cancel pressed instead.
  bool pressCancel = false;
  IPoint outside{-1, -1};
  std::atomic<int32_t> cancelX{-1}, cancelY{-1};
  std::atomic<bool> cancelFound{false};
  std::atomic<int32_t> cancels{0};
  // When the person asked for the end, and how long the run took to end after.
  std::atomic<uint64_t> askedAt{0};
  int64_t endedAfterMs = -1;
  std::atomic<int32_t> escapes{0};
  std::atomic<bool> runOver{false};
  std::atomic<bool> menuSeen{false};
  // The window's passes between the first Escape and the run's end.
  int32_t passesAfterEscape = 0;
  int32_t filterRow = -1;
  int32_t filterSerial = -1;
  int32_t lastFilter = -1;
  std::vector<std::vector<uint32_t>> seen;
  std::string topLabel, categoryLabel;
  std::vector<std::string> filterLabels;

 private:
  gCStatus Finish(CWinWindow* main, const char* why) {
    if (why != nullptr) failure = why;
    done = true;
    if (x != nullptr) x->Key("Escape", true), x->Key("Escape", false);
    if (CDWXBackbone* engine = GetEngine())
      engine->GetProjectInfo().modified = 0;  // closes without asking to save
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    return kStatusOk;
  }
  int32_t idles = 0;
  int32_t step = 0;
  int32_t wait = 0;
  IPoint target{};
};

// Runs the program, made after `start` took its lock folder, with the plug-in file in the
// user's folder for filters and the filter of that name chosen from the canvas menu; why it
// could not run, or "" when it ran. A null `pluginFile` puts no plug-in in that folder; the
// settings and data stay in `start`'s folder from one run to the next.
std::string RunFilterFromMenu(appgui::WindowTestStart& start, FilterMenuApp& app,
                              const char* pluginFile) {
  if (!app.keys.Open()) return "no X test extension";
  // The user's folder of the file location for filters.
  const std::filesystem::path plugins = start.Folder() + "/data/Kolvane/Content/Filters";
  std::filesystem::create_directories(plugins);
  if (pluginFile != nullptr)
    std::filesystem::copy_file(std::string(testpaths::kRunFixtures) + "/" + pluginFile,
                               plugins / pluginFile);
  SetFilterRunnerCommand({testpaths::kFilterRunner});
  app.x = &start.Input();
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  app.done = true;
  if (app.typist.joinable()) app.typist.join();
  app.x = nullptr;
  SetFilterRunnerCommand({});
  return "";
}

void ExpectTheMenuListedIt(const FilterMenuApp& app, const char* category) {
  EXPECT_EQ(app.topLabel, "Filters");
  EXPECT_EQ(app.categoryLabel, category);
  ASSERT_GE(app.filterRow, 0);
  ASSERT_LT(static_cast<size_t>(app.filterRow), app.filterLabels.size());
  EXPECT_EQ(app.filterLabels[static_cast<size_t>(app.filterRow)], app.filterName);
}

TEST(FilterMenuGui, InvertChosenFromTheCanvasMenuRunsThroughTheRunnerAndUndoes) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  FilterMenuApp app;
  app.filterName = "Invert";
  const std::string skipped = RunFilterFromMenu(start, app, "run_filters.8bf");
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  ASSERT_TRUE(app.failure.empty()) << app.failure;
  ExpectTheMenuListedIt(app, "Kolvane Tests");
  EXPECT_EQ(app.lastFilter, app.filterSerial) << "the run ended as the registry's last filter";
  ASSERT_EQ(app.seen.size(), 3u);
  const std::vector<uint32_t>& before = app.seen[0];
  ASSERT_EQ(before.size(), static_cast<size_t>(kSide * kSide));
  std::vector<uint32_t> inverted;
  for (uint32_t c : before) inverted.push_back((c & 0xFF000000u) | (~c & 0x00FFFFFFu));
  EXPECT_EQ(app.seen[1], inverted) << "the filter inverts every colour, alpha kept";
  EXPECT_EQ(app.seen[2], before) << "and undo brings the pattern back";
}

TEST(FilterMenuGui, EscapeOrCancelEndsAFilterThatNeverReturnsAndTheWindowGoesOn) {
  struct Case {
    const char* what;
    bool escape, outside, cancel;
  };
  for (const Case c : {Case{"Escape over the window", true, false, false},
                       Case{"Escape beside the window", true, true, false},
                       Case{"the progress pane's Cancel", false, false, true}}) {
    SCOPED_TRACE(c.what);
    appgui::WindowTestStart start;
    if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
    start.BeforeApp();
    FilterMenuApp app;
    app.filterName = "Loop";
    app.pressEscape = c.escape;
    app.escapeOutside = c.outside;
    app.pressCancel = c.cancel;
    const std::string skipped = RunFilterFromMenu(start, app, "hostile_filters.8bf");
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(app.failure.empty()) << app.failure;
    ExpectTheMenuListedIt(app, "Kolvane Hostile");
    EXPECT_EQ(app.escapes.load() + app.cancels.load(), 1) << "the first ask ended it";
    EXPECT_GT(app.passesAfterEscape, 0) << "the window kept ticking while the runner was ended";
    EXPECT_EQ(app.lastFilter, app.filterSerial) << "the run was made and ended";
    EXPECT_GE(app.endedAfterMs, 0);
    EXPECT_LT(app.endedAfterMs, 1500) << "ended a moment after the ask";
    ASSERT_EQ(app.seen.size(), 2u);
    EXPECT_EQ(app.seen[1], app.seen[0]) << "the cancelled run changed nothing";
  }
}

// One user's settings and data in `root`, over those of a start's own: each run starts afresh on
// the display, as the program does, and the two runs share what the first one saved.
struct SameUser {
  explicit SameUser(const std::string& root)
      : config("XDG_CONFIG_HOME", root + "/config"), data("XDG_DATA_HOME", root + "/data") {}
  ScopedEnvVar config, data;
};

// A folder the user added is kept in the settings file at closing; the next start searches it,
// and the filter found there is chosen from the real menu and runs.
TEST(FilterMenuGui, AFilterInAFolderTheUserAddedIsInTheMenuAtTheNextStart) {
  ScopedTempFolder folder;
  const std::string extra = folder.Path() + "/my filters";
  std::filesystem::create_directories(extra + "/nested");
  std::filesystem::copy_file(std::string(testpaths::kRunFixtures) + "/run_filters.8bf",
                             extra + "/nested/run_filters.8bf");
  {
    appgui::WindowTestStart start;
    if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
    const SameUser user(folder.Path());
    start.BeforeApp();
    FilterMenuApp first;
    first.addFolder = extra;
    const std::string skipped = RunFilterFromMenu(start, first, nullptr);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    ASSERT_TRUE(first.failure.empty()) << first.failure;
  }
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  const SameUser user(folder.Path());
  start.BeforeApp();
  FilterMenuApp app;
  app.filterName = "Invert";
  ASSERT_EQ(RunFilterFromMenu(start, app, nullptr), "");
  ASSERT_TRUE(app.failure.empty()) << app.failure;
  ExpectTheMenuListedIt(app, "Kolvane Tests");
  ASSERT_EQ(app.seen.size(), 3u);
  std::vector<uint32_t> inverted;
  for (uint32_t c : app.seen[0]) inverted.push_back((c & 0xFF000000u) | (~c & 0x00FFFFFFu));
  EXPECT_EQ(app.seen[1], inverted) << "the filter from the user's folder ran";
}

}  // namespace filtermenugui
