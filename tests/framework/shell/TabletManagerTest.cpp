#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "ShellFixture.h"
#include "framework/shell/CSyncEventHandlerRTS.h"
#include "framework/shell/CTabletManager.h"
#include "platform/Clock.h"
#include "platform/PenDevice.h"

namespace {

using shelltest::FakeApp;

class TabletManagerPenApp : public FakeApp {
 public:
  void OnStylusChanged(uint64_t identity) override { stylusChanges.push_back(identity); }
  void OnPenWheelValue(float value) override { wheels.push_back(value); }
  std::vector<uint64_t> stylusChanges;
  std::vector<float> wheels;
};

class TabletManagerTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    PenValues() = PenProcessValues{};
    pen_ = std::make_unique<plat::QueuedPenDevice>(&Backend().Queue());
    pen_->axes.x = {0, 9600, 0};
    pen_->axes.y = {0, 5400, 0};
    pen_->axes.pressure = {0, 1000, 0};
    pen_->axes.tangentPresent = true;
    pen_->axes.tangent = {0, 1000, 0};
    pen_->axes.orientationPresent = true;
    pen_->axes.azimuth = {0, 3600, 3600};
    pen_->axes.altitude = {-900, 900, 3600};
    pen_->axes.twist = {0, 3600, 3600};
    plat::PenCursorInfo pen;
    pen.type = plat::pentool::Pen;
    pen.physicalId = 0x1234;
    pen.pressureButton = 0;
    pen.buttonMapSize = 0;
    pen_->cursors[1] = pen;
    plat::PenCursorInfo airbrush = pen;
    airbrush.type = plat::pentool::Airbrush;
    airbrush.physicalId = 0x99;
    pen_->cursors[2] = airbrush;
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(400, 300, gCString(u"main"), -1), 1u);
    SetMainWindow(window_);
    window_->ClientToScreen(origin_);
  }
  void TearDown() override {
    plat::SetActivePenDevice(nullptr);
    SetMainWindow(nullptr);
    if (window_ != nullptr) window_->Destroy();
    ShellTest::TearDown();
  }
  // Opens the manager over the fake tablet.
  void OpenWithPen(CTabletManager& manager) {
    plat::SetActivePenDevice(pen_.get());
    ASSERT_EQ(manager.Open(), 0u);
    ASSERT_NE(manager.GetContext(), 0u);
  }
  static PenState Defaults() { return PenState{0, 0, 1.0f, 1.0f, 0, 0, 0, 1.0f}; }
  plat::PenPacket Packet(uint32_t cursor, int x, int y, uint32_t pressure) {
    plat::PenPacket p;
    p.cursor = cursor;
    p.x = x;
    p.y = y;
    p.normalPressure = pressure;
    p.altitude = 900;
    return p;
  }

  TabletManagerPenApp app_;
  std::unique_ptr<plat::QueuedPenDevice> pen_;
  CAppWindow* window_ = nullptr;
  IPoint origin_;
};

TEST_F(TabletManagerTest, WithoutAPenTheCursorGivesTheSampleWithTheCurvePressure) {
  CTabletManager manager;
  EXPECT_EQ(manager.Open(), 0u);  // nothing available is no failure
  EXPECT_EQ(manager.GetContext(), 0u);
  Backend().InjectPointerMove(321, 123);
  SetCurveBias(0.9f);
  PenValues().eraserEnd = 1;
  PenState s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u);
  EXPECT_EQ(s.x, 321.0f);
  EXPECT_EQ(s.y, 123.0f);
  EXPECT_NEAR(s.pressure, 0.9f, 1e-6f);
  EXPECT_EQ(s.state, 0u);
  EXPECT_EQ(PenValues().eraserEnd, 0u);
}

