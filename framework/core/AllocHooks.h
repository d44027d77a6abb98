#pragma once
#include <cstdint>

// Every allocation of the framework and the program goes through this one table, so tests can
// make any allocation fail and prove that failure paths leave things unchanged.
struct AllocHooks {
  void* (*allocate)(uint64_t size);
  void (*free)(void* p);
  void* (*reallocate)(void* p, uint64_t size);
  uint64_t (*availableMemory)();
};

extern AllocHooks gAllocHooks;

void* DefaultAlloc(uint64_t size);
void DefaultFree(void* p);
void* DefaultRealloc(void* p, uint64_t size);
uint64_t GetAvailableMemory();

inline void* gCAlloc(uint64_t size) { return gAllocHooks.allocate(size); }
inline void gCFree(void* p) { gAllocHooks.free(p); }
inline void* gCRealloc(void* p, uint64_t size) { return gAllocHooks.reallocate(p, size); }
