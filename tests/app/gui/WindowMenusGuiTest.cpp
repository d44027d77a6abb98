// The menus as a person uses them in the program's own window, driven through the X test
// extension: the menu bar's Window title opened by an instant click and by a 100 ms one ticks
// "Toggle Settings Panel" exactly while the panel shows, its new "Show Gradient Editor" entry
// opens the editor, and the Canvas menu's Filters sub-menu says that no plug-in is installed;
// a category added from the sticker panel's menu, its name typed into the prompt, shows in the
// panel at once. The screen under the open menus and the panels is kept beside the test.
#include "ProgramWindows.h"
// gtest and the rest after the X headers, as the other tests that read the screen do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "app/PaneCaptions.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Clock.h"
#include "support/ChildProgram.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/LibraryStickerPane.h"
#include "ui/panels/ResourcePane.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodIds.h"

namespace windowmenusgui {

constexpr uint64_t kMenusTimeout = 120'000'000;
constexpr uint32_t kToggleSettingsPanel = 0xB2DFA0B3u;
constexpr uint32_t kToggleStickerPanel = 0xB2DFA0B6u;
constexpr PaneId kSettingsPanel = 150200;
constexpr PaneId kGradientEditor = 150250;
constexpr char kSettingsEntry[] = "Toggle Settings Panel";

// The screen's pixels, as the X server shows them (menus included), kept as a PNG.
void ShootScreen(const char* file) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XWindowAttributes root;
  if (XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0) {
    const std::vector<uint32_t> pixels =
        programwindows::Capture(display, {DefaultRootWindow(display), root.width, root.height});
    std::vector<uint32_t> opaque;
    opaque.reserve(pixels.size());
    for (uint32_t p : pixels) opaque.push_back(0xFF000000u | p);
    appgui::SaveClientShot(opaque, root.width, root.height, file);
  }
  XCloseDisplay(display);
}

class MenusApp final : public appgui::WindowScriptApp {
 public:
  MenusApp() : WindowScriptApp(kMenusTimeout) { sleepMsPerPass = 2; }

  CKV3Pane* Pane(PaneId id) {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
  }
  static bool Settled(CKV3Pane* pane) {
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0 && pane->GetFadeState() == -1 &&
           !pane->IsClosing();
  }
  static bool Gone(CKV3Pane* pane) {
    return pane == nullptr || pane->GetTransformWidget() == nullptr ||
           pane->GetTransformWidget()->IsVisible() == 0;
  }
  // The screen point of the menu bar's title of the label.
  IPoint Title(const char* label) {
    auto* bar = dynamic_cast<CKV3PodMenuBar*>(Pane(pod_id::kMenuBarPane));
    if (bar == nullptr) return {-1, -1};
    for (CKV2Control* control : bar->Controls()) {
      CWidget* widget = control->GetWidget();
      auto* text =
          widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(109106)) : nullptr;
      if (text == nullptr) continue;
      gCString shown;
      text->GetText(shown);
      if (std::string(shown.ToUtf8().CStr()) == label) return appgui::PaneScreenPoint(*bar, widget);
    }
    return {-1, -1};
  }
  // The shown menu (or the sub-menu of the label in it): its entry of the label ticked or not,
  // -1 when it is not there.
  static const plat::PopupMenu* Shown(const char* subMenu = nullptr) {
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    const plat::PopupMenu* menu = menus != nullptr ? menus->CurrentMenu() : nullptr;
    if (menu == nullptr || subMenu == nullptr) return menu;
    for (const plat::PopupMenuItem& item : menu->items)
      if (item.kind == plat::PopupMenuItem::Kind::SubMenu && item.label == subMenu)
        return item.subMenu.get();
    return nullptr;
  }
  static int Tick(const char* label) {
    const plat::PopupMenu* menu = Shown();
    if (menu == nullptr) return -1;
    for (const plat::PopupMenuItem& item : menu->items)
      if (item.label == label) return item.checked ? 1 : 0;
    return -1;
  }
  // The sticker panel's category buttons' captions.
  std::vector<std::string> StickerCategories() {
    auto* pane =
        dynamic_cast<CKV3ResourcePane*>(Pane(static_cast<PaneId>(library_ids::kStickerPane)));
    return pane != nullptr ? panecaptions::CategoryCaptions(*pane) : std::vector<std::string>{};
  }

 protected:
  bool Ready() override {
    return GetUiManager() != nullptr && Pane(pod_id::kMenuBarPane) != nullptr;
  }
};

