#pragma once
// What the image fuzz targets share: the codec tables, and a cap on every allocation of the
// framework, well below the fuzzer's memory limit. A tiny file may ask for an image of any
// size; the answer to one that cannot be had is status 5, which the cap makes cheap to reach.
#include <cstdint>

#include "framework/core/AllocHooks.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/codecs/ImageCodecRegistry.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace fuzzimage {

constexpr uint64_t kAllocationCap = uint64_t{64} << 20;

inline void* CappedAlloc(uint64_t size) {
  return size > kAllocationCap ? nullptr : DefaultAlloc(size);
}
inline void* CappedRealloc(void* p, uint64_t size) {
  return size > kAllocationCap ? nullptr : DefaultRealloc(p, size);
}

// Codec tables first (seeds are written with them), then the cap.
inline void SetUpCodecs() {
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
}
inline void CapAllocations() {
  gAllocHooks.allocate = CappedAlloc;
  gAllocHooks.reallocate = CappedRealloc;
}

}  // namespace fuzzimage
