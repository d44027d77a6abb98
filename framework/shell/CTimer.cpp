/*
 * Stamps a timer from the platform's calendar, millisecond and microsecond clocks, the last two
 * through the free functions.
 */
#include "framework/shell/CTimer.h"

#include "platform/Clock.h"

uint32_t GetMilliseconds() { return plat::MilliClock(); }

uint64_t GetMicroseconds() { return plat::MicroClock(); }

void CTimer::Start() {
  startSeconds_ = static_cast<uint32_t>(plat::CalendarSeconds());
  startMilliseconds_ = GetMilliseconds();
  startMicroseconds_ = GetMicroseconds();
}