TEST_F(TabletManagerTest, PacketsGivePressureOnlyWhileAStrokeIsActive) {
  CTabletManager manager;
  OpenWithPen(manager);
  EXPECT_EQ(pen_->QueueSize(), 100u);
  Backend().InjectPointerMove(origin_.x + 50, origin_.y + 60);
  PenState s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u) << "no packet yet";
  ASSERT_NE(pen_->Inject(Packet(1, 100, 100, 700)), 0u);
  s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u) << "hovering: the flushed marker, then the cursor";
  EXPECT_EQ(s.x, origin_.x + 50.0f);
  manager.SetStrokeActive(1);
  manager.SetWaitForPacket(1);
  pen_->Inject(Packet(1, 100, 100, 200));
  pen_->Inject(Packet(1, 100, 100, 600));  // the last queued packet is the one read
  s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 0u);
  EXPECT_EQ(s.state, 1u);
  EXPECT_NEAR(s.pressure, 0.6f, 1e-6f);
  // Positions come from the cursor, in client coordinates.
  EXPECT_EQ(s.x, 50.0f);
  EXPECT_EQ(s.y, 60.0f);
  EXPECT_NEAR(s.tilt, 1.0f, 1e-6f);    // a quarter turn of altitude is upright
  EXPECT_EQ(s.tangentPressure, 1.0f);  // not an airbrush
  // The first poll after a flush reports the cursor again.
  manager.FlushInput();
  Backend().InjectPointerMove(origin_.x + 5, origin_.y + 6);
  s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u);
  EXPECT_EQ(s.x, origin_.x + 5.0f);
  EXPECT_EQ(manager.GetWintabSample().pressure, kPenNoSample);
}

// The poll after a stroke starts waits for a packet: until one is queued, or until 20 ms have
// passed on the clock. The manual clock moves only when this test's helper moves it.
class PacketWaitTest : public TabletManagerTest {
 protected:
  void SetUp() override {
    TabletManagerTest::SetUp();
    plat::SetManualClock(true, 1'000'000);
  }
  void TearDown() override {
    plat::SetManualClock(false);
    TabletManagerTest::TearDown();
  }
  // Polls with the wait flag set while `helper` runs beside the poll until it returns.
  uint32_t PollWhile(CTabletManager& manager, PenState& s,
                     const std::function<void(const std::atomic<bool>&)>& helper) {
    manager.SetStrokeActive(1);
    manager.SetWaitForPacket(1);
    std::atomic<bool> returned{false};
    std::thread beside([&] { helper(returned); });
    const uint32_t result = manager.PollPointerInput(s);
    returned = true;
    beside.join();
    return result;
  }
};

TEST_F(PacketWaitTest, WaitsTwentyMillisecondsForAPacket) {
  CTabletManager manager;
  OpenWithPen(manager);
  Backend().InjectPointerMove(origin_.x + 7, origin_.y + 8);
  const uint32_t before = plat::MilliClock();
  std::atomic<uint32_t> advanced{0};
  PenState s = Defaults();
  // One millisecond a step, each after a pause, until the poll gives up.
  const uint32_t result = PollWhile(manager, s, [&](const std::atomic<bool>& returned) {
    while (!returned) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (returned) break;
      plat::AdvanceManualClock(1000);
      ++advanced;
    }
  });
  EXPECT_EQ(result, 1u) << "no packet came: the cursor";
  EXPECT_EQ(s.x, static_cast<float>(origin_.x + 7));
  EXPECT_GE(advanced.load(), 20u) << "the poll gave up before 20 ms had passed";
  EXPECT_GE(plat::MilliClock() - before, 20u);
}

TEST_F(PacketWaitTest, APacketQueuedDuringTheWaitIsRead) {
  CTabletManager manager;
  OpenWithPen(manager);
  Backend().InjectPointerMove(origin_.x + 30, origin_.y + 40);
  PenState s = Defaults();
  // The clock stands still, so only the packet can end the wait.
  const uint32_t result = PollWhile(manager, s, [&](const std::atomic<bool>&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pen_->Inject(Packet(1, 100, 100, 450));
  });
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(s.state, 1u);
  EXPECT_NEAR(s.pressure, 0.45f, 1e-6f);
  EXPECT_EQ(s.x, 30.0f);
  // The flag is cleared: the next poll does not wait on the standing clock (it would never
  // return), and keeps the sample read until a flush.
  s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 0u);
  EXPECT_NEAR(s.pressure, 0.45f, 1e-6f);
}

