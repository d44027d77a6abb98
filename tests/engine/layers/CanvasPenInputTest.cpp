// The canvas's pen handler driven through the view's callbacks, with the pointer injected into
// a headless backend on the manual clock and a fake tool recording what it is handed.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CanvasPenTestSupport.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/detail/MousePressure.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CTimer.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using pentest::CanvasPenInputTest;
using pentest::RecordingPenHost;
using pentest::RecordingTool;
using pentest::ToolCall;

// The handlers are compared as the view holds them, cast to the one callback type. The context
// must be the canvas itself, because the handlers are called as plain functions with the canvas as
// their first argument.
TEST_F(CanvasPenInputTest, AttachViewRegistersThePointerCallbacks) {
  const WidgetEventCallback& down = scene_->view.CallbackPair(WidgetCallbackKind::kLeftDown);
  EXPECT_EQ(down.function, reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewLeftDown));
  EXPECT_EQ(down.context, canvas_);
  EXPECT_EQ(scene_->view.CallbackPair(WidgetCallbackKind::kLeftUp).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewLeftUp));
  EXPECT_EQ(scene_->view.CallbackPair(WidgetCallbackKind::kMouseMove).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewMouseMove));
}

// Follows one press from the pointer to the tool and then checks what the stroke leaves behind.
// The view is at its starting placement here, so the canvas coordinates equal the injected pixels;
// the zoomed and rotated mapping has a test of its own below.
TEST_F(CanvasPenInputTest, AMouseStrokeReachesTheToolInCanvasUnitsWithSimulatedPressure) {
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {10, 10}, {{12, 11}, {14, 12}}), kStatusOk);
  ASSERT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "move", "up"}));
  // The pen up repeats the point of the last move, so four calls show three distinct positions.
  const float xs[] = {10.0f, 12.0f, 14.0f, 14.0f};
  for (size_t i = 0; i < brush.calls.size(); ++i) {
    const ToolCall& c = brush.calls[i];
    EXPECT_FLOAT_EQ(c.x, xs[i]) << i;
    EXPECT_FLOAT_EQ(c.pressure, 0.75f) << i;  // oil brush at b = 0.5
    // The two flags are read from inside the tool's calls: active and not idle from the pen down
    // through the pen up. After the press returns they must have swapped, which the checks below
    // the loop look at on the canvas itself.
    EXPECT_EQ(c.strokeActive, 1u) << i;
    EXPECT_EQ(c.pointerIdle, 0u) << i;
    EXPECT_EQ(c.layer, canvas_->GetCurrentLayer()) << i;
  }
  EXPECT_EQ(canvas_->GetStrokeActive(), 0u);
  EXPECT_EQ(canvas_->GetPointerIdle(), 1u);
  EXPECT_EQ(canvas_->GetStrokeTool(), &brush);
  // One pixel record of type 0, closed; the interface heard the start and each sample.
  EXPECT_EQ(journal_.Count("tiles"), 1);
  EXPECT_EQ(journal_.Count("flush"), 1);
  EXPECT_EQ(journal_.entries.front().op, "begin");  // the fresh layer's first stroke
  EXPECT_EQ(journal_.entries.front().a, 9);
  EXPECT_TRUE(Saw(ui_, kMsgStrokeBegins));
  EXPECT_TRUE(Saw(ui_, kMsgStrokeSample));
  EXPECT_TRUE(Saw(engine_, kMsgLayerChanged));
  // The pen up's notice, the last, names the current layer as its parameter, where the layer
  // panel and the workbench read the layer whose thumbnail follows the paint.
  EXPECT_EQ(engine_.lastParameters[kMsgLayerChanged].second, static_cast<uint64_t>(-1));
  // The stroke's end names the canvas and the current layer, as the panels read it.
  EXPECT_TRUE(engine_.Heard(kMsgLayerChanged, CanvasParam(canvas_), kCurrentLayerParam));
  EXPECT_EQ(canvas_->GetCurrentLayer()->GetFresh(), 0u);
  EXPECT_EQ(CanvasPressAndHoldSuppression(), 0u);
}

// The hand moves on at once after the release, before the stroke's loop has seen it go up:
// the stroke ends where the button went up, and the move after it paints nothing.
TEST_F(CanvasPenInputTest, AMoveRightAfterTheReleaseDoesNotExtendTheStroke) {
  RecordingTool brush(kToolOilBrush, &backend_);
  bool movedOn = false;
  app_->betweenSamples = [&] {
    // The hook does nothing while the button is still down and acts once after that, so the extra
    // move falls between the release and the loop's next look at the button.
    if (movedOn || backend_.IsKeyDown(plat::vk::LButton)) return;
    backend_.InjectPointerMove(40, 30);
    movedOn = true;
  };
  ASSERT_EQ(Press(brush, {10, 10}, {{12, 11}, {14, 12}}), kStatusOk);
  // Without this check the test would also pass if the late move had not been injected at all.
  ASSERT_TRUE(movedOn);
  ASSERT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "move", "up"}));
  EXPECT_FLOAT_EQ(brush.calls.back().x, 14.0f);
  EXPECT_FLOAT_EQ(brush.calls.back().y, 12.0f);
  // The next press starts where it is pressed, and its own release ends it.
  app_->betweenSamples = nullptr;
  // The recorder is emptied so that front and back below belong to the second press alone. Its
  // start at 30 also shows that the leftover move to (40, 30) did not leak into the new stroke.
  brush.calls.clear();
  ASSERT_EQ(Press(brush, {30, 20}, {{33, 22}}), kStatusOk);
  ASSERT_FALSE(brush.calls.empty());
  EXPECT_FLOAT_EQ(brush.calls.front().x, 30.0f);
  EXPECT_FLOAT_EQ(brush.calls.back().x, 33.0f);
  EXPECT_FLOAT_EQ(brush.calls.back().y, 22.0f);
}

