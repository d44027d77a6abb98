// The workbench in the running program, driven through the X test extension: Tab hides every
// panel and the bar shows on the stored side (the top for a new user), a click on its collapse
// button slides it out and one on the expand button back, the wheel over the items pages them,
// and Tab again brings the panels back and hides the bar. With the bar shown, a drag of the size
// read-out to the right grows the tool size, an item dragged past the middle of another goes
// after it, the toolbox button opens its panel as a pop-up under the bar, the colour well held
// opens the floating colour picker, and the bar menu's side entry docks the bar on the left.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "OwnLockFolder.h"
#include "WindowScriptApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ScopedEnvironment.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"
#include "ui/panes/CKV3Pane.h"

namespace workbenchwindowgui {
namespace {

constexpr uint64_t kWorkbenchGuiTimeout = 90'000'000;

class WorkbenchApp final : public appgui::WindowScriptApp {
 public:
  WorkbenchApp() : WindowScriptApp(kWorkbenchGuiTimeout) { sleepMsPerPass = 2; }
  CKV4Workbench* Bench() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr && ui->HasWorkbench() ? ui->GetWorkbench() : nullptr;
  }
  bool Shown() {
    CKV4Workbench* wb = Bench();
    return wb != nullptr && wb->GetRootWidget() != nullptr && wb->GetRootWidget()->IsVisible() != 0;
  }
  CWidget* W(uint32_t id) {
    CKV4Workbench* wb = Bench();
    return wb != nullptr && wb->GetRootWidget() != nullptr ? wb->GetRootWidget()->FindChildById(id)
                                                           : nullptr;
  }
  // The screen point at the middle of a widget of the bar.
  IPoint At(uint32_t id) { return AtWidget(W(id)); }
  IPoint AtWidget(CWidget* widget) {
    CWinWindow* main = Main();
    if (widget == nullptr || main == nullptr) return {-1, -1};
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToRoot(p);
    IPoint origin{};
    main->ClientToScreen(origin);  // the client area's screen origin
    return IPoint{origin.x + p.x, origin.y + p.y};
  }
  // Presets pinned to the workbench, more than one page holds in any window.
  void PinPresets(int count) {
    CKV4Toolbox* toolbox = CKV4Toolbox::Get();
    if (toolbox == nullptr) return;
    for (int i = 0; i < count; ++i) {
      auto* preset = new CKV4ToolboxPreset();
      const char16_t name[] = {u'/', u'p', static_cast<char16_t>(u'a' + i % 26),
                               static_cast<char16_t>(u'a' + i / 26), 0};
      (void)preset->SetPreset(gCString(u"Workbench"), gCString(name), nullptr, 0xB2DFA0B0u);
      if (toolbox->AddObject(preset, 1) != kStatusOk) continue;
      if (!toolbox->IsObjectPinned(preset->GetId())) (void)toolbox->PinObject(preset);
    }
    pinned = toolbox->PinnedObjects().Count();
  }

  float ToolSize() {
    ToolPropertyRecord record{kToolSizeProperty, -1.0f};
    if (CKV4Workbench* wb = Bench())
      (void)wb->ForwardToEngineNoFlag(wbi::kMsgToolSize, reinterpret_cast<uintptr_t>(wb),
                                      reinterpret_cast<uintptr_t>(&record));
    return record.value;
  }
  // The pane of the id when the factory made it and it shows.
  CKV3Pane* ShownPane(uint32_t id) {
    CKV3UIManager* ui = GetUiManager();
    auto* pane =
        ui != nullptr
            ? dynamic_cast<CKV3Pane*>(ui->GetPanel(static_cast<PaneId>(id), nullptr, 0, nullptr))
            : nullptr;
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
                   pane->GetTransformWidget()->IsVisible() != 0
               ? pane
               : nullptr;
  }

