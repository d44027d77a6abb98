#pragma once
#include <cstdint>

// A message's pointer-sized parameter as the record it points to.
template <class T>
T* Param(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}