TEST_F(TabletManagerTest, TabletCoordinatesWhenTheCursorPositionIsOff) {
  PenValues().cursorPosition = 0;
  CTabletManager manager;
  OpenWithPen(manager);
  manager.SetStrokeActive(1);
  // 9600 x 5400 tablet units over the 1920 x 1080 screen: five units a pixel.
  pen_->Inject(Packet(1, 1000, 2000, 1000));
  PenState s = Defaults();
  ASSERT_EQ(manager.PollPointerInput(s), 0u);
  EXPECT_NEAR(s.x, 200.0f - origin_.x - 1.0f, 1e-3f);
  EXPECT_NEAR(s.y, 400.0f - origin_.y - 1.0f, 1e-3f);
  EXPECT_NEAR(s.pressure, 1.0f, 1e-6f);
  // An eraser end comes with the packet's status.
  plat::PenPacket eraser = Packet(1, 0, 0, 500);
  eraser.status = plat::kPenStatusInvert;
  pen_->Inject(eraser);
  s = Defaults();
  manager.PollPointerInput(s);
  EXPECT_EQ(PenValues().eraserEnd, 1u);
}

TEST_F(TabletManagerTest, ANewToolInProximityIsReportedOnce) {
  CTabletManager manager;
  OpenWithPen(manager);
  pen_->Inject(Packet(1, 0, 0, 0));
  PenState s = Defaults();
  manager.PollPointerInput(s);
  manager.OnWintabProximity(1);
  manager.OnWintabProximity(0);
  manager.OnWintabProximity(1);  // the same tool again after leaving: a change back
  manager.OnWintabProximity(1);  // nothing new
  const uint64_t identity = (uint64_t{0x1234} << 32) | (plat::pentool::Pen & 0xFF3);
  EXPECT_EQ(app_.stylusChanges, (std::vector<uint64_t>{identity, identity}));
  EXPECT_EQ(manager.GetStylusIdentity(), identity);
  EXPECT_EQ(manager.GetWintabSample().pressure, kPenFlushed);
}

TEST_F(TabletManagerTest, AirbrushWheelKeepsItsLastValueWhenItReadsZero) {
  CTabletManager manager;
  OpenWithPen(manager);
  manager.SetStrokeActive(1);
  pen_->Inject(Packet(2, 0, 0, 500));
  PenState s = Defaults();
  manager.PollPointerInput(s);
  manager.OnWintabProximity(1);  // the airbrush is now the identity
  ASSERT_EQ(manager.GetStylusIdentity() & 0xF06, 0x902u);
  manager.SetStrokeActive(1);
  for (uint32_t wheel : {250u, 0u, 0u, 750u}) {
    plat::PenPacket p = Packet(2, 0, 0, 500);
    p.tangentPressure = wheel;
    pen_->Inject(p);
    s = Defaults();
    ASSERT_EQ(manager.PollPointerInput(s), 0u);
  }
  EXPECT_EQ(s.tangentPressure, 0.75f);
  EXPECT_EQ(app_.wheels, (std::vector<float>{0.25f, 0.75f}));
  EXPECT_EQ(PenValues().lastWheel, 0.75f);
}

