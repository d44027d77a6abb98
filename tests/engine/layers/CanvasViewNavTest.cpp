// Panning, zooming and turning the canvas view with the right button, the view tools, the wheel,
// gestures and the middle button, the pointer injected into a headless backend.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CanvasPenTestSupport.h"
#include "framework/shell/CBackdropSurface.h"

namespace {

using pentest::CanvasPointerTest;
using pentest::RecordingTool;

using CanvasViewNavTest = CanvasPointerTest;

// Feeds presses, wheel turns and gestures to the canvas's static view callbacks, then checks zoom,
// rotation and view rectangle along with what the fixture's recorders noted. Wheel and Gesture
// call the handlers directly, while RightPress and ToolPress play a whole press along a path of
// points. The handlers take the pointer and key state from the headless backend, so keys must be
// injected before the press or turn they belong to. Canvas state and logs persist within a test,
// which is why steps reset the zoom, the rectangle or a log before measuring again.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Takes a wheel message before calling the handler, because the handler goes by the Control state
// that came with that message. Inject or release Control before calling this; a change made
// afterwards does not affect the turn.
gCStatus Wheel(CCanvas* canvas, CWidget* view, IPoint wheel) {
  pentest::TakeInputMessage(plat::msg::MouseWheel, 0);
  CWidget* handledBy = nullptr;
  return CCanvas::OnViewWheel(canvas, view, handledBy, IPoint{20, 20}, wheel);
}

// Phase 0 begins a gesture, 1 updates it and 2 ends it. The record's values are totals since the
// beginning, not steps, so repeating a record with the same values must not zoom or turn any
// further.
gCStatus Gesture(CCanvas* canvas, CWidget* view, GestureRecord record, uint32_t phase) {
  CWidget* handledBy = nullptr;
  return CCanvas::OnViewGesture(canvas, view, handledBy, IPoint{20, 20}, &record, phase);
}

TEST_F(CanvasViewNavTest, AttachViewRegistersTheNavigationCallbacks) {
  const CWidget& view = scene_->view;
  EXPECT_EQ(view.CallbackPair(WidgetCallbackKind::kRightDown).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewRightDown));
  EXPECT_EQ(view.CallbackPair(WidgetCallbackKind::kMiddleDown).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewMiddleDown));
  EXPECT_EQ(view.CallbackPair(WidgetCallbackKind::kWheel).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewWheel));
  EXPECT_EQ(view.CallbackPair(WidgetCallbackKind::kHover).function,
            reinterpret_cast<WidgetCallbackFunction>(&CCanvas::OnViewGesture));
  // The handlers are static and receive the canvas as their first argument, so the registered
  // context has to be this canvas.
  EXPECT_EQ(view.CallbackPair(WidgetCallbackKind::kHover).context, canvas_);
}

