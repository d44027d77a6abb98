// The sticker spray in the program's own window, driven through the X test extension: the tool
// is chosen by the engine's message, as the toolbox does, and a drag across the canvas sprays
// stickers along the pointer's way onto a sticker layer that the stroke makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ClientShot.h"
#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace spraygui {

constexpr uint64_t kSprayGuiTimeout = 60'000'000;

// A pointer move (canvas pixels from the canvas's centre), a press or release, or a reading.
struct SprayStep {
  enum Kind { kMove, kButton, kRun, kPause } kind;
  IPoint at{};
  bool down = false;
  std::function<void()> run = nullptr;
};

class SprayApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    Advance();
    return ticked;
  }
  // The drag runs its own loop and ticks the application: the script goes on inside it.
  gCStatus TickOnce() override {
    const gCStatus ticked = CDWXApp::TickOnce();
    Advance();
    return ticked;
  }

  CCanvas* Canvas() {
    CDWXBackbone* engine = GetEngine();
    return engine ? engine->GetCanvas() : nullptr;
  }
  CStickerLayer* Stickers() {
    CCanvas* canvas = Canvas();
    return canvas ? dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer())
                  : nullptr;
  }

  bool Capture(std::vector<uint32_t>& pixels, int& w, int& h) {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    return main && gtk.CaptureClient(main->GetHandle(), pixels, w, h);
  }

  XTestInput* input = nullptr;
  std::vector<SprayStep> script;
  bool timedOut = false;
  bool finished = false;

 private:
  void Advance() {
    if (busy_) return;
    busy_ = true;
    Step();
    busy_ = false;
  }
  void Finish(CWinWindow* main) {
    closing_ = true;
    input->Button(1, false);
    GetEngine()->GetProjectInfo().modified = 0;  // closes without asking to save
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
  }
  void Step() {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CCanvas* canvas = GetEngine() ? Canvas() : nullptr;
    if (main == nullptr || closing_ || canvas == nullptr || canvas->GetViewWidget() == nullptr)
      return;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    if (started_ == 0) started_ = plat::MicroClock();
    if (plat::MicroClock() - started_ > kSprayGuiTimeout) {
      timedOut = true;
      return Finish(main);
    }
    if (++idles_ < 30) return;
    if (waiting_) {
      int x = 0, y = 0;
      if (!gtk.GetPointerPosition(x, y) || x != waitX_ || y != waitY_) return;
      waiting_ = false;
      settle_ = 3;
    }
    if (settle_ > 0) {
      --settle_;
      return;
    }
    if (next_ >= script.size()) {
      finished = true;
      return Finish(main);
    }
    const SprayStep s = script[next_++];
    switch (s.kind) {
      case SprayStep::kMove: {
        const FPoint c = canvas->CanvasToView(FPoint{float(canvas->GetWidth() / 2 + s.at.x),
                                                     float(canvas->GetHeight() / 2 + s.at.y)});
        IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
        IPoint origin{0, 0};
        main->ClientToScreen(origin);
        p = {p.x + origin.x, p.y + origin.y};
        waitX_ = p.x;
        waitY_ = p.y;
        waiting_ = true;
        input->MoveTo(p.x, p.y);
        break;
      }
      case SprayStep::kButton:
        input->Button(1, s.down);
        settle_ = 3;
        break;
      case SprayStep::kRun:
        s.run();
        break;
      case SprayStep::kPause:
        settle_ = s.at.x;
        break;
    }
  }
  uint64_t started_ = 0;
  size_t next_ = 0;
  int32_t idles_ = 0;
  bool busy_ = false, closing_ = false, waiting_ = false;
  int waitX_ = 0, waitY_ = 0;
  int settle_ = 0;
};

SprayStep MoveTo(int32_t x, int32_t y) { return {SprayStep::kMove, {x, y}}; }
SprayStep Press(bool down) { return {SprayStep::kButton, {}, down}; }
SprayStep Reading(std::function<void()> f) { return {SprayStep::kRun, {}, false, f}; }
SprayStep Pause(int32_t passes) { return {SprayStep::kPause, {passes, 0}}; }

struct Placed {
  FPoint position;
};

TEST(SprayWindowGui, ADragSpraysStickersAlongThePointersWay) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::vector<Placed> placed;
  int32_t layersBefore = -1, layersAfter = -1, width = 0, height = 0;
  bool timedOut = false, finished = false, shotTaken = false;
  std::vector<uint32_t> shot;
  int shotW = 0, shotH = 0;
  appgui::OwnLockFolder lockFolder;
  {
    SprayApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    // Presses in the first seconds after start-up never reach the canvas: the stroke waits
    // until the program has settled.
    s.push_back(Pause(400));
    s.push_back(Reading([&app, &layersBefore, &width, &height] {
      CCanvas* canvas = app.Canvas();
      layersBefore = canvas->GetLayerManager().GetLayerCount();
      width = canvas->GetWidth();
      height = canvas->GetHeight();
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolStickerGun, 1);
    }));
    // From left of the centre to right of it, in steps of a few pixels, so the tool's loop sees
    // the pointer on its way; the pointer rests over the canvas before the press.
    s.push_back(MoveTo(-118, 0));
    s.push_back(MoveTo(-120, 0));
    s.push_back(Press(true));
    for (int i = 1; i <= 24; ++i) s.push_back(MoveTo(-120 + 10 * i, 0));
    s.push_back(Press(false));
    s.push_back(Reading([&app, &placed, &layersAfter] {
      CCanvas* canvas = app.Canvas();
      layersAfter = canvas->GetLayerManager().GetLayerCount();
      if (CStickerLayer* layer = app.Stickers())
        for (int32_t i = 0; i < layer->GetStickerCount(); ++i)
          if (const PlacedSticker* sticker = layer->GetSticker(i))
            placed.push_back({sticker->position});
    }));
    s.push_back(Pause(30));
    s.push_back(Reading([&app, &shot, &shotW, &shotH, &shotTaken] {
      shotTaken = app.Capture(shot, shotW, shotH);
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  if (shotTaken) appgui::SaveClientShot(shot, shotW, shotH, "spray-window-stroke.png");
  // A new painting's one empty layer is taken by the stroke, or a layer is added: either way
  // the painting holds at most one more layer than before.
  EXPECT_GE(layersAfter, layersBefore);
  EXPECT_LE(layersAfter, layersBefore + 1);
  ASSERT_GE(placed.size(), 3u) << "the drag reached the spray as too few samples";
  // The first sticker of a stroke has no scatter: it stands at the press, within less than one
  // of the drag's 10-pixel steps (runs saw it 2.5 to 5.5 pixels along the way).
  const float cx = float(width / 2), cy = float(height / 2);
  EXPECT_NEAR(placed[0].position.x, cx - 120.0f, 8.0f);
  EXPECT_NEAR(placed[0].position.y, cy, 2.0f);
  // The rest follow the pointer's way to its end, never at the canvas's corner.
  float minX = placed[0].position.x, maxX = minX;
  for (const Placed& p : placed) {
    minX = std::min(minX, p.position.x);
    maxX = std::max(maxX, p.position.x);
    EXPECT_GT(p.position.x, 1.0f);
    EXPECT_GT(p.position.y, 1.0f);
  }
  EXPECT_GT(maxX - minX, 160.0f) << "the stickers cover the drag, not one spot";
}

}  // namespace spraygui
