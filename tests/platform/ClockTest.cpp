/*
 * Checks the real clocks and the manual one, which counts microseconds and moves only through
 * AdvanceManualClock.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace plat {
namespace {

// The manual clock is a program-wide switch; the destructor restores real time even when a test
// returns early.
struct ManualClockScope {
  explicit ManualClockScope(uint64_t start) { SetManualClock(true, start); }
  ~ManualClockScope() { SetManualClock(false); }
};

TEST(Clock, RealClocksMoveForward) {
  uint64_t a = MicroClock();
  SleepMs(2);
  uint64_t b = MicroClock();
  EXPECT_GE(b - a, 2000u);
  EXPECT_GT(CalendarSeconds(), 1700000000);
}

TEST(Clock, ManualClockMovesOnlyWhenAdvanced) {
  ManualClockScope scope(5'000'000);
  EXPECT_EQ(MicroClock(), 5'000'000u);
  EXPECT_EQ(MilliClock(), 5000u);
  SleepMs(1);
  EXPECT_EQ(MicroClock(), 5'000'000u);
  AdvanceManualClock(3'500);
  EXPECT_EQ(MicroClock(), 5'003'500u);
  // Part milliseconds are cut off: 5,003,500 microseconds read as 5003.
  EXPECT_EQ(MilliClock(), 5003u);
}

TEST(Clock, MillisecondClockWrapsAt32Bits) {
  // 2^32 ms plus 7 ms reads as 7.
  ManualClockScope scope((uint64_t{1} << 32) * 1000 + 7'000);
  EXPECT_EQ(MilliClock(), 7u);
  // Advancing by 2^32 - 1 ms wraps to one less: 7 becomes 6.
  AdvanceManualClock(uint64_t{0xFFFFFFFF} * 1000);
  EXPECT_EQ(MilliClock(), 6u);
}

}  // namespace
}  // namespace plat