// The press is handled only once the pointer has moved on (a busy machine): the stroke still
// starts where the button went down, not one move along the way.
TEST_F(CanvasPenInputTest, APressHandledAfterThePointerMovedOnStartsTheStrokeAtThePress) {
  RecordingTool brush(kToolOilBrush, &backend_);
  brush.Walk({{24, 16}});
  // The handler is called directly here, since the test needs a pointer move between the button
  // going down and the handler running. The pen down must come at (10, 10), although the pointer
  // already stands at (20, 14); the walk to (24, 16) then gives the last point.
  canvas_->SetCurrentTool(&brush);
  backend_.InjectPointerMove(10, 10);
  backend_.InjectButton(plat::vk::LButton, true);
  backend_.InjectPointerMove(20, 14);  // received before the press is handled
  CWidget* handledBy = nullptr;
  ASSERT_EQ(CCanvas::OnViewLeftDown(canvas_, &scene_->view, handledBy, {10, 10}), kStatusOk);
  ASSERT_FALSE(brush.calls.empty());
  EXPECT_EQ(brush.calls.front().what, "down");
  EXPECT_FLOAT_EQ(brush.calls.front().x, 10.0f);
  EXPECT_FLOAT_EQ(brush.calls.front().y, 10.0f);
  EXPECT_FLOAT_EQ(brush.calls.back().x, 24.0f);
}

// The expected points come from the canvas's own ViewToCanvas, so what is tested is that the
// handler sends its samples through that same mapping under zoom, rotation, flip and a shifted
// view rectangle together. The numbers the mapping gives are not checked here.
TEST_F(CanvasPenInputTest, SamplesFollowZoomRotationAndFlips) {
  canvas_->SetZoom(2.0f);
  canvas_->SetRotation(0.125f);
  canvas_->SetFlipHorizontal(1);
  canvas_->SetViewRect(IRect{20, 10, 148, 106});
  RecordingTool brush(kToolEraser, &backend_);
  ASSERT_EQ(Press(brush, {60, 50}, {{70, 40}}), kStatusOk);
  ASSERT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
  const FPoint first = canvas_->ViewToCanvas(FPoint{60.0f, 50.0f});
  const FPoint second = canvas_->ViewToCanvas(FPoint{70.0f, 40.0f});
  EXPECT_NEAR(brush.calls[0].x, first.x, 1e-4f);
  EXPECT_NEAR(brush.calls[0].y, first.y, 1e-4f);
  EXPECT_NEAR(brush.calls[1].x, second.x, 1e-4f);
  EXPECT_NEAR(brush.calls[1].y, second.y, 1e-4f);
  // Other tools start softer at pen down than in the stroke: 1.9 b + 0.05 and 1.96 b + 0.02.
  EXPECT_NEAR(brush.calls[0].pressure, 1.0f, 1e-5f);
  // At b = 0.5 both formulas give 1.0 (0.95 + 0.05 and 0.98 + 0.02), so they can't be told apart.
  // At 0.25 they give 0.475 + 0.05 = 0.525 for the pen down and 0.49 + 0.02 = 0.51 for the samples
  // after it.
  brush.weight = 0.25f;
  brush.calls.clear();
  ASSERT_EQ(Press(brush, {60, 50}, {{61, 50}}), kStatusOk);
  ASSERT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_NEAR(brush.calls[0].pressure, 0.525f, 1e-5f);
  EXPECT_NEAR(brush.calls[1].pressure, 0.51f, 1e-5f);
  EXPECT_NEAR(brush.calls[2].pressure, 0.51f, 1e-5f);  // the last keeps the previous
}

// The tool's weight is the curve's bias for the stroke. At b = 1 the pencil's upper branch would
// give 0.274 + 0.975 = 1.249, so each sample, the pen down included, has to come out at the cap of
// 1.224.
TEST_F(CanvasPenInputTest, ThePencilAtFullBiasPaintsAtItsCap) {
  RecordingTool pencil(kToolPencil, &backend_);
  pencil.weight = 1.0f;
  ASSERT_EQ(Press(pencil, {5, 5}, {{6, 6}}), kStatusOk);
  for (const ToolCall& c : pencil.calls) EXPECT_FLOAT_EQ(c.pressure, 1.224f) << c.what;
}

