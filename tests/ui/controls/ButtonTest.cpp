// The plain button and the push button: the messages each sends its owner for every way a
// press ends, their looks on the manual clock, and the tool-tip tracker they share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ControlTestSupport.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMenuHost.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace {

using namespace control_msg;

// One button of a kind on a widget at (20, 20), 60 x 24, that takes both buttons.
struct Made {
  // Not owned here: the widget belongs to its parent and goes with DeleteChild. The control points
  // at it, so tests that delete the widget reset the control first.
  CWidget* widget = nullptr;
  std::unique_ptr<CKV2Control> control;
};

enum class Kind { kButton, kPushButton };

// Opacity and effect are set before Attach, because the control takes its looks from them: 160
// becomes the resting value that hovering leaves, while a plain button at 255 has no hover
// animation at all.
Made MakeButton(Kind kind, CWidget* parent, gCCmdTarget* owner, uint32_t opacity = 160) {
  Made made;
  auto* widget = AddWidget<CImWidget>(parent, 501, 20, 20, 60, 24);
  widget->SetEventMask(widget_event::kLeftButton | widget_event::kRightButton, 1);
  widget->SetOpacity(opacity, 0);
  if (kind == Kind::kPushButton) {
    EXPECT_EQ(widget->SetEffectFront(new CWidgetEffectGradient(), 0, 0), 0u);
    made.control = std::make_unique<CKV3PushButton>();
  } else {
    made.control = std::make_unique<CKV2Button>();
  }
  made.widget = widget;
  made.control->SetWidget(widget);
  made.control->SetOwner(owner);
  made.control->SetControlId(501);
  EXPECT_EQ(made.control->Attach(0), 0u);
  return made;
}

// Each test of this suite runs once for the plain button and once for the push button, which must
// send the same messages.
class ButtonMessages : public ControlWorld, public ::testing::WithParamInterface<Kind> {};

TEST_P(ButtonMessages, EachWayAPressEndsTellsTheOwner) {
  struct Case {
    const char* name;
    bool right;
    bool leaveBeforeRelease;
    // What the owner answers to the press message: 0 lets the press go on, 2 takes it over, after
    // which no click follows.
    int64_t pressAnswer;
    // Any value but kNone is sent to the host as a command in place of the click message to the
    // owner.
    uint32_t command;
    std::vector<uint32_t> heard;
    std::vector<uint32_t> commands;
  };
  const Case cases[] = {
      {"released inside", false, false, 0, CKV2Control::kNone, {kPress, kClick}, {}},
      {"released outside", false, true, 0, CKV2Control::kNone, {kPress}, {}},
      {"owner takes the press", false, false, 2, CKV2Control::kNone, {kPress}, {}},
      {"command instead of click", false, false, 0, 0xB2DFA112u, {kPress}, {0xB2DFA112u}},
      {"right press and click", true, false, 0, CKV2Control::kNone, {kRightPress, kRightClick}, {}},
      {"right press taken over", true, false, 2, CKV2Control::kNone, {kRightPress}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The owner and the host belong to the fixture and outlive a case, so their records are
    // emptied before the next button is made.
    owner_.heard.clear();
    host_.commands.clear();
    Made made = MakeButton(GetParam(), root_, &owner_);
    made.control->SetCommandID(c.command);
    // The prepared answer is meant for the press message alone, left or right as the case demands.
    owner_.answerTo = c.right ? kRightPress : kPress;
    owner_.answer = c.pressAnswer;
    int capturedTicks = 0;
    // Called from the wait loop while the button is held down. The capture is counted before the
    // pointer moves, and (200, 150) lies outside the button, which spans 20 to 80 across and 20 to
    // 44 down.
    app_->onTick = [&](int) {
      if (CBackdrop::GetCaptureWidget() == made.widget) ++capturedTicks;
      if (c.leaveBeforeRelease) PointAt(200, 150);
    };
    PressAt(30, 25, 3, c.right);
    // The callback refers to locals of this pass of the loop and must not outlive them.
    app_->onTick = nullptr;
    EXPECT_EQ(owner_.PressIds(), c.heard);
    EXPECT_EQ(host_.commands, c.commands);
    // The press point reaches the owner in the widget's frame, and so does the click's.
    const auto presses = owner_.Presses();
    ASSERT_FALSE(presses.empty());
    // The window point (30, 25) less the widget's corner (20, 20) gives (10, 5).
    EXPECT_EQ(presses[0].point, (IPoint{10, 5}));
    // The message carries the sender as a gCCmdTarget pointer in an integer. The cast to that base
    // comes first because a base pointer may differ from the address of the derived object.
    EXPECT_EQ(presses[0].a,
              reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(made.control.get())));
    if (c.heard.size() == 2) {
      EXPECT_EQ(presses[1].point, (IPoint{10, 5}));
    }
    // A left press is held on the capture stack unless the owner takes it over.
    if (!c.right && c.pressAnswer == 0) {
      EXPECT_GT(capturedTicks, 0);
    }
    if (c.pressAnswer == 2) {
      EXPECT_EQ(capturedTicks, 0);
    }
    // However the press ended, the capture stack must be empty again, or the next case would begin
    // with its input held by a deleted widget.
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    made.control.reset();
    ASSERT_EQ(root_->DeleteChild(made.widget, 0), 0u);
  }
}

