#pragma once
// The native loop as the window tests run it: until something holds, or for a while.
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {

// Runs the loop until `done` or about five seconds pass; whether `done` came.
template <class F>
bool PumpFor(GtkBackend& b, F done) {
  const uint64_t start = MicroClock();
  while (!done()) {
    b.Flush();
    if (MicroClock() - start > 5'000'000) return false;
    SleepMs(5);
  }
  return true;
}

// Runs the loop for `ms` milliseconds.
inline void Settle(GtkBackend& b, int ms) {
  const uint64_t start = MicroClock();
  while (MicroClock() - start < static_cast<uint64_t>(ms) * 1000) {
    b.Flush();
    SleepMs(5);
  }
}

}  // namespace plat