// Each case puts the canvas in one state that bars painting and then presses. A message of 0 means
// that no message is looked for on that side. The expected status tells the two kinds of refusal
// apart: some hand back the answer of the target they told, others report kStatusOk whatever it
// answered.
TEST_F(CanvasPenInputTest, RefusedStrokesTellTheInterfaceAndPaintNothing) {
  struct Case {
    const char* name;
    uint32_t tool;
    // The canvas is passed in rather than captured, because the fixture is set up anew for each
    // case and canvas_ is read only after that.
    std::function<void(CCanvas*)> arrange;
    uint32_t uiMessage;
    uint32_t engineMessage;
    gCStatus expected;
  };
  const Case cases[] = {
      {"hidden", kToolOilBrush, [](CCanvas* c) { c->GetCurrentLayer()->effectiveVisible = 0; },
       kMsgPaintRefusedHidden, 0, 41},
      {"barred", kToolOilBrush, [](CCanvas* c) { c->SetPaintingBarred(1); }, kMsgPaintRefusedBarred,
       0, 41},
      {"locked", kToolOilBrush, [](CCanvas* c) { c->GetCurrentLayer()->SetPaintLocked(1); },
       kMsgLayerLocked, 0, 41},
      {"all locked", kToolPencil, [](CCanvas* c) { c->GetCurrentLayer()->SetLockAll(1); },
       kMsgLayerLocked, 0, 41},
      {"knife on text", kToolPaletteKnife,
       [](CCanvas* c) { c->GetCurrentLayer()->SetType(kLayerText); }, kMsgPaintRefusedForLayer, 0,
       kStatusOk},
      {"eraser on text", kToolEraser, [](CCanvas* c) { c->GetCurrentLayer()->SetType(kLayerText); },
       kMsgPaintRefusedForLayer, 0, kStatusOk},
      {"knife on stickers", kToolPaletteKnife,
       [](CCanvas* c) { c->GetCurrentLayer()->SetType(kLayerSticker); }, kMsgPaintRefusedForLayer,
       0, kStatusOk},
      {"non-paint", kToolOilBrush, [](CCanvas* c) { c->GetCurrentLayer()->SetType(kLayerSticker); },
       0, kMsgConvertCurrentLayer, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arrangements change the layer and the canvas for good, so each case starts from a new
    // fixture; otherwise the lock or layer type of one case would decide the next. Tearing down
    // first matches the set-up gtest has already done, and the last set-up is left for gtest's own
    // tear-down.
    TearDown();
    SetUp();
    c.arrange(canvas_);
    // Both targets answer 41, a value unlike kStatusOk, so a press that returns 41 must have
    // passed on a target's answer.
    ui_.answer = 41;
    engine_.answer = 41;
    RecordingTool tool(c.tool, &backend_);
    EXPECT_EQ(Press(tool, {10, 10}, {{11, 11}}), c.expected);
    EXPECT_TRUE(tool.calls.empty());
    if (c.uiMessage != 0) {
      EXPECT_TRUE(Saw(ui_, c.uiMessage));
    }
    if (c.engineMessage != 0) {
      EXPECT_TRUE(Saw(engine_, c.engineMessage));
    }
    EXPECT_EQ(journal_.Count("tiles"), 0);
    EXPECT_EQ(canvas_->GetStrokeActive(), 0u);
    EXPECT_EQ(canvas_->GetPointerIdle(), 1u);
  }
}

TEST_F(CanvasPenInputTest, APressRightAfterAPushButtonIsClaimedAndIgnored) {
  RecordingTool brush(kToolOilBrush, &backend_);
  // A difference of 99 ms is the last one inside the guard window, as 100 ms already counts as
  // outside.
  app_->SetPushButtonTimeStamp(GetMilliseconds() - 99);
  CWidget* handledBy = nullptr;
  canvas_->SetCurrentTool(&brush);
  backend_.InjectButton(plat::vk::LButton, true);
  EXPECT_EQ(CCanvas::OnViewLeftDown(canvas_, &scene_->view, handledBy, {10, 10}), kStatusOk);
  // The ignored press is still claimed for the view, so it counts as handled even though the tool
  // hears nothing.
  EXPECT_EQ(handledBy, &scene_->view);
  EXPECT_TRUE(brush.calls.empty());
  backend_.InjectButton(plat::vk::LButton, false);
  // The manual clock is advanced in microseconds: 1000 of them make one millisecond, which takes
  // the difference from 99 to 100 and just out of the window.
  plat::AdvanceManualClock(1000);  // 100 ms after the button now
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
}

TEST_F(CanvasPenInputTest, APressDuringAStrokeIsIgnored) {
  RecordingTool brush(kToolOilBrush, &backend_);
  // Starts at a value that is not kStatusOk, so the check below also proves that the nested press
  // was made and answered.
  gCStatus nested = 99;
  brush.duringMove = [&](CCanvas* canvas) {
    CWidget* handledBy = nullptr;
    nested = CCanvas::OnViewLeftDown(canvas, &scene_->view, handledBy, {30, 30});
  };
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}, {12, 12}}), kStatusOk);
  EXPECT_EQ(nested, kStatusOk);
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "move", "up"}));
  EXPECT_EQ(journal_.Count("tiles"), 1);
}

