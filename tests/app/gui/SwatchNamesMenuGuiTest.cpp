// "Show Swatches With Names" chosen as a person chooses it, in the program's own window through
// the X test extension: with the swatch panel and the toolbox panel open over two swatches of
// the painting, a click on the swatch panel's options button shows its menu, the entry chosen
// with the keys turns both panels' chips into named rows (the toolbox panel's last row, its
// new-swatch cell, drawn whole), and the menu shown again has the entry ticked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3SwatchPane.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace swatchnamesmenugui {

constexpr uint64_t kSwatchNamesTimeout = 90'000'000;
constexpr uint32_t kToggleSwatchPanel = 0xB2DFA0B1u;
constexpr uint32_t kToggleToolbox = 0xB2DFA15Bu;
constexpr char kEntry[] = "Show Swatches With Names";

// How the first swatch of the painting shows in a panel: 'r' a named row of 30, 'c' a 22 x 22
// chip without its name, '-' no such swatch, '?' anything else.
char LookOf(CWidget* cell, uint32_t nameId) {
  CWidget* name = cell != nullptr ? cell->FindChildById(nameId) : nullptr;
  if (name == nullptr) return '-';
  if (name->IsVisible() != 0 && cell->GetHeight() == 30 && cell->GetWidth() > 22) return 'r';
  if (name->IsVisible() == 0 && cell->GetHeight() == 22 && cell->GetWidth() == 22) return 'c';
  return '?';
}

class SwatchNamesApp final : public appgui::WindowScriptApp {
 public:
  SwatchNamesApp() : WindowScriptApp(kSwatchNamesTimeout) { sleepMsPerPass = 2; }

  CKV3SwatchPane* SwatchPane() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3SwatchPane*>(ui->GetPanel(
                               static_cast<PaneId>(swatch_pane_ids::kPane), nullptr, 0, nullptr))
                         : nullptr;
  }
  CKV4ToolboxPanel* ToolboxPanel() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV4ToolboxPanel*>(ui->GetPanel(
                               static_cast<PaneId>(toolbox_panel_ids::kPane), nullptr, 0, nullptr))
                         : nullptr;
  }
  static bool Settled(CKV3Pane* pane) {
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0 && pane->GetFadeState() == -1;
  }
  // Both panels' look, the swatch panel's first: "cc" before the choice, "rr" after it.
  std::string Looks() {
    CKV3SwatchPane* pane = SwatchPane();
    CKV4ToolboxPanel* toolbox = ToolboxPanel();
    CWidget* row =
        pane != nullptr && pane->Items(1).Count() > 0 ? pane->Items(1)[0]->GetWidget() : nullptr;
    CWidget* cell = toolbox != nullptr && toolbox->SwatchControls().Count() > 0
                        ? toolbox->SwatchControls()[0]->GetWidget()
                        : nullptr;
    return {LookOf(row, swatch_pane_ids::kName), LookOf(cell, toolbox_panel_ids::kSwatchName)};
  }
  // The toolbox panel's new-swatch cell, last in its section: how it shows and how far its grid
  // reaches past it (0: to its bottom edge; below 0 it is cut).
  std::pair<char, int32_t> NewSwatchCell() {
    CKV4ToolboxPanel* toolbox = ToolboxPanel();
    CWidget* section = toolbox != nullptr ? toolbox->GetSection(1, false) : nullptr;
    auto* add =
        section != nullptr ? dynamic_cast<CKV2Control*>(section->GetAttachment(0)) : nullptr;
    CWidget* cell = add != nullptr ? add->GetWidget() : nullptr;
    CWidget* grid =
        section != nullptr ? section->FindChildById(toolbox_panel_ids::kSectionGrid) : nullptr;
    if (cell == nullptr || grid == nullptr) return {'-', 0};
    return {LookOf(cell, toolbox_panel_ids::kSwatchName),
            grid->GetHeight() - (cell->GetPosition().y + cell->GetHeight())};
  }
  IPoint OptionsButton() {
    CKV3SwatchPane* pane = SwatchPane();
    CKV2Control* options =
        pane != nullptr ? pane->FindControl(swatch_pane_ids::kOptionsButton) : nullptr;
    return options != nullptr ? appgui::PaneScreenPoint(*pane, options->GetWidget())
                              : IPoint{-1, -1};
  }
  // The pane's own window as the display server shows it (the main window's while it has none).
  void Shoot(CKV3Pane* pane, std::vector<uint32_t>& pixels, int& w, int& h) {
    CPaletteWindow* own = pane != nullptr ? pane->GetPaletteWindow() : nullptr;
    if (own == nullptr || !Gtk().CaptureClient(own->GetHandle(), pixels, w, h))
      (void)Capture(pixels, w, h);
  }
  IPoint ClientPoint(int32_t x, int32_t y) {
    IPoint origin{};
    Main()->ClientToScreen(origin);
    return {origin.x + x, origin.y + y};
  }
  // The shown menu's labels, and whether the entry is ticked (-1: not in it).
  int ReadShownMenu(std::vector<std::string>* labels) {
    CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
    if (menus == nullptr || menus->CurrentMenu() == nullptr) return -1;
    int ticked = -1;
    for (const plat::PopupMenuItem& item : menus->CurrentMenu()->items) {
      if (labels != nullptr) labels->push_back(item.label);
      if (item.label == kEntry) ticked = item.checked ? 1 : 0;
    }
    return ticked;
  }

 protected:
  bool Ready() override { return GetUiManager() != nullptr && GetUiDataManagers().GetSwatches(); }
};

