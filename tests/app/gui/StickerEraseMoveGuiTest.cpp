// Placed stickers under the eraser and the move tool in the program's own window, driven through
// the X test extension: one eraser stroke across three stickers takes them all and one undo
// brings all three back; the move tool dragged from a sticker carries that sticker, and only it.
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
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ScopedEnvironment.h"

namespace stickererasegui {

using EraseApp = appgui::CanvasScriptApp;
using EraseStep = appgui::CanvasStep;
using appgui::MoveTo;
using appgui::Pause;
using appgui::Press;
using appgui::Reading;

// Stickers of the packed sample sheet at canvas points (from the centre); false when none can
// be placed.
bool PlaceSamples(EraseApp& app, const std::vector<FPoint>& at) {
  CStickerManager* manager = nullptr;
  CDWXBackbone* engine = app.GetEngine();
  (void)engine->HandleMessage(stickermsg::kManager, 0, reinterpret_cast<uint64_t>(&manager), 0);
  uint32_t sheets = 0;
  if (manager)
    (void)manager->HandleMessage(stickermsg::kLibraryCount, 0, reinterpret_cast<uint64_t>(&sheets),
                                 0);
  if (!manager || sheets == 0) return false;
  CCanvas* canvas = app.Canvas();
  for (const FPoint& p : at) {
    StickerAddRequest request;
    request.sheetIndex = 0;
    request.sticker = 0;
    request.x = float(canvas->GetWidth() / 2) + p.x;
    request.y = float(canvas->GetHeight() / 2) + p.y;
    request.scale = 2.0f;
    if (manager->AddStickerToCanvas(request) != kStatusOk) return false;
  }
  return true;
}

struct EraseSeen {
  int32_t count = -1;
  std::vector<FPoint> positions;
};

EraseSeen SeeStickers(EraseApp& app) {
  EraseSeen s;
  if (CStickerLayer* layer = app.Stickers()) {
    s.count = layer->GetStickerCount();
    for (int32_t i = 0; i < s.count; ++i)
      s.positions.push_back(layer->GetPlacedSticker(i)->position);
  }
  return s;
}

// A pressed drag in steps of a few canvas pixels, the pointer resting over the start first.
void PressedDrag(std::vector<EraseStep>& s, IPoint from, IPoint to, int32_t steps) {
  s.push_back(MoveTo(from.x + 2, from.y));
  s.push_back(MoveTo(from.x, from.y));
  s.push_back(Press(true));
  // The press is let settle where it went down: on a loaded machine the stroke met its first
  // sample late and began past the first sticker (the spray's short strokes, not yet found).
  s.push_back(Pause(30));
  for (int32_t i = 1; i <= steps; ++i)
    s.push_back(MoveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
  s.push_back(Press(false));
}

// Runs the script in the program's window; false (with the test skipped) without a display.
struct EraseRun {
  bool timedOut = false;
  bool finished = false;
  bool placed = false;
  std::vector<EraseSeen> seen;
};

template <class Script>
void RunEraseScript(EraseRun* run, const std::vector<FPoint>& stickers, Script script) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  // Settings of their own: what an earlier window test of the program saved at its quit (its
  // tool, its painting) must not choose for this one.
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  appgui::OwnLockFolder lockFolder;
  {
    EraseApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto& s = app.script;
    s.push_back(Reading([&app, run, stickers] { run->placed = PlaceSamples(app, stickers); }));
    s.push_back(Reading([&app, run] { run->seen.push_back(SeeStickers(app)); }));
    // Presses in the first seconds after start-up never reach the canvas: the script waits
    // until the program has settled, as the other sticker drags do.
    s.push_back(Pause(400));
    script(app, s, [&app, run] { run->seen.push_back(SeeStickers(app)); });
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    run->timedOut = app.timedOut;
    run->finished = app.finished;
  }
  session.reset();
}

TEST(StickerEraseMoveGui, OneEraserStrokeTakesThreeStickersAndOneUndoBringsThemBack) {
  EraseRun run;
  RunEraseScript(
      &run, {{-80, 0}, {0, 0}, {80, 0}},
      [](EraseApp& app, std::vector<EraseStep>& s, std::function<void()> note) {
        s.push_back(Reading([&app] {
          (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolEraser, 1);
        }));
        PressedDrag(s, {-110, 0}, {110, 0}, 22);
        s.push_back(Reading(note));  // 1: erased
        s.push_back(
            Reading([&app] { (void)app.GetEngine()->HandleMessage(engine_msg::kUndo, 0, 0, 1); }));
        s.push_back(Reading(note));  // 2: undone once
      });
  if (testing::Test::IsSkipped()) return;
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.finished);
  ASSERT_TRUE(run.placed) << "no sample sticker could be placed";
  ASSERT_EQ(run.seen.size(), 3u) << "the script did not reach its end";
  EXPECT_EQ(run.seen[0].count, 3);
  EXPECT_EQ(run.seen[1].count, 0) << "the stroke met every sticker on its way";
  EXPECT_EQ(run.seen[2].count, 3) << "the stroke's erasing is one undo step";
  EXPECT_EQ(run.seen[2].positions, run.seen[0].positions);
}

TEST(StickerEraseMoveGui, TheMoveToolCarriesTheStickerItIsPressedOn) {
  EraseRun run;
  RunEraseScript(&run, {{-60, 0}, {60, 0}},
                 [](EraseApp& app, std::vector<EraseStep>& s, std::function<void()> note) {
                   s.push_back(Reading([&app] {
                     (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolMove, 1);
                   }));
                   PressedDrag(s, {60, 0}, {60, 50}, 5);
                   s.push_back(Reading(note));  // 1: moved
                 });
  if (testing::Test::IsSkipped()) return;
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(run.finished);
  ASSERT_TRUE(run.placed) << "no sample sticker could be placed";
  ASSERT_EQ(run.seen.size(), 2u) << "the script did not reach its end";
  ASSERT_EQ(run.seen[0].count, 2);
  ASSERT_EQ(run.seen[1].count, 2);
  // The pressed one went down with the pointer, within the rounding of canvas pixels to the
  // window's; the other stayed.
  EXPECT_NEAR(run.seen[1].positions[1].x, run.seen[0].positions[1].x, 1.5f);
  EXPECT_NEAR(run.seen[1].positions[1].y - run.seen[0].positions[1].y, 50.0f, 1.5f);
  EXPECT_EQ(run.seen[1].positions[0], run.seen[0].positions[0]);
}

}  // namespace stickererasegui