// The threshold applies to each axis by itself, not to the distance: 8 down and right is about
// 11.3 pixels away and still opens the menu, while 9 along one axis pans.
TEST_F(CanvasViewNavTest, ARightPressMovedEightPixelsOpensTheMenuNinePans) {
  struct Case {
    const char* name;
    IPoint to;
    bool menu;
    IPoint topLeft;
  };
  const Case cases[] = {
      {"still", {40, 30}, true, {0, 0}},
      {"8 right", {48, 30}, true, {0, 0}},
      {"8 down and right", {48, 38}, true, {0, 0}},
      {"9 right", {49, 30}, false, {9, 0}},
      {"9 down", {40, 39}, false, {0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the fixture for each case, so that every view starts at the origin and the logs
    // start empty. The framework's own SetUp and TearDown still run around the whole test, so the
    // calls stay paired.
    TearDown();
    SetUp();
    recorder_.recording = true;
    EXPECT_EQ(RightPress({40, 30}, {c.to}), kStatusOk);
    // The menu opens where the button was released, not where it was pressed.
    EXPECT_EQ(interface_.Has("menu " + std::to_string(c.to.x) + "," + std::to_string(c.to.y)),
              c.menu);
    // Once the threshold is passed the pan covers the whole way from the press: 49 - 40 gives 9,
    // with the first 8 pixels not lost.
    EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), c.topLeft);
    // A drag is framed for the engine and recorded; a menu press is neither.
    EXPECT_EQ(nav_.frames, c.menu ? std::vector<uint32_t>{} : (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(recorder_.events,
              c.menu ? std::vector<std::string>{} : std::vector<std::string>{"record"});
    EXPECT_TRUE(interface_.Has("cursor"));
    EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  }
}

TEST_F(CanvasViewNavTest, TheCursorIsHiddenForADragAndComesBack) {
  std::vector<uint32_t> seen;
  const std::vector<IPoint> path = {{60, 30}, {70, 30}};
  size_t next = 0;
  // The handler keeps sampling until the button goes up, so the path has to be fed from inside its
  // loop. Two calls inject the moves and the third releases the button; without that release the
  // drag would not finish.
  app_->betweenSamples = [&] {
    seen.push_back(app_->IsCursorVisible());
    if (next < path.size()) {
      backend_.InjectPointerMove(path[next].x, path[next].y);
      ++next;
    } else {
      backend_.InjectButton(plat::vk::RButton, false);
    }
  };
  ASSERT_EQ(app_->IsCursorVisible(), 1u);
  backend_.InjectPointerMove(40, 30);
  backend_.InjectButton(plat::vk::RButton, true);
  CWidget* handledBy = nullptr;
  ASSERT_EQ(CCanvas::OnViewRightDown(canvas_, &scene_->view, handledBy, {40, 30}), kStatusOk);
  EXPECT_EQ(handledBy, &scene_->view);
  // Three samples, all hidden. The first is taken before any move is injected, so the cursor goes
  // away at the press and not when the drag threshold is passed.
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(app_->IsCursorVisible(), 1u);
  EXPECT_TRUE(interface_.Has("cursor"));
}

TEST_F(CanvasViewNavTest, RightDragsTurnWithAltAndZoomWithControlOrShift) {
  // Alt: the view turns about the canvas's centre (32, 24) by the pointer's change of angle.
  backend_.InjectKey(plat::vk::Menu, true);
  // From the centre (32, 24) the pointer goes from offset (32, 0) to (0, 32), a quarter of a
  // circle. Rotation is counted in whole turns, hence 0.25.
  ASSERT_EQ(RightPress({64, 24}, {{32, 56}}), kStatusOk);
  backend_.InjectKey(plat::vk::Menu, false);
  EXPECT_NEAR(canvas_->GetRotation(), 0.25f, 1e-5f);
  ASSERT_EQ(nav_.rotations.size(), 1u);
  EXPECT_NEAR(nav_.rotations[0], 0.25f, 1e-5f);
  // Control or Shift: 0.4 percent a pixel to the right, from the previous position.
  for (uint32_t key : {plat::vk::Control, plat::vk::Shift}) {
    canvas_->SetZoom(1.0f);
    nav_.zooms.clear();
    backend_.InjectKey(key, true);
    // Each step is 10 pixels, a factor of 1 + 10 * 0.004 = 1.04. The second multiplies the zoom
    // already reached, giving 1.0816 and not 1.08.
    ASSERT_EQ(RightPress({40, 30}, {{50, 30}, {60, 30}}), kStatusOk);
    backend_.InjectKey(key, false);
    ASSERT_EQ(nav_.zooms.size(), 2u);
    EXPECT_NEAR(nav_.zooms[0], 1.04f, 1e-5f);
    EXPECT_NEAR(nav_.zooms[1], 1.04f * 1.04f, 1e-5f);
    EXPECT_NEAR(canvas_->GetZoom(), 1.04f * 1.04f, 1e-5f);
  }
}

// Each case asks for a zoom beyond 0.05 or 8. The wheel case from 7.9 asks for 200 percent more,
// and the gesture from 4 asks for 4 * 3 = 12. Outward, 2000 wheel units amount to more than the
// whole zoom, and the result must still stop at 0.05.
TEST_F(CanvasViewNavTest, EveryWayOfZoomingStaysWithinTheLimits) {
  struct Case {
    const char* name;
    float start;
    std::function<void()> act;
    float expected;
  };
  RecordingTool zoomTool(kToolZoom, &backend_);
  const Case cases[] = {
      {"wheel in", 7.9f,
       [this] {
         backend_.InjectKey(plat::vk::Control, true);
         EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, -2000}), kStatusOk);
       },
       8.0f},
      {"wheel out", 0.06f,
       [this] {
         backend_.InjectKey(plat::vk::Control, true);
         EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, 2000}), kStatusOk);
       },
       0.05f},
      {"right drag in", 7.5f,
       [this] {
         backend_.InjectKey(plat::vk::Control, true);
         // The first step already passes the limit: 20 pixels give 7.5 * 1.08 = 8.1, held at 8.
         // The further 80 pixels must leave it there.
         EXPECT_EQ(RightPress({40, 30}, {{60, 30}, {140, 30}}), kStatusOk);
       },
       8.0f},
      {"right drag out", 0.06f,
       [this] {
         backend_.InjectKey(plat::vk::Shift, true);
         // The first step stays inside, 0.06 * 0.92 = 0.0552. The second, 170 pixels to the left,
         // would take it to about 0.018 and is held at 0.05.
         EXPECT_EQ(RightPress({190, 30}, {{170, 30}, {0, 30}}), kStatusOk);
       },
       0.05f},
      {"zoom tool in", 6.0f,
       [this, &zoomTool] {
         EXPECT_EQ(ToolPress(zoomTool, {10, 10}, {{60, 10}, {190, 10}}), kStatusOk);
       },
       8.0f},
      {"zoom tool out", 0.1f,
       [this, &zoomTool] {
         EXPECT_EQ(ToolPress(zoomTool, {190, 10}, {{10, 10}}), kStatusOk);
       },
       0.05f},
      {"gesture in", 4.0f,
       [this] {
         EXPECT_EQ(Gesture(canvas_, &scene_->view, {1.0f, 0, 0, 0}, 0), kStatusOk);
         EXPECT_EQ(Gesture(canvas_, &scene_->view, {3.0f, 0, 0, 0}, 1), kStatusOk);
         EXPECT_EQ(Gesture(canvas_, &scene_->view, {3.0f, 0, 0, 0}, 2), kStatusOk);
       },
       8.0f},
      {"gesture out", 0.2f,
       [this] {
         EXPECT_EQ(Gesture(canvas_, &scene_->view, {1.0f, 0, 0, 0}, 0), kStatusOk);
         // No update comes between the beginning and the end, so this also shows that the end
         // applies its own record.
         EXPECT_EQ(Gesture(canvas_, &scene_->view, {0.001f, 0, 0, 0}, 2), kStatusOk);
       },
       0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas_->SetZoom(c.start);
    // Puts the view back at the origin with its current size, since an earlier case may have
    // shifted it.
    canvas_->SetViewRect(IRect{0, 0, canvas_->GetViewRect().right - canvas_->GetViewRect().left,
                               canvas_->GetViewRect().bottom - canvas_->GetViewRect().top});
    nav_.zooms.clear();
    c.act();
    // The cases press a modifier and leave it down. Releasing both here keeps one case's key from
    // changing what the next one does.
    for (uint32_t key : {plat::vk::Shift, plat::vk::Control}) backend_.InjectKey(key, false);
    // Checks each zoom that was sent as well as the last one, so a value out of range may not slip
    // out halfway through a drag.
    for (float z : nav_.zooms) {
      EXPECT_GE(z, 0.05f);
      EXPECT_LE(z, 8.0f);
    }
    EXPECT_FLOAT_EQ(canvas_->GetZoom(), c.expected);
  }
}

