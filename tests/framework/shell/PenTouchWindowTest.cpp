// Pen, proximity and touch input arriving as window messages: the window procedure hands them to
// the tablet manager, the window's contact handler and the gesture objects, and the windows'
// ticks take the queued contact events.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GestureRecorder.h"
#include "InputFixture.h"
#include "ManualClock.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CSyncEventHandlerRTS.h"
#include "framework/shell/CTabletManager.h"
#include "platform/PenDevice.h"

namespace {

using shelltest::InputRoot;
using K = plat::TouchContacts;
using GestureWindow = shelltest::GestureRecorder<CAppWindow>;

class PenApp : public shelltest::FakeApp {
 public:
  void OnStylusChanged(uint64_t identity) override { stylusChanges.push_back(identity); }
  std::vector<uint64_t> stylusChanges;
};

class PenTouchWindowTest : public shelltest::InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    PenValues() = PenProcessValues{};
    Backend().SetTouchScreenPresent(true);
    SetTabletManagerFactory(NewTabletManager);
    main_ = new GestureWindow();
    root_ = new InputRoot();
    main_->SetRootWidget(root_, 0);
    // The main window is known before it is made, as the application makes it.
    SetMainWindow(main_);
    ASSERT_EQ(main_->Create(400, 300, gCString(u"main"), -1), 1u);
    EXPECT_EQ(kStatusOk, main_->Show(1));
  }
  void TearDown() override {
    app_.ReleaseTabletManager();
    SetTabletManagerFactory(nullptr);
    plat::SetActivePenDevice(nullptr);
    SetMainWindow(nullptr);
    main_->Destroy();
    InputTest::TearDown();
  }
  // The tablet manager the program makes at start-up, over the active pen device if any.
  CTabletManager& OpenTablet() {
    EXPECT_EQ(app_.InitPlatform(), 0u);
    return *app_.GetTabletManager();
  }
  // A contact at a client point of a window.
  static K::Contact At(CWinWindow* window, uint32_t id, int x, int y, uint32_t kind) {
    IPoint origin;
    window->ClientToScreen(origin);
    return K::Contact{id, (origin.x + x) * 100.0f, (origin.y + y) * 100.0f, kind};
  }
  void Touch(CWinWindow* window, std::vector<K::Contact> contacts) {
    Backend().InjectTouch(window->GetHandle(), std::move(contacts));
    Pump();
  }
  int PenDowns() const {
    return static_cast<int>(std::count(app_.seen.begin(), app_.seen.end(), plat::msg::PenDown));
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) EXPECT_EQ(kStatusOk, app_.TickOnce());
  }
  static bool Has(const std::vector<std::string>& events, const std::string& prefix) {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }

  PenApp app_;
  ManualClockScope clock_;
  // Outlives the tablet manager, which closes its context at the end.
  std::unique_ptr<plat::QueuedPenDevice> pen_;
  GestureWindow* main_ = nullptr;
  InputRoot* root_ = nullptr;
};

