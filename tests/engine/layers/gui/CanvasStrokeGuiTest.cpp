// A stroke made by a user at a real display: the X test extension moves the pointer over the
// canvas view of a GTK window and presses and releases the button; the canvas hands the samples
// to a fake tool in canvas units.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CanvasGuiWindow.h"
#include "engine/layers/LayerTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace {

constexpr int32_t kStrokeWindowW = 400;
constexpr int32_t kStrokeWindowH = 300;
constexpr uint32_t kStrokeDesk = 0xFF404850u;
// The canvas's points the pointer visits, in order; at zoom 1 the canvas sits centred in the
// view, so a canvas point is a window point less the canvas's top-left.
const IPoint kStrokePath[] = {{20, 30}, {60, 45}, {110, 80}};
constexpr uint64_t kStrokeTimeoutMicros = 10'000'000;

// Notes each sample and moves the pointer on: once a sample arrives where the pointer was sent,
// it goes to the next point, and the button goes up after the last. A stroke that stalls lets
// the button go after the timeout, so the test fails instead of hanging.
class XTestDrivenTool : public IdTool {
 public:
  XTestDrivenTool() : IdTool(kToolOilBrush) {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState* pen) override {
    Note("down", pen);
    Step(pen);
    return kStatusOk;
  }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState* pen, uint32_t) override {
    Note("move", pen);
    Step(pen);
    return kStatusOk;
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState* pen) override {
    Note("up", pen);
    done = true;
    return kStatusOk;
  }

  struct Sample {
    std::string what;
    FPoint at;
    float pressure;
  };
  std::vector<Sample> samples;
  bool done = false;
  XTestInput* input = nullptr;
  IPoint screenOfCanvas;  // where the canvas's (0, 0) is on the screen
  uint64_t started = 0;

 private:
  void Note(const char* what, const PenState* pen) {
    samples.push_back(Sample{what, FPoint{pen->x, pen->y}, pen->pressure});
  }
  void Step(const PenState* pen) {
    const size_t count = sizeof(kStrokePath) / sizeof(kStrokePath[0]);
    const bool arrived = next_ < count && RoundHalfAway(pen->x) == kStrokePath[next_].x &&
                         RoundHalfAway(pen->y) == kStrokePath[next_].y;
    if (arrived) ++next_;
    if (released_) return;
    if (next_ == count || plat::MicroClock() - started > kStrokeTimeoutMicros) {
      input->Button(1, false);
      released_ = true;
    } else if (arrived) {
      input->MoveTo(screenOfCanvas.x + kStrokePath[next_].x,
                    screenOfCanvas.y + kStrokePath[next_].y);
    }
  }
  size_t next_ = 0;
  bool released_ = false;
};

// The main window with the canvas view; its idle work presses the button over the canvas once
// the window shows, and closes the window once the stroke is over.
class StrokeApp : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    const gCStatus status =
        OpenCanvasWindow(*this, canvas, gCString(u"Kolvane canvas stroke test"),
                         IPoint{kStrokeWindowW, kStrokeWindowH}, kStrokeDesk, IPoint{160, 120});
    if (status != 0) return status;
    canvas.SetCurrentTool(&tool);
    GetMainRootBackdrop()->SetReady();
    GetMainRootBackdrop()->Invalidate(1);
    EnableIdleWork();
    started = plat::MicroClock();
    return 0;
  }
  gCStatus OnIdle() override {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing) return 0;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    if (tool.done || plat::MicroClock() - started > 2 * kStrokeTimeoutMicros) {
      closing = true;
      gtk.RequestClose(main->GetHandle());
      return 0;
    }
    IPoint origin;
    main->ClientToScreen(origin);
    const IRect v = canvas.GetViewRect();
    tool.screenOfCanvas = IPoint{origin.x + v.left, origin.y + v.top};
    const IPoint first{tool.screenOfCanvas.x + kStrokePath[0].x,
                       tool.screenOfCanvas.y + kStrokePath[0].y};
    if (stage == 0) {
      std::vector<uint32_t> pixels;
      int w = 0, h = 0;
      if (gtk.CaptureClient(main->GetHandle(), pixels, w, h) && w >= kStrokeWindowW &&
          pixels[5] == kStrokeDesk) {
        input->MoveTo(first.x, first.y);
        stage = 1;
      }
    } else if (stage == 1) {
      int x = 0, y = 0;
      if (gtk.GetPointerPosition(x, y) && x == first.x && y == first.y) {
        tool.started = plat::MicroClock();
        input->Button(1, true);
        stage = 2;
      }
    }
    return 0;
  }

  CCanvas canvas;
  XTestDrivenTool tool;
  XTestInput* input = nullptr;
  uint64_t started = 0;
  int stage = 0;
  bool closing = false;
};

TEST(CanvasStrokeGui, AStrokeAtTheDisplayReachesTheToolInCanvasUnits) {
  auto session = std::make_unique<CanvasGtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::vector<XTestDrivenTool::Sample> samples;
  IRect viewRect;
  {
    StrokeApp app;
    app.input = &input;
    app.tool.input = &input;
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    samples = app.tool.samples;
    viewRect = app.canvas.GetViewRect();
    EXPECT_EQ(app.canvas.GetStrokeActive(), 0u);
    EXPECT_EQ(app.canvas.GetPointerIdle(), 1u);
  }
  session.reset();
  EXPECT_EQ(viewRect, (IRect{120, 90, 280, 210}));
  ASSERT_GE(samples.size(), 3u) << "the stroke never reached the tool";
  EXPECT_EQ(samples.front().what, "down");
  EXPECT_EQ(samples.back().what, "up");
  // Every point of the path arrived, in order, in canvas units, with the mouse's pressure.
  size_t next = 0;
  for (const XTestDrivenTool::Sample& s : samples) {
    EXPECT_FLOAT_EQ(s.pressure, 0.75f) << s.what;
    if (next < 3 && s.at.x == static_cast<float>(kStrokePath[next].x) &&
        s.at.y == static_cast<float>(kStrokePath[next].y))
      ++next;
  }
  EXPECT_EQ(next, 3u);
  EXPECT_FLOAT_EQ(samples.front().at.x, 20.0f);
  EXPECT_FLOAT_EQ(samples.front().at.y, 30.0f);
  EXPECT_FLOAT_EQ(samples.back().at.x, 110.0f);
  EXPECT_FLOAT_EQ(samples.back().at.y, 80.0f);
}

}  // namespace
