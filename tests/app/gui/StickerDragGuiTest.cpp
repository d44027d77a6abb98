// Placed stickers dragged in the program's own window through the X test extension: with the
// rotate tool a press on a sticker and a drag a quarter of the way round its centre turn it,
// and with the zoom tool a drag to the right makes it larger. Neither drag is an undo step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CanvasScriptApp.h"
#include "OwnLockFolder.h"
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace stickerdraggui {

using DragApp = appgui::CanvasScriptApp;
using DragStep = appgui::CanvasStep;
using appgui::MoveTo;
using appgui::Pause;
using appgui::Press;
using appgui::Reading;

// A drag in steps of a few pixels, so the tool's loop sees the pointer on its way.
void Drag(std::vector<DragStep>& s, IPoint from, IPoint to) {
  // The pointer rests over the canvas first, so the press goes to the view under it.
  s.push_back(MoveTo(from.x + 2, from.y));
  s.push_back(MoveTo(from.x, from.y));
  s.push_back(Press(true));
  for (int i = 1; i <= 4; ++i)
    s.push_back(MoveTo(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4));
  s.push_back(Press(false));
}

struct Seen {
  FPoint position;
  float scale = 0.0f;
  float rotation = 0.0f;
  int32_t count = 0;
};

TEST(StickerDragGui, TheRotateToolTurnsAStickerAndTheZoomToolScalesIt) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::vector<Seen> seen;
  bool timedOut = false, finished = false, placed = false;
  appgui::OwnLockFolder lockFolder;
  {
    DragApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto note = [&app, &seen] {
      Seen s;
      if (CStickerLayer* layer = app.Stickers()) {
        s.count = layer->GetStickerCount();
        if (const PlacedSticker* sticker = layer->GetPlacedSticker(0)) {
          s.position = sticker->position;
          s.scale = sticker->scale;
          s.rotation = sticker->rotation;
        }
      }
      seen.push_back(s);
    };
    auto& s = app.script;
    // One sticker of the packed sample sheet, at the canvas's centre, made large enough to hit.
    s.push_back(Reading([&app, &placed] {
      CStickerManager* manager = nullptr;
      CDWXBackbone* engine = app.GetEngine();
      (void)engine->HandleMessage(stickermsg::kManager, 0, reinterpret_cast<uint64_t>(&manager), 0);
      uint32_t sheets = 0;
      if (manager)
        (void)manager->HandleMessage(stickermsg::kLibraryCount, 0,
                                     reinterpret_cast<uint64_t>(&sheets), 0);
      if (!manager || sheets == 0) return;
      CCanvas* canvas = app.Canvas();
      StickerAddRequest request;
      request.sheetIndex = 0;
      request.sticker = 0;
      request.x = float(canvas->GetWidth() / 2);
      request.y = float(canvas->GetHeight() / 2);
      request.scale = 2.0f;
      placed = manager->AddStickerToCanvas(request) == kStatusOk;
    }));
    s.push_back(Reading(note));  // 0: placed
    // Presses in the first seconds after start-up never reach the canvas (seen, not
    // explained): the drags wait until the program has settled.
    s.push_back(Pause(400));
    s.push_back(Reading([&app] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolZoom, 1);
    }));
    Drag(s, {0, 0}, {100, 0});
    s.push_back(Reading(note));  // 1: zoomed
    s.push_back(Reading([&app] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolRotate, 1);
    }));
    // From right of the centre to below it.
    Drag(s, {10, 0}, {0, 10});
    s.push_back(Reading(note));  // 2: turned
    s.push_back(
        Reading([&app] { (void)app.GetEngine()->HandleMessage(engine_msg::kUndo, 0, 0, 1); }));
    s.push_back(Reading(note));  // 3: undone
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  ASSERT_TRUE(placed) << "no sample sticker could be placed";
  ASSERT_EQ(seen.size(), 4u) << "the script did not reach its end";
  ASSERT_EQ(seen[0].count, 1);
  EXPECT_EQ(seen[0].rotation, 0.0f);
  EXPECT_EQ(seen[1].position, seen[0].position);
  EXPECT_NEAR(seen[1].scale - seen[0].scale, 0.1f, 0.005f);
  EXPECT_EQ(seen[1].rotation, 0.0f);
  // The centre seen from the pointer swept from pi to -pi/2: three quarters of a turn, within
  // the rounding of canvas pixels to the window's.
  EXPECT_NEAR(seen[2].rotation, 0.75f, 0.02f);
  EXPECT_EQ(seen[2].position, seen[0].position);
  EXPECT_EQ(seen[2].scale, seen[1].scale);
  // The drags made no undo step: undo takes the placing itself back.
  EXPECT_EQ(seen[3].count, 0);
}

}  // namespace stickerdraggui