TEST_P(ButtonMessages, APressWhileItsEarlierPressIsHeldIsIgnored) {
  Made made = MakeButton(GetParam(), root_, &owner_);
  // Puts the widget on the capture stack by hand, the state a press still being held would leave.
  // A new press is then dropped without a message, and after the pop the same press works in full.
  ASSERT_EQ(CBackdrop::PushCapture(made.widget), 0u);
  PressAt(30, 25, 2);
  EXPECT_TRUE(owner_.Presses().empty());
  CBackdrop::PopCapture();
  PressAt(30, 25, 2);
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{kPress, kClick}));
}

// A tick during the held press deletes the owner pane: its controls and its widgets. The loop
// must end without touching either (AddressSanitizer fails the test if it does).
TEST_P(ButtonMessages, ATickThatDeletesTheOwnerPaneEndsThePress) {
  auto* pane = AddWidget(root_, 900, 0, 0, 200, 100);
  Made made = MakeButton(GetParam(), pane, &owner_);
  app_->onTick = [&](int tick) {
    // The press would last 50 ticks, so tick 3 falls well inside it. The control goes first, then
    // the pane with the button's widget, the order in which nothing points at a deleted widget.
    if (tick == 3) {
      made.control.reset();
      (void)root_->DeleteChild(pane, 0);
    }
  };
  PressAt(30, 25, 50);
  app_->onTick = nullptr;
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{kPress}));
  // The bound of 10 shows that the loop noticed the deletion soon after tick 3 and did not wait
  // for the release.
  EXPECT_LT(app_->ticks, 10);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
}

TEST_P(ButtonMessages, AnOwnerThatDeletesTheButtonOnThePressEndsIt) {
  Made made = MakeButton(GetParam(), root_, &owner_);
  owner_.onMessage = [&](uint32_t id) {
    // The control is destroyed inside the message it is sending, so on return it may no longer
    // touch its own members. Its widget stays alive, which separates this case from the deleted
    // pane.
    if (id == kPress) made.control.reset();
  };
  PressAt(30, 25, 3);
  owner_.onMessage = nullptr;
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{kPress}));
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_P(ButtonMessages, AGrabBrokenDuringThePressEndsTheWait) {
  Made made = MakeButton(GetParam(), root_, &owner_);
  app_->onTick = [&](int tick) {
    if (tick == 4) backend_.InjectGrabBroken();
  };
  // The release is 1000 ticks away, so ending in fewer than 10 can only come from the grab broken
  // at tick 4.
  PressAt(30, 25, 1000);
  app_->onTick = nullptr;
  // The pointer is still over the button: the broken grab counts as its release there.
  EXPECT_EQ(owner_.PressIds(), (std::vector<uint32_t>{kPress, kClick}));
  EXPECT_LT(app_->ticks, 10);
}

