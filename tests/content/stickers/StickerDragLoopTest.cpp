// The view tools' drag of a sticker in its held loop, driven by the headless backend on the
// manual clock: each pass of the loop moves the pointer on, and a pass under load can bring the
// last moves and the release at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "StickerGunTestSupport.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

using namespace spraytest;

namespace stickerdragloop {
namespace {

class StickerDragApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  // The drag flushes the mouse messages once a pass: the script moves on from here.
  void FlushMouseMessages() override {
    if (betweenPasses) betweenPasses();
  }
  std::function<void()> betweenPasses;
};

// One pass of the loop: where the pointer goes, and whether the button goes up with it.
struct DragPass {
  IPoint at;
  bool release = false;
};

TEST(StickerDragLoop, TheDragEndsWhereTheButtonWentUpThoughTheLoopNeverSawTheLastMoves) {
  struct Case {
    uint32_t tool;
    std::vector<DragPass> passes;
    // Where the pointer already is when the loop begins: the press came before.
    IPoint movedOn{70, 50};
  };
  const Case cases[] = {
      // The last move and the release in one pass.
      {kToolZoom, {{{90, 50}}, {{120, 50}}, {{170, 50}, true}}},
      {kToolRotate, {{{72, 60}}, {{60, 70}, true}}},
      {kToolMove, {{{80, 52}}, {{95, 40}}, {{110, 30}, true}}},
      // Every move seen before the release: nothing more to do at the end.
      {kToolZoom, {{{90, 50}}, {{150, 50}}, {{150, 50}, true}}},
      // Handled late: the pointer has moved on from the press before the loop begins.
      {kToolZoom, {{{120, 50}}, {{170, 50}, true}}, {82, 50}},
      {kToolRotate, {{{60, 70}, true}}, {74, 58}},
  };
  for (const Case& c : cases) {
    plat::HeadlessBackend backend;
    plat::SetActiveBackend(&backend);
    {
      SprayPainting p(160, 120);
      SprayClock clock;
      auto app = std::make_unique<StickerDragApp>();
      CStickerGun tool;
      PrepareSpray(p, tool);
      p.MakeStickerLayer();
      ASSERT_EQ(p.Stroke(tool, {SprayPen(70, 50, 0.8f)}, clock), kStatusOk);
      CStickerLayer* layer = p.Stickers();
      ASSERT_EQ(layer->GetStickerCount(), 1);
      auto* view = new CWidget();
      (void)view->SetSize(160, 120, 0);
      ASSERT_EQ(p.canvas.AttachView(view), kStatusOk);
      // Screen pixels are canvas pixels here: no main window moves them.
      const FPoint probe = CStickerLayer::ScreenOnCanvas(&p.canvas, 70, 50);
      ASSERT_FLOAT_EQ(probe.x, 70.0f);
      ASSERT_FLOAT_EQ(probe.y, 50.0f);

      const PlacedStickerState start = *layer->GetPlacedSticker(0);
      const IPoint end = c.passes.back().at;
      PlacedStickerState expected = start;
      DragStickerTo(c.tool, BeginStickerDrag(start, {70, 50}), FPoint{float(end.x), float(end.y)},
                    false, &expected);
      backend.InjectPointerMove(70, 50);
      backend.InjectButton(plat::vk::LButton, true);
      backend.InjectPointerMove(c.movedOn.x, c.movedOn.y);
      app->betweenPasses = [&backend, &clock, passes = c.passes, next = size_t{0}]() mutable {
        clock.AdvanceMs(10);
        if (next >= passes.size()) return;
        backend.InjectPointerMove(passes[next].at.x, passes[next].at.y);
        if (passes[next].release) backend.InjectButton(plat::vk::LButton, false);
        ++next;
      };
      ASSERT_EQ(layer->DragSticker(c.tool), kStatusOk);
      app->betweenPasses = nullptr;
      const PlacedStickerState& now = *layer->GetPlacedSticker(0);
      EXPECT_NEAR(now.position.x, expected.position.x, 1e-3) << c.tool;
      EXPECT_NEAR(now.position.y, expected.position.y, 1e-3) << c.tool;
      EXPECT_NEAR(now.scale, expected.scale, 1e-5) << c.tool;
      EXPECT_NEAR(now.rotation, expected.rotation, 1e-5) << c.tool;
      delete view;
      app.reset();
    }
    plat::SetActiveBackend(nullptr);
  }
}

}  // namespace
}  // namespace stickerdragloop