TEST_F(TabletManagerTest, ZeroAxisRangesAndResolutionsGiveNoNaN) {
  pen_->axes.pressure = {500, 500, 0};
  pen_->axes.tangent = {0, 0, 0};
  pen_->axes.twist = {0, 0, 0};
  pen_->axes.x = {0, 0, 0};
  CTabletManager manager;
  OpenWithPen(manager);
  manager.SetStrokeActive(1);
  plat::PenPacket p = Packet(2, 10, 10, 500);
  p.tangentPressure = 7;
  p.twist = 5;
  pen_->Inject(p);
  PenState s = Defaults();
  manager.PollPointerInput(s);
  manager.OnWintabProximity(1);
  pen_->Inject(p);
  s = Defaults();
  ASSERT_EQ(manager.PollPointerInput(s), 0u);
  for (float v : {s.x, s.y, s.pressure, s.tilt, s.azimuth, s.twist, s.tangentPressure}) {
    EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(s.twist, 0.0f);  // no twist resolution: no twist
}

TEST_F(TabletManagerTest, ActivationEnablesTheContextAndMissingTabletFallsBack) {
  CTabletManager manager;
  OpenWithPen(manager);
  manager.OnActivate(0, 0);
  EXPECT_FALSE(pen_->Enabled());
  manager.OnActivate(1, 0);
  EXPECT_TRUE(pen_->Enabled());
  manager.Close();
  EXPECT_EQ(pen_->Context(), 0u);

  pen_->failOpen = true;
  CTabletManager failing;
  EXPECT_EQ(failing.Open(), 0u);
  EXPECT_EQ(failing.GetContext(), 0u);
  PenState s = Defaults();
  EXPECT_EQ(failing.PollPointerInput(s), 1u);
}

TEST_F(TabletManagerTest, TheMainWindowsContactHandlerIsThePenPathWithoutATablet) {
  StylusAttachment* attachment = AttachStylusHandler(window_);
  ASSERT_NE(attachment, nullptr);
  CSyncEventHandlerRTS& handler = *attachment->handler;
  CTabletManager manager;
  ASSERT_EQ(manager.Open(), 0u);
  EXPECT_EQ(manager.GetStylusAttachment(), attachment);
  EXPECT_EQ(handler.IsEnabled(), 1u);
  // No contact down: the handler's sample is stale, so the mouse gives the pointer.
  Backend().InjectPointerMove(321, 123);
  PenState idle = Defaults();
  EXPECT_EQ(manager.PollPointerInput(idle), 1u);
  EXPECT_EQ(idle.x, 321.0f);
  EXPECT_EQ(idle.state, 0u);
  EXPECT_EQ(manager.IsPenDown(), 0u);
  StylusTablet pen;
  pen.pressure = true;
  pen.pressureMax = 1000;
  StylusPacket packet;
  packet.x = 30;
  packet.y = 40;
  packet.pressure = 400;
  handler.StylusDown(7, true, pen, packet);
  packet.x = 60;
  handler.Packets(7, true, pen, &packet, 1);  // 30 pixels: a stroke at once
  manager.Update();                           // delivers the pen down
  EXPECT_EQ(manager.IsPenDown(), 1u);
  SetCurveBias(0.1f);  // p = 0.1: gain 0.4
  PenState s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 0u);
  EXPECT_EQ(s.state, 1u);
  EXPECT_EQ(s.x, 60.0f);
  EXPECT_NEAR(s.pressure, 0.4f * 0.408f, 1e-5f);
  EXPECT_EQ(PenValues().eraserEnd, 1u);
  IPoint position;
  manager.GetPenPosition(position);
  EXPECT_EQ(position.x, origin_.x + 60);
  EXPECT_EQ(position.y, origin_.y + 40);
  // A mouse button handled meanwhile: the queued stroke and the pending notification go.
  handler.StylusUp(7);
  Backend().Queue().Post(plat::Message{0, plat::msg::PenDown, 1, 0, {}});
  EXPECT_EQ(manager.ProcessPending(), 0u);
  plat::Message m;
  EXPECT_FALSE(Backend().PeekMessage(m, 0, plat::msg::PenDown, plat::msg::PenDown, false));
  // The stroke was already delivered, so its pen up stays, with the gesture end.
  EXPECT_EQ(handler.QueuedTypes().Count(), 2);
  DetachStylusHandler(window_);
  EXPECT_EQ(FindStylusAttachment(window_), nullptr);
}

