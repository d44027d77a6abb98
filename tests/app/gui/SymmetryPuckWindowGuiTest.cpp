// The symmetry puck in the program's own window, driven through the X test extension: turned on
// from the Canvas menu's command, the puck stands in the main window (no window of its own) on
// the symmetry centre, and a press on it dragged 60 pixels right and 40 down moves the centre
// there, the puck staying under the pointer.
#include <gtest/gtest.h>

#include <cmath>

#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"

namespace puckwindowgui {

constexpr uint64_t kTimeout = 120'000'000;
constexpr uint32_t kToggleSymmetry = 0xB2DFA150u;

// Adds to the scripted app the readings the test compares: where the puck is and where the
// symmetry centre is, both in backdrop pixels, and the puck's middle on the screen for the pointer
// to aim at.
class PuckApp final : public appgui::WindowScriptApp {
 public:
  PuckApp() : WindowScriptApp(kTimeout) {
    sleepMsPerPass = 2;
    // The script must go on stepping while a press runs its own mouse loop, or the drag's moves
    // and the release would not come during the press.
    stepInMouseLoops = true;
  }
  // Looked up afresh on each call; null when the panel is missing or is of another type.
  CKV4SymmetryPuck* Puck() {
    return dynamic_cast<CKV4SymmetryPuck*>(
        GetUiManager()->GetPanel(static_cast<PaneId>(puck_ids::kPane), nullptr, 0, nullptr));
  }
  // Tests each pointer before using it, so the script can poll this before the puck exists.
  bool PuckShown() {
    CKV4SymmetryPuck* puck = Puck();
    return puck != nullptr && puck->GetTransformWidget() != nullptr &&
           puck->GetTransformWidget()->IsVisible() != 0;
  }
  // The puck's middle on the screen: its place in the backdrop from the main window's corner.
  IPoint PuckOnScreen() {
    IPoint at{};
    // {0, 0} here means there is no puck to point at.
    if (Main() == nullptr || !PuckShown()) return at;
    // Turns {0, 0} into the client area's corner on the screen: with a corner of (100, 50), a
    // centre of (200.4, 150.6) gives (300, 201).
    Main()->ClientToScreen(at);
    const FPoint c = Puck()->GetTransformWidget()->GetCentre();
    return {at.x + static_cast<int32_t>(std::lround(c.x)),
            at.y + static_cast<int32_t>(std::lround(c.y))};
  }
  // The symmetry centre in the backdrop's pixels, through the canvas's view.
  FPoint CentreInBackdrop() {
    CCanvas* canvas = GetEngine() != nullptr ? GetEngine()->GetCanvas() : nullptr;
    if (canvas == nullptr) return {};
    // The centre is a fraction of the canvas's size: 0.5 on a canvas 800 wide is canvas pixel 400.
    const FPoint centre = GetEngine()->GetSymmetry().GetCentre();
    const FPoint view =
        canvas->CanvasToView(FPoint{centre.x * static_cast<float>(canvas->GetWidth()),
                                    centre.y * static_cast<float>(canvas->GetHeight())});
    // LocalToRoot is given whole pixels, so the result can be half a pixel off on each axis.
    IPoint p{static_cast<int32_t>(std::lround(view.x)), static_cast<int32_t>(std::lround(view.y))};
    canvas->GetViewWidget()->LocalToRoot(p);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
  }

 protected:
  bool Ready() override { return GetUiManager() != nullptr && GetEngine() != nullptr; }
};

TEST(SymmetryPuckWindowGui, ThePuckStandsOnTheCentreAndADragMovesIt) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  // Starts as true so that a script stopped before its reading fails the check instead of passing
  // it.
  bool ownWindow = true;
  IPoint pressed{}, landed{};
  FPoint centreBefore{}, centreAfter{}, puckBefore{}, puckAfter{};
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    // The app lives in its own block, so it is destroyed before EndSession, while the input it
    // borrows from `start` outlives it.
    PuckApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun(
        [&app] { (void)app.GetUiManager()->HandleCommand(kToggleSymmetry, nullptr, nullptr); }));
    // The readings below use Puck() without a null test, so they must come after this wait.
    s.push_back(appgui::ScriptWait([&app] { return app.PuckShown(); }));
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&] {
      ownWindow = app.Puck()->GetPaneWindow() != nullptr;
      pressed = app.PuckOnScreen();
      centreBefore = app.CentreInBackdrop();
      puckBefore = app.Puck()->GetTransformWidget()->GetCentre();
    }));
    // `pressed` is still {0, 0} while the script is being built; the lambda reads it when the step
    // runs.
    s.push_back(appgui::ScriptMove([&] { return pressed; }));
    s.push_back(appgui::ScriptPause(5));
    s.push_back(appgui::ScriptButton(1, true));
    for (int i = 1; i <= 10; ++i) {
      // `i` is copied because the loop is over before the steps run. Each point is counted from
      // `pressed`, so the tenth lands exactly 60 right and 40 down.
      s.push_back(appgui::ScriptMove([&, i] {
        return IPoint{pressed.x + 6 * i, pressed.y + 4 * i};
      }));
      s.push_back(appgui::ScriptPause(3));
    }
    s.push_back(appgui::ScriptButton(1, false));
    // A reading taken while the puck still glides would catch it short of its resting place.
    s.push_back(appgui::ScriptWait([&app] { return !app.Puck()->IsGliding(); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] {
      landed = app.PuckOnScreen();
      centreAfter = app.CentreInBackdrop();
      puckAfter = app.Puck()->GetTransformWidget()->GetCentre();
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    // Copied out because the app is gone by the time the expectations run.
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  EXPECT_FALSE(ownWindow) << "the puck has a window of its own";
  EXPECT_NEAR(puckBefore.x, centreBefore.x, 1.0f);
  EXPECT_NEAR(puckBefore.y, centreBefore.y, 1.0f);
  // Before and after are each rounded to whole pixels, so their difference alone can be one pixel
  // off.
  EXPECT_NEAR(centreAfter.x - centreBefore.x, 60.0f, 2.0f);
  EXPECT_NEAR(centreAfter.y - centreBefore.y, 40.0f, 2.0f);
  EXPECT_NEAR(puckAfter.x, centreAfter.x, 1.0f);
  EXPECT_NEAR(puckAfter.y, centreAfter.y, 1.0f);
  EXPECT_NEAR(landed.x, pressed.x + 60, 2);
  EXPECT_NEAR(landed.y, pressed.y + 40, 2);
}

}  // namespace puckwindowgui