// The press is made with the brush as the current tool, but the pen reports its eraser end, so the
// stroke goes to the canvas's eraser. The current tool stays the brush; only the stroke tool
// changes. The weights 0.9 and 0.2 differ so that the bias left in the pen values tells which tool
// it was read from.
TEST_F(CanvasPenInputTest, AnInvertedStylusPaintsWithTheEraser) {
  RecordingPenHost host;
  SetCanvasPenHost(&host);
  RecordingTool brush(kToolOilBrush, &backend_);
  brush.weight = 0.9f;
  RecordingTool eraser(kToolEraser, &backend_);
  eraser.weight = 0.2f;
  canvas_->SetEraserTool(&eraser);
  PenValues().eraserEnd = 1;
  // The path is given to the eraser, not through Press, because the eraser is the tool that
  // receives the samples.
  eraser.Walk({{11, 11}});
  const gCStatus status = Press(brush, {10, 10});
  // The host is a local object, so it is taken out before the first ASSERT: a failed ASSERT
  // returns at once and would leave the global pointing at a destroyed host.
  SetCanvasPenHost(nullptr);
  ASSERT_EQ(status, kStatusOk);
  EXPECT_TRUE(brush.calls.empty());
  EXPECT_EQ(Slots(eraser), (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_EQ(canvas_->GetCurrentTool(), &brush);
  EXPECT_EQ(canvas_->GetStrokeTool(), &eraser);
  EXPECT_FLOAT_EQ(PenValues().curveBias, 0.2f);  // the eraser's bias drove the pressure
  EXPECT_NEAR(eraser.calls[0].pressure, 1.9f * 0.2f + 0.05f, 1e-5f);
  EXPECT_EQ(host.rebuilt, (std::vector<uint32_t>{1, 0}));
}

TEST_F(CanvasPenInputTest, AFailedMoveRunsPenUpBeforeItIsReported) {
  RecordingTool brush(kToolOilBrush, &backend_);
  // The first move fails, so the point (12, 12) never reaches the tool. The pen up still runs and
  // the record is still closed, but the status that comes back is the move's failure, not the pen
  // up's result.
  brush.failMoveAt = 1;
  EXPECT_EQ(Press(brush, {10, 10}, {{11, 11}, {12, 12}}), kStatusNoMemory);
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_EQ(journal_.Count("flush"), 1);
  EXPECT_EQ(canvas_->GetStrokeActive(), 0u);
  EXPECT_EQ(CanvasPressAndHoldSuppression(), 0u);
  // A failed pen down closes the record and gives no pen up.
  backend_.InjectButton(plat::vk::LButton, false);
  RecordingTool refusing(kToolOilBrush, &backend_);
  // The failure now comes at the pen down, before there is a stroke to end. The flush count below
  // covers both presses, so 2 means one closed record for each.
  refusing.downAnswer = kStatusBadParameter;
  EXPECT_EQ(Press(refusing, {10, 10}), kStatusBadParameter);
  EXPECT_EQ(Slots(refusing), (std::vector<std::string>{"down"}));
  EXPECT_EQ(journal_.Count("flush"), 2);
}

TEST_F(CanvasPenInputTest, LayerListChangesWaitWhileAStrokeHoldsTheLayer) {
  CLayerManager& layers = canvas_->GetLayerManager();
  ASSERT_EQ(layers.AddLayer(1, 0, kLayerPaint, -1, 0), kStatusOk);
  ASSERT_EQ(layers.GetLayerCount(), 2);
  RecordingTool brush(kToolOilBrush, &backend_);
  std::vector<gCStatus> answers;
  size_t uiBefore = 0;
  // Runs inside the tool's move, when the stroke is holding the current layer. Five changes that
  // could remove, replace or resize what is being painted on are tried in turn, and each must be
  // refused with kStatusInvalidObject and without a message to the interface.
  brush.duringMove = [&](CCanvas* canvas) {
    CLayerManager& m = canvas->GetLayerManager();
    uiBefore = ui_.messages.size();
    answers.push_back(m.RemoveLayer(1));
    answers.push_back(m.ClearLayer(1));
    LayerPairRecord pair{1, 0, 0, 0};
    answers.push_back(m.MoveLayer(&pair, 0));
    answers.push_back(m.ReplaceLayerType(1, kLayerText));
    CProjectInfo painting;
    painting.width = 20;
    painting.height = 20;
    answers.push_back(canvas->SetUp(&painting));
    EXPECT_EQ(ui_.messages.size(), uiBefore);  // refused silently
  };
  // Taken before the press, so that the loop below can show that each sample was given this same
  // layer despite the attempts in between.
  CLayerBase* current = canvas_->GetCurrentLayer();
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_EQ(answers, (std::vector<gCStatus>(5, kStatusInvalidObject)));
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
  for (const ToolCall& c : brush.calls) EXPECT_EQ(c.layer, current);
  EXPECT_EQ(layers.GetLayerCount(), 2);
  // The canvas keeps its width of 64, so the nested SetUp to 20 by 20 was turned away before it
  // changed the size.
  EXPECT_EQ(canvas_->GetWidth(), 64);
  // Once the stroke is over the same change goes through.
  EXPECT_EQ(layers.RemoveLayer(1), kStatusOk);
  EXPECT_EQ(layers.GetLayerCount(), 1);
}

TEST_F(CanvasPenInputTest, HoverGivesTheToolThePointerInCanvasUnits) {
  RecordingTool brush(kToolOilBrush, &backend_);
  CWidget* handledBy = nullptr;
  // A move before this test has chosen a tool must still be answered with kStatusOk.
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  canvas_->SetCurrentTool(&brush);
  canvas_->SetZoom(2.0f);
  canvas_->SetViewRect(IRect{0, 0, 128, 96});
  backend_.InjectPointerMove(30, 20);
  // The view rectangle starts at the origin and the zoom is 2, so the pointer at (30, 20) lies at
  // (15, 10) on the canvas.
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  ASSERT_EQ(Slots(brush), std::vector<std::string>{"hover"});
  EXPECT_FLOAT_EQ(brush.calls[0].x, 15.0f);
  EXPECT_FLOAT_EQ(brush.calls[0].y, 10.0f);
  // Not while a stroke runs.
  canvas_->SetStrokeActive(1);
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  canvas_->SetStrokeActive(0);
  EXPECT_EQ(brush.calls.size(), 1u);
}

// A straight line: Control at the press; the pointer is followed until the release, then the
// tool gets the start, 19 even steps, the rest in steps of about 5 units, and the end.
class CanvasStraightLineTest : public CanvasPenInputTest {
 protected:
  // The fixture comes first, then the host and the Control key on top of it. Control stays down
  // for the whole test, so each press in these tests draws a straight line, including a second
  // press in the same test.
  void SetUp() override {
    CanvasPenInputTest::SetUp();
    host_.backend = &backend_;
    SetCanvasPenHost(&host_);
    backend_.InjectKey(plat::vk::Control, true);
  }
  // Undone in reverse: the key and the global host are put back before the base takes its own
  // set-up apart.
  void TearDown() override {
    backend_.InjectKey(plat::vk::Control, false);
    SetCanvasPenHost(nullptr);
    CanvasPenInputTest::TearDown();
  }
  RecordingPenHost host_;
};

// Checks the sample count and spacing on a short line and a long one. The first 19 steps are each
// a twentieth of the pointer's distance; the rest up to the release is then cut into n parts. The
// end of the last part is the pen up itself, so n parts add n - 1 made samples: one more at 49
// here, eleven on the long line.
TEST_F(CanvasStraightLineTest, TheLineIsSteppedInMadeSamples) {
  RecordingTool eraser(kToolEraser, &backend_);
  eraser.weight = 0.25f;
  host_.linePath = {{20, 10}, {50, 10}};
  ASSERT_EQ(Press(eraser, {10, 10}), kStatusOk);
  // d = 40: 19 steps of 2 reach 48; the last 2 units give n = 2, one step more.
  ASSERT_EQ(eraser.calls.size(), 1u + 19u + 1u + 1u);
  EXPECT_EQ(eraser.calls.front().what, "down");
  EXPECT_FLOAT_EQ(eraser.calls.front().x, 10.0f);
  for (size_t i = 1; i <= 19; ++i) {
    EXPECT_EQ(eraser.calls[i].what, "made");
    EXPECT_FLOAT_EQ(eraser.calls[i].x, 10.0f + 2.0f * static_cast<float>(i)) << i;
    EXPECT_FLOAT_EQ(eraser.calls[i].y, 10.0f);
  }
  EXPECT_EQ(eraser.calls[20].what, "made");
  EXPECT_FLOAT_EQ(eraser.calls[20].x, 49.0f);
  EXPECT_EQ(eraser.calls.back().what, "up");
  EXPECT_FLOAT_EQ(eraser.calls.back().x, 50.0f);
  // Pressure runs from the pen-down value to the stroke's: 0.525 to 0.51.
  EXPECT_NEAR(eraser.calls[10].pressure, 0.5175f, 1e-5f);
  EXPECT_NEAR(eraser.calls.back().pressure, 0.51f, 1e-5f);
  EXPECT_EQ(journal_.Count("tiles"), 1);
  EXPECT_EQ(journal_.Count("flush"), 1);
  EXPECT_EQ(canvas_->GetStrokeActive(), 0u);
  // The outline followed the pointer and was drawn once more at the release.
  ASSERT_GE(host_.outlines.size(), 2u);
  EXPECT_EQ(host_.outlines.back().final, 1u);
  EXPECT_FLOAT_EQ(host_.outlines.back().end.x, 50.0f);

  // A long last stretch is cut into steps of about 5 units: d = 1000 leaves 50, n = 12.
  eraser.calls.clear();
  // The host's place in its path is set back, so that the second press reads the new path from its
  // first point.
  host_.next = 0;
  host_.linePath = {{1010, 10}};
  ASSERT_EQ(Press(eraser, {10, 10}), kStatusOk);
  EXPECT_EQ(eraser.calls.size(), 1u + 19u + 11u + 1u);
}

// The pointer is 64 across and 77 down from the start, an angle of about 50.3 degrees, so 45 is
// the nearest multiple of 15. The snapped end keeps the length of about 100.1 instead of
// projecting onto the ray, which puts it about 70.8 away on each axis.
TEST_F(CanvasStraightLineTest, ShiftHoldsTheLineTo15DegreeRays) {
  backend_.InjectKey(plat::vk::Shift, true);
  RecordingTool brush(kToolOilBrush, &backend_);
  // 50 degrees from the start, 100 units away.
  host_.linePath = {{74, 87}};
  ASSERT_EQ(Press(brush, {10, 10}), kStatusOk);
  // Released here because the fixture's tear-down lifts only Control.
  backend_.InjectKey(plat::vk::Shift, false);
  ASSERT_EQ(brush.calls.back().what, "up");
  const ToolCall& end = brush.calls.back();
  EXPECT_NEAR(end.x - 10.0f, end.y - 10.0f, 1e-3f);  // on the 45-degree ray
  EXPECT_NEAR(std::hypot(end.x - 10.0f, end.y - 10.0f), std::hypot(64.0f, 77.0f), 1e-3f);
}

// Escape goes down inside the first made sample, so that sample is complete but no second one
// follows. The stroke still ends properly, with a pen up and a closed record.
TEST_F(CanvasStraightLineTest, EscapeStopsTheStepsAndGoesToPenUp) {
  RecordingTool brush(kToolOilBrush, &backend_);
  host_.linePath = {{60, 10}};
  brush.duringMove = [&](CCanvas*) { backend_.InjectKey(plat::vk::Escape, true); };
  ASSERT_EQ(Press(brush, {10, 10}), kStatusOk);
  backend_.InjectKey(plat::vk::Escape, false);
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "made", "up"}));
  EXPECT_EQ(journal_.Count("flush"), 1);
}

