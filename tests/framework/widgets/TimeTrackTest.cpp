// Time tracks on the manual clock: the value at chosen times for each repeat mode.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/shell/TickDemand.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// Runs the manual clock from `startMs` for the test's length.
class ManualClockAt {
 public:
  explicit ManualClockAt(uint64_t startMs) { plat::SetManualClock(true, startMs * 1000); }
  ~ManualClockAt() { plat::SetManualClock(false); }
  ManualClockAt(const ManualClockAt&) = delete;
  ManualClockAt& operator=(const ManualClockAt&) = delete;
  void Advance(uint64_t ms) { plat::AdvanceManualClock(ms * 1000); }
};

TEST(TimeTrack, OnceTrackEasesAndStopsAtItsEnd) {
  ManualClockAt clock(5000);
  CTimeTrack track(1.0f, 0.0f, 400.0f, 0.0f, 0, 1);
  EXPECT_EQ(track.running, 1u);
  EXPECT_EQ(track.GetEaseMode(), 1u);
  EXPECT_FLOAT_EQ(track.GetEaseParameter(), 0.75f);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 1.0f);
  clock.Advance(100);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 0.84375f);
  clock.Advance(100);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 0.5f);
  clock.Advance(199);
  EXPECT_GT(track.GetCurrentValue(), 0.0f);
  EXPECT_EQ(track.running, 1u);
  clock.Advance(1);
  EXPECT_EQ(track.GetCurrentValue(), 0.0f);
  EXPECT_EQ(track.running, 0u);
  clock.Advance(10000);
  EXPECT_EQ(track.GetCurrentValue(), 0.0f);
  EXPECT_EQ(track.running, 0u);
}

TEST(TimeTrack, BackAndForthRisesThenFallsInSteps) {
  ManualClockAt clock(0);
  CTimeTrack track(0.0f, 200.0f, 1000.0f, 200.0f, 2, 1);
  float last = -1.0f;
  for (int ms = 0; ms <= 1000; ms += 50) {
    const float v = track.GetCurrentValue();
    EXPECT_GE(v, last) << ms;
    last = v;
    clock.Advance(50);
  }
  EXPECT_FLOAT_EQ(last, 200.0f);
  // 1/200 of a pass is 5 ms: within one step the value holds.
  CTimeTrack stepped(0.0f, 200.0f, 1000.0f, 200.0f, 2, 1);
  clock.Advance(1);
  EXPECT_EQ(stepped.GetCurrentValue(), 0.0f);
  clock.Advance(5);
  const float first = stepped.GetCurrentValue();
  EXPECT_NEAR(first, 200.0f * (3.0f - 0.01f) * 0.005f * 0.005f, 1e-4f);
  clock.Advance(3);
  EXPECT_EQ(stepped.GetCurrentValue(), first);
  clock.Advance(1491);  // 1500 ms: half way back
  EXPECT_FLOAT_EQ(stepped.GetCurrentValue(), 100.0f);
  clock.Advance(250);  // 1750 ms: falling
  EXPECT_LT(stepped.GetCurrentValue(), 100.0f);
  clock.Advance(250);  // 2000 ms: back at the start
  EXPECT_FLOAT_EQ(stepped.GetCurrentValue(), 0.0f);
  EXPECT_EQ(stepped.running, 1u);
}

TEST(TimeTrack, RepeatRestartsAtEveryMultipleOfTheDuration) {
  ManualClockAt clock(0);
  CTimeTrack track(10.0f, 20.0f, 100.0f, 0.0f, 1, 1);
  clock.Advance(50);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 15.0f);
  clock.Advance(50);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 10.0f);
  clock.Advance(250);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), 15.0f);
  EXPECT_EQ(track.running, 1u);
}

TEST(TimeTrack, EqualEndsAndUnknownModes) {
  ManualClockAt clock(0);
  CTimeTrack equal(3.0f, 3.0f, 100.0f, 0.0f, 0, 1);
  clock.Advance(500);
  EXPECT_EQ(equal.GetCurrentValue(), 3.0f);
  // Never noticed as finished: the value is the end at once.
  EXPECT_EQ(equal.running, 1u);
  CTimeTrack unknown(1.0f, 5.0f, 100.0f, 0.0f, 7, 1);
  clock.Advance(50);
  EXPECT_EQ(unknown.GetCurrentValue(), 1.0f);
  // Not started now: not running, but its clock counts from the construction all the same.
  CTimeTrack idle(0.0f, 1.0f, 100.0f, 0.0f, 1, 0);
  EXPECT_EQ(idle.running, 0u);
  clock.Advance(50);
  EXPECT_FLOAT_EQ(idle.GetCurrentValue(), 0.5f);
}