using appgui::ScriptStep;

void ClickAt(std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

TEST(SwatchNamesMenuGui, ChoosingShowSwatchesWithNamesTurnsBothPanelsChipsIntoNamedRows) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  std::string before, after;
  std::vector<std::string> labels;
  int tickBefore = -2, tickAfter = -2;
  uint32_t mode = 0;
  std::pair<char, int32_t> addCell{'?', 0};
  struct Shot {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
  } shots[4];  // each panel before the choice, then after it
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    SwatchNamesApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    // Each panel opens where the pointer stands: the swatch panel on the left, the toolbox
    // panel on the right.
    s.push_back(appgui::ScriptMove([&app] { return app.ClientPoint(300, 200); }));
    s.push_back(appgui::ScriptRun([&app] {
      CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
      uint32_t id = 0;
      (void)swatches->AddSwatchInfo(1, 0x8C6440u, gCString(u"Burnt Umber"), 1, &id);
      (void)swatches->AddSwatchInfo(1, 0x285AA0u, gCString(u"Cobalt"), 1, &id);
      (void)app.GetUiManager()->HandleCommand(kToggleSwatchPanel, nullptr, nullptr);
    }));
    s.push_back(appgui::ScriptWait([&app] { return SwatchNamesApp::Settled(app.SwatchPane()); }));
    s.push_back(appgui::ScriptMove([&app] { return app.ClientPoint(900, 200); }));
    s.push_back(appgui::ScriptRun(
        [&app] { (void)app.GetUiManager()->HandleCommand(kToggleToolbox, nullptr, nullptr); }));
    s.push_back(appgui::ScriptWait([&app] { return SwatchNamesApp::Settled(app.ToolboxPanel()); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      before = app.Looks();
      app.Shoot(app.SwatchPane(), shots[0].pixels, shots[0].w, shots[0].h);
      app.Shoot(app.ToolboxPanel(), shots[1].pixels, shots[1].w, shots[1].h);
    }));
    ClickAt(s, [&app] { return app.OptionsButton(); });
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptRun([&] { tickBefore = app.ReadShownMenu(&labels); }));
    // A menu shown by a click has nothing selected: the third Down is the entry.
    appgui::ScriptTap(s, {"Down"}, 3);
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] { return app.Looks() == "rr"; }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      after = app.Looks();
      addCell = app.NewSwatchCell();
      mode = app.GetUiManager()->Settings().swatchDisplayMode;
      app.Shoot(app.SwatchPane(), shots[2].pixels, shots[2].w, shots[2].h);
      app.Shoot(app.ToolboxPanel(), shots[3].pixels, shots[3].w, shots[3].h);
    }));
    ClickAt(s, [&app] { return app.OptionsButton(); });
    s.push_back(appgui::ScriptWait([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(appgui::ScriptRun([&] { tickAfter = app.ReadShownMenu(nullptr); }));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return !app.Gtk().PopupMenuOpen(); }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  const char* files[4] = {"swatch-names-swatches-before.png", "swatch-names-toolbox-before.png",
                          "swatch-names-swatches-after.png", "swatch-names-toolbox-after.png"};
  for (int i = 0; i < 4; ++i)
    appgui::SaveClientShot(shots[i].pixels, shots[i].w, shots[i].h, files[i]);
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_EQ(before, "cc") << "a new user's panels show chips";
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[2], kEntry);
  EXPECT_EQ(tickBefore, 0);
  EXPECT_EQ(after, "rr") << "both panels show named rows";
  EXPECT_EQ(addCell.first, 'r') << "the new-swatch cell is a named row too";
  EXPECT_GE(addCell.second, 0) << "the last row is drawn whole";
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(tickAfter, 1);
  for (const Shot& shot : shots) EXPECT_FALSE(shot.pixels.empty());
}

}  // namespace swatchnamesmenugui
