#pragma once
#include <cstdint>

#include "framework/core/AllocHooks.h"

// While alive, the Nth allocation or reallocation from now (1-based) fails, and so
// does every one after it when `sticky` is set. Proves "kStatusNoMemory, nothing changed"
// paths.
class ScopedAllocFailure {
 public:
  explicit ScopedAllocFailure(uint64_t nth, bool sticky = false);
  ~ScopedAllocFailure();
  ScopedAllocFailure(const ScopedAllocFailure&) = delete;
  ScopedAllocFailure& operator=(const ScopedAllocFailure&) = delete;

  // How many allocations were attempted while the hook was in place.
  uint64_t Attempts() const;

 private:
  AllocHooks saved_;
};