// Control held with the turn of the wheel zooms, though it was let go before the canvas took
// the turn; pressed only after it, the wheel scrolls.
TEST_F(CanvasViewNavTest, TheWheelFollowsTheControlHeldWithItNotSince) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held);
    canvas_->SetViewRect(IRect{0, 0, 64, 48});
    canvas_->SetZoom(1.0f);
    backend_.InjectKey(plat::vk::Control, held);
    // Wheel() would take the message right before the handler runs, leaving no moment to change
    // the key in between, so its two steps are written out here. The key is flipped after the
    // message is taken, and the state from before must win.
    pentest::TakeInputMessage(plat::msg::MouseWheel, 0);
    backend_.InjectKey(plat::vk::Control, !held);
    CWidget* handledBy = nullptr;
    EXPECT_EQ(CCanvas::OnViewWheel(canvas_, &scene_->view, handledBy, IPoint{20, 20}, {0, -10}),
              kStatusOk);
    backend_.InjectKey(plat::vk::Control, false);
    if (held) {
      // The same 10 units tell the two paths apart: at 0.1 percent each they give a zoom of 1.01,
      // at three pixels each a scroll of 30.
      EXPECT_NEAR(canvas_->GetZoom(), 1.01f, 1e-5f);
      EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{0, 0}));
    } else {
      EXPECT_FLOAT_EQ(canvas_->GetZoom(), 1.0f);
      EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{0, 30}));
    }
  }
}

