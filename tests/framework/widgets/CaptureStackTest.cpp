// The backdrop's capture stack and the held-press loop: nesting, presses outside a capture,
// and every way a held press ends (release, quit, a broken grab, a tick that deletes what the
// loop holds), each leaving the stacks as they were.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "BackdropTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/HeldPress.h"
#include "platform/Clock.h"

namespace capturetest {

// Runs the test's action on every tick of a held press.
class TickingApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  // Quitting as the program does, without closing the test's window.
  uint32_t IsQuitting() override { return quitting ? 1u : 0u; }
  std::function<void(int)> onTick;
  int ticks = 0;
  bool quitting = false;
};

struct Heard {
  uint32_t message;
  uint64_t sender;
  uint64_t value;
};

uint32_t Record(void* context, CWidget*, uint32_t message, uint64_t sender, uint64_t value) {
  // Focus broadcasts reach message callbacks too.
  if (message < 0xF0000005u || message > 0xF0000007u) return 0;
  static_cast<std::vector<Heard>*>(context)->push_back({message, sender, value});
  return 0;
}

gCStatus Claim(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  handledBy = widget;
  ++*static_cast<int*>(context);
  return 0;
}

class CaptureTest : public ::testing::Test {
 public:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<TickingApp>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(80, 60, gCString(u"capture"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    field_ = widgettest::Add(root_, 10, 10, 30, 12);
    field_->SetClickThreshold(1);
    field_->SetLeftDownCallback(Claim, &fieldPresses_);
    field_->SetMessageCallback(Record, &heard_);
    other_ = widgettest::Add(root_, 50, 30, 20, 20);
    other_->SetClickThreshold(1);
    other_->SetLeftDownCallback(Claim, &otherPresses_);
  }
  void TearDown() override {
    CBackdrop::PopCaptureTo(0);
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  // The button held at the system, its press already taken from the queue: a press still
  // queued does not count as held.
  void HoldPrimary() {
    backend_.InjectButton(plat::vk::LButton, true);
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
  }

  plat::HeadlessBackend backend_;
  std::unique_ptr<TickingApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CWidget* field_ = nullptr;
  CWidget* other_ = nullptr;
  int fieldPresses_ = 0;
  int otherPresses_ = 0;
  std::vector<Heard> heard_;
};

TEST_F(CaptureTest, PushesAndPopsNestWithTheEditMark) {
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  EXPECT_EQ(CBackdrop::PushCapture(nullptr), kStatusBadParameter);
  ASSERT_EQ(CBackdrop::PushEditCapture(field_), 0u);
  ASSERT_EQ(CBackdrop::PushCapture(other_), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 2);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), other_);
  EXPECT_EQ(CBackdrop::IsEditCapture(), 0u);
  CBackdrop::PopCapture();
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), field_);
  EXPECT_EQ(CBackdrop::IsEditCapture(), 1u);
  CBackdrop::PopCapture();
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  CBackdrop::PopCapture();  // nothing left: nothing happens
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

// Each button's press outside the edit field reaches the field's message callback with its
// own message, the backdrop as sender and the point in the frame of the field's parent.
TEST_F(CaptureTest, UnclaimedPressesReachTheCaptureAsPressedOutside) {
  ASSERT_EQ(CBackdrop::PushEditCapture(field_), 0u);
  struct Case {
    gCStatus (CBackdrop::*press)(CWidget*&, IPoint);
    uint32_t message;
  };
  const Case cases[] = {{&CBackdrop::HandleLeftButtonDown, 0xF0000005u},
                        {&CBackdrop::HandleMiddleButtonDown, 0xF0000006u},
                        {&CBackdrop::HandleRightButtonDown, 0xF0000007u}};
  for (const Case& c : cases) {
    heard_.clear();
    CWidget* handledBy = nullptr;
    // On the other widget: the capture sees it first and it goes no further.
    EXPECT_EQ((root_->*c.press)(handledBy, {55, 35}), 0u);
    ASSERT_EQ(heard_.size(), 1u) << std::hex << c.message;
    EXPECT_EQ(heard_[0].message, c.message);
    EXPECT_EQ(heard_[0].sender, reinterpret_cast<uintptr_t>(static_cast<CWidget*>(root_)));
    EXPECT_EQ(heard_[0].value, uint64_t{35} << 32 | 55u);
    EXPECT_EQ(handledBy, nullptr);
  }
  EXPECT_EQ(otherPresses_, 0);
  // A press on the field itself is its own: no message.
  heard_.clear();
  CWidget* handledBy = nullptr;
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {15, 15}), 0u);
  EXPECT_EQ(handledBy, field_);
  EXPECT_EQ(fieldPresses_, 1);
  EXPECT_TRUE(heard_.empty());
}

