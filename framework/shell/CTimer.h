#pragma once
#include <cstdint>

#include "framework/core/gCResourceObject.h"

// The millisecond clock (u32, wraps after about 49.7 days) and the microsecond clock. Both read
// the platform clocks, so a test's manual clock drives every timer.
uint32_t GetMilliseconds();
uint64_t GetMicroseconds();

// A start stamp taken in three time bases at once. The stamps are zero until Start.
// The system clocks here already run at millisecond resolution, so nothing is raised while a
// timer lives.
class CTimer : public gCResourceObject {
 public:
  CTimer() = default;
  ~CTimer() override = default;

  // Takes the three stamps again: calendar seconds, milliseconds, microseconds.
  void Start();

  uint32_t GetStartSeconds() const { return startSeconds_; }
  uint32_t GetStartMilliseconds() const { return startMilliseconds_; }
  uint64_t GetStartMicroseconds() const { return startMicroseconds_; }
  // Milliseconds since the stamp, as an unsigned difference so the clock's wrap does no harm.
  uint32_t ElapsedMilliseconds() const { return GetMilliseconds() - startMilliseconds_; }

 private:
  uint32_t startSeconds_ = 0;
  uint32_t startMilliseconds_ = 0;
  uint64_t startMicroseconds_ = 0;
};