using appgui::ScriptStep;

// A press and its release with no time between, as a touchpad's tap or xdotool's click.
void InstantClickAt(MenusApp& app, std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptRun([&app] {
    app.input->Button(1, true);
    app.input->Button(1, false);
    appgui::BringInSentInput(*app.input, app.Gtk());
  }));
}
// A press held 100 ms before its release.
void SlowClickAt(MenusApp& app, std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptRun([&app] {
    appgui::SendButton(*app.input, 1, true);
    plat::SleepMs(100);
    appgui::SendButton(*app.input, 1, false);
  }));
}

// How a script ran: its time out, its end reached, the step it stopped at.
struct Outcome {
  bool timedOut = false;
  bool finished = false;
  size_t failedStep = 0;
};

// The program started in the test's session with the steps `build` gives it, run to its close,
// and the session ended. `lockFolder` gets the runtime folder the program's lock is taken in,
// before `build` runs, which a second start in the same session shares.
Outcome RunMenusApp(appgui::WindowTestStart& start,
                    const std::function<void(MenusApp&, std::vector<ScriptStep>&)>& build,
                    std::string* lockFolder = nullptr) {
  Outcome outcome;
  start.BeforeApp();
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (lockFolder != nullptr) *lockFolder = runtime != nullptr ? runtime : "";
  {
    MenusApp app;
    start.AppMade();
    app.input = &start.Input();
    build(app, app.script);
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    outcome.timedOut = app.timedOut;
    outcome.finished = app.finished;
    outcome.failedStep = app.failedStep;
  }
  start.EndSession();
  return outcome;
}