TEST_F(TabletManagerTest, ThePressureButtonChoosesBetweenTheAxisAndThePressMark) {
  // The tool's pressure button 1 is logical button 2; its press mark sits at 200 of 1000.
  plat::PenCursorInfo mapped = pen_->cursors[1];
  mapped.pressureButton = 1;
  mapped.buttonMap[1] = 2;
  mapped.buttonMapSize = 32;
  mapped.pressMark = 200;
  pen_->cursors[3] = mapped;
  // A map too short to hold the button leaves it unmapped.
  plat::PenCursorInfo shortMap = mapped;
  shortMap.buttonMapSize = 1;
  pen_->cursors[4] = shortMap;
  CTabletManager manager;
  OpenWithPen(manager);
  struct Case {
    uint32_t cursor, buttons, stroke, normal;
    float expected;
  };
  const Case cases[] = {
      {3, 0, 1, 600, 0.6f},         // pressure button up: the axis
      {3, 0, 0, 600, kPenFlushed},  // no stroke yet: the marker
      {3, 4, 1, 600, 0.5f},         // pressed: (600 - 200) / 800
      {3, 4, 0, 600, 0.0f},         // pressed without a stroke: nothing
      {3, 2, 1, 600, 0.6f},         // the unmapped button is not the one
      {4, 2, 1, 600, 0.5f},         // unmapped, button 1 is the one
      {4, 4, 1, 100, 0.1f},
  };
  for (const Case& c : cases) {
    manager.SetStrokeActive(c.stroke);
    plat::PenPacket p = Packet(c.cursor, 0, 0, c.normal);
    p.buttons = c.buttons;
    const uint32_t serial = pen_->Inject(p);
    ASSERT_NE(serial, 0u);
    manager.ReadWintabPacket(serial, manager.GetContext());
    EXPECT_NEAR(manager.GetWintabSample().pressure, c.expected, 1e-5f)
        << "cursor " << c.cursor << " buttons " << c.buttons << " stroke " << c.stroke;
  }
  // A packet of another context, or a serial no longer queued, changes nothing.
  Backend().Queue().Clear();
  manager.ReadWintabPacket(12345, manager.GetContext());
  manager.ReadWintabPacket(pen_->Inject(Packet(3, 0, 0, 900)), manager.GetContext() + 1);
  EXPECT_NEAR(manager.GetWintabSample().pressure, 0.1f, 1e-5f);
}

TEST_F(TabletManagerTest, AnyButtonButThePressingOneIsThePensButton) {
  // Cursor 3 presses with logical button 2 (bit 4); cursor 4's map is too short, so it presses
  // with button 1 (bit 2).
  plat::PenCursorInfo mapped = pen_->cursors[1];
  mapped.pressureButton = 1;
  mapped.buttonMap[1] = 2;
  mapped.buttonMapSize = 32;
  pen_->cursors[3] = mapped;
  plat::PenCursorInfo shortMap = mapped;
  shortMap.buttonMapSize = 1;
  pen_->cursors[4] = shortMap;
  CTabletManager manager;
  OpenWithPen(manager);
  manager.SetStrokeActive(1);
  struct Case {
    uint32_t cursor, buttons, button;
  };
  const Case cases[] = {
      {3, 0, 0}, {3, 4, 0}, {3, 2, 1}, {3, 6, 1}, {3, 1, 1}, {4, 2, 0}, {4, 4, 1}, {4, 0, 0},
  };
  for (const Case& c : cases) {
    plat::PenPacket p = Packet(c.cursor, 0, 0, 500);
    p.buttons = c.buttons;
    manager.ReadWintabPacket(pen_->Inject(p), manager.GetContext());
    EXPECT_EQ(manager.GetWintabSample().button, c.button)
        << "cursor " << c.cursor << " buttons " << c.buttons;
  }
}

TEST_F(TabletManagerTest, OrientationGivesTiltAzimuthAndTwist) {
  CTabletManager manager;
  OpenWithPen(manager);
  ASSERT_EQ(PenValues().orientationSupported, 1u);
  struct Case {
    int32_t altitude, azimuth, twist;
    float tilt, azimuthTurns, twistTurns;
  };
  // Angles in tenths of a degree, 3600 a turn.
  const Case cases[] = {
      {900, 0, 0, 1.0f, 0.0f, 0.0f},           // upright
      {450, 900, 1800, 0.5f, 0.25f, 0.5f},     // half way down, leaning east, half a twist
      {100, 2700, 900, 0.237f, 0.75f, 0.25f},  // nearly flat: never below 0.237
      {-300, 0, 0, 0.237f, 0.0f, 0.0f},
  };
  manager.SetStrokeActive(1);
  for (const Case& c : cases) {
    plat::PenPacket p = Packet(1, 0, 0, 500);
    p.altitude = c.altitude;
    p.azimuth = c.azimuth;
    p.twist = c.twist;
    pen_->Inject(p);
    PenState s = Defaults();
    ASSERT_EQ(manager.PollPointerInput(s), 0u);
    EXPECT_NEAR(s.tilt, c.tilt, 1e-5f) << c.altitude;
    EXPECT_NEAR(s.azimuth, c.azimuthTurns, 1e-5f) << c.azimuth;
    EXPECT_NEAR(s.twist, c.twistTurns, 1e-5f) << c.twist;
  }
  // A device without orientation reports the pen upright.
  pen_->axes.orientationPresent = false;
  CTabletManager flat;
  OpenWithPen(flat);
  EXPECT_EQ(PenValues().orientationSupported, 0u);
  flat.SetStrokeActive(1);
  plat::PenPacket p = Packet(1, 0, 0, 500);
  p.altitude = 100;
  p.azimuth = 900;
  pen_->Inject(p);
  PenState s = Defaults();
  ASSERT_EQ(flat.PollPointerInput(s), 0u);
  EXPECT_EQ(s.tilt, 1.0f);
  EXPECT_EQ(s.azimuth, 0.0f);
}

