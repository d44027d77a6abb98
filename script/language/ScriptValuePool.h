#pragma once
#include <cstddef>

#include "framework/core/AllocHooks.h"

// A few freed blocks of one size kept for the next value of that class: an expression makes and
// drops a result for every operand and operator, and reusing the blocks spares the allocator
// that traffic. Per thread, so no lock is needed; the blocks came from the hooks and go back to
// them when the thread ends or the pool is full.
// Under AddressSanitizer every block goes back to the hooks at once, so a value used after its
// deletion is still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kScriptValuePoolOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kScriptValuePoolOn = false;
#else
inline constexpr bool kScriptValuePoolOn = true;
#endif
#else
inline constexpr bool kScriptValuePoolOn = true;
#endif

template <std::size_t Size>
class ScriptValuePool {
 public:
  static void* Take() {
    if constexpr (!kScriptValuePoolOn) return gCAlloc(Size);
    Pool& pool = Local();
    if (pool.count > 0) return pool.blocks[--pool.count];
    return gCAlloc(Size);
  }
  static void Give(void* block) {
    if (!block) return;
    if constexpr (!kScriptValuePoolOn) {
      gCFree(block);
      return;
    }
    Pool& pool = Local();
    if (pool.count < kKept) {
      pool.blocks[pool.count++] = block;
    } else {
      gCFree(block);
    }
  }

 private:
  static constexpr int kKept = 32;
  struct Pool {
    ~Pool() {
      while (count > 0) gCFree(blocks[--count]);
    }
    void* blocks[kKept] = {};
    int count = 0;
  };
  static Pool& Local() {
    static thread_local Pool pool;
    return pool;
  }
};

// Class-specific allocation of a final value class through the pool; other sizes (never
// expected) go to the hooks.
template <typename T>
void* ScriptPooledNew(std::size_t size) noexcept {
  return size == sizeof(T) ? ScriptValuePool<sizeof(T)>::Take() : gCAlloc(size);
}
template <typename T>
void ScriptPooledDelete(void* p, std::size_t size) noexcept {
  if (size == sizeof(T)) {
    ScriptValuePool<sizeof(T)>::Give(p);
  } else {
    gCFree(p);
  }
}