// An engine that answers the size property and notes every value set.
class SizeEngine : public RecordingTarget {
 public:
  // The message's second parameter carries the record's address as an integer. A get writes the
  // size into that record; a set is only noted and leaves size alone, so each get answers 0.5
  // however far the drag has gone. All messages then go on to the base class.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if ((id == kMsgGetToolProperty || id == kMsgSetToolProperty) && b != 0) {
      auto* record = reinterpret_cast<ToolPropertyRecord*>(static_cast<uintptr_t>(b));
      EXPECT_EQ(record->id, kToolSizeProperty);
      if (id == kMsgGetToolProperty) record->value = size;
      if (id == kMsgSetToolProperty) set.push_back(record->value);
    }
    if (id == kMsgSelectTool) selected.push_back(static_cast<uint32_t>(a));
    return RecordingTarget::HandleMessage(id, a, b, flag);
  }
  float size = 0.5f;
  std::vector<float> set;
  std::vector<uint32_t> selected;
};

// With Shift held the press sizes the tool instead of painting. From the press at x = 10, the
// moves to 11 and 12 are within the 2 pixels. Then 20 gives 0.5 + 0.05 = 0.55, the second 20 adds
// nothing, and 30 gives 0.6. At 2000 the sum is 10.45, held to 5, and at -3000 it is below zero,
// held to 0: four values set in all.
TEST_F(CanvasPenInputTest, ShiftDragsTheToolSize) {
  SizeEngine engine;
  SetEngineCommandTarget(&engine);
  backend_.InjectKey(plat::vk::Shift, true);
  const std::vector<int32_t> xs = {11, 12, 20, 20, 30, 2000, -3000};
  size_t next = 0;
  // Feeds one position per sample, and lets the button go once the list is used up, which is what
  // ends the drag.
  app_->betweenSamples = [&] {
    if (next < xs.size())
      backend_.InjectPointerMove(xs[next++], 10);
    else
      backend_.InjectButton(plat::vk::LButton, false);
  };
  RecordingTool brush(kToolOilBrush, &backend_);
  PenValues().eraserEnd = 1;  // turned over: the eraser is sized, the brush comes back
  const gCStatus status = Press(brush, {10, 10});
  backend_.InjectKey(plat::vk::Shift, false);
  // The engine is a local object, so the fixture's own target is put back before an ASSERT can
  // leave the function.
  SetEngineCommandTarget(&engine_);
  ASSERT_EQ(status, kStatusOk);
  EXPECT_TRUE(brush.calls.empty());
  // Within 2 pixels nothing changes; then 0.01 for every 2 pixels from the press, held to 0..5.
  ASSERT_EQ(engine.set.size(), 4u);
  EXPECT_NEAR(engine.set[0], 0.55f, 1e-6f);
  EXPECT_NEAR(engine.set[1], 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(engine.set[2], 5.0f);
  EXPECT_FLOAT_EQ(engine.set[3], 0.0f);
  EXPECT_EQ(engine.selected, (std::vector<uint32_t>{kToolEraser, kToolOilBrush}));
  EXPECT_EQ(journal_.Count("tiles"), 0);
}

// A sampler whose colour tells where it was asked: red the x, green the y.
class PointSampler : public CanvasColourSampler {
 public:
  // The whole part of each coordinate becomes one colour byte, so points have to stay within 0 to
  // 255 to be read back: (20, 30) with full alpha gives 0xFF141E00. The cell's last value, 51, is
  // the metallic amount, which the tests expect as 51 / 255 = 0.2.
  void Sample(CCanvas*, const FPoint& point, uint32_t currentLayerOnly, uint32_t withLighting,
              PaintCell* out) override {
    asked.push_back({point, currentLayerOnly, withLighting});
    const auto x = static_cast<uint32_t>(point.x);
    const auto y = static_cast<uint32_t>(point.y);
    *out = PaintCell{(alpha << 24) | (x << 16) | (y << 8), 0, 0, 51};
  }
  bool LightingOn() override { return lighting; }
  struct Ask {
    FPoint point;
    uint32_t layerOnly, lit;
  };
  std::vector<Ask> asked;
  uint32_t alpha = 0xFF;
  bool lighting = false;
};

// An engine with a sampler tool in its list; it notes the colours and metallic values set.
class PickEngine : public RecordingTarget {
 public:
  // Both messages carry the address of floats, three for a colour and one for the metallic value.
  // They are copied out during the call, so the tests don't depend on the sender's storage
  // afterwards.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgSetCurrentColour && b != 0) {
      const auto* rgb = reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
      colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    if (id == kMsgSetMetallic && b != 0)
      metallic.push_back(*reinterpret_cast<const float*>(static_cast<uintptr_t>(b)));
    return RecordingTarget::HandleMessage(id, a, b, flag);
  }
  std::vector<std::vector<float>> colours;
  std::vector<float> metallic;
};