TEST_F(CanvasViewNavTest, TheWheelScrollsWithoutControlAndZoomsWithIt) {
  const IRect before = canvas_->GetViewRect();
  EXPECT_EQ(Wheel(canvas_, &scene_->view, {-2, -10}), kStatusOk);
  // Three pixels a unit against the wheel; the zoom stays.
  EXPECT_EQ(canvas_->GetViewRect(), RectOffset(before, IPoint{6, 30}));
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 1.0f);
  // A plain scroll is announced once as a view change, but is not framed as a drag or zoom is.
  EXPECT_TRUE(nav_.frames.empty());
  EXPECT_EQ(nav_.Count(kMsgViewAboutToChange), 1);

  // With Control: 0.1 percent a unit, framed for the engine, the hover following.
  RecordingTool brush(kToolOilBrush, &backend_);
  // The recording tool has to be the current one for the hover that follows the zoom to be seen.
  canvas_->SetCurrentTool(&brush);
  backend_.InjectKey(plat::vk::Control, true);
  EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, -120}), kStatusOk);
  EXPECT_NEAR(canvas_->GetZoom(), 1.12f, 1e-5f);
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Slots(brush), std::vector<std::string>{"hover"});
  // At the limit nothing changes and nothing is sent.
  canvas_->SetZoom(8.0f);
  nav_.frames.clear();
  nav_.zooms.clear();
  // Control is still held from above, so this turn asks for more zoom at the limit, and does not
  // scroll.
  EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, -120}), kStatusOk);
  EXPECT_TRUE(nav_.frames.empty());
  EXPECT_TRUE(nav_.zooms.empty());
}