TEST_F(PenTouchWindowTest, ProximityAndPacketsReachTheTabletManagerThroughTheWindowProcedure) {
  pen_ = std::make_unique<plat::QueuedPenDevice>(&Backend().Queue());
  plat::QueuedPenDevice& pen = *pen_;
  pen.axes.x = {0, 1920, 0};
  pen.axes.y = {0, 1080, 0};
  pen.axes.pressure = {0, 1000, 0};
  plat::PenCursorInfo tip;
  tip.type = plat::pentool::Pen;
  tip.physicalId = 0x1234;
  pen.cursors[1] = tip;
  plat::PenCursorInfo airbrush = tip;
  airbrush.type = plat::pentool::Airbrush;
  airbrush.physicalId = 0x99;
  pen.cursors[2] = airbrush;
  plat::SetActivePenDevice(&pen);
  CTabletManager& tablet = OpenTablet();
  ASSERT_NE(tablet.GetContext(), 0u);
  const uint64_t tipId = (uint64_t{0x1234} << 32) | (plat::pentool::Pen & 0xFF3);
  const uint64_t airId = (uint64_t{0x99} << 32) | (plat::pentool::Airbrush & 0xFF3);

  // The proximity message names its tool: a new one is reported once.
  pen.InjectProximity(true, 1);
  Pump();
  pen.InjectProximity(true, 1);
  Pump();
  EXPECT_EQ(app_.stylusChanges, (std::vector<uint64_t>{tipId}));
  pen.InjectProximity(true, 2);
  Pump();
  EXPECT_EQ(app_.stylusChanges, (std::vector<uint64_t>{tipId, airId}));
  pen.InjectProximity(false, 2);
  Pump();
  EXPECT_EQ(tablet.GetStylusIdentity(), 0u);
  EXPECT_EQ(app_.stylusChanges.size(), 2u) << "leaving reports no tool";

  // A packet message is read at once, its pressure into the manager's sample.
  tablet.SetStrokeActive(1);
  plat::PenPacket packet;
  packet.cursor = 1;
  packet.normalPressure = 600;
  ASSERT_NE(pen.Inject(packet), 0u);
  Pump();
  EXPECT_NEAR(tablet.GetWintabSample().pressure, 0.6f, 1e-6f);
  EXPECT_EQ(pen.Queued(), 0u);

  // A cursor change reads its packet and counts as the tool entering.
  packet.cursor = 2;
  packet.normalPressure = 250;
  const uint32_t serial = pen.Inject(packet);
  plat::Message m;
  ASSERT_TRUE(Backend().PeekMessage(m, 0, plat::msg::TabletPacket, plat::msg::TabletPacket, true));
  Send(main_, plat::msg::TabletCursorChange, serial, static_cast<int64_t>(tablet.GetContext()));
  EXPECT_EQ(pen.Queued(), 0u);
  EXPECT_EQ(tablet.GetWintabSample().pressure, kPenFlushed) << "a tool entering flushes";
  EXPECT_EQ(app_.stylusChanges, (std::vector<uint64_t>{tipId, airId, airId}));

  // The frame's activation switches the tablet context with it.
  Send(main_, plat::msg::NcActivate, 0, 0);
  EXPECT_FALSE(pen.Enabled());
  Send(main_, plat::msg::NcActivate, 1, 0);
  EXPECT_TRUE(pen.Enabled());
}