// Notes which owners a dying control asks the menu host to forget.
class RecordingMenuHost : public ControlMenuHost {
 public:
  void ForgetOwner(gCCmdTarget* owner) override { forgotten.push_back(owner); }
  std::vector<gCCmdTarget*> forgotten;
};

TEST_P(ButtonMessages, ADeletedControlIsForgottenAsAMenusOwner) {
  RecordingMenuHost menus;
  SetControlMenuHost(&menus);
  Made made = MakeButton(GetParam(), root_, &owner_);
  // Kept as an address to compare with later; it is not followed once the control is gone.
  gCCmdTarget* self = made.control.get();
  made.control.reset();
  // The host is a local, so it is taken out before it goes out of scope, but after the reset,
  // since the control's destruction has to reach it.
  SetControlMenuHost(nullptr);
  EXPECT_EQ(menus.forgotten, (std::vector<gCCmdTarget*>{self}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ButtonMessages, ::testing::Values(Kind::kButton, Kind::kPushButton),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                           // Gives readable names to the runs, ending in /Button or /PushButton
                           // instead of a number.
                           return param.param == Kind::kButton ? "Button" : "PushButton";
                         });

class ButtonLooks : public ControlWorld {
 protected:
  // One heartbeat of the whole tree, as the backdrop gives it.
  void Beat() { ASSERT_EQ(root_->Heartbeat(), 0u); }
};

TEST_F(ButtonLooks, OpacityEasesToTheHoverValueIn80Milliseconds) {
  Made made = MakeButton(Kind::kButton, root_, &owner_, 160);
  auto* button = static_cast<CKV2Button*>(made.control.get());
  EXPECT_EQ(button->GetRestValue(), 160.0f);
  PointAt(30, 25);
  // The heartbeat is what notices the pointer and starts the change; time that passes before it
  // does not count. Each later Advance needs a Beat as well, or the opacity would stay where it
  // was.
  Beat();
  EXPECT_EQ(owner_.Ids(), (std::vector<uint32_t>{kPointerEntered}));
  Advance(40);
  Beat();
  // Half way in time, eased: the smooth step is at one half there too.
  EXPECT_EQ(made.widget->GetOpacity(), 200u);
  Advance(20);
  Beat();
  EXPECT_GT(made.widget->GetOpacity(), 200u);
  EXPECT_LT(made.widget->GetOpacity(), 240u);
  Advance(20);
  Beat();
  EXPECT_EQ(made.widget->GetOpacity(), 240u);
  PointAt(200, 150);
  Beat();
  Advance(80);
  Beat();
  EXPECT_EQ(made.widget->GetOpacity(), 160u);
  EXPECT_EQ(owner_.Ids(), (std::vector<uint32_t>{kPointerEntered, kPointerLeft}));
}

TEST_F(ButtonLooks, FixedLooksStateAndEnabling) {
  Made made = MakeButton(Kind::kButton, root_, &owner_, 160);
  CKV2Control& button = *made.control;
  // The steps form one sequence on one button, and each starts from the state the last one left,
  // so their order matters. State 1 is the fixed pressed look, 2 the fixed released look and 0
  // follows the pointer. The pointer put over the button by the second step stays there, yet the
  // later steps keep 160 because they give no heartbeat.
  struct Step {
    const char* name;
    std::function<void()> act;
    uint32_t state;
    uint32_t opacity;
    uint32_t active;
  };
  const Step steps[] = {
      {"pressed look", [&] { (void)button.SetPressed(1, 1, 0); }, 1, 240, 1},
      {"hover does not move a fixed look", [&] { PointAt(30, 25), Beat(), Advance(80), Beat(); }, 1,
       240, 1},
      {"released look", [&] { (void)button.SetPressed(0, 1, 0); }, 2, 160, 1},
      {"clear: tracking again", [&] { (void)button.ClearPressed(); }, 0, 160, 1},
      {"reset jumps to rest", [&] { (void)button.SetPressed(1, 1, 0), (void)button.ResetState(); },
       0, 160, 1},
      {"disabled: released look, inactive", [&] { (void)button.SetEnabled(0, 1, 1); }, 2, 160, 0},
      {"the same again does nothing", [&] { (void)button.SetEnabled(0, 1, 1); }, 2, 160, 0},
      {"enabled: tracking", [&] { (void)button.SetEnabled(1, 1, 1); }, 0, 160, 1},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(button.GetState(), s.state) << s.name;
    EXPECT_EQ(made.widget->GetOpacity(), s.opacity) << s.name;
    EXPECT_EQ(button.IsEnabled(), s.active) << s.name;
  }
}

TEST_F(ButtonLooks, FullOpacityAndHoverTrackingOff) {
  Made full = MakeButton(Kind::kButton, root_, &owner_, 255);
  PointAt(30, 25);
  Beat();
  Advance(100);
  Beat();
  EXPECT_TRUE(owner_.heard.empty());
  EXPECT_EQ(full.widget->GetOpacity(), 255u);
  // Without an animation the fixed looks do nothing.
  EXPECT_EQ(full.control->SetPressed(1, 1, 0), 0u);
  EXPECT_EQ(full.control->GetState(), 0u);
  full.control.reset();
  // The first button is removed because the second is made with the same id in the same place and
  // would share the pointer with it.
  ASSERT_EQ(root_->DeleteChild(full.widget, 0), 0u);

  Made made = MakeButton(Kind::kButton, root_, &owner_, 160);
  auto* button = static_cast<CKV2Button*>(made.control.get());
  // With tracking off the pointer's arrival neither sends a message nor changes the opacity.
  button->SetHoverTracking(0);
  PointAt(30, 25);
  Beat();
  Advance(100);
  Beat();
  EXPECT_TRUE(owner_.heard.empty());
  EXPECT_EQ(made.widget->GetOpacity(), 160u);
  // Left at the hover value, it still returns to rest once the pointer is away.
  (void)button->SetPressed(1, 1, 0);
  (void)button->ClearPressed();
  PointAt(200, 150);
  Beat();
  Advance(80);
  Beat();
  // The return to rest reports the pointer as gone, although no arrival was ever reported.
  EXPECT_EQ(owner_.Ids(), (std::vector<uint32_t>{kPointerLeft}));
  EXPECT_EQ(made.widget->GetOpacity(), 160u);
}

// The plain button eases its own opacity; here the widget stays opaque and the highlight effect
// rises from 0 to 180 and back. Fixing the look or resetting it takes effect at once, without a
// heartbeat.
TEST_F(ButtonLooks, PushButtonHighlightAndDimming) {
  Made made = MakeButton(Kind::kPushButton, root_, &owner_, 255);
  auto* push = static_cast<CKV3PushButton*>(made.control.get());
  CWidgetEffectBase* highlight = push->GetHighlight();
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(highlight->GetOpacity(), 0u);
  PointAt(30, 25);
  Beat();
  Advance(200);
  Beat();
  EXPECT_EQ(highlight->GetOpacity(), 180u);
  PointAt(200, 150);
  Beat();
  Advance(200);
  Beat();
  EXPECT_EQ(highlight->GetOpacity(), 0u);
  EXPECT_EQ(owner_.Ids(), (std::vector<uint32_t>{kPointerEntered, kPointerLeft}));
  (void)push->SetPressed(1, 1, 0);
  EXPECT_EQ(highlight->GetOpacity(), 180u);
  (void)push->ResetState();
  EXPECT_EQ(highlight->GetOpacity(), 0u);
  EXPECT_EQ(push->GetState(), 0u);
  (void)push->SetEnabled(0, 1, 0);
  // Disabling dims the widget itself, to 128, and puts the control in the released look; enabling
  // restores both.
  EXPECT_EQ(made.widget->GetOpacity(), 128u);
  EXPECT_EQ(made.widget->IsActive(), 0u);
  EXPECT_EQ(push->GetState(), 2u);
  (void)push->SetEnabled(1, 1, 0);
  EXPECT_EQ(made.widget->GetOpacity(), 255u);
  EXPECT_EQ(push->GetState(), 0u);
}

TEST_F(ButtonLooks, PushButtonTintFollowsTheGreyRule) {
  Made made = MakeButton(Kind::kPushButton, root_, &owner_, 255);
  auto* gradient = dynamic_cast<CWidgetEffectGradient*>(made.widget->GetEffectFront(0));
  ASSERT_NE(gradient, nullptr);
  // A tint with enough colour is used as it is with blend 27. One that is grey or too dark is
  // replaced by 0xFFD0D0D0 with blend 5: 808080 has three equal parts, and 200000 has colour but a
  // largest part of only 0x20.
  struct Case {
    uint32_t tint;
    uint32_t stop;
    int32_t blend;
  };
  const Case cases[] = {
      {0xFFD3FF4Cu, 0xFFD3FF4Cu, 27},  // the default tint
      {0xFF808080u, 0xFFD0D0D0u, 5},   // grey: no saturation
      {0xFF200000u, 0xFFD0D0D0u, 5},   // too dark
      {0xFF3050C0u, 0xFF3050C0u, 27},
  };
  for (const Case& c : cases) {
    // Through the colour message, as a pane's tint reaches its controls.
    uint32_t tint = c.tint;
    // The colour travels as the address of a local, so the handler must be done with it before the
    // call returns. The final 1 means set; 0 would mean read.
    EXPECT_EQ(made.control->HandleMessage(kSetColour, 0, reinterpret_cast<uintptr_t>(&tint), 1), 0);
    EXPECT_EQ(gradient->Gradient().GetStop(0)->colour, c.stop) << std::hex << c.tint;
    EXPECT_EQ(gradient->Gradient().GetStop(1)->colour, c.stop) << std::hex << c.tint;
    EXPECT_EQ(gradient->GetBlendMode(), c.blend) << std::hex << c.tint;
  }
}

TEST_F(ButtonLooks, ValuesThatAreNotFiniteAreRefusedBeforeAnyHandler) {
  Made made = MakeButton(Kind::kPushButton, root_, &owner_, 255);
  float nan = std::numeric_limits<float>::quiet_NaN();
  float inf = std::numeric_limits<float>::infinity();
  float one = 1.0f;
  // The answer 6 is the refusal and 0 is success. The check applies to setting, with the last
  // argument 1; for a read the old content does not matter, so the same NaN passes there.
  EXPECT_EQ(made.control->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&nan), 1), 6);
  EXPECT_EQ(made.control->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&inf), 1), 6);
  EXPECT_EQ(made.control->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&one), 1), 0);
  // A read writes into the value whatever it held.
  EXPECT_EQ(made.control->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&nan), 0), 0);
}

TEST_F(ButtonLooks, APushButtonsClickStampsTheApplication) {
  Made made = MakeButton(Kind::kPushButton, root_, &owner_, 255);
  const uint32_t before = app_->GetPushButtonTimeStamp();
  Advance(1234);
  PressAt(30, 25, 2);
  // Exact equality works because the clock is moved by hand. The 1234 ms before the press make
  // sure that the new stamp differs from the old one.
  EXPECT_EQ(app_->GetPushButtonTimeStamp(), GetMilliseconds());
  EXPECT_NE(app_->GetPushButtonTimeStamp(), before);
  // A press released outside does not act, and stamps nothing.
  const uint32_t stamped = app_->GetPushButtonTimeStamp();
  // Moves the clock on, so that a stamp made by mistake would show as a changed value.
  Advance(500);
  app_->onTick = [&](int) { PointAt(200, 150); };
  PressAt(30, 25, 2);
  app_->onTick = nullptr;
  EXPECT_EQ(app_->GetPushButtonTimeStamp(), stamped);
}

}  // namespace
}  // namespace controltest