TEST_F(TabletManagerTest, FlushingDropsQueuedPacketsOrTheContactHandlersPress) {
  CTabletManager manager;
  OpenWithPen(manager);
  manager.SetStrokeActive(1);
  manager.SetWaitForPacket(1);
  for (int i = 0; i < 5; ++i) pen_->Inject(Packet(1, 0, 0, 500));
  manager.FlushInput();
  EXPECT_EQ(pen_->Queued(), 0u) << "queued packets are the old stroke's";
  EXPECT_EQ(manager.GetWintabSample().pressure, kPenFlushed);
  // The stroke flag went with them: a packet now gives the marker, not a pressure.
  Backend().Queue().Clear();
  pen_->Inject(Packet(1, 0, 0, 500));
  PenState s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u);

  // With the contact handler as the pen, the press it stood for goes instead, and the eraser.
  manager.Close();
  plat::SetActivePenDevice(nullptr);
  ASSERT_NE(AttachStylusHandler(window_), nullptr);
  CTabletManager touch;
  ASSERT_EQ(touch.Open(), 0u);
  ASSERT_TRUE(touch.HasWindowsPenPath());
  PenValues().eraserEnd = 1;
  Backend().Queue().Clear();
  for (int i = 0; i < 2; ++i) {
    Backend().Queue().Post(plat::Message{window_->GetHandle(), plat::msg::LButtonDown, 1, 0, {}});
  }
  touch.FlushInput();
  EXPECT_EQ(PenValues().eraserEnd, 0u);
  int presses = 0;
  plat::Message m;
  while (Backend().PeekMessage(m, 0, plat::msg::LButtonDown, plat::msg::LButtonDown, true))
    ++presses;
  EXPECT_EQ(presses, 1) << "one press is taken back";
  DetachStylusHandler(window_);
}

TEST_F(TabletManagerTest, AToolWithoutTypeOrSerialIsKeptButNotReported) {
  plat::PenCursorInfo anonymous = pen_->cursors[1];
  anonymous.physicalId = 0;
  pen_->cursors[5] = anonymous;
  CTabletManager manager;
  OpenWithPen(manager);
  manager.TakeCursor(5);
  manager.OnWintabProximity(1);
  EXPECT_EQ(manager.GetStylusIdentity(), plat::pentool::Pen & 0xFF3u);
  EXPECT_TRUE(app_.stylusChanges.empty());
  manager.TakeCursor(1);
  manager.OnWintabProximity(1);
  EXPECT_EQ(app_.stylusChanges.size(), 1u);
}

TEST_F(TabletManagerTest, TheContactHandlerGoesWithItsWindow) {
  ASSERT_NE(AttachStylusHandler(window_), nullptr);
  CTabletManager manager;
  ASSERT_EQ(manager.Open(), 0u);
  ASSERT_TRUE(manager.HasWindowsPenPath());
  // The main window ends before the tablet manager does, as it does when the program quits.
  SetMainWindow(nullptr);
  window_->Destroy();
  window_ = nullptr;
  EXPECT_FALSE(manager.HasWindowsPenPath());
  manager.Update();
  EXPECT_EQ(manager.ProcessPending(), 0u);
  manager.FlushInput();
  Backend().InjectPointerMove(12, 34);
  PenState s = Defaults();
  EXPECT_EQ(manager.PollPointerInput(s), 1u);
  EXPECT_EQ(s.x, 12.0f);
  EXPECT_EQ(manager.IsPenDown(), 0u);
  IPoint position;
  manager.GetPenPosition(position);
  EXPECT_EQ(position.x, 12);
  manager.Close();
}

}  // namespace
