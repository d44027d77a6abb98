// The tool settings panel in the program's own window, for every tool: the panel opened by its
// command, then each of the tool pod's twenty buttons clicked at the X server; for each tool every
// slider and toggle of the panel carries its own label, and the panel's picture is kept, side by
// side, for a person to look at.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlKind.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/pods/CKV3PodToolPicker.h"
#include "ui/pods/PodIds.h"

namespace toolsettingswindowgui {
namespace {

// Queues a mouse script and lets the running program play it, collecting results that are checked
// only after Run returns. SettingsApp finds the live panes afresh on each call, so its helpers can
// be polled while the program is still building its windows. For each button the script moves,
// presses, releases and pauses, then one step records the tool id, the unlabelled controls and a
// capture of the panel. Those records live in the test's locals, which the steps reach by
// reference. The captures are finally pasted into one image.
constexpr uint32_t kSettingsPane = 150200u;
constexpr uint32_t kToggleLabel = 150301u;
constexpr uint32_t kSliderLabel = 150321u;

class SettingsApp final : public appgui::WindowScriptApp {
 public:
  SettingsApp() : WindowScriptApp(120'000'000) { sleepMsPerPass = 2; }
  CKV3Pane* Pane(uint32_t id) {
    return GetUiManager() != nullptr
               ? dynamic_cast<CKV3Pane*>(GetUiManager()->GetPanel(id, nullptr, 0, nullptr))
               : nullptr;
  }
  CKV3ToolSettingsPane* Settings() {
    return dynamic_cast<CKV3ToolSettingsPane*>(Pane(kSettingsPane));
  }
  CKV3PodToolPicker* Picker() {
    return dynamic_cast<CKV3PodToolPicker*>(Pane(pod_id::kToolPickerPane));
  }
  // Wait condition for the script: the pane must be flagged open and its transform widget must be
  // visible, since either can be missing while the panel is still being put up.
  bool Shows(uint32_t id) {
    CKV3Pane* pane = Pane(id);
    return pane != nullptr && pane->open != 0 && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0;
  }
  // Gives (-1, -1) without a picker. The script calls it when the move step runs, so the point
  // follows where the pod stands at that moment.
  IPoint ToolButton(uint32_t widgetId) {
    CKV3PodToolPicker* picker = Picker();
    CWidget* button = picker != nullptr && picker->GetRootWidget() != nullptr
                          ? picker->GetRootWidget()->FindChildById(widgetId)
                          : nullptr;
    return picker != nullptr ? appgui::PaneScreenPoint(*picker, button) : IPoint{-1, -1};
  }
  uint32_t ToolId() {
    return GetEngine() != nullptr && GetEngine()->GetCurrentTool() != nullptr
               ? GetEngine()->GetCurrentTool()->GetToolId()
               : 0;
  }
  // The panel's sliders and toggles whose label reads nothing or a missing entry.
  std::vector<uint32_t> Unlabelled() {
    // Holds control ids. With no settings pane the loop never runs and the list stays empty.
    std::vector<uint32_t> out;
    CKV3ToolSettingsPane* pane = Settings();
    for (int32_t i = 0; pane != nullptr && i < pane->PropertyControls().Count(); ++i) {
      CKV2Control* control = pane->PropertyControls().GetAtChecked(i);
      if (control == nullptr || control->GetWidget() == nullptr) continue;
      const ControlKind kind = control->GetKind();
      if (kind != ControlKind::kSlider && kind != ControlKind::kToggle) continue;
      auto* label = dynamic_cast<CTxWidget*>(control->GetWidget()->FindChildById(
          kind == ControlKind::kSlider ? kSliderLabel : kToggleLabel));
      // Stays empty when the control has no label widget of the expected id, so a missing label is
      // reported just like a blank one.
      gCString text;
      if (label != nullptr) label->GetText(text);
      // The emptiness test comes first, so CharAt(0) is reached only when there is a character to
      // read.
      if (text.IsEmpty() || text.CharAt(0) == u'%') out.push_back(control->GetControlId());
    }
    return out;
  }
  struct Shot {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
  };
  // Captures the pane's own palette window, not the main one. Without such a window the shot stays
  // 0 by 0 and takes no room in the joined picture.
  Shot ShootSettings() {
    Shot shot;
    CKV3Pane* pane = Settings();
    CPaletteWindow* own = pane != nullptr ? pane->GetPaletteWindow() : nullptr;
    if (own != nullptr) (void)Gtk().CaptureClient(own->GetHandle(), shot.pixels, shot.w, shot.h);
    return shot;
  }
};

TEST(ToolSettingsWindowGui, EveryToolsSlidersAndTogglesCarryTheirLabels) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  // The order matters to the session helper: BeforeApp comes ahead of the app's construction,
  // AppMade after it, and the input is handed over before Run plays any step.
  start.BeforeApp();
  SettingsApp app;
  start.AppMade();
  app.input = &start.Input();
  const uint32_t toggleSettings = FindCommandByName(gCString(u"Toggle Settings Panel"));
  ASSERT_NE(toggleSettings, kNoCommand);
  std::set<uint32_t> tools;
  std::vector<std::string> unlabelled;
  std::vector<SettingsApp::Shot> shots;
  // Nothing pushed here happens yet; the steps are played inside Run, so whatever they capture by
  // reference must live until it returns.
  auto& s = app.script;
  // The panel opens at the pointer: well away from the tool pod.
  s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(300, -250); }));
  s.push_back(appgui::ScriptRun(
      [&] { (void)app.GetUiManager()->HandleCommand(toggleSettings, nullptr, nullptr); }));
  s.push_back(appgui::ScriptWait([&] { return app.Shows(kSettingsPane); }));
  s.push_back(appgui::ScriptPause(20));
  for (uint32_t button = CKV3PodToolPicker::kFirstButton; button <= CKV3PodToolPicker::kLastButton;
       ++button) {
    // The button is captured by value: the loop has moved on and its variable is gone by the time
    // the step runs.
    s.push_back(appgui::ScriptMove([&app, button] { return app.ToolButton(button); }));
    s.push_back(appgui::ScriptPause(5));
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptPause(3));
    s.push_back(appgui::ScriptButton(1, false));
    // Leaves the program some passes to change tool and rebuild the panel before the next step
    // reads both.
    s.push_back(appgui::ScriptPause(25));
    s.push_back(appgui::ScriptRun([&] {
      tools.insert(app.ToolId());
      for (uint32_t id : app.Unlabelled())
        unlabelled.push_back("tool " + std::to_string(app.ToolId()) + ", property " +
                             std::to_string(id));
      shots.push_back(app.ShootSettings());
    }));
  }
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  // The set keeps distinct ids, so with twenty buttons the check still holds if two of them add no
  // new id.
  EXPECT_GE(tools.size(), 18u) << "the pod's buttons chose their tools";
  std::string report;
  for (const std::string& u : unlabelled) report += u + "\n";
  EXPECT_TRUE(unlabelled.empty()) << report;
  // Every tool's panel side by side, in the order of the pod's buttons.
  int width = 0, height = 0;
  // Widths add up and the tallest shot sets the height: shots of 200x300 and 250x280 need a
  // 450x300 picture.
  for (const SettingsApp::Shot& shot : shots) {
    width += shot.w;
    height = std::max(height, shot.h);
  }
  // Zero width means that no shot was captured, and there would be nothing to save.
  ASSERT_GT(width, 0);
  // Filled with one opaque colour, which stays visible below the shots that are shorter than the
  // tallest.
  std::vector<uint32_t> all(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF3A4252u);
  int x0 = 0;
  // x0 is the left edge of the current shot. For the 250-wide second shot above, x0 is 200, so its
  // pixel (5, 1) is read at 1 * 250 + 5 = 255 and written at 1 * 450 + 205 = 655.
  for (const SettingsApp::Shot& shot : shots) {
    for (int y = 0; y < shot.h; ++y)
      for (int x = 0; x < shot.w; ++x)
        all[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0 + x)] =
            shot.pixels[static_cast<size_t>(y * shot.w + x)];
    x0 += shot.w;
  }
  appgui::SaveClientShot(all, width, height, "tool-settings-every-tool.png");
}

}  // namespace
}  // namespace toolsettingswindowgui
