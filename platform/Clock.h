#pragma once
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start; wraps after about 49.7 days like the system tick count.
uint32_t MilliClock();
// Microseconds since an arbitrary start; never wraps in practice.
uint64_t MicroClock();
// Seconds since 1970-01-01 UTC.
int64_t CalendarSeconds();

void SleepMs(uint32_t ms);
void YieldThread();

// Tests drive time by hand: while the manual clock is on, the clocks above read its value and
// nothing else moves it.
void SetManualClock(bool on, uint64_t startMicros = 0);
bool ManualClockOn();
void AdvanceManualClock(uint64_t micros);

}  // namespace plat
