/*
 * Swaps the global allocation hooks for counting ones that return null on chosen attempts and
 * otherwise call the hooks found before.
 */
#include "support/ScopedAllocFailure.h"

#include <atomic>

namespace {
std::atomic<uint64_t> gCount{0};
std::atomic<uint64_t> gNth{0};
std::atomic<bool> gSticky{false};
AllocHooks gInner;

bool ShouldFail() {
  // Counting starts at 1, so an nth of 0 fails nothing, or everything when sticky.
  uint64_t n = ++gCount;
  uint64_t nth = gNth.load();
  return n == nth || (gSticky.load() && n > nth);
}
void* FailingAlloc(uint64_t size) { return ShouldFail() ? nullptr : gInner.allocate(size); }
void* FailingRealloc(void* p, uint64_t size) {
  return ShouldFail() ? nullptr : gInner.reallocate(p, size);
}
}  // namespace

ScopedAllocFailure::ScopedAllocFailure(uint64_t nth, bool sticky) : saved_(gAllocHooks) {
  gInner = saved_;
  gCount = 0;
  gNth = nth;
  gSticky = sticky;
  // Installed last, once the counters and gInner are ready for the first hooked call.
  gAllocHooks.allocate = FailingAlloc;
  gAllocHooks.reallocate = FailingRealloc;
}

ScopedAllocFailure::~ScopedAllocFailure() { gAllocHooks = saved_; }

uint64_t ScopedAllocFailure::Attempts() const { return gCount.load(); }
