// The keyboard shortcuts panel in the running program, driven through the X test extension:
// its command opens it, the add button of "Canvas Zoom In" opens the assign dialog, Ctrl+Shift+M
// typed there and Enter give the command the keys, and the panel closes with OK; the same keys
// in the main window then zoom the canvas in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "OwnLockFolder.h"
#include "WindowScriptApp.h"
#include "app/CDWXApp.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/ScopedEnvironment.h"
#include "ui/panels/KeyAssignDialog.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutsPane.h"
#include "ui/panes/CKV3YesNoDialog.h"

namespace shortcutswindowgui {
namespace {

namespace si = shortcut_ids;

constexpr uint64_t kShortcutsGuiTimeout = 90'000'000;
constexpr uint32_t kSetShortcutsCommand = 0xB2DFA0B9u;

class ShortcutsApp final : public appgui::WindowScriptApp {
 public:
  ShortcutsApp() : WindowScriptApp(kShortcutsGuiTimeout) { sleepMsPerPass = 2; }
  CKV3Pane* Pane(uint32_t id) {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
  }
  bool Shows(uint32_t id) {
    CKV3Pane* pane = Pane(id);
    return pane != nullptr && pane->GetRootWidget() != nullptr &&
           pane->GetRootWidget()->IsVisible() != 0;
  }
  CKV3KeyboardShortcutsPane* Shortcuts() {
    return dynamic_cast<CKV3KeyboardShortcutsPane*>(Pane(si::kPane));
  }
  // The screen point at the middle of a widget of a pane.
  IPoint MiddleIn(CKV3Pane* pane, CWidget* widget) {
    CWinWindow* main = Main();
    if (pane == nullptr || widget == nullptr || main == nullptr) return {-1, -1};
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane->GetRootWidget()) break;
    }
    CXFormWidget* transform = pane->GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    if (CPaletteWindow* own = pane->GetPaletteWindow())
      own->ClientToScreen(origin);
    else
      main->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  uint32_t BoundTo() {
    CKV3UIManager* ui = GetUiManager();
    auto* shortcuts =
        ui != nullptr ? dynamic_cast<CKV3ShortcutManager*>(ui->GetManager(UiManagerSlot::kShortcut))
                      : nullptr;
    if (shortcuts == nullptr) return kNoCommand;
    CShortcutKeyData probe;
    probe.key = 'M';
    probe.ctrl = 1;
    probe.shift = 1;
    return shortcuts->FindCommandForKey(probe);
  }
};

using appgui::ScriptStep;

void Click(std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

void CtrlShiftM(std::vector<ScriptStep>& s) {
  s.push_back(appgui::ScriptKey("Control_L", true));
  s.push_back(appgui::ScriptKey("Shift_L", true));
  s.push_back(appgui::ScriptKey("m", true));
  s.push_back(appgui::ScriptKey("m", false));
  s.push_back(appgui::ScriptKey("Shift_L", false));
  s.push_back(appgui::ScriptKey("Control_L", false));
}

TEST(ShortcutsWindowGui, AKeyAssignedInTheDialogRunsItsCommand) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  const uint32_t zoomIn = FindCommandByName(gCString(u"Canvas Zoom In"));
  ASSERT_NE(zoomIn, kNoCommand);
  uint32_t boundBefore = 0, boundAfter = 0;
  bool dialogShown = false, slotAdded = false, rowFound = false;
  float zoomBefore = 0, zoomAfter = 0;
  int64_t recordedKey = -2;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  appgui::OwnLockFolder lockFolder;
  {
    ShortcutsApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    s.push_back(appgui::ScriptRun([&] {
      boundBefore = app.BoundTo();
      (void)app.GetUiManager()->HandleCommand(kSetShortcutsCommand, nullptr, nullptr);
    }));
    s.push_back(appgui::ScriptWait([&] { return app.Shows(si::kPane); }));
    s.push_back(appgui::ScriptPause(20));
    Click(s, [&] {
      CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
      CWidget* row = pane != nullptr ? pane->FindRow(zoomIn) : nullptr;
      rowFound = row != nullptr;
      return app.MiddleIn(pane, row != nullptr ? row->FindChildById(si::kAddButton) : nullptr);
    });
    s.push_back(appgui::ScriptWait([&] { return app.Shows(si::kAssignDialog); }));
    s.push_back(appgui::ScriptRun([&] { dialogShown = true; }));
    s.push_back(appgui::ScriptPause(10));
    CtrlShiftM(s);
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* dialog = app.Pane(si::kAssignDialog);
      const CKV4DialogCustomData* key =
          dialog != nullptr ? dialog->FindCommandParam(si::kDataKey) : nullptr;
      recordedKey = key != nullptr ? key->value : -1;
    }));
    s.push_back(appgui::ScriptKey("Return", true));
    s.push_back(appgui::ScriptKey("Return", false));
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(si::kAssignDialog); }));
    s.push_back(appgui::ScriptRun([&] {
      CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
      for (int32_t i = 0; pane != nullptr && i < pane->Bindings().Count(); ++i)
        if (pane->Bindings().GetAtChecked(i)->command == zoomIn &&
            pane->Bindings().GetAtChecked(i)->key == 'M')
          slotAdded = true;
    }));
    s.push_back(appgui::ScriptPause(10));
    // A press on the panel after the dialog has closed does not reach it under Xvfb yet: OK is
    // given as the button's click gives it.
    s.push_back(appgui::ScriptRun([&] {
      if (CKV3KeyboardShortcutsPane* pane = app.Shortcuts()) (void)pane->Dismiss(kControlPaneOkId);
    }));
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(si::kPane); }));
    s.push_back(appgui::ScriptRun([&] {
      boundAfter = app.BoundTo();
      zoomBefore = app.Canvas()->GetZoom();
    }));
    s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
    s.push_back(appgui::ScriptPause(10));
    CtrlShiftM(s);
    s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() != zoomBefore; }));
    s.push_back(appgui::ScriptRun([&] { zoomAfter = app.Canvas()->GetZoom(); }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  session.reset();
  EXPECT_FALSE(timedOut) << "the script stood still at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_EQ(boundBefore, kNoCommand) << "Ctrl+Shift+M runs nothing by default";
  EXPECT_TRUE(rowFound);
  EXPECT_TRUE(dialogShown) << "the add button opened the assign dialog";
  EXPECT_EQ(recordedKey, 'M') << "the dialog took the keys";
  EXPECT_TRUE(slotAdded) << "Enter gave the command the keys";
  EXPECT_EQ(boundAfter, zoomIn) << "OK stored the binding";
  EXPECT_GT(zoomAfter, zoomBefore) << "the keys zoomed the canvas in";
}

}  // namespace
}  // namespace shortcutswindowgui
