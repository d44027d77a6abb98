/*
 * Keeps the earliest requested tick time and a flag for ongoing work. Requests lower an atomic
 * minimum, then call the waker; the run loop reads that time and clears it.
 */
#include "framework/shell/TickDemand.h"

#include <atomic>
#include <mutex>

#include "platform/Clock.h"

namespace {

std::atomic<uint64_t> gRequested{UINT64_MAX};
std::atomic<bool> gDue{false};
std::mutex gWakerMutex;
TickRequestWaker gWaker = nullptr;
void* gWakerContext = nullptr;

}  // namespace

void RequestTickAt(uint64_t micros) {
  uint64_t current = gRequested.load();
  // A failed exchange reloads current, so the loop ends once an earlier or equal time is stored.
  while (micros < current && !gRequested.compare_exchange_weak(current, micros)) {
  }
  std::lock_guard<std::mutex> lock(gWakerMutex);
  // Called with the mutex held, so the waker must not request a tick or set a waker itself.
  if (gWaker != nullptr) gWaker(gWakerContext, micros);
}

void RequestTickIn(uint32_t millis) {
  RequestTickAt(plat::MicroClock() + static_cast<uint64_t>(millis) * 1000u);
}

void NoteTickDue() { gDue = true; }

uint64_t RequestedTick() { return gRequested.load(); }

void TakeRequestedTick(uint64_t micros) {
  uint64_t expected = micros;
  (void)gRequested.compare_exchange_strong(expected, UINT64_MAX);
}

bool TakeTickDue() { return gDue.exchange(false); }

void SetTickRequestWaker(TickRequestWaker waker, void* context) {
  std::lock_guard<std::mutex> lock(gWakerMutex);
  gWaker = waker;
  gWakerContext = context;
}