TEST_F(CanvasViewNavTest, AGestureZoomsTurnsAndPansAndItsEndTellsTheInterfaceOnce) {
  canvas_->SetZoom(2.0f);
  canvas_->SetRotation(0.5f);
  canvas_->SetViewRect(IRect{0, 0, 128, 96});
  CWidget* view = &scene_->view;
  ASSERT_EQ(Gesture(canvas_, view, {1.0f, 0.0f, 0.0f, 0.0f}, 0), kStatusOk);
  EXPECT_EQ(canvas_->GetViewDragging(), 1u);
  EXPECT_EQ(nav_.frames, std::vector<uint32_t>{0});
  // Scale and turn apply to the state at the beginning: 2 * 1.5 = 3 and 0.5 - 0.125 = 0.375. The
  // closing record below gives 2 * 2 = 4 and 0.5 - 0.25 = 0.25; multiplying step by step would
  // give 6 there.
  ASSERT_EQ(Gesture(canvas_, view, {1.5f, 0.125f, 0.0f, 0.0f}, 1), kStatusOk);
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 3.0f);
  EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.375f);
  // Translation moves the view by the rounded change; what was rounded away is kept.
  const IRect before = canvas_->GetViewRect();
  ASSERT_EQ(Gesture(canvas_, view, {1.5f, 0.125f, 10.4f, 0.0f}, 1), kStatusOk);
  // The first update moves 10 and keeps 0.4. This one adds 10.3, so 10.7 rounds to 11 and the
  // total is 21. Rounding each change alone would give 20 and let the view drift behind the
  // fingers.
  ASSERT_EQ(Gesture(canvas_, view, {1.5f, 0.125f, 20.7f, 0.0f}, 1), kStatusOk);
  EXPECT_EQ(canvas_->GetViewRect(), RectOffset(before, IPoint{21, 0}));
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_EQ(Gesture(canvas_, view, {2.0f, 0.25f, 20.7f, 0.0f}, 2), kStatusOk);
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 4.0f);
  EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.25f);
  // Zoom and rotation reach the interface only at the end, in this order, however many updates
  // came before. The frame marks likewise come as a single pair around the whole gesture.
  EXPECT_EQ(ui_.messages, (std::vector<uint32_t>{kMsgSetZoom, kMsgSetRotation}));
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  // An end without a begin moves nothing.
  ui_.messages.clear();
  // No gesture is open any more, so the scale of 3 has nothing to apply to.
  ASSERT_EQ(Gesture(canvas_, view, {3.0f, 0.0f, 0.0f, 0.0f}, 2), kStatusOk);
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 4.0f);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(CanvasViewNavTest, AGestureRecordThatIsNoNumberChangesNothing) {
  // Each record has a single bad field, so every field has to be checked on its own. A NaN let
  // through would spoil the zoom or rotation for good, as arithmetic on it gives NaN again.
  const GestureRecord records[] = {
      {kNaN, 0.0f, 0.0f, 0.0f},  {1.0f, kNaN, 0.0f, 0.0f}, {1.0f, 0.0f, kInf, 0.0f},
      {1.0f, 0.0f, 0.0f, -kInf}, {kInf, 0.0f, 0.0f, 0.0f},
  };
  CWidget* view = &scene_->view;
  for (const GestureRecord& r : records) {
    SCOPED_TRACE(std::to_string(&r - records));
    canvas_->SetZoom(2.0f);
    canvas_->SetRotation(0.1f);
    const IRect rect = canvas_->GetViewRect();
    ASSERT_EQ(Gesture(canvas_, view, {1.0f, 0.0f, 0.0f, 0.0f}, 0), kStatusOk);
    EXPECT_EQ(Gesture(canvas_, view, r, 1), kStatusOk);
    EXPECT_EQ(Gesture(canvas_, view, r, 2), kStatusOk);
    EXPECT_FLOAT_EQ(canvas_->GetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.1f);
    EXPECT_EQ(canvas_->GetViewRect(), rect);
    // Nor does it end the gesture: the interface hears nothing until a sound end.
    EXPECT_EQ(canvas_->GetViewDragging(), 1u);
    EXPECT_TRUE(ui_.messages.empty());
    // The gesture is still open after the bad end, so a sound one closes it and sends the two
    // messages, zoom and rotation.
    ASSERT_EQ(Gesture(canvas_, view, {1.0f, 0.0f, 0.0f, 0.0f}, 2), kStatusOk);
    EXPECT_EQ(ui_.messages.size(), 2u);
    ui_.messages.clear();
    // Nor does one begin a gesture.
    EXPECT_EQ(Gesture(canvas_, view, r, 0), kStatusOk);
    EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  }
  // A plain hover is no gesture at all.
  CWidget* handledBy = nullptr;
  // A null record marks a hover without a gesture. The handler returns OK but leaves handledBy
  // unset, so the hover is not claimed.
  EXPECT_EQ(CCanvas::OnViewGesture(canvas_, view, handledBy, IPoint{1, 1}, nullptr, 0), kStatusOk);
  EXPECT_EQ(handledBy, nullptr);
}

