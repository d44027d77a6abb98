// The canvas's own pen handler drives a tool of the tool base end to end: the pointer is
// injected into a headless backend on the manual clock, and the stroke lands in the canvas's
// current layer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../layers/CanvasTestSupport.h"
#include "PenProbe.h"
#include "ToolTestSupport.h"
#include "engine/layers/paint/CLayer.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// Between samples the pen handler flushes the mouse messages: the pointer moves on along the
// path there (20 ms later), and the button is released at its end.
class WalkingApp : public penprobe::CProbeApp {
 public:
  void FlushMouseMessages() override {
    if (walk) walk();
  }
  std::function<void()> walk;
};

TEST(CanvasDrivesTool, AMouseStrokePaintsTheCurrentLayerThroughTheToolBase) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  plat::SetManualClock(true, 5'000'000);
  {
    auto app = std::make_unique<WalkingApp>();
    tooltest::ToolFakes fakes;
    penprobe::HookScope hooks;
    CanvasInViewport scene(64, 48, 200, 150);
    CCanvas* canvas = scene.canvas.get();
    canvas->SetViewRect(IRect{0, 0, 64, 48});
    penprobe::CPenProbe tool;
    tool.spacing = 2.0f;
    canvas->SetCurrentTool(&tool);

    std::vector<IPoint> path;
    for (int32_t x = 14; x <= 50; x += 4) path.push_back(IPoint{x, 20});
    size_t next = 0;
    app->walk = [&] {
      plat::AdvanceManualClock(20'000);
      if (next < path.size()) {
        backend.InjectPointerMove(path[next].x, path[next].y);
        ++next;
      } else {
        backend.InjectButton(plat::vk::LButton, false);
      }
    };
    backend.InjectPointerMove(10, 20);
    backend.InjectButton(plat::vk::LButton, true);
    CWidget* handledBy = nullptr;
    ASSERT_EQ(CCanvas::OnViewLeftDown(canvas, &scene.view, handledBy, IPoint{10, 20}), kStatusOk);

    EXPECT_EQ(next, path.size()) << "the whole path was walked";
    EXPECT_EQ(canvas->GetStrokeActive(), 0u);
    EXPECT_EQ(canvas->GetStrokeTool(), &tool);
    EXPECT_EQ(tool.GetStrokeActive(), 0u);
    EXPECT_EQ(tool.GetStrokeCount(), 1) << "pen up finished the stroke";
    ASSERT_GT(tool.quads.size(), 10u);
    EXPECT_EQ(tool.quads.front().phase, kPhaseStart);
    EXPECT_EQ(tool.quads.back().phase, kPhaseEnd);
    EXPECT_FALSE(hooks.ui.cursors.empty());

    // Paint along the path, none far from it.
    auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    auto painted = [&](int32_t x, int32_t y) {
      const PaintCell* cell = layer->Cells().PeekCell(x, y);
      return cell != nullptr && (cell->colour >> 24) != 0;
    };
    for (const int32_t x : {14, 30, 46}) EXPECT_TRUE(painted(x, 20)) << x;
    EXPECT_FALSE(painted(30, 40));
    EXPECT_FALSE(painted(60, 20));
  }
  plat::SetManualClock(false);
  plat::SetActiveBackend(nullptr);
}

}  // namespace
