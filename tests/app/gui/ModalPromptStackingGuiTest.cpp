// A prompt stays above the panes raised after it, in the program's own window driven through the
// X test extension on a display without a window manager: the layer panel opens, a notice comes
// up, and the panel is moved over the notice's button and raised, as the end of a pane's fade
// raises it. The notice still stands over the panel on the server, and a click on its button
// reaches it and closes it; covered, it took every click unseen until Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "ui/panes/CKV3YesNoDialog.h"
// The X headers last: their macros (None, Bool, Status) break what is included after them.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace modalpromptstackinggui {

constexpr uint64_t kPromptTimeout = 60'000'000;
constexpr uint32_t kLayerPanelPane = 113001u;

// What the screen shows in a rectangle, opaque 0xFFRRGGBB row by row; empty when it cannot be read.
std::vector<uint32_t> ScreenArea(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column)
        pixels.push_back(0xFF000000u |
                         (static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

class PromptApp final : public appgui::WindowScriptApp {
 public:
  PromptApp() : WindowScriptApp(kPromptTimeout) { sleepMsPerPass = 2; }
  CKV3Pane* Pane(uint32_t id) {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
  }
  // Open, drawn and done fading in.
  CKV3Pane* Standing(uint32_t id) {
    CKV3Pane* pane = Pane(id);
    return pane != nullptr && pane->open != 0 && pane->GetTransformWidget() != nullptr &&
                   pane->GetTransformWidget()->IsVisible() != 0 && pane->GetFadeState() == -1 &&
                   pane->GetPaletteWindow() != nullptr
               ? pane
               : nullptr;
  }
  IPoint Button() {
    CKV3Pane* box = Standing(kYesNoDialogId);
    CWidget* button =
        box != nullptr ? box->GetRootWidget()->FindChildById(kYesNoFirstButton) : nullptr;
    return button != nullptr ? appgui::PaneScreenPoint(*box, button) : IPoint{-1, -1};
  }
  uint32_t SystemId(CKV3Pane* pane) {
    return pane != nullptr && pane->GetPaletteWindow() != nullptr
               ? Gtk().SystemWindowId(pane->GetPaletteWindow()->GetHandle())
               : 0u;
  }
};

TEST(ModalPromptStackingGui, APromptStaysAboveAPaneRaisedAfterItAndTakesTheClick) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  XTestInput& server = start.Input();
  int promptPlace = -1, panelPlace = -1;
  bool panelCoversButton = false, closedByClick = false;
  int32_t modalLeft = -1;
  uint64_t clickedAt = 0;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  std::vector<uint32_t> shot;
  int sw = 0, sh = 0;
  start.BeforeApp();
  {
    PromptApp app;
    start.AppMade();
    app.input = &server;
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&app] {
      (void)app.GetUiManager()->ShowPanel(static_cast<PaneId>(kLayerPanelPane), 0, nullptr, 0);
    }));
    s.push_back(appgui::ScriptWait([&app] { return app.Standing(kLayerPanelPane) != nullptr; }));
    s.push_back(appgui::ScriptRun(
        [&app] { (void)app.GetUiManager()->ShowNotWhileRecording(gCString(u"A notice")); }));
    s.push_back(appgui::ScriptWait([&app] { return app.Button().x >= 0; }));
    // The panel's top left corner just above and left of the notice's button, then raised.
    s.push_back(appgui::ScriptRun([&app] {
      const IPoint button = app.Button();
      CPaletteWindow* panel = app.Standing(kLayerPanelPane)->GetPaletteWindow();
      (void)panel->SetPosition(button.x - 40, button.y - 40, 1);
      panel->BringToTop();
    }));
    s.push_back(appgui::ScriptWait([&app] {
      CPaletteWindow* panel = app.Standing(kLayerPanelPane)->GetPaletteWindow();
      IPoint origin{};
      panel->ClientToScreen(origin);
      const IPoint button = app.Button();
      return origin.x == button.x - 40 && origin.y == button.y - 40;
    }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* panel = app.Standing(kLayerPanelPane);
      promptPlace = server.StackPlace(app.SystemId(app.Standing(kYesNoDialogId)));
      panelPlace = server.StackPlace(app.SystemId(panel));
      IRect r;
      panel->GetPaletteWindow()->GetClientRect(r);
      panelCoversButton = r.right - r.left > 60 && r.bottom - r.top > 60;
      // Around the button: the notice over the panel, as a person sees it.
      const IPoint button = app.Button();
      sw = 480;
      sh = 300;
      shot = ScreenArea(std::max(button.x - 240, 0), std::max(button.y - 150, 0), sw, sh);
      if (shot.empty()) sw = sh = 0;
    }));
    appgui::ScriptClick(s, [&app] { return app.Button(); });
    s.push_back(appgui::ScriptRun([&clickedAt] { clickedAt = plat::MicroClock(); }));
    // Swallowed, the click leaves the notice up: the wait ends after a while all the same.
    s.push_back(appgui::ScriptWait([&app, &clickedAt] {
      return app.Pane(kYesNoDialogId) == nullptr || app.Pane(kYesNoDialogId)->open == 0 ||
             plat::MicroClock() - clickedAt > 3'000'000;
    }));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* box = app.Pane(kYesNoDialogId);
      closedByClick = box == nullptr || box->open == 0;
      modalLeft = ModalWidgets().Count();
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  appgui::SaveClientShot(shot, sw, sh, "modal-prompt-stacking.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_TRUE(panelCoversButton) << "the panel is too small to cover the button";
  ASSERT_GE(promptPlace, 0);
  ASSERT_GE(panelPlace, 0);
  EXPECT_GT(promptPlace, panelPlace) << "the panel raised after the notice covers it";
  EXPECT_TRUE(closedByClick) << "the click on the notice's button did not reach it";
  EXPECT_EQ(modalLeft, 0) << "no modal entry outlives the notice";
}

}  // namespace modalpromptstackinggui
