#pragma once
#include <cstddef>

#include "framework/core/AllocHooks.h"

// Root of the framework's class tree. Objects are created and freed through the allocation
// hooks; `new` answers null instead of throwing when memory runs out, so callers can report
// kStatusNoMemory and tests can make any creation fail.
class gCBaseObject {
 public:
  static void* operator new(std::size_t size) noexcept { return gCAlloc(size); }
  static void* operator new[](std::size_t size) noexcept { return gCAlloc(size); }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* p) noexcept { gCFree(p); }
  static void operator delete[](void* p) noexcept { gCFree(p); }
  static void operator delete(void*, void*) noexcept {}
};

// Shared bodies for hooks whose answer never depends on their arguments.
template <typename... Args>
constexpr int StubReturnZero(Args&&...) {
  return 0;
}
template <typename... Args>
constexpr int StubReturnOne(Args&&...) {
  return 1;
}