TEST_F(CanvasViewNavTest, TheMiddleButtonAsksTheEngineForAFit) {
  recorder_.recording = true;
  CWidget* handledBy = nullptr;
  EXPECT_EQ(CCanvas::OnViewMiddleDown(canvas_, &scene_->view, handledBy, IPoint{5, 5}), kStatusOk);
  EXPECT_EQ(handledBy, &scene_->view);
  // Only the request is checked here; the view that results from the fit is not.
  EXPECT_EQ(nav_.Count(kMsgFitView), 1);
  EXPECT_EQ(recorder_.events, std::vector<std::string>{"record"});
  EXPECT_TRUE(interface_.events.empty());
}

TEST_F(CanvasViewNavTest, PlaybackIgnoresTheRightButtonWheelGestureAndMiddleButton) {
  // The canvas is not reset between the states, so a change let through in one of them would also
  // fail the checks of the next.
  for (uint32_t state : {3u, 7u, 8u}) {
    SCOPED_TRACE(state);
    pen_.scriptState = state;
    nav_.messages.clear();
    EXPECT_EQ(RightPress({40, 30}, {{60, 30}}), kStatusOk);
    backend_.InjectKey(plat::vk::Control, true);
    // Tried with Control and then without, because zooming and scrolling are separate paths and
    // both must be blocked.
    EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, -120}), kStatusOk);
    backend_.InjectKey(plat::vk::Control, false);
    EXPECT_EQ(Wheel(canvas_, &scene_->view, {0, -10}), kStatusOk);
    EXPECT_EQ(Gesture(canvas_, &scene_->view, {1.0f, 0, 0, 0}, 0), kStatusOk);
    // The beginning was refused, so this end must find no open gesture, even though its record
    // would zoom, turn and pan.
    EXPECT_EQ(Gesture(canvas_, &scene_->view, {2.0f, 0.2f, 9.0f, 9.0f}, 2), kStatusOk);
    CWidget* handledBy = nullptr;
    EXPECT_EQ(CCanvas::OnViewMiddleDown(canvas_, &scene_->view, handledBy, {}), kStatusOk);
    EXPECT_TRUE(nav_.messages.empty());
    EXPECT_TRUE(interface_.events.empty());
    EXPECT_EQ(canvas_->GetViewRect(), (IRect{0, 0, 64, 48}));
    EXPECT_FLOAT_EQ(canvas_->GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.0f);
    EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  }
}

TEST_F(CanvasViewNavTest, NoRightDragWhileTheCanvasHoldsThePointer) {
  // Zero means that the pointer is taken. The 20 pixel path would otherwise pan the view, so an
  // unmoved rectangle shows that the press was turned away.
  canvas_->SetPointerIdle(0);
  EXPECT_EQ(RightPress({40, 30}, {{60, 30}}), kStatusOk);
  canvas_->SetPointerIdle(1);
  EXPECT_TRUE(nav_.messages.empty());
  EXPECT_EQ(canvas_->GetViewRect(), (IRect{0, 0, 64, 48}));
}

TEST_F(CanvasViewNavTest, ARightPressOnAStickerSelectsIt) {
  CLayerBase* layer = canvas_->GetCurrentLayer();
  layer->SetType(kLayerSticker);
  // The 35 pixels would be enough for a pan, yet the view stays put: a press that hits a sticker
  // selects it and does not go on to a drag.
  ASSERT_EQ(RightPress({25, 10}, {{60, 10}}), kStatusOk);
  EXPECT_EQ(content_.events, std::vector<std::string>{"select sticker 3"});
  EXPECT_TRUE(interface_.events.empty());
  EXPECT_EQ(nav_.sticker, (std::pair<int64_t, int64_t>{0, 3}));
  EXPECT_EQ(nav_.stickerIndexInA, 0);
  EXPECT_EQ(canvas_->GetViewRect(), (IRect{0, 0, 64, 48}));
  // Off the sticker the press drags; on a position-locked layer it is refused.
  interface_.events.clear();
  ASSERT_EQ(RightPress({5, 10}, {{40, 10}}), kStatusOk);
  EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{35, 0}));
  layer->SetPositionLocked(1);
  ui_.messages.clear();
  // An arbitrary code that must come back unchanged as the result of the press, which shows that
  // the interface's answer to the locked message is passed on.
  ui_.answer = 41;
  EXPECT_EQ(RightPress({60, 10}, {}), 41u);  // the sticker now sits under (25, 10) of the canvas
  EXPECT_EQ(ui_.messages, std::vector<uint32_t>{kMsgLayerLocked});
}

