#pragma once
#include <cstdint>

#include "platform/Clock.h"

// Runs a test on the manual clock, starting at `startMs` milliseconds, and hands the real
// clock back after.
class ManualClockScope {
 public:
  explicit ManualClockScope(uint64_t startMs = 1000) { plat::SetManualClock(true, startMs * 1000); }
  ~ManualClockScope() { plat::SetManualClock(false); }
  ManualClockScope(const ManualClockScope&) = delete;
  ManualClockScope& operator=(const ManualClockScope&) = delete;

  void AdvanceMs(uint64_t ms) { plat::AdvanceManualClock(ms * 1000); }
};
