#pragma once
#include "framework/core/AllocHooks.h"

// Frees a hook-allocated buffer when the scope ends, unless ownership was handed on. It holds
// the address of the caller's pointer, so the pointer is nulled as well and nothing dangles.
template <typename T>
class ScopedBufferGuard {
 public:
  ScopedBufferGuard(T** buffer, bool owns) : buffer_(buffer), owns_(owns) {}
  ~ScopedBufferGuard() {
    if (owns_ && buffer_ && *buffer_) {
      gCFree(*buffer_);
      *buffer_ = nullptr;
    }
  }
  ScopedBufferGuard(const ScopedBufferGuard&) = delete;
  ScopedBufferGuard& operator=(const ScopedBufferGuard&) = delete;

  void SetOwns(bool owns) { owns_ = owns; }
  bool Owns() const { return owns_; }

 private:
  T** buffer_;
  bool owns_;
};