TEST_F(CanvasViewNavTest, ARightPressOnlyClosesAnUnfinishedSelectionOutline) {
  RecordingTool selection(kToolSelection, &backend_);
  canvas_->SetCurrentTool(&selection);
  interface_.outlinePoints = true;
  for (uint32_t mode : {2u, 3u}) {
    selection.mode = mode;
    interface_.events.clear();
    EXPECT_EQ(RightPress({40, 30}, {{60, 30}}), kStatusOk);
    // The list must match exactly, so neither a menu nor the cursor event that other right presses
    // cause may appear beside the closing.
    EXPECT_EQ(interface_.events, std::vector<std::string>{"close outline"});
  }
  // In another mode the press drags.
  selection.mode = 0;
  EXPECT_EQ(RightPress({40, 30}, {{60, 30}}), kStatusOk);
  EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{20, 0}));
}

TEST_F(CanvasViewNavTest, TheViewToolsPanTurnAndZoomTheView) {
  RecordingTool move(kToolMove, &backend_);
  ASSERT_EQ(ToolPress(move, {10, 10}, {{15, 12}, {20, 14}}), kStatusOk);
  EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{10, 4}));
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  // The canvas carries out the view tools itself and does not call the tool object.
  EXPECT_TRUE(move.calls.empty());

  // The pan above moved the canvas. Back at the origin its centre is at (32, 24) again, which the
  // quarter turn from (64, 24) to (32, 56) relies on.
  canvas_->SetViewRect(IRect{0, 0, 64, 48});
  RecordingTool rotate(kToolRotate, &backend_);
  ASSERT_EQ(ToolPress(rotate, {64, 24}, {{40, 40}, {32, 56}}), kStatusOk);
  EXPECT_NEAR(canvas_->GetRotation(), 0.25f, 1e-5f);

  RecordingTool zoom(kToolZoom, &backend_);
  canvas_->SetRotation(0.0f);
  // 25 pixels to the right at 0.4 percent each make 1.1.
  ASSERT_EQ(ToolPress(zoom, {10, 10}, {{35, 10}}), kStatusOk);
  EXPECT_NEAR(canvas_->GetZoom(), 1.1f, 1e-5f);
}

