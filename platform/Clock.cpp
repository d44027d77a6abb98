/*
 * Microsecond and millisecond readings come from the steady clock or, while a flag is set, from a
 * counter moved by hand; calendar time and sleeping ignore that flag.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat {
namespace {
std::atomic<bool> gManual{false};
std::atomic<uint64_t> gManualMicros{0};

uint64_t RealMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

uint64_t MicroClock() { return gManual.load() ? gManualMicros.load() : RealMicros(); }

uint32_t MilliClock() { return static_cast<uint32_t>(MicroClock() / 1000); }

int64_t CalendarSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void YieldThread() { std::this_thread::yield(); }

void SetManualClock(bool on, uint64_t startMicros) {
  // The value goes in before the flag, so a reader that sees the clock switched on finds the new
  // start.
  gManualMicros = startMicros;
  gManual = on;
}

bool ManualClockOn() { return gManual.load(); }

void AdvanceManualClock(uint64_t micros) { gManualMicros += micros; }

}  // namespace plat