TEST(WindowMenusGui, TheWindowMenuTicksTheShownPanelAndTheNewEntriesReachTheirPanes) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  int tickClosed = -2, tickOpen = -2, tickClosedAgain = -2;
  bool editorShown = false, settingsShown = false, settingsGone = false;
  std::vector<std::string> filterLabels;
  std::vector<bool> filterEnabled;
  const Outcome outcome = RunMenusApp(start, [&](MenusApp& app, std::vector<ScriptStep>& s) {
    const auto window = [&app] { return app.Title("Window"); };
    const auto menuOpen = [&app] { return app.Gtk().PopupMenuOpen(); };
    const auto menuShut = [&app] { return !app.Gtk().PopupMenuOpen(); };
    // The Window menu opened by the click, the settings entry's tick read and the screen kept,
    // then the entry chosen with the keys (a menu shown by a click has nothing selected: the
    // fourth Down is the settings panel) until the panel has opened or gone.
    const auto toggleSettings = [&](auto click, int* tick, const char* file,
                                    std::function<bool()> until) {
      click(app, s, window);
      s.push_back(appgui::ScriptWait(menuOpen));
      s.push_back(appgui::ScriptPause(20));
      s.push_back(appgui::ScriptRun([tick, file] {
        *tick = MenusApp::Tick(kSettingsEntry);
        ShootScreen(file);
      }));
      appgui::ScriptTap(s, {"Down"}, 4);
      appgui::ScriptTap(s, {"Return"});
      s.push_back(appgui::ScriptWait(std::move(until)));
    };
    toggleSettings(InstantClickAt, &tickClosed, "window-menus-window-settings-closed.png",
                   [&app] { return MenusApp::Settled(app.Pane(kSettingsPanel)); });
    s.push_back(appgui::ScriptRun([&] { settingsShown = true; }));
    toggleSettings(SlowClickAt, &tickOpen, "window-menus-window-settings-open.png",
                   [&app] { return MenusApp::Gone(app.Pane(kSettingsPanel)); });
    s.push_back(appgui::ScriptRun([&] { settingsGone = true; }));
    InstantClickAt(app, s, window);
    s.push_back(appgui::ScriptWait(menuOpen));
    s.push_back(appgui::ScriptRun([&] { tickClosedAgain = MenusApp::Tick(kSettingsEntry); }));
    // The fourteenth entry, past the panels, the toolbox and three panes, the gradient editor.
    appgui::ScriptTap(s, {"Down"}, 14);
    appgui::ScriptTap(s, {"Return"});
    s.push_back(
        appgui::ScriptWait([&app] { return MenusApp::Settled(app.Pane(kGradientEditor)); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      editorShown = true;
      ShootScreen("window-menus-gradient-editor-from-window-menu.png");
    }));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return MenusApp::Gone(app.Pane(kGradientEditor)); }));
    // The Canvas menu's sixteenth entry is the Filters sub-menu.
    InstantClickAt(app, s, [&app] { return app.Title("Canvas"); });
    s.push_back(appgui::ScriptWait(menuOpen));
    appgui::ScriptTap(s, {"Down"}, 16);
    appgui::ScriptTap(s, {"Right"});
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&] {
      if (const plat::PopupMenu* filters = MenusApp::Shown("Filters"))
        for (const plat::PopupMenuItem& item : filters->items)
          if (item.kind == plat::PopupMenuItem::Kind::Plain) {
            filterLabels.push_back(item.label);
            filterEnabled.push_back(item.enabled);
          }
      ShootScreen("window-menus-filters-none-installed.png");
    }));
    appgui::ScriptTap(s, {"Escape"}, 2);
    s.push_back(appgui::ScriptWait(menuShut));
  });
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(tickClosed, 0) << "ticked before the panel opened";
  EXPECT_TRUE(settingsShown);
  EXPECT_EQ(tickOpen, 1) << "not ticked while the panel shows";
  EXPECT_TRUE(settingsGone);
  EXPECT_EQ(tickClosedAgain, 0) << "still ticked after the panel closed";
  EXPECT_TRUE(editorShown) << "the Window menu's entry opened no gradient editor";
  EXPECT_EQ(filterLabels,
            (std::vector<std::string>{"No filter plug-ins installed", "Redo Last Filter"}));
  EXPECT_EQ(filterEnabled, (std::vector<bool>{false, false}));
}

TEST(WindowMenusGui, ACategoryAddedFromTheStickerPanelsMenuShowsInThePanelAtOnce) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::vector<std::string> before, after;
  const Outcome outcome = RunMenusApp(start, [&](MenusApp& app, std::vector<ScriptStep>& s) {
    const auto panel = [&app] { return app.Pane(static_cast<PaneId>(library_ids::kStickerPane)); };
    s.push_back(appgui::ScriptRun([&app] {
      (void)app.GetUiManager()->HandleCommand(kToggleStickerPanel, nullptr, nullptr);
    }));
    s.push_back(appgui::ScriptWait([panel] { return MenusApp::Settled(panel()); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      before = app.StickerCategories();
      ShootScreen("window-menus-sticker-panel-before.png");
    }));
    InstantClickAt(app, s, [panel] {
      CKV3Pane* pane = panel();
      auto* resources = dynamic_cast<CKV3ResourcePane*>(pane);
      CKV2Control* button =
          resources != nullptr ? resources->FindControl(library_ids::kStickerMenuButton) : nullptr;
      return button != nullptr ? appgui::PaneScreenPoint(*pane, button->GetWidget())
                               : IPoint{-1, -1};
    });
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    // "Create Sticker Sheet", then "Add Sticker Category".
    appgui::ScriptTap(s, {"Down"}, 2);
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] { return MenusApp::Settled(app.Pane(101000)); }));
    s.push_back(appgui::ScriptPause(20));
    // The prompt's offered name is selected: the typing replaces it.
    for (const char* key : {"b", "i", "r", "d", "s"}) appgui::ScriptTap(s, {key});
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] {
      for (const std::string& name : app.StickerCategories())
        if (name == "birds") return true;
      return false;
    }));
    s.push_back(appgui::ScriptPause(30));
    s.push_back(appgui::ScriptRun([&] {
      after = app.StickerCategories();
      ShootScreen("window-menus-sticker-panel-after.png");
    }));
  });
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  bool had = false, has = false;
  for (const std::string& name : before) had = had || name == "birds";
  for (const std::string& name : after) has = has || name == "birds";
  EXPECT_FALSE(had);
  EXPECT_TRUE(has) << "the open panel does not list the new category";
  EXPECT_EQ(after.size(), before.size() + 1);
}

