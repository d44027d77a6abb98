/*
 * Drives a CSyncEventHandlerRTS with made-up contacts on a hand-moved clock and checks how it
 * sorts them into strokes and gestures. Contacts enter through StylusDown, Packets and StylusUp,
 * or through OnTouch, and the handler turns them into queued events. DeliverEvent is the tick that
 * passes queued events on: pen downs reach the app's list of seen messages, gesture phases reach
 * the recording window's calls. A test therefore checks the queue before ticking and the app or
 * window afterwards. GetSample is checked separately, since packets change the sample without a
 * tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GestureRecorder.h"
#include "ManualClock.h"
#include "ShellFixture.h"
#include "framework/shell/CSyncEventHandlerRTS.h"

namespace {

using shelltest::FakeApp;

using GestureWindow = shelltest::GestureRecorder<CAppWindow>;

class StylusHandlerTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The pen values are shared by the whole process, so each test starts from fresh ones.
    PenValues() = PenProcessValues{};
    window_ = new GestureWindow();
    ASSERT_EQ(window_->Create(400, 300, gCString(u"w"), -1), 1u);
    // A default point goes in and the client area's screen position comes out; the OnTouch test
    // needs it to build screen coordinates.
    window_->ClientToScreen(origin_);
    handler_ = std::make_unique<CSyncEventHandlerRTS>(window_);
    handler_->SetEnabled(1);
  }
  void TearDown() override {
    // The handler was built on the window, so it goes before the window is destroyed.
    handler_.reset();
    window_->Destroy();
    ShellTest::TearDown();
  }
  static StylusPacket At(int x, int y) {
    StylusPacket p;
    p.x = x;
    p.y = y;
    return p;
  }
  void Down(uint32_t id, int x, int y) { handler_->StylusDown(id, false, touch_, At(x, y)); }
  void Move(uint32_t id, int x, int y) {
    const StylusPacket p = At(x, y);
    handler_->Packets(id, false, touch_, &p, 1);
  }
  // Counts pen downs that reached the app. One that is still queued in the handler does not count.
  int PenDowns() const {
    int n = 0;
    for (uint32_t id : app_.seen) n += id == plat::msg::PenDown ? 1 : 0;
    return n;
  }
  // Takes a snapshot, oldest event first, in a vector that can be compared with a literal. Loops
  // that drain the queue must call it again after each tick.
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> out;
    for (uint32_t t : handler_->QueuedTypes()) out.push_back(t);
    return out;
  }

  FakeApp app_;
  ManualClockScope clock_;
  GestureWindow* window_ = nullptr;
  IPoint origin_;
  std::unique_ptr<CSyncEventHandlerRTS> handler_;
  StylusTablet touch_;  // a touch screen: positions only
};

TEST_F(StylusHandlerTest, ATouchHeldStillBecomesAStrokeAtTheTickAfter80Ms) {
  Down(1, 100, 100);
  EXPECT_EQ(handler_->IsTouchPending(), 1u);
  clock_.AdvanceMs(80);
  handler_->DeliverEvent();
  EXPECT_EQ(PenDowns(), 0) << "80 ms is not yet a rest";
  // The limit is strict: 80 ms is too short, 90 ms is enough. The tick that finds the touch at
  // rest only queues the pen down, so a held touch needs one more tick before the app sees it.
  clock_.AdvanceMs(10);
  handler_->DeliverEvent();  // queues the pen down
  EXPECT_EQ(PenDowns(), 0);
  handler_->DeliverEvent();  // the next tick delivers it
  EXPECT_EQ(PenDowns(), 1);
  EXPECT_EQ(handler_->IsPenDown(), 1u);
  PenState s;
  // Starts at a value other than 0 and 1, so the 0 expected below must have been written by
  // GetSample.
  uint32_t eraser = 7;
  handler_->GetSample(s, eraser);
  EXPECT_EQ(s.x, 100.0f);
  EXPECT_EQ(s.pressure, 1.0f);  // a touch has no pressure axis: full pressure
  EXPECT_EQ(eraser, 0u);
}

TEST_F(StylusHandlerTest, ATouchThatMoves15PixelsStartsAtOnce) {
  Down(1, 100, 100);
  clock_.AdvanceMs(20);
  Move(1, 109, 100);  // 9 pixels: still undecided
  EXPECT_TRUE(Queued().empty());
  // This packet is only 6 pixels from the last one but 15 from where the touch began, so movement
  // adds up from the start. At 20 ms the rest time cannot be what decides.
  Move(1, 115, 100);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{stylusevent::PenDown}));
  handler_->DeliverEvent();
  EXPECT_EQ(PenDowns(), 1);
  // Lifting queues two events, the gesture end before the pen up, hence the two ticks.
  handler_->StylusUp(1);
  handler_->DeliverEvent();  // gesture end: no gesture was active, nothing shown
  handler_->DeliverEvent();  // pen up
  EXPECT_EQ(handler_->IsPenDown(), 0u);
  EXPECT_TRUE(window_->calls.empty());
}

TEST_F(StylusHandlerTest, ATapStillMakesADab) {
  Down(1, 10, 10);
  // Neither time nor movement has decided the touch yet, so the lift does: the pen down is queued
  // late, ahead of the two ending events.
  handler_->StylusUp(1);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{stylusevent::PenDown, stylusevent::GestureEnd,
                                             stylusevent::PenUp}));
}

TEST_F(StylusHandlerTest, SecondFingerDistanceDecidesTheGesture) {
  Down(1, 100, 100);
  Down(2, 140, 100);  // 40 pixels: no gesture, and no stroke either
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(handler_->IsTouchPending(), 0u);
  // Both fingers must be up and the queue drained before the second half, or its expected queue
  // would hold leftovers.
  handler_->StylusUp(2);
  handler_->StylusUp(1);
  while (!Queued().empty()) handler_->DeliverEvent();
  EXPECT_EQ(PenDowns(), 0);

  Down(1, 100, 100);
  Down(2, 160, 100);  // 60 pixels: a gesture
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{stylusevent::GestureBegin}));
  // Well past the 80 ms that would turn a single resting finger into a stroke.
  clock_.AdvanceMs(200);
  for (int i = 0; i < 5; ++i) handler_->DeliverEvent();
  handler_->StylusUp(2);
  handler_->StylusUp(1);
  for (int i = 0; i < 5; ++i) handler_->DeliverEvent();
  EXPECT_EQ(PenDowns(), 0) << "two fingers never make a stroke";
  // Only a begin (phase 0) and an end (phase 2): no finger moved, so there is no change (phase 1)
  // between them.
  ASSERT_EQ(window_->calls.size(), 2u);
  EXPECT_EQ(window_->calls[0].phase, 0u);
  EXPECT_EQ(window_->calls[1].phase, 2u);
  // The anchor is the midpoint of the two fingers, in client coordinates.
  EXPECT_EQ(window_->calls[0].anchor.x, 130);
  EXPECT_EQ(window_->calls[0].anchor.y, 100);
}

TEST_F(StylusHandlerTest, PinchToHalfGivesScaleOneHalf) {
  Down(1, 100, 100);
  Down(2, 300, 100);
  // The distance between the fingers falls from 200 to 100, giving scale 0.5, and their midpoint
  // moves from x 200 to 150, giving dx -50. A step to exactly half still counts.
  Move(2, 200, 100);
  handler_->DeliverEvent();
  handler_->DeliverEvent();
  ASSERT_EQ(window_->calls.size(), 2u);
  EXPECT_EQ(window_->calls[1].phase, 1u);
  EXPECT_NEAR(window_->calls[1].record.scale, 0.5f, 1e-6f);
  EXPECT_NEAR(window_->calls[1].record.dx, -50.0f, 1e-4f);
  EXPECT_NEAR(window_->calls[1].record.rotation, 0.0f, 1e-6f);
  // A step beyond double is taken for a glitch: the scale stays.
  Move(2, 700, 100);
  // The distance jumped from 100 to 600, six times in one step, so the change arrives but its
  // scale is still the 0.5 from before.
  handler_->DeliverEvent();
  ASSERT_EQ(window_->calls.size(), 3u);
  EXPECT_NEAR(window_->calls[2].record.scale, 0.5f, 1e-6f);
  // Lifting the fingers ends it.
  handler_->StylusUp(2);
  handler_->StylusUp(1);
  while (!Queued().empty()) handler_->DeliverEvent();
  EXPECT_EQ(window_->calls.back().phase, 2u);
}

TEST_F(StylusHandlerTest, AHalfTurnBetweenTwoPacketsGivesNoRotation) {
  Down(1, 100, 100);
  Down(2, 200, 100);
  // The fingers stay 100 apart, so the scale remains 1. A half turn is equally far in both
  // directions, so its sign cannot be told.
  Move(2, 0, 100);  // through the other finger to its far side: both turn by a half
  handler_->DeliverEvent();
  handler_->DeliverEvent();
  ASSERT_EQ(window_->calls.size(), 2u);
  EXPECT_EQ(window_->calls[1].record.rotation, 0.0f);
  EXPECT_NEAR(window_->calls[1].record.scale, 1.0f, 1e-6f);
}

TEST_F(StylusHandlerTest, AnEighthTurnIsReportedInTurnsClockwise) {
  Down(1, 100, 100);
  Down(2, 200, 100);
  Move(2, 150, 150);  // both radii turn by a quarter of pi
  handler_->DeliverEvent();
  handler_->DeliverEvent();
  ASSERT_EQ(window_->calls.size(), 2u);
  // The finger swings down from the right by an eighth of a turn, which is reported as 1 - 0.125 =
  // 0.875. The distance shrinks from 100 to the root of 5000, about 70.7.
  EXPECT_NEAR(window_->calls[1].record.rotation, 0.875f, 1e-5f);
  EXPECT_NEAR(window_->calls[1].record.scale, 0.70710678f, 1e-5f);
}

TEST_F(StylusHandlerTest, GestureChangesCoalesceAndADiscardRemovesWholeStrokes) {
  Down(1, 100, 100);
  Down(2, 300, 100);
  // Nothing is delivered in between, so all ten moves end up in the one change that is waiting.
  for (int i = 0; i < 10; ++i) Move(2, 300 - i, 100);
  EXPECT_EQ(Queued(),
            (std::vector<uint32_t>{stylusevent::GestureBegin, stylusevent::GestureChange}));
  handler_->DiscardPendingStrokes();
  EXPECT_TRUE(Queued().empty()) << "an open gesture's events all go";
  handler_->StylusUp(2);
  handler_->StylusUp(1);
  while (!Queued().empty()) handler_->DeliverEvent();

  // Two quick strokes queued: both pairs go, the lone gesture ends stay.
  for (uint32_t id : {3u, 4u}) {
    Down(id, 10, 10);
    Move(id, 40, 10);
    handler_->StylusUp(id);
  }
  // In numbers, 0 is the pen down, 4 the gesture end and 1 the pen up.
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{0, 4, 1, 0, 4, 1}));
  handler_->DiscardPendingStrokes();
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{4, 4}));
  while (!Queued().empty()) handler_->DeliverEvent();
  EXPECT_EQ(PenDowns(), 0) << "the mouse already drew them";
}

TEST_F(StylusHandlerTest, EndGestureDeliversTheLastEventAsTheEnd) {
  Down(1, 100, 100);
  Down(2, 300, 100);
  Move(2, 200, 100);
  handler_->DeliverEvent();
  handler_->DeliverEvent();
  ASSERT_EQ(handler_->IsGestureActive(), 1u);
  // The fingers are still down here; the end is sent to the window at once, without a tick, and
  // repeats the scale of the last change.
  handler_->EndGesture();
  EXPECT_EQ(handler_->IsGestureActive(), 0u);
  ASSERT_EQ(window_->calls.size(), 3u);
  EXPECT_EQ(window_->calls[2].phase, 2u);
  EXPECT_NEAR(window_->calls[2].record.scale, 0.5f, 1e-6f);
  // With no gesture active a second call does nothing, so the window never gets two ends.
  handler_->EndGesture();
  EXPECT_EQ(window_->calls.size(), 3u);
}

TEST_F(StylusHandlerTest, PenSampleFromTheFirmestPacketAndZeroMaximaStayFinite) {
  StylusTablet pen;
  pen.pressure = pen.altitude = pen.azimuth = true;
  pen.pressureMax = 1000;
  handler_->StylusDown(1, true, pen, At(5, 5));
  StylusPacket packets[3] = {At(10, 10), At(20, 20), At(30, 30)};
  packets[0].pressure = 300;
  packets[1].pressure = 500;
  packets[2].pressure = 500;
  packets[2].altitude = 45;
  packets[2].azimuth = 90;
  // One batch of three packets yields one sample. Of the two equally firm packets the earlier
  // gives the position, x 20, while tilt and azimuth come from the third, the only one with an
  // orientation set: 45 / 90 and 90 / 360.
  handler_->Packets(1, true, pen, packets, 3);
  PenState s;
  uint32_t eraser = 0;
  handler_->GetSample(s, eraser);
  EXPECT_EQ(s.x, 20.0f);
  // 500 of 1000 comes out as 0.51, not 0.5: the handler applies a gain of 1.02.
  EXPECT_NEAR(s.pressure, 0.51f, 1e-6f);
  EXPECT_NEAR(s.tilt, 0.5f, 1e-6f);
  EXPECT_NEAR(s.azimuth, 0.25f, 1e-6f);
  EXPECT_EQ(eraser, 1u);

  StylusTablet zero = pen;
  zero.pressureMax = zero.altitudeMax = zero.azimuthMax = 0;
  zero.tangent = zero.twist = true;
  zero.tangentMax = zero.twistMax = 0;
  // All five maxima are zero, so dividing by them unguarded would give infinity or NaN.
  handler_->Packets(1, false, zero, packets, 3);
  handler_->GetSample(s, eraser);
  EXPECT_EQ(s.pressure, 0.94f);
  for (float v : {s.tilt, s.azimuth, s.twist, s.tangentPressure}) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(StylusHandlerTest, TouchMessagesDriveTheContacts) {
  using Touch = plat::TouchContacts;
  const auto send = [&](std::vector<Touch::Contact> contacts) {
    Touch touches;
    touches.contacts = std::move(contacts);
    handler_->OnTouch(touches);
  };
  // Touch messages carry screen positions in hundredths of a pixel, unlike the client pixels the
  // other tests pass in.
  const auto at = [&](uint32_t id, int x, int y, uint32_t kind) {
    return Touch::Contact{id, (origin_.x + x) * 100.0f, (origin_.y + y) * 100.0f, kind};
  };
  send({at(1, 100, 100, Touch::Down), at(2, 300, 100, Touch::Down)});
  send({at(1, 100, 100, Touch::Move), at(2, 200, 100, Touch::Move)});
  send({at(1, 100, 100, Touch::Up), at(2, 200, 100, Touch::Up)});
  while (!Queued().empty()) handler_->DeliverEvent();
  ASSERT_EQ(window_->calls.size(), 3u);
  // (100 + 300) / 2 in client pixels, which shows that both the factor of 100 and the window's
  // origin were taken out again.
  EXPECT_EQ(window_->calls[0].anchor.x, 200);
  // The change queued first carries the step of the still finger; the end carries the whole pinch.
  EXPECT_EQ(window_->calls[2].phase, 2u);
  EXPECT_NEAR(window_->calls[2].record.scale, 0.5f, 1e-6f);
  EXPECT_EQ(PenDowns(), 0);
  EXPECT_EQ(handler_->ContactCount(), 0);
}

TEST_F(StylusHandlerTest, TiltComesFromAltitudeElseFromTheTwoTiltAxes) {
  StylusTablet altitude;
  altitude.pressure = altitude.altitude = altitude.azimuth = true;
  StylusTablet tilt;
  tilt.pressure = tilt.tilt = true;
  struct Case {
    const StylusTablet* tablet;
    int32_t altitude, azimuth, xTilt, yTilt;
    float expectedTilt, expectedAzimuth;
  };
  const float kept = 0.3f;  // the azimuth the case before left
  // Altitude is taken over 90 and azimuth over 360; 20 / 90 = 0.222 is raised to the floor of
  // 0.237. With two tilt axes the tilt is 1 minus the length of the pair over 256: for -77, -77
  // the length is 108.9, giving 0.5746. The low 16 bits of 0x1FF80 are 0xFF80, which is -128.
  const Case cases[] = {
      {&altitude, 45, 90, 0, 0, 0.5f, 0.25f},
      {&altitude, 120, 450, 0, 0, 1.0f, 1.0f},  // both limited to their maxima
      {&altitude, 20, 36, 0, 0, 0.237f, 0.1f},
      {&altitude, 0, 200, 0, 0, 1.0f, kept},  // no altitude: upright, azimuth kept
      {&tilt, 0, 0, 128, 0, 0.5f, 0.25f},     // leaning along x
      {&tilt, 0, 0, -128, 0, 0.5f, 0.75f},
      {&tilt, 0, 0, 0, -128, 0.5f, 0.0f},
      {&tilt, 0, 0, 0x1FF80, 0, 0.5f, 0.75f},     // the low 16 bits, signed
      {&tilt, 0, 0, -77, -77, 0.5746f, -0.125f},  // the remainder keeps its sign
      {&tilt, 0, 0, 256, 256, 0.237f, kept},      // beyond flat: azimuth kept
  };
  handler_->StylusDown(1, false, altitude, At(0, 0));
  for (const Case& c : cases) {
    // Each case starts from a known azimuth.
    StylusPacket seed = At(0, 0);
    seed.pressure = 1024;
    seed.altitude = 45;
    // 108 / 360 = 0.3, the value that the cases marked as kept expect to find again. The seed goes
    // in as its own batch so that it is in place before the case's packet.
    seed.azimuth = 108;
    handler_->Packets(1, false, altitude, &seed, 1);
    StylusPacket p = At(0, 0);
    p.pressure = 512;
    p.altitude = c.altitude;
    p.azimuth = c.azimuth;
    p.xTilt = c.xTilt;
    p.yTilt = c.yTilt;
    handler_->Packets(1, false, *c.tablet, &p, 1);
    PenState s;
    uint32_t eraser = 0;
    handler_->GetSample(s, eraser);
    EXPECT_NEAR(s.tilt, c.expectedTilt, 1e-4f) << c.altitude << " " << c.xTilt << "," << c.yTilt;
    EXPECT_NEAR(s.azimuth, c.expectedAzimuth, 1e-4f)
        << c.altitude << " " << c.xTilt << "," << c.yTilt;
  }
}

TEST_F(StylusHandlerTest, APacketMarkedWithStatusBitThreeGoesDownUnseen) {
  StylusPacket marked = At(50, 50);
  // 8 is bit 3. The contact is still counted, but its position never reaches the sample.
  marked.status = 8;
  handler_->StylusDown(1, false, touch_, marked);
  EXPECT_EQ(handler_->ContactCount(), 1);
  EXPECT_EQ(handler_->IsTouchPending(), 0u) << "no stroke decision starts";
  PenState s;
  uint32_t eraser = 0;
  handler_->GetSample(s, eraser);
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.pressure, 0.0f) << "only the first contact's pressure reset";
  clock_.AdvanceMs(200);
  handler_->DeliverEvent();
  EXPECT_TRUE(Queued().empty());
}

TEST_F(StylusHandlerTest, AQueuedMouseReleaseEndsThePenAndAnUndecidedTouchStillDabs) {
  Down(1, 10, 10);
  Move(1, 40, 10);
  handler_->DeliverEvent();
  ASSERT_EQ(handler_->IsPenDown(), 1u);
  // IsPenDown is more than a query: it looks for a waiting button release and, on finding one,
  // ends the pen and queues the gesture end. It leaves the release in the queue, so the second
  // touch below meets it too.
  Backend().Queue().Post(plat::Message{window_->GetHandle(), plat::msg::LButtonUp, 0, 0, {}});
  EXPECT_EQ(handler_->IsPenDown(), 0u);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{stylusevent::GestureEnd}));
  handler_->StylusUp(1);
  while (!Queued().empty()) handler_->DeliverEvent();

  // A touch still undecided when the release (still queued) is seen queues its dab and its end.
  Down(2, 10, 10);
  EXPECT_EQ(handler_->IsPenDown(), 0u);
  // Here the pen up comes before the gesture end, the reverse of the order a lifted finger gives.
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{stylusevent::PenDown, stylusevent::PenUp,
                                             stylusevent::GestureEnd}));
  EXPECT_EQ(handler_->IsTouchPending(), 0u);
  // Otherwise the waiting release, not the busy flag, could be what makes IsPenDown answer 0.
  Backend().Queue().Clear();
  // Busy while the stylus is being attached: never down.
  handler_->SetBusy(1);
  EXPECT_EQ(handler_->IsPenDown(), 0u);
}

TEST_F(StylusHandlerTest, EventsNobodyTakesAreKeptOnlyAWhile) {
  // Taps while the tablet manager draws from elsewhere: nothing takes their events.
  for (uint32_t i = 0; i < 400; ++i) {
    Down(i + 1, 10, 10);
    handler_->StylusUp(i + 1);
  }
  const std::vector<uint32_t> queued = Queued();
  // 400 taps of three events make 1200, of which the oldest 176 are dropped. As 1024 is not a
  // multiple of three, the cut falls inside a tap, so the queue need not begin with a pen down.
  EXPECT_EQ(queued.size(), 1024u);
  // The newest are kept: the last tap's dab, end and pen up.
  ASSERT_GE(queued.size(), 3u);
  EXPECT_EQ(
      std::vector<uint32_t>(queued.end() - 3, queued.end()),
      (std::vector<uint32_t>{stylusevent::PenDown, stylusevent::GestureEnd, stylusevent::PenUp}));
}

}  // namespace