TEST_F(PenTouchWindowTest, ASingleTouchBecomesAStrokeOnRestOrTravel) {
  CTabletManager& tablet = OpenTablet();
  ASSERT_TRUE(tablet.HasWindowsPenPath()) << "the main window's contact handler is the pen";
  struct Case {
    int travel;   // pixels moved right after going down
    int restMs;   // time held before the tick
    int penDown;  // pen downs the tick delivers
  };
  const Case cases[] = {{0, 90, 1}, {15, 0, 1}, {9, 20, 0}, {0, 70, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("travel " + std::to_string(c.travel) + " rest " + std::to_string(c.restMs));
    const int before = PenDowns();
    Touch(main_, {At(main_, 1, 100, 100, K::Down | K::Primary)});
    Ticks(1);
    EXPECT_EQ(PenDowns(), before);
    if (c.travel != 0) Touch(main_, {At(main_, 1, 100 + c.travel, 100, K::Move | K::Primary)});
    clock_.AdvanceMs(c.restMs);
    Ticks(1);
    EXPECT_EQ(PenDowns(), before + c.penDown);
    Touch(main_, {At(main_, 1, 100 + c.travel, 100, K::Up | K::Primary)});
    Ticks(4);
    // A touch that neither rested nor travelled still makes its dab when it lifts.
    EXPECT_EQ(PenDowns(), before + 1);
  }
}

TEST_F(PenTouchWindowTest, TheFirstFingerGivesMouseMessagesAndTheSecondNone) {
  OpenTablet();
  root_->Take();
  Touch(main_, {At(main_, 1, 50, 60, K::Down | K::Primary)});
  Touch(main_, {At(main_, 1, 55, 65, K::Move | K::Primary), At(main_, 2, 80, 60, K::Down)});
  Touch(main_, {At(main_, 1, 55, 65, K::Move | K::Primary), At(main_, 2, 90, 60, K::Up)});
  Touch(main_, {At(main_, 1, 56, 66, K::Up | K::Primary)});
  EXPECT_EQ(root_->Take(),
            (std::vector<std::string>{"ldown 50,60", "move 55,65", "move 55,65", "lup 56,66"}));
  EXPECT_TRUE(main_->calls.empty()) << "a second finger 30 pixels away starts no gesture";
}

TEST_F(PenTouchWindowTest, APinchToHalfIsAGestureOfScaleOneHalfAndNeverAStroke) {
  OpenTablet();
  Touch(main_, {At(main_, 1, 100, 100, K::Down | K::Primary), At(main_, 2, 300, 100, K::Down)});
  Ticks(1);
  ASSERT_EQ(main_->calls.size(), 1u);
  EXPECT_EQ(main_->calls[0].phase, 0u);
  EXPECT_EQ(main_->calls[0].anchor.x, 200);  // between the fingers, in client points
  EXPECT_EQ(main_->calls[0].anchor.y, 100);
  for (int x = 275; x >= 200; x -= 25) {
    Touch(main_, {At(main_, 1, 100, 100, K::Move | K::Primary), At(main_, 2, x, 100, K::Move)});
    Ticks(1);
  }
  // While the gesture owns the pointer a left press is the gesture's, not a click.
  root_->Take();
  Send(main_, plat::msg::LButtonDown, 0, plat::PackPoint(100, 100));
  EXPECT_FALSE(Has(root_->Take(), "ldown"));
  clock_.AdvanceMs(200);
  Ticks(1);
  // The fingers rest a moment: the change then carries the whole pinch.
  Touch(main_, {At(main_, 1, 100, 100, K::Move | K::Primary), At(main_, 2, 200, 100, K::Move)});
  Ticks(1);
  // Lifting both: the release ends the gesture at once, the ticks deliver the rest.
  Touch(main_, {At(main_, 1, 100, 100, K::Up | K::Primary), At(main_, 2, 200, 100, K::Up)});
  EXPECT_FALSE(Has(root_->Take(), "lup"));
  Ticks(4);
  const auto& calls = main_->calls;
  ASSERT_GE(calls.size(), 3u);
  for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].phase, 1u) << i;
  EXPECT_EQ(calls.back().phase, 2u);
  EXPECT_NEAR(calls.back().record.scale, 0.5f, 1e-5f);
  EXPECT_NEAR(calls.back().record.rotation, 0.0f, 1e-6f);
  EXPECT_EQ(PenDowns(), 0) << "two fingers never make a stroke";
}

TEST_F(PenTouchWindowTest, AWindowsTickTakesOneQueuedContactEventAtATime) {
  OpenTablet();
  auto* other = new GestureWindow();
  ASSERT_EQ(other->Create(300, 200, gCString(u"other"), -1), 1u);
  EXPECT_EQ(kStatusOk, other->Show(1));
  StylusAttachment* attachment = FindStylusAttachment(other);
  ASSERT_NE(attachment, nullptr) << "every window made after the main one takes contacts";
  CSyncEventHandlerRTS& handler = *attachment->handler;
  const auto queued = [&] { return handler.QueuedTypes().Count(); };
  const auto pinch = [&] {
    Touch(other, {At(other, 1, 20, 20, K::Down | K::Primary), At(other, 2, 220, 20, K::Down)});
    Touch(other, {At(other, 1, 20, 20, K::Move | K::Primary), At(other, 2, 120, 20, K::Move)});
    Touch(other, {At(other, 1, 20, 20, K::Up | K::Primary), At(other, 2, 120, 20, K::Up)});
  };

  // Without the contact handlers as the pen path, nothing is taken.
  PenValues().windowsPen = 0;
  pinch();
  ASSERT_EQ(queued(), 4);  // begin, change, end, pen up
  Ticks(3);
  EXPECT_EQ(queued(), 4);
  PenValues().windowsPen = 1;
  for (int left = 3; left >= 0; --left) {
    Ticks(1);
    EXPECT_EQ(queued(), left);
  }
  ASSERT_EQ(other->calls.size(), 3u);
  EXPECT_EQ(other->calls[0].phase, 0u);
  EXPECT_EQ(other->calls[1].phase, 1u);
  EXPECT_EQ(other->calls[2].phase, 2u);
  EXPECT_NEAR(other->calls[2].record.scale, 0.5f, 1e-5f);
  EXPECT_EQ(PenDowns(), 0) << "only the main window's handler makes strokes";
  other->Destroy();
}