// A second start while the program runs, in the same session's runtime folder: it ends at once
// and says why, naming the files it was given, and the first window goes on answering clicks,
// an instant one and one held 100 ms, on its menu bar.
TEST(WindowMenusGui, ASecondStartEndsSayingSoWhileTheFirstWindowGoesOn) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  int secondStatus = -2;
  std::string said;
  std::vector<std::string> firstLabels, secondLabels;
  std::string lockFolder;
  const Outcome outcome = RunMenusApp(
      start,
      [&](MenusApp& app, std::vector<ScriptStep>& s) {
        s.push_back(appgui::ScriptPause(20));
        s.push_back(appgui::ScriptRun([&] {
          ShootScreen("window-menus-second-start-before.png");
          testsupport::ScratchFolder scratch;
          auto env = scratch.FreshHome();
          env.insert(scratch.LeakSuppressions());
          env["XDG_RUNTIME_DIR"] = lockFolder;
          testsupport::ChildProgram second(testpaths::kProgram, env, scratch.Path() + "/stderr.txt",
                                           {"Garden.ptg", start.Folder() + "/beach.png"});
          secondStatus = second.Wait(std::chrono::seconds(30));
          said = second.Stderr();
        }));
        const auto file = [&app] { return app.Title("File"); };
        InstantClickAt(app, s, file);
        s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
        s.push_back(appgui::ScriptPause(20));
        s.push_back(appgui::ScriptRun([&] {
          for (const plat::PopupMenuItem& item : MenusApp::Shown()->items)
            firstLabels.push_back(item.label);
          ShootScreen("window-menus-second-start-after.png");
        }));
        appgui::ScriptTap(s, {"Escape"});
        s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
        SlowClickAt(app, s, file);
        s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
        s.push_back(appgui::ScriptRun([&] {
          for (const plat::PopupMenuItem& item : MenusApp::Shown()->items)
            secondLabels.push_back(item.label);
        }));
        appgui::ScriptTap(s, {"Escape"});
        s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
      },
      &lockFolder);
  EXPECT_FALSE(outcome.timedOut) << "stopped at step " << outcome.failedStep;
  EXPECT_TRUE(outcome.finished);
  EXPECT_FALSE(lockFolder.empty());
  EXPECT_EQ(secondStatus, 0) << "the second start did not end at once with 0\n" << said;
  EXPECT_NE(said.find("already running"), std::string::npos) << said;
  EXPECT_NE(said.find("  Garden.ptg\n"), std::string::npos) << said;
  EXPECT_NE(said.find("beach.png\n"), std::string::npos) << said;
  ASSERT_FALSE(firstLabels.empty()) << "the first window's File menu did not open";
  EXPECT_EQ(firstLabels.front(), "File New");
  EXPECT_EQ(secondLabels, firstLabels);
}

}  // namespace windowmenusgui
