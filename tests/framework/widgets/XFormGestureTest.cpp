// Touch gestures and scale-and-rotate drags of the transform widget.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>

#include "XFormTestSupport.h"
#include "platform/Input.h"

namespace widgettest {
namespace {

// An application whose pointer follows a script: each pump takes the next position, and the
// primary button stays down while positions remain.
class ScriptedDragApp : public CApp {
 public:
  // The button reads as up as soon as the last position has been taken, so that position arrives
  // together with the release.
  uint32_t IsPrimaryDown() override { return script.empty() ? 0 : 1; }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus PumpMessages() override {
    ++pumps;
    // Once the script is empty, a further pump is still counted but leaves the pointer where it
    // was.
    if (!script.empty()) {
      pointer = script.front();
      script.pop_front();
    }
    return 0;
  }
  std::deque<IPoint> script;
  IPoint pointer;
  int pumps = 0;
};

class XFormGesture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is made active before the application is created, and TearDown goes the other
    // way round. The pointer has to be cleared there because backend_ is a member and dies with
    // the fixture.
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<ScriptedDragApp>();
  }
  void TearDown() override {
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  // One event of a gesture over the widget.
  gCStatus Gesture(CXFormWidget* widget, GestureRecord record, uint32_t leaving) {
    // The tests pass 0 as the last argument for the event that starts a gesture and 1 for those
    // that continue it. The event is placed in the middle of the content bounds, which follow the
    // widget as it moves and grows.
    CWidget* handledBy = nullptr;
    const IRect& b = widget->GetContentBounds();
    const gCStatus status = widget->HandleHover(
        handledBy, {(b.left + b.right) / 2, (b.top + b.bottom) / 2}, &record, leaving);
    if (status == 0) {
      EXPECT_EQ(handledBy, widget);
    }
    return status;
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<ScriptedDragApp> app_;
  AnnouncementLog log_;
  RecordingRoot root_{1000, 1000};
};

TEST_F(XFormGesture, APinchScalesAtMostAFifthAnEventWithinItsLimits) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {500.0f, 500.0f});
  ASSERT_EQ(Gesture(widget, {1.0f, 0.0f, 0.0f, 0.0f}, 0), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.0f);
  // The record asks for 1.5, but one event may multiply the scale by at most 1.2. The same record
  // sent again goes on from there: 1.2 * 1.2 = 1.44.
  ASSERT_EQ(Gesture(widget, {1.5f, 0.0f, 0.0f, 0.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.2f);
  ASSERT_EQ(Gesture(widget, {1.5f, 0.0f, 0.0f, 0.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.44f);
  // From 1.44 the fifth event would pass 3.0 (1.44 * 1.2^5 = 3.58) and is held there; the
  // remaining events change nothing.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Gesture(widget, {100.0f, 0.0f, 0.0f, 0.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 3.0f);
  // A new gesture starts from the scale reached.
  ASSERT_EQ(Gesture(widget, {1.0f, 0.0f, 0.0f, 0.0f}, 0), 0u);
  // Falling by at most a fifth an event, 3.0 needs at least 13 events to reach 0.2, so 20 leave
  // room. At 0.2 the side of 100 is 20 pixels long.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Gesture(widget, {0.01f, 0.0f, 0.0f, 0.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 0.2f);
}

TEST_F(XFormGesture, TurnsAndPansFromTheGesturesStart) {
  CXFormWidget* widget = AddXForm(&root_, 100, 60, {500.0f, 500.0f});
  ASSERT_EQ(widget->SetRotation(0.5f, 0, 1, 0), 0u);
  // The record's angle is taken off the rotation held at the start: 0.5 - 0.1 = 0.4 now, then 0.5
  // - 0.2 = 0.3, not 0.4 - 0.2. The pan only sets its origin (5, 5), and the next event moves the
  // centre by (15 - 5, 25 - 5).
  ASSERT_EQ(Gesture(widget, {1.0f, 0.1f, 5.0f, 5.0f}, 0), 0u);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.4f);
  EXPECT_EQ(widget->GetCentre(), (FPoint{500.0f, 500.0f})) << "the first event only notes";
  ASSERT_EQ(Gesture(widget, {1.0f, 0.2f, 15.0f, 25.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.3f);
  EXPECT_EQ(widget->GetCentre(), (FPoint{510.0f, 520.0f}));
  // Parts that are switched off stay as they are.
  widget->SetGestureParts(0, 1, 0);
  // With turning and panning still on, this record would give a rotation of 0.2 and a centre of
  // (535, 535).
  ASSERT_EQ(Gesture(widget, {1.0f, 0.3f, 40.0f, 40.0f}, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.3f);
  EXPECT_EQ(widget->GetCentre(), (FPoint{510.0f, 520.0f}));
}

TEST_F(XFormGesture, ARecordThatIsNotFiniteIsRefused) {
  CXFormWidget* widget = AddXForm(&root_, 100, 60, {500.0f, 500.0f});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A valid first event starts the gesture, so the bad records arrive in the middle of one, where
  // they could spoil the state already noted.
  ASSERT_EQ(Gesture(widget, {1.0f, 0.0f, 0.0f, 0.0f}, 0), 0u);
  for (GestureRecord bad :
       {GestureRecord{nan, 0.0f, 0.0f, 0.0f}, GestureRecord{1.0f, nan, 0.0f, 0.0f},
        GestureRecord{1.0f, 0.0f, std::numeric_limits<float>::infinity(), 0.0f},
        GestureRecord{1.0f, 0.0f, 0.0f, -nan}}) {
    // OnHover is called directly, without the helper's routing, so the status is the widget's own
    // answer.
    CWidget* handledBy = nullptr;
    EXPECT_EQ(widget->OnHover(handledBy, {}, &bad, 1), 6u);
  }
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.0f);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.0f);
  EXPECT_EQ(widget->GetCentre(), (FPoint{500.0f, 500.0f}));
}

TEST_F(XFormGesture, DraggingScalesByDistanceAndTurnsByAngle) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {500.0f, 500.0f});
  // The pivot is the centre; the press lies 100 to its right.
  ASSERT_EQ(widget->ScaleRotateStep({600, 500}, 0, 1, 1), 0u);
  // The distance to the pivot is now 150 against 100 at the press, which gives 1.5. The pointer
  // went from right of the pivot to below it, a quarter turn clockwise as y grows downwards.
  ASSERT_EQ(widget->ScaleRotateStep({500, 650}, 1, 1, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.5f);
  EXPECT_NEAR(widget->GetRotation(), 0.25f, 1e-6f);
  // The distances alone would give 400 / 100 = 4 here and 10 / 100 = 0.1 in the next step; both
  // are held to the limits.
  ASSERT_EQ(widget->ScaleRotateStep({900, 500}, 1, 1, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 2.0f) << "at most twice";
  ASSERT_EQ(widget->ScaleRotateStep({510, 500}, 1, 1, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 0.25f) << "at least a quarter";
  // Only what is enabled changes.
  ASSERT_EQ(widget->ScaleRotateStep({500, 600}, 1, 0, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 0.25f);
  EXPECT_NEAR(widget->GetRotation(), 0.25f, 1e-6f);
  // Phases other than 0 and 1 do nothing.
  ASSERT_EQ(widget->ScaleRotateStep({700, 700}, 2, 1, 1), 0u);
  EXPECT_NEAR(widget->GetRotation(), 0.25f, 1e-6f);
}

TEST_F(XFormGesture, ShiftTurnsInTwentyFourthsOfATurn) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {500.0f, 500.0f});
  backend_.InjectKey(plat::vk::Shift, true);
  ASSERT_EQ(widget->ScaleRotateStep({600, 500}, 0, 0, 1), 0u);
  // A step is 15 degrees, so these angles go to 1, 1, 2, 7 and 13 steps. They lie at least 2.5
  // degrees from the midpoint between two steps, while rounding to whole pixels at radius 200
  // shifts the angle by about 0.2 degrees at most.
  for (float degrees : {10.0f, 20.0f, 33.0f, 100.0f, 200.0f}) {
    const float a = degrees * 3.14159265f / 180.0f;
    ASSERT_EQ(widget->ScaleRotateStep({500 + static_cast<int32_t>(std::lround(200 * std::cos(a))),
                                       500 + static_cast<int32_t>(std::lround(200 * std::sin(a)))},
                                      1, 0, 1),
              0u);
    const float steps = widget->GetRotation() * 24.0f;
    EXPECT_NEAR(steps, std::round(steps), 1e-4f) << degrees;
    EXPECT_NEAR(steps, std::round(degrees / 15.0f), 1e-4f) << degrees;
  }
  backend_.InjectKey(plat::vk::Shift, false);
}

TEST_F(XFormGesture, APressOnThePivotKeepsTheScaleUntilThePointerLeavesIt) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {500.0f, 500.0f});
  // The distance at the press is 0, so the usual ratio of distances would divide by zero.
  ASSERT_EQ(widget->ScaleRotateStep({500, 500}, 0, 1, 1), 0u);
  ASSERT_EQ(widget->ScaleRotateStep({600, 500}, 1, 1, 1), 0u);
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.0f);
  EXPECT_TRUE(std::isfinite(widget->GetRotation()));
  // As far from the pivot as the step before, 100 pixels, but a quarter turn further on.
  ASSERT_EQ(widget->ScaleRotateStep({500, 600}, 1, 1, 1), 0u);
  EXPECT_NEAR(widget->GetRotation(), 0.25f, 1e-6f) << "the turn still follows the angle";
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.0f);
  // A quarter turn maps the square onto itself, so the box keeps the 105 pixels that a side of 100
  // takes at scale 1.
  EXPECT_EQ(widget->GetContentBounds().right - widget->GetContentBounds().left, 105);
}

TEST_F(XFormGesture, TheModalDragFollowsThePointerUntilTheButtonIsUp) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {500.0f, 500.0f});
  // This is where the pointer stands before the first pump: the press, 50 pixels to the right of
  // the pivot.
  app_->pointer = {550, 500};
  app_->script = {{550, 500}, {600, 500}, {600, 500}, {500, 575}};
  EXPECT_EQ(widget->TrackScaleRotate(1, 1), 0u);
  EXPECT_EQ(app_->pumps, 4);
  // The last position counts although the button already reads as up when it arrives: 75 / 50 =
  // 1.5, a quarter turn from the press. A loop that checked the button before taking the step
  // would lose it.
  EXPECT_FLOAT_EQ(widget->GetScale(), 1.5f);
  EXPECT_NEAR(widget->GetRotation(), 0.25f, 1e-6f);
  // Without a parent there is nothing to drag in.
  CXFormWidget loose;
  // The script is not empty, so the button reads as down; the unchanged pump count shows that the
  // call returns before entering its loop.
  app_->script = {{0, 0}};
  EXPECT_EQ(loose.TrackScaleRotate(1, 1), 0u);
  EXPECT_EQ(app_->pumps, 4);
}

}  // namespace
}  // namespace widgettest