TEST_F(CanvasViewNavTest, TheViewToolsMoveTurnAndScaleTheLayerWhenItIsTheTarget) {
  transforms_.target = kMoveTargetLayer;
  transforms_.start = LiveTransformStart{0.1f, 2.0f, 3.0f, FPoint{7.0f, 8.0f}};
  backend_.InjectKey(plat::vk::Shift, true);
  RecordingTool move(kToolMove, &backend_);
  ASSERT_EQ(ToolPress(move, {10, 10}, {{30, 15}}), kStatusOk);
  // From the offset at the press, Shift keeping the longer axis; the view stays.
  ASSERT_EQ(transforms_.moves.size(), 1u);
  // The pointer moved by (20, 5). Shift drops the shorter axis, so the change handed on is (20,
  // 0).
  EXPECT_EQ(transforms_.moves[0], (std::vector<float>{-1.0f, 7.0f, 20.0f, 0.0f}));
  EXPECT_EQ(canvas_->GetViewRect(), (IRect{0, 0, 64, 48}));

  // A quarter turn of the pointer about the view's centre turns the layer back by it, Shift
  // snapping to 1/24 turn: 0.1 - 0.25 = -0.15 becomes -4/24.
  RecordingTool rotate(kToolRotate, &backend_);
  ASSERT_EQ(ToolPress(rotate, {64, 24}, {{32, 56}}), kStatusOk);
  ASSERT_EQ(transforms_.turnsSet.size(), 1u);
  // 0.15 * 24 = 3.6, which rounds to 4 steps.
  EXPECT_NEAR(transforms_.turnsSet[0], -4.0f / 24.0f, 1e-6f);
  EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.0f);
  backend_.InjectKey(plat::vk::Shift, false);

  RecordingTool zoom(kToolZoom, &backend_);
  ASSERT_EQ(ToolPress(zoom, {10, 10}, {{25, 12}}), kStatusOk);
  ASSERT_EQ(transforms_.scales.size(), 1u);
  // The layer's scales at the press, 2 and 3, go out together with the raw pointer change (15, 2),
  // and the view's own zoom is left alone.
  EXPECT_EQ(transforms_.scales[0], (std::vector<float>{2.0f, 3.0f, 15.0f, 2.0f}));
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 1.0f);
}

TEST_F(CanvasViewNavTest, WhileALayerTransformIsActiveTheRotateToolTurnsAboutItsPivot) {
  transforms_.active = true;
  transforms_.pivot = FPoint{0.0f, 0.0f};  // the canvas's corner, at the view's origin
  RecordingTool rotate(kToolRotate, &backend_);
  // About the pivot this path runs from (40, 0) to (0, 40), a quarter turn. About the canvas's
  // centre (32, 24) it would give another angle, so 0.25 proves which point was used.
  ASSERT_EQ(ToolPress(rotate, {40, 0}, {{0, 40}}), kStatusOk);
  EXPECT_NEAR(canvas_->GetRotation(), 0.25f, 1e-5f);
}

TEST_F(CanvasViewNavTest, AFailedLayerMoveEndsTheDragWithItsCode) {
  transforms_.target = 0;  // an item
  transforms_.answer = kStatusInvalidObject;
  RecordingTool move(kToolMove, &backend_);
  // Three moves are offered, but the first one fails and the loop stops there. The closing steps
  // must still run: the drag flag is cleared, the pointer is idle again and the frame gets its end
  // mark.
  EXPECT_EQ(ToolPress(move, {10, 10}, {{12, 10}, {14, 10}, {16, 10}}), kStatusInvalidObject);
  EXPECT_EQ(transforms_.moves.size(), 1u);
  EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  EXPECT_EQ(canvas_->GetPointerIdle(), 1u);
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
}

TEST_F(CanvasViewNavTest, AViewToolPressOnAStickerLayerGoesToTheStickersFirst) {
  canvas_->GetCurrentLayer()->SetType(kLayerSticker);
  RecordingTool zoom(kToolZoom, &backend_);
  // A handled answer uses up the press and is turned into kStatusOk, so callers do not see the
  // special code. The 33 further down is returned as it is. Neither lets the zoom start.
  content_.stickerPressAnswer = kStatusHandled;
  ASSERT_EQ(ToolPress(zoom, {10, 10}, {{60, 10}}), kStatusOk);
  EXPECT_EQ(content_.events, std::vector<std::string>{"sticker press"});
  EXPECT_TRUE(nav_.frames.empty());
  content_.stickerPressAnswer = 33;
  EXPECT_EQ(ToolPress(zoom, {10, 10}, {{60, 10}}), 33u);
  // With the layer as the target the stickers are not asked.
  transforms_.target = kMoveTargetLayer;
  content_.events.clear();
  ASSERT_EQ(ToolPress(zoom, {10, 10}, {{60, 10}}), kStatusOk);
  EXPECT_TRUE(content_.events.empty());
  EXPECT_EQ(transforms_.scales.size(), 1u);
}

}  // namespace