  int32_t pinned = 0;
  uint32_t sideShown = 0;
  bool panelsHiddenWhileShown = false;
  bool collapsed = false, expanded = false, paged = false, hiddenAgain = false;
};

using appgui::ScriptStep;

void Click(std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

TEST(WorkbenchWindowGui, HidePanelsCollapseExpandPageAndShowThePanelsAgain) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  int32_t pinned = 0;
  uint32_t side = 0;
  bool hidden = false, collapsed = false, expanded = false, paged = false, gone = false;
  appgui::OwnLockFolder lockFolder;
  {
    WorkbenchApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    s.push_back(appgui::ScriptRun([&app] { app.PinPresets(60); }));
    s.push_back(appgui::ScriptMove([&app] {
      IPoint origin{};
      app.Main()->ClientToScreen(origin);
      return IPoint{origin.x + 300, origin.y + 300};
    }));
    appgui::ScriptTap(s, {"Tab"});
    s.push_back(appgui::ScriptWait([&app] { return app.Shown(); }));
    s.push_back(appgui::ScriptRun([&app] {
      app.sideShown = app.Bench()->GetSide();
      const CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
      app.panelsHiddenWhileShown = states != nullptr && states->ArePanelsHidden() != 0;
    }));
    Click(s, [&app] { return app.At(wbi::kCollapse); });
    s.push_back(appgui::ScriptWait([&app] { return app.Bench()->IsCollapsed() != 0; }));
    s.push_back(appgui::ScriptRun([&app] {
      // The frame stands wholly above the window's top edge.
      app.collapsed = app.W(wbi::kFrame)->GetContentBounds().bottom <= 0;
    }));
    Click(s, [&app] { return app.At(wbi::kExpand); });
    s.push_back(appgui::ScriptWait([&app] { return app.Bench()->IsCollapsed() == 0; }));
    s.push_back(appgui::ScriptRun(
        [&app] { app.expanded = app.W(wbi::kFrame)->GetContentBounds().top == 0; }));
    s.push_back(appgui::ScriptMove([&app] { return app.At(wbi::kItemRegion); }));
    s.push_back(appgui::ScriptPause(5));
    // A notch away from the user (-120) pages forward.
    s.push_back(appgui::ScriptButton(4, true));
    s.push_back(appgui::ScriptButton(4, false));
    s.push_back(appgui::ScriptWait([&app] { return app.Bench()->GetItemPage() == 1; }));
    s.push_back(appgui::ScriptRun([&app] { app.paged = app.Bench()->GetItemPages() > 1; }));
    s.push_back(appgui::ScriptMove([&app] {
      IPoint origin{};
      app.Main()->ClientToScreen(origin);
      return IPoint{origin.x + 300, origin.y + 300};
    }));
    appgui::ScriptTap(s, {"Tab"});
    s.push_back(appgui::ScriptWait([&app] { return !app.Shown(); }));
    s.push_back(appgui::ScriptRun([&app] {
      const CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
      app.hiddenAgain =
          states != nullptr && states->ArePanelsHidden() == 0 && app.Bench() != nullptr;
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
    pinned = app.pinned;
    side = app.sideShown;
    hidden = app.panelsHiddenWhileShown;
    collapsed = app.collapsed;
    expanded = app.expanded;
    paged = app.paged;
    gone = app.hiddenAgain;
  }
  EXPECT_FALSE(timedOut) << "the script stood still at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_EQ(pinned, 60);
  EXPECT_EQ(side, 1u);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(collapsed);
  EXPECT_TRUE(expanded);
  EXPECT_TRUE(paged);
  EXPECT_TRUE(gone);
}

TEST(WorkbenchWindowGui, DragTheSizeHoldTheWellAndOpenAPanelFromTheBar) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  float before = -1.0f, after = -1.0f;
  bool floating = false, popup = false, underBar = false, moved = false, docked = false;
  uint64_t first = 0;
  appgui::OwnLockFolder lockFolder;
  {
    WorkbenchApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    s.push_back(appgui::ScriptMove([&app] {
      IPoint origin{};
      app.Main()->ClientToScreen(origin);
      return IPoint{origin.x + 300, origin.y + 300};
    }));
    appgui::ScriptTap(s, {"Tab"});
    s.push_back(appgui::ScriptWait([&app] { return app.Shown(); }));
    s.push_back(appgui::ScriptRun([&] {
      before = app.ToolSize();
      app.PinPresets(3);
      first = app.Bench()->ObjectItems()[0]->GetWidget()->GetUserData(0);
    }));
    // The size read-out dragged 40 pixels to the right, a few pixels a step.
    s.push_back(appgui::ScriptMove([&app] { return app.At(wbi::kSizeReadout); }));
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptButton(1, true));
    for (int dx = 4; dx <= 40; dx += 4) {
      s.push_back(appgui::ScriptPause(15));
      s.push_back(appgui::ScriptMove([&app, dx] {
        IPoint p = app.At(wbi::kSizeReadout);
        return IPoint{p.x + dx, p.y};
      }));
    }
    s.push_back(appgui::ScriptPause(15));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptWait([&] { return app.ToolSize() > before; }));
    s.push_back(appgui::ScriptRun([&] { after = app.ToolSize(); }));
    // The first item dragged past the middle of the third: it goes last.
    s.push_back(appgui::ScriptMove(
        [&app] { return app.AtWidget(app.Bench()->ObjectItems()[0]->GetWidget()); }));
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptButton(1, true));
    for (int step = 1; step <= 12; ++step) {
      s.push_back(appgui::ScriptPause(15));
      s.push_back(appgui::ScriptMove([&app, step] {
        CWidget* item = app.Bench()->ObjectItems()[0]->GetWidget();
        const IPoint from = app.AtWidget(item);
        // Two and a half cells and 6 pixels along, in twelve steps.
        const int32_t to = item->GetWidth() * 5 / 2 + 6;
        return IPoint{from.x + to * step / 12, from.y};
      }));
    }
    s.push_back(appgui::ScriptPause(15));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptWait([&] {
      const auto& items = app.Bench()->ObjectItems();
      return items.Count() == 3 && items[2]->GetWidget()->GetUserData(0) == first;
    }));
    s.push_back(appgui::ScriptRun([&] { moved = true; }));
    // The toolbox button: its panel as a pop-up under the top bar.
    Click(s, [&app] { return app.At(150429); });
    s.push_back(appgui::ScriptWait([&app] { return app.ShownPane(150550) != nullptr; }));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* pane = app.ShownPane(150550);
      popup = pane->popup != 0;
      const IRect bounds = pane->GetTransformWidget()->GetOuterBounds();
      underBar = (bounds.top + bounds.bottom) / 2 > app.Bench()->GetRootWidget()->GetHeight();
    }));
    // Escape closes the pop-up.
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return app.ShownPane(150550) == nullptr; }));
    // The well held: the floating colour picker opens before the release.
    s.push_back(appgui::ScriptMove([&app] { return app.At(wbi::kColourWell); }));
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptWait([&app] { return app.ShownPane(122200) != nullptr; }));
    s.push_back(appgui::ScriptRun([&] { floating = true; }));
    s.push_back(appgui::ScriptButton(1, false));
    appgui::ScriptTap(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] { return app.ShownPane(122200) == nullptr; }));
    // The bar menu: its last four entries are the sides, and "Dock on the Left" is the fourth
    // from the end.
    Click(s, [&app] { return app.At(wbi::kBarMenu); });
    s.push_back(appgui::ScriptWait(
        [] { return static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).PopupMenuOpen(); }));
    s.push_back(appgui::ScriptPause(50));
    for (int i = 0; i < 4; ++i) {
      appgui::ScriptTap(s, {"Up"});
      s.push_back(appgui::ScriptPause(10));
    }
    appgui::ScriptTap(s, {"Return"});
    s.push_back(appgui::ScriptWait([&app] { return app.Bench()->GetSide() == wbi::kSideLeft; }));
    s.push_back(appgui::ScriptRun([&] { docked = true; }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  EXPECT_FALSE(timedOut) << "the script stood still at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_GE(before, 0.0f);
  // 40 pixels less the 3-pixel dead zone: 18 hundredths, as far as the tool's range allows.
  EXPECT_GT(after, before);
  EXPECT_LE(after, before + 0.185f);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(floating);
  EXPECT_TRUE(popup);
  EXPECT_TRUE(underBar);
  EXPECT_TRUE(docked);
}

}  // namespace
}  // namespace workbenchwindowgui
