#pragma once
// Pumps the GTK backend's events until `done` holds, for at most five seconds.
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {

template <typename F>
bool PumpGtkUntil(GtkBackend& b, F done) {
  const uint64_t start = MicroClock();
  while (!done()) {
    b.Flush();
    if (MicroClock() - start > 5'000'000) return false;
    SleepMs(5);
  }
  return true;
}

}  // namespace plat