class ToolListEngine : public FakeLayerEngine {
 public:
  // Hands out the vector's own storage, so the list must not be changed while a caller is still
  // using the pointer.
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = list.data();
    *count = static_cast<int32_t>(list.size());
  }
  std::vector<CanvasTool*> list;
};

class CanvasColourPickTest : public CanvasPenInputTest {
 protected:
  // Installs the three globals that colour picking goes through, after the base so that pick_ is
  // the command target in force. The sampler tool is in the engine's list because the pick reads
  // its lit switch from there, not from the tool in hand.
  void SetUp() override {
    CanvasPenInputTest::SetUp();
    SetCanvasColourSampler(&sampler_);
    SetEngineCommandTarget(&pick_);
    tools_.list = {&samplerTool_};
    SetLayerEngineHost(&tools_);
  }
  // The globals are cleared first, as they point at members of this fixture.
  void TearDown() override {
    SetLayerEngineHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SetCanvasColourSampler(nullptr);
    CanvasPenInputTest::TearDown();
  }
  PointSampler sampler_;
  PickEngine pick_;
  ToolListEngine tools_;
  RecordingTool samplerTool_{kToolSampler, &backend_};
};

// The canvas is 64 by 48, and the last column and row lie outside the pick area, so x = 63 or y =
// 47 asks nothing. Where the paint has zero alpha the sampler is asked but no colour is set. A lit
// pick needs both the tool's switch and the lighting to be on; it then sets the colour and leaves
// the metallic value alone.
TEST_F(CanvasColourPickTest, PickColourTakesThePaintUnderThePoint) {
  struct Case {
    const char* name;
    FPoint point;
    uint32_t alpha;
    float litSwitch;
    bool lighting;
    size_t asks, colours, metallics;
    uint32_t lit;
  };
  const Case cases[] = {
      {"inside", {20.0f, 30.0f}, 0xFF, 0.0f, false, 1, 1, 1, 0},
      {"last column", {63.0f, 30.0f}, 0xFF, 0.0f, false, 0, 0, 0, 0},
      {"last row", {20.0f, 47.0f}, 0xFF, 0.0f, false, 0, 0, 0, 0},
      {"left of the canvas", {-0.5f, 30.0f}, 0xFF, 0.0f, false, 0, 0, 0, 0},
      {"no paint there", {20.0f, 30.0f}, 0x00, 0.0f, false, 1, 0, 0, 0},
      {"lit colour", {20.0f, 30.0f}, 0xFF, 1.0f, true, 1, 1, 0, 1},
      {"lit switch, lighting off", {20.0f, 30.0f}, 0xFF, 1.0f, false, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sampler_.asked.clear();
    pick_.colours.clear();
    pick_.metallic.clear();
    sampler_.alpha = c.alpha;
    sampler_.lighting = c.lighting;
    samplerTool_.lit = c.litSwitch;
    canvas_->PickColour(c.point);
    ASSERT_EQ(sampler_.asked.size(), c.asks);
    if (c.asks != 0) {
      EXPECT_EQ(sampler_.asked[0].lit, c.lit);
    }
    ASSERT_EQ(pick_.colours.size(), c.colours);
    if (c.colours != 0) {
      EXPECT_FLOAT_EQ(pick_.colours[0][0], 20.0f / 255.0f);
      EXPECT_FLOAT_EQ(pick_.colours[0][1], 30.0f / 255.0f);
    }
    ASSERT_EQ(pick_.metallic.size(), c.metallics);
    if (c.metallics != 0) {
      EXPECT_FLOAT_EQ(pick_.metallic[0], 0.2f);
    }
  }
}

// The press and the first move to (12, 10) ask the sampler; the repeat of that point doesn't,
// which leaves two asks. The third point is off the canvas, so its colour comes from the screen: a
// third colour without a third ask.
TEST_F(CanvasColourPickTest, TheSamplerDragFollowsThePointerOntoTheScreen) {
  // (100, 100) is over the view but outside the canvas: the screen's colour, black here.
  const std::vector<IPoint> moves = {{12, 10}, {12, 10}, {100, 100}};
  size_t next = 0;
  app_->betweenSamples = [&] {
    if (next < moves.size()) {
      backend_.InjectPointerMove(moves[next].x, moves[next].y);
      ++next;
    } else {
      backend_.InjectButton(plat::vk::LButton, false);
    }
  };
  RecordingTool sampler(kToolSampler, &backend_);
  ASSERT_EQ(Press(sampler, {10, 10}), kStatusOk);
  EXPECT_TRUE(sampler.calls.empty());
  ASSERT_EQ(sampler_.asked.size(), 2u);
  EXPECT_FLOAT_EQ(sampler_.asked[1].point.x, 12.0f);
  ASSERT_EQ(pick_.colours.size(), 3u);
  EXPECT_EQ(pick_.colours[2], (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Saw(ui_, kMsgStrokeBegins));
  EXPECT_TRUE(Saw(pick_, kMsgLayerChanged));
  EXPECT_EQ(journal_.Count("tiles"), 0);
  EXPECT_EQ(canvas_->GetStrokeActive(), 0u);
  // A press outside the pick area starts no drag.
  sampler_.asked.clear();
  // x = 63 is the last column, which the pick area leaves out.
  ASSERT_EQ(Press(sampler, {63, 10}), kStatusOk);
  EXPECT_TRUE(sampler_.asked.empty());
}

// Menu is the key code of Alt. The button is let go at the first chance between samples, so the
// press itself makes the one pick.
TEST_F(CanvasColourPickTest, AltPicksColourInsteadOfPainting) {
  backend_.InjectKey(plat::vk::Menu, true);
  app_->betweenSamples = [&] { backend_.InjectButton(plat::vk::LButton, false); };
  RecordingTool brush(kToolOilBrush, &backend_);
  const gCStatus status = Press(brush, {20, 30});
  backend_.InjectKey(plat::vk::Menu, false);
  ASSERT_EQ(status, kStatusOk);
  EXPECT_TRUE(brush.calls.empty());
  EXPECT_EQ(sampler_.asked.size(), 1u);
  EXPECT_EQ(pick_.colours.size(), 1u);
}

TEST_F(CanvasColourPickTest, GetColourAtAsksTheCanvasOrTheScreen) {
  EXPECT_EQ(canvas_->GetColourAt({20, 30}), 0xFF000000u);  // no renderer
  EXPECT_TRUE(sampler_.asked.empty());
  FakeCanvasRenderer renderer;
  // Declared after the renderer, so it is destroyed before the object it refers to.
  ScopedCanvasRenderer installed(&renderer);
  EXPECT_EQ(canvas_->GetColourAt({20, 30}), 0xFF141E00u);
  ASSERT_EQ(sampler_.asked.size(), 1u);
  // Off the canvas the screen answers.
  EXPECT_EQ(canvas_->GetColourAt({-5, 30}), 0xFF000000u);
  // The count is what shows the source: it stays at 1, so the sampler was not asked for the point
  // off the canvas.
  EXPECT_EQ(sampler_.asked.size(), 1u);
}

// At zoom 2 each view position is halved before the host hears it: (20, 10) arrives as 10,5 and
// (60, 50) as 30,25. The release has no move before it, so it repeats that last point. In state 3
// neither the press nor the move reaches the host or the tool.
TEST_F(CanvasPenInputTest, WaitingPlaybackTakesThePenInsteadOfTheTool) {
  RecordingPenHost host;
  SetCanvasPenHost(&host);
  canvas_->SetZoom(2.0f);
  canvas_->SetViewRect(IRect{0, 0, 128, 96});
  RecordingTool brush(kToolOilBrush, &backend_);
  CWidget* handledBy = nullptr;
  // State 7 takes a press, 8 a sample of phase 0; the release and moves go as phases 2 and 1.
  host.scriptState = 7;
  (void)Press(brush, {20, 10});
  host.scriptState = 8;
  (void)Press(brush, {40, 30});
  backend_.InjectPointerMove(60, 50);
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  backend_.InjectButton(plat::vk::LButton, false);
  EXPECT_EQ(CCanvas::OnViewLeftUp(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  EXPECT_EQ(handledBy, &scene_->view);
  // Ordinary playback ignores the press, and the move, altogether.
  host.scriptState = 3;
  (void)Press(brush, {20, 10});
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {}), kStatusOk);
  SetCanvasPenHost(nullptr);
  EXPECT_TRUE(brush.calls.empty());
  EXPECT_EQ(host.events, (std::vector<std::string>{"press 10,5", "sample 0 at 20,15",
                                                   "sample 1 at 30,25", "sample 2 at 30,25"}));
  EXPECT_EQ(journal_.Count("tiles"), 0);
}

// Four beats give four events, but not one each. The plain layer draws the outline, the beat
// during a view drag does nothing, and the text layer runs the caret and then the outline. When
// the caret answers 17, that status is returned at once and the outline is skipped.
TEST_F(CanvasPenInputTest, TheHeartbeatAnimatesTheCaretAndTheSelectionOutline) {
  RecordingPenHost host;
  SetCanvasPenHost(&host);
  EXPECT_EQ(CCanvas::OnViewHeartbeat(canvas_, &scene_->view), kStatusOk);
  canvas_->SetViewDragging(1);
  EXPECT_EQ(CCanvas::OnViewHeartbeat(canvas_, &scene_->view), kStatusOk);
  canvas_->SetViewDragging(0);
  canvas_->GetCurrentLayer()->SetType(kLayerText);
  EXPECT_EQ(CCanvas::OnViewHeartbeat(canvas_, &scene_->view), kStatusOk);
  host.caretAnswer = 17;
  EXPECT_EQ(CCanvas::OnViewHeartbeat(canvas_, &scene_->view), 17u);
  SetCanvasPenHost(nullptr);
  EXPECT_EQ(host.events, (std::vector<std::string>{"outline", "caret", "outline", "caret"}));
  EXPECT_EQ(scene_->view.CallbackPair(WidgetCallbackKind::kHeartbeat).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewHeartbeat));
}

}  // namespace