TEST_F(PenTouchWindowTest, WithoutATouchScreenWindowsTakeNoContacts) {
  Backend().SetTouchScreenPresent(false);
  auto* other = new GestureWindow();
  ASSERT_EQ(other->Create(300, 200, gCString(u"other"), -1), 1u);
  EXPECT_EQ(FindStylusAttachment(other), nullptr);
  auto* palette = new CPaletteWindow();
  IRect rect{500, 100, 700, 200};
  ASSERT_EQ(palette->CreatePaletteWindow(rect, 0), 1u);
  EXPECT_EQ(palette->GetProcessor(), nullptr);
  EXPECT_EQ(palette->GetSink(), nullptr);
  palette->Destroy();
  // The tablet manager then leaves samples to the mouse.
  SetMainWindow(nullptr);
  main_->Destroy();
  main_ = new GestureWindow();
  SetMainWindow(main_);
  ASSERT_EQ(main_->Create(400, 300, gCString(u"main"), -1), 1u);
  CTabletManager& tablet = OpenTablet();
  EXPECT_FALSE(tablet.HasWindowsPenPath());
  PenState s;
  EXPECT_EQ(tablet.PollPointerInput(s), 1u);
  other->Destroy();
}

TEST_F(PenTouchWindowTest, APaletteGestureHoldsTheLeftButtonUntilItIsReleased) {
  SetBackdropFactory([]() -> CBackdropSurface* { return new InputRoot(); });
  auto* palette = new shelltest::GestureRecorder<CPaletteWindow>();
  IRect rect{500, 100, 900, 400};
  const uint32_t made = palette->CreatePaletteWindow(rect, 0);
  SetBackdropFactory(nullptr);
  ASSERT_EQ(made, 1u);
  auto* root = static_cast<InputRoot*>(palette->GetRootWidget());
  ASSERT_NE(palette->GetSink(), nullptr);
  EXPECT_EQ(FindStylusAttachment(palette), nullptr) << "palettes take touches as gestures only";
  Touch(palette, {At(palette, 1, 50, 50, K::Down | K::Primary), At(palette, 2, 350, 50, K::Down)});
  Touch(palette, {At(palette, 1, 50, 50, K::Move | K::Primary), At(palette, 2, 200, 50, K::Move)});
  ASSERT_EQ(palette->GetSink()->IsGestureUnderWay(), 1u);
  EXPECT_FALSE(Has(root->Take(), "ldown")) << "the first finger's press belongs to the gesture";
  Send(palette, plat::msg::LButtonUp, 0, plat::PackPoint(50, 50));
  EXPECT_EQ(palette->GetSink()->IsGestureUnderWay(), 0u);
  EXPECT_FALSE(Has(root->Take(), "lup"));
  Send(palette, plat::msg::LButtonDown, 0, plat::PackPoint(60, 60));
  EXPECT_EQ(root->Take(), (std::vector<std::string>{"ldown 60,60"}));
  ASSERT_GE(palette->calls.size(), 2u);
  EXPECT_EQ(palette->calls[0].phase, 0u);
  EXPECT_EQ(palette->calls.back().phase, 1u);
  palette->Destroy();
}

}  // namespace