TEST_F(CaptureTest, APoppedOrDestroyedCaptureHearsNothing) {
  ASSERT_EQ(CBackdrop::PushEditCapture(field_), 0u);
  CBackdrop::PopCapture();
  CWidget* handledBy = nullptr;
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {55, 35}), 0u);
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(otherPresses_, 1);
  // A widget destroyed while captured leaves a null entry: presses route as without a capture,
  // and its pusher's pop still balances the stack.
  ASSERT_EQ(CBackdrop::PushCapture(other_), 0u);
  ASSERT_EQ(CBackdrop::PushCapture(field_), 0u);
  ASSERT_EQ(root_->DeleteChild(field_, 0), 0u);
  field_ = nullptr;
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 2);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  EXPECT_EQ(CBackdrop::IsEditCapture(), 0u);
  handledBy = nullptr;
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {55, 35}), 0u);
  EXPECT_EQ(otherPresses_, 2);
  CBackdrop::PopCapture();
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), other_);
}

TEST_F(CaptureTest, HeldPressEndsOnReleaseAndTakesItsEntryOff) {
  HoldPrimary();
  int captureSeen = 0;
  app_->onTick = [&](int tick) {
    if (CBackdrop::GetCaptureWidget() == field_) ++captureSeen;
    if (tick == 3) backend_.InjectButton(plat::vk::LButton, false);
  };
  HeldPress press;
  press.widget = field_;
  EXPECT_EQ(RunHeldPress(press), HeldPressEnd::kReleased);
  EXPECT_EQ(app_->ticks, 3);
  EXPECT_EQ(captureSeen, 3);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // Without the button down there is nothing to wait for.
  EXPECT_EQ(RunHeldPress(press), HeldPressEnd::kReleased);
  EXPECT_EQ(app_->ticks, 3);
}

