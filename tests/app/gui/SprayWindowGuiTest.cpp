// The sticker spray in the program's own window, driven through the X test extension: the tool
// is chosen by the engine's message, as the toolbox does, and a drag across the canvas sprays
// stickers along the pointer's way onto a sticker layer that the stroke makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "CanvasScriptApp.h"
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

using SprayApp = appgui::CanvasScriptApp;
using appgui::MoveTo;
using appgui::Pause;
using appgui::Press;
using appgui::Reading;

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
          if (const PlacedSticker* sticker = layer->GetPlacedSticker(i))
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
  // The first sticker of a stroke has no scatter: it stands at the stroke's first step, which
  // the stepping puts one dab spacing along the curve from the press (2.5 to 5.5 pixels for the
  // sizes the pressure gives), within one of the drag's 10-pixel steps.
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
  // Along the whole drag: the release lays whatever the moves had not stepped yet, however few
  // moves a loaded machine handed over. The last sticker stands within a spacing and its
  // scatter of the release (idle runs spread 222-227 pixels of the 240).
  EXPECT_GT(maxX - minX, 200.0f) << "the stickers cover the drag: " << placed.size() << " from "
                                 << minX - (cx - 120.0f) << " to " << maxX - (cx - 120.0f)
                                 << " of 240";
}

}  // namespace spraygui
