#include <gtest/gtest.h>

#include <atomic>

#include "platform/Clock.h"
#include "platform/PeriodicThread.h"

namespace plat {
namespace {

class ManualClock {
 public:
  ManualClock() { SetManualClock(true, 1'000'000); }
  ~ManualClock() { SetManualClock(false); }
};

void Count(void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); }

TEST(PeriodicThread, FiresOncePerPeriodOfTheManualClock) {
  ManualClock clock;
  std::atomic<int> calls{0};
  PeriodicThread thread;
  ASSERT_TRUE(thread.Start(3000, &Count, &calls));
  EXPECT_TRUE(thread.Alive());
  AdvanceManualClock(3000);
  ASSERT_TRUE(thread.WaitForPeriods(1));
  EXPECT_EQ(calls.load(), 1);
  AdvanceManualClock(2999);
  // Not yet a period: the next call needs one more microsecond.
  AdvanceManualClock(1);
  ASSERT_TRUE(thread.WaitForPeriods(2));
  EXPECT_EQ(calls.load(), 2);
  thread.Stop();
  EXPECT_FALSE(thread.Alive());
  EXPECT_EQ(calls.load(), 2);
}

TEST(PeriodicThread, StopJoinsAtOnceAndCanStartAgain) {
  ManualClock clock;  // no period ever passes: Stop must not wait for one
  std::atomic<int> calls{0};
  PeriodicThread thread;
  ASSERT_TRUE(thread.Start(1'000'000'000, &Count, &calls));
  EXPECT_FALSE(thread.Start(3000, &Count, &calls));
  thread.Stop();
  EXPECT_FALSE(thread.Alive());
  EXPECT_FALSE(thread.WaitForPeriods(1));
  ASSERT_TRUE(thread.Start(3000, &Count, &calls));
  AdvanceManualClock(3000);
  EXPECT_TRUE(thread.WaitForPeriods(1));
  thread.Stop();
  thread.Stop();
  EXPECT_EQ(calls.load(), 1);
}

TEST(PeriodicThread, RealClockTicks) {
  std::atomic<int> calls{0};
  PeriodicThread thread;
  ASSERT_TRUE(thread.Start(1000, &Count, &calls));
  EXPECT_TRUE(thread.WaitForPeriods(3));
  thread.Stop();
  EXPECT_GE(calls.load(), 3);
}

// A callback that holds the thread until the time the test gave, once or every call.
struct Holder {
  PeriodicThread* thread = nullptr;
  std::atomic<uint64_t> until{UINT64_MAX};
  std::atomic<bool> hold{true};
  std::atomic<int> calls{0};
  // The wake that meets the callback deciding to hold, from inside the decision.
  std::atomic<bool> wakeWhileDeciding{false};
};

void HoldCall(void* context) {
  auto* h = static_cast<Holder*>(context);
  h->calls.fetch_add(1);
  if (!h->hold.load()) return;
  h->thread->Hold(h->until.load());
  if (h->wakeWhileDeciding.exchange(false)) h->thread->WakeBy(0);
}

// Waits boundedly for `count` periods: a thread held by mistake fails the test, not hangs it.
bool Reaches(const PeriodicThread& thread, uint64_t count) {
  for (int i = 0; i < 2000 && thread.Periods() < count; ++i) SleepMs(1);
  return thread.Periods() >= count;
}

// No call comes for `ms` milliseconds of waiting (real time; the manual clock stands still).
bool StaysQuiet(const Holder& h, int before, int ms) {
  SleepMs(static_cast<uint32_t>(ms));
  return h.calls.load() == before;
}

TEST(PeriodicThread, AHoldLastsUntilItsTimeOrAWake) {
  ManualClock clock;
  Holder h;
  PeriodicThread thread;
  h.thread = &thread;
  h.until = 1'000'000 + 3000 + 50'000;
  ASSERT_TRUE(thread.Start(3000, &HoldCall, &h));
  AdvanceManualClock(3000);
  ASSERT_TRUE(Reaches(thread, 1));
  EXPECT_TRUE(thread.Holding());
  // Many periods pass, and no call: the thread waits for the time it was given.
  AdvanceManualClock(49'999);
  EXPECT_TRUE(StaysQuiet(h, 1, 20));
  // From the next call on, held for good: only a wake ends it.
  h.until = UINT64_MAX;
  AdvanceManualClock(1);
  ASSERT_TRUE(Reaches(thread, 2));
  EXPECT_EQ(h.calls.load(), 2);
  AdvanceManualClock(1'000'000);
  EXPECT_TRUE(StaysQuiet(h, 2, 20));
  // A wake for later than now waits for its own time.
  thread.WakeBy(MicroClock() + 10'000);
  EXPECT_TRUE(StaysQuiet(h, 2, 20));
  AdvanceManualClock(10'000);
  ASSERT_TRUE(Reaches(thread, 3));
  // A wake for now calls at once.
  thread.WakeBy(MicroClock());
  ASSERT_TRUE(Reaches(thread, 4));
  EXPECT_TRUE(StaysQuiet(h, 4, 20));
  EXPECT_EQ(h.calls.load(), 4);
  thread.Stop();
}

TEST(PeriodicThread, AWakeOutsideAHoldKeepsThePaceAndOneDuringTheCallCancelsIt) {
  ManualClock clock;
  Holder h;
  PeriodicThread thread;
  h.thread = &thread;
  h.hold = false;
  ASSERT_TRUE(thread.Start(3000, &HoldCall, &h));
  AdvanceManualClock(3000);
  ASSERT_TRUE(Reaches(thread, 1));
  // Not holding: a wake does not bring the next call forward.
  thread.WakeBy(MicroClock());
  EXPECT_FALSE(thread.Holding());
  EXPECT_TRUE(StaysQuiet(h, 1, 20));
  // The wake comes while the callback decides to hold: the hold is dropped, the pace stays.
  h.hold = true;
  h.wakeWhileDeciding = true;
  AdvanceManualClock(3000);
  ASSERT_TRUE(Reaches(thread, 2));
  EXPECT_FALSE(thread.Holding());
  AdvanceManualClock(3000);
  ASSERT_TRUE(Reaches(thread, 3));
  EXPECT_TRUE(thread.Holding());
  // Stopping ends a hold for good.
  thread.Stop();
  EXPECT_FALSE(thread.Alive());
}

}  // namespace
}  // namespace plat