TEST_F(CaptureTest, HeldPressEntriesAreTakenOffOnEveryWayOut) {
  struct Case {
    const char* name;
    HeldPressEntry entry;
    std::function<void(CaptureTest&)> act;
    HeldPressEnd end;
  };
  const Case cases[] = {
      {"grab broken", HeldPressEntry::kEditCapture,
       [](CaptureTest& t) { t.backend_.InjectGrabBroken(); }, HeldPressEnd::kReleased},
      {"modal, released", HeldPressEntry::kModal,
       [](CaptureTest& t) { t.backend_.InjectButton(plat::vk::LButton, false); },
       HeldPressEnd::kReleased},
      {"modal kept beating, grab broken", HeldPressEntry::kModalKeepHeartbeat,
       [](CaptureTest& t) { t.backend_.InjectGrabBroken(); }, HeldPressEnd::kReleased},
      {"quit", HeldPressEntry::kCapture, [](CaptureTest& t) { t.app_->quitting = true; },
       HeldPressEnd::kQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HoldPrimary();
    const int32_t modalBefore = ModalWidgets().Count();
    bool entered = false;
    app_->onTick = [&](int) {
      entered =
          (c.entry == HeldPressEntry::kModal || c.entry == HeldPressEntry::kModalKeepHeartbeat)
              ? TopModalWidget() == field_
              : CBackdrop::GetCaptureWidget() == field_;
      c.act(*this);
    };
    HeldPress press;
    press.widget = field_;
    press.entry = c.entry;
    EXPECT_EQ(RunHeldPress(press), c.end);
    EXPECT_TRUE(entered);
    EXPECT_EQ(app_->IsPrimaryDown(), c.end == HeldPressEnd::kQuit ? 1u : 0u);
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(ModalWidgets().Count(), modalBefore);
    backend_.InjectButton(plat::vk::LButton, false);
    app_->quitting = false;
  }
}

// The loop must not touch what a tick freed: under AddressSanitizer a read of the deleted
// widget or owner fails the test.
TEST_F(CaptureTest, HeldPressEndsWhenATickDeletesTheWidgetOrItsOwner) {
  HoldPrimary();
  app_->onTick = [&](int tick) {
    if (tick == 2) {
      (void)root_->DeleteChild(field_, 0);
      field_ = nullptr;
    }
  };
  HeldPress press;
  press.widget = field_;
  press.entry = HeldPressEntry::kModal;
  EXPECT_EQ(RunHeldPress(press), HeldPressEnd::kGone);
  EXPECT_EQ(app_->ticks, 2);
  EXPECT_EQ(ModalWidgets().Count(), 0);

  auto owner = std::make_unique<CLifeAnchor>();
  int steps = 0;
  app_->ticks = 0;
  app_->onTick = [&](int tick) {
    if (tick == 3) owner.reset();
  };
  press.widget = other_;
  press.entry = HeldPressEntry::kCapture;
  press.owner = owner.get();
  press.step = [](void* context) {
    ++*static_cast<int*>(context);
    return true;
  };
  press.context = &steps;
  EXPECT_EQ(RunHeldPress(press), HeldPressEnd::kGone);
  EXPECT_EQ(steps, 2);  // the step never runs for a gone owner
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);

  // A step that says stop ends the loop with the button still down.
  app_->onTick = nullptr;
  press.owner = nullptr;
  press.step = [](void*) { return false; };
  EXPECT_EQ(RunHeldPress(press), HeldPressEnd::kStopped);
  EXPECT_EQ(app_->IsPrimaryDown(), 1u);
  backend_.InjectButton(plat::vk::LButton, false);
}

// Without tracking the widget under the pointer is found when asked; with it, the tracked one
// is answered until the tracking runs again.
TEST_F(CaptureTest, TheHoverWidgetWithAndWithoutTracking) {
  const auto pointAt = [&](int32_t x, int32_t y) {
    IPoint p{x, y};
    root_->LocalToWindow(p);
    backend_.InjectPointerMove(p.x, p.y);
  };
  pointAt(15, 15);
  EXPECT_EQ(root_->GetHoverWidget(), field_);
  pointAt(55, 35);
  EXPECT_EQ(root_->GetHoverWidget(), other_);
  // Over no child: the backdrop itself, which takes every point.
  pointAt(5, 55);
  EXPECT_EQ(root_->GetHoverWidget(), root_);
  root_->SetTrackPointer(1);
  pointAt(15, 15);
  EXPECT_EQ(root_->GetHoverWidget(), nullptr);
  root_->TrackPointer();
  EXPECT_EQ(root_->GetHoverWidget(), field_);
  pointAt(55, 35);
  EXPECT_EQ(root_->GetHoverWidget(), field_);
  root_->SetTrackPointer(0);
}

TEST(LifeAnchor, TokensLearnOfTheAnchorsEndAndOutliveNothing) {
  auto anchor = std::make_unique<CLifeAnchor>();
  const CLifeToken none(nullptr);
  auto first = std::make_unique<CLifeToken>(anchor.get());
  const CLifeToken second(anchor.get());
  EXPECT_TRUE(first->Alive());
  first.reset();  // a token may go before its anchor
  EXPECT_TRUE(second.Alive());
  const CLifeAnchor copy(*anchor);
  anchor.reset();
  EXPECT_FALSE(second.Alive());
  EXPECT_TRUE(none.Alive());
}

}  // namespace capturetest
