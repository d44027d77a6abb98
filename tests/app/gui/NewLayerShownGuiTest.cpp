// A layer the sticker spray or the paint tube makes current shows as current in the layer
// panel, in the program's own window driven through the X test extension: a stroke of the oil
// brush paints the first layer, F7 shows the panel, the spray chosen in the tool picker sprays
// stickers onto a sticker layer it makes, and the tube chosen there squeezes paint onto a paint
// layer it makes in turn. After each, the panel marks the new layer's row and that row's
// thumbnail shows what was laid there (its stroke's end once refreshed the first layer's).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LayerPanelRows.h"
#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "engine/layers/base/CLayerBase.h"
#include "framework/core/Geometry.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/pods/PodIds.h"

namespace newlayershowngui {

constexpr uint64_t kNewLayerTimeout = 120'000'000;
constexpr uint32_t kLayerPanel = 113001u;
constexpr uint32_t kToolPicker = 109200u;
constexpr uint32_t kSprayCell = 109270u;
constexpr uint32_t kTubeCell = 109274u;

class NewLayerApp final : public appgui::WindowScriptApp {
 public:
  NewLayerApp() : WindowScriptApp(kNewLayerTimeout) {
    sleepMsPerPass = 2;
    stepInMouseLoops = true;
  }
  IPoint OnCanvas(int32_t x, int32_t y) {
    CCanvas* canvas = Canvas();
    if (canvas == nullptr || Main() == nullptr) return {-1, -1};
    const FPoint c = canvas->CanvasToView(
        FPoint{float(canvas->GetWidth() / 2 + x), float(canvas->GetHeight() / 2 + y)});
    const IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
    IPoint origin{};
    Main()->ClientToScreen(origin);  // the client's origin on the screen
    return {origin.x + p.x, origin.y + p.y};
  }
  CKV3Pane* Shown(uint32_t id) {
    auto* pane = dynamic_cast<CKV3Pane*>(GetUiManager()->GetPanel(id, nullptr, 0, nullptr));
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
                   pane->GetTransformWidget()->IsVisible() != 0
               ? pane
               : nullptr;
  }
  IPoint ToolCell(uint32_t cell) {
    CKV3Pane* picker = Shown(kToolPicker);
    CWidget* root = picker != nullptr ? picker->GetRootWidget() : nullptr;
    CWidget* widget = root != nullptr ? root->FindChildById(cell) : nullptr;
    return widget != nullptr ? appgui::PaneScreenPoint(*picker, widget) : IPoint{-1, -1};
  }
  CKV3LayerPane* Panel() { return dynamic_cast<CKV3LayerPane*>(Shown(kLayerPanel)); }
  int32_t LayerCount() { return Canvas()->GetLayerManager().GetLayerCount(); }
  int32_t Current() { return Canvas()->GetLayerManager().GetCurrentIndex(); }
  int32_t MarkedRow() { return layerpanelrows::MarkedRow(Panel()); }
  // However faint: stickers are small in a thumbnail.
  int ColouredInRow(int32_t index) {
    return layerpanelrows::ColouredPixels(layerpanelrows::RowThumbnail(Panel(), index), 12);
  }

 protected:
  bool Ready() override {
    if (ready_) return true;
    ready_ = ToolCell(kSprayCell).x >= 0;
    return ready_;
  }

 private:
  bool ready_ = false;
};

void Stroke(std::vector<appgui::ScriptStep>& s, NewLayerApp& app, int32_t y) {
  s.push_back(appgui::ScriptMove([&app, y] { return app.OnCanvas(-250, y); }));
  s.push_back(appgui::ScriptButton(1, true));
  for (int i = 1; i <= 14; ++i)
    s.push_back(appgui::ScriptMove([&app, i, y] { return app.OnCanvas(-250 + i * 20, y); }));
  s.push_back(appgui::ScriptButton(1, false));
  s.push_back(appgui::ScriptPause(30));
}

struct Seen {
  int32_t layers = 0, current = -1, marked = -1, type = -1, coloured = -1;
};

TEST(NewLayerShownGui, TheSprayAndTheTubeMakeALayerThePanelShowsAsCurrent) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  Seen seen[2];
  std::vector<uint32_t> shot;
  int sw = 0, sh = 0;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    NewLayerApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    Stroke(s, app, -150);  // the oil brush on the first layer
    appgui::ScriptTap(s, {"F7"});
    s.push_back(appgui::ScriptWait([&app] { return app.Panel() != nullptr; }));
    s.push_back(appgui::ScriptPause(20));
    const uint32_t cells[2] = {kSprayCell, kTubeCell};
    for (int i = 0; i < 2; ++i) {
      appgui::ScriptClick(s, [&app, cell = cells[i]] { return app.ToolCell(cell); });
      Stroke(s, app, i == 0 ? 50 : -50);
      s.push_back(appgui::ScriptPause(30));
      s.push_back(appgui::ScriptRun([&app, &seen, i] {
        seen[i] = {app.LayerCount(), app.Current(), app.MarkedRow(),
                   app.Canvas()->GetLayerManager().GetCurrentLayer()->GetType(),
                   app.ColouredInRow(app.Current())};
      }));
    }
    s.push_back(appgui::ScriptRun([&] { (void)app.Capture(shot, sw, sh); }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  appgui::SaveClientShot(shot, sw, sh, "new-layer-shown.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  const int32_t types[2] = {kLayerSticker, kLayerPaint};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the spray" : "the tube");
    EXPECT_EQ(seen[i].layers, 2 + i) << "no new layer";
    EXPECT_EQ(seen[i].current, 1 + i);
    EXPECT_EQ(seen[i].type, types[i]);
    EXPECT_EQ(seen[i].marked, seen[i].current) << "the panel marks another row";
    EXPECT_GT(seen[i].coloured, 0) << "the current row's thumbnail shows nothing laid";
  }
}

}  // namespace newlayershowngui
