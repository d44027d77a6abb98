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

}  // namespace
}  // namespace plat