TEST(TimeTrack, ElapsedTimeSurvivesTheClockWrap) {
  // 10 ms before the 32-bit millisecond clock wraps.
  ManualClockAt clock(0xFFFFFFFFull - 9);
  CTimeTrack track(0.0f, 1.0f, 100.0f, 0.0f, 1, 1);
  clock.Advance(60);
  EXPECT_FLOAT_EQ(track.GetCurrentValue(), (3.0f - 1.2f) * 0.36f);
}

TEST(TimeTrack, DurationsThatAreNotPositiveStandAtTheEnd) {
  ManualClockAt clock(0);
  for (float duration : {0.0f, -5.0f, NAN, INFINITY}) {
    SCOPED_TRACE(duration);
    CTimeTrack once(0.0f, 1.0f, duration, 0.0f, 0, 1);
    const float v = once.GetCurrentValue();
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(once.running, 0u);
    CTimeTrack blink(0.0f, 2.0f, duration, 0.0f, 2, 1);
    EXPECT_EQ(static_cast<int>(blink.GetCurrentValue()), 2);
  }
}

// A track in steps holds its value between steps, so a program that sleeps while nothing is due
// is woken only where the next step begins; a smooth track keeps the ticks coming.
TEST(TimeTrack, ASteppedTrackAsksForTheTickOfItsNextStepOnly) {
  ManualClockAt clock(1000);
  auto forget = [] {
    TakeRequestedTick(RequestedTick());
    (void)TakeTickDue();
  };
  forget();
  // The caret's blink: 0 to 100 over 500 ms and back, in two steps of 250 ms.
  CTimeTrack blink(0.0f, 100.0f, 500.0f, 2.0f, 2, 1);
  struct Read {
    uint64_t atMs;      // since the start
    uint64_t stepAtMs;  // where the next step begins
  };
  uint64_t now = 0;
  for (const Read& r : {Read{0, 250}, Read{100, 250}, Read{249, 250}, Read{250, 500},
                        Read{600, 750}, Read{1999, 2000}}) {
    clock.Advance(r.atMs - now);
    now = r.atMs;
    forget();
    (void)blink.GetCurrentValue();
    EXPECT_EQ(RequestedTick(), (1000 + r.stepAtMs) * 1000) << r.atMs;
    EXPECT_FALSE(TakeTickDue()) << r.atMs;
  }
  forget();
  CTimeTrack smooth(0.0f, 1.0f, 400.0f, 0.0f, 1, 1);
  (void)smooth.GetCurrentValue();
  EXPECT_TRUE(TakeTickDue());
  EXPECT_EQ(RequestedTick(), UINT64_MAX);
}

// An owner that reads the track on every 16th heartbeat reads it on the tick its step woke, but
// only while the program sleeps between the ticks asked for.
TEST(TimeTrack, TheStepIsDueOnceItsTickHasComeWhileTheProgramSleeps) {
  ManualClockAt clock(0);
  CTimeTrack blink(0.0f, 100.0f, 500.0f, 2.0f, 2, 1);
  (void)blink.GetCurrentValue();
  clock.Advance(300);
  EXPECT_FALSE(blink.StepDue()) << "no backend";
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  EXPECT_FALSE(blink.StepDue()) << "the steady tick";
  backend.SetSleepsWhenIdle(true);
  EXPECT_TRUE(blink.StepDue());
  (void)blink.GetCurrentValue();  // the next step at 500 ms
  EXPECT_FALSE(blink.StepDue());
  clock.Advance(199);
  EXPECT_FALSE(blink.StepDue());
  clock.Advance(1);
  EXPECT_TRUE(blink.StepDue());
  blink.running = 0;
  EXPECT_FALSE(blink.StepDue()) << "a stopped track";
  plat::SetActiveBackend(nullptr);
  TakeRequestedTick(RequestedTick());
}

}  // namespace
