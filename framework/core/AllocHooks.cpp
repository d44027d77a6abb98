#include "framework/core/AllocHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void* DefaultAlloc(uint64_t size) {
  if (size == 0) size = 1;
  if (size > SIZE_MAX) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void DefaultFree(void* p) { std::free(p); }

void* DefaultRealloc(void* p, uint64_t size) {
  if (size == 0) size = 1;
  if (size > SIZE_MAX) return nullptr;
  return std::realloc(p, static_cast<size_t>(size));
}

uint64_t GetAvailableMemory() {
  // MemAvailable is what the system could hand out without swapping.
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    unsigned long long v = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &v) == 1) {
      kb = v;
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

AllocHooks gAllocHooks = {DefaultAlloc, DefaultFree, DefaultRealloc, GetAvailableMemory};
