#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "framework/core/AllocHooks.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class gCString;

// Copies one element into an array slot. Element types whose copy can run out of memory
// overload this beside their own declaration (argument-dependent lookup finds it), so arrays can
// answer kStatusNoMemory and stay as they were.
template <typename T>
gCStatus gCArrayCopyElement(T& target, const T& source) {
  target = source;
  return 0;
}
gCStatus gCArrayCopyElement(gCString& target, const gCString& source);

// The growth arithmetic, shared by every element type so each instance carries only
// construction and copying.
namespace gcarray_internal {
inline constexpr uint32_t kAutoGrowStep = 0xFFFFFFFFu;
// Elements added beyond need when an array of `count` elements must grow.
uint32_t GrowStep(uint32_t growStep, int32_t count);
// Capacity for `n` elements when `n` exceeds the current capacity: count + step, or n + step
// when that is still too small, held to what an i32 count can address.
int32_t GrownCapacity(int32_t count, uint32_t growStep, int32_t n);
}  // namespace gcarray_internal

// Growable array. Elements are value-initialised when slots come into use (zero for plain
// types) and destroyed when they leave use; the first allocation is exact, later ones add a
// step (a quarter of the count, 8 to 2048, unless a fixed step is set).
template <typename T>
class gCArray : public gCBaseObject {
  static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
                "array elements move without failing");

 public:
  gCArray() = default;
  gCArray(const gCArray&) = delete;
  gCArray& operator=(const gCArray&) = delete;
  gCArray(gCArray&& other) noexcept { Swap(other); }
  gCArray& operator=(gCArray&& other) noexcept {
    if (this != &other) {
      (void)RemoveAll();  // always kStatusOk
      Swap(other);
    }
    return *this;
  }
  ~gCArray() { (void)RemoveAll(); }  // always kStatusOk

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  uint32_t GrowStepField() const { return growStep_; }
  // All ones selects the automatic step.
  void SetGrowStep(uint32_t step) { growStep_ = step; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  // The element at the index clamped into the array. An empty array has no element to give:
  // reads see a default element and writes go to a scratch slot, never through null.
  T& operator[](int32_t index) { return count_ > 0 ? data_[Clamp(index)] : Scratch(); }
  const T& operator[](int32_t index) const { return count_ > 0 ? data_[Clamp(index)] : Scratch(); }

  // The pointer element at the index, or null outside the array.
  T GetAtChecked(int32_t index) const requires std::is_pointer_v<T> {
    return index >= 0 && index < count_ ? data_[index] : nullptr;
  }

  // Appends a copy. kStatusOk, or kStatusNoMemory with the array unchanged.
  gCStatus Add(const T& element) {
    if (count_ == INT32_MAX) return kNoMemory;
    T copy{};
    if (gCArrayCopyElement(copy, element) != 0) return kNoMemory;
    const gCStatus status = Resize(count_ + 1);
    if (status != 0) return status;
    data_[count_ - 1] = std::move(copy);
    return 0;
  }

  // Inserts a copy before the index; at or past the count the array is extended with default
  // elements up to the index. A negative index is refused with kStatusBadParameter.
  // kStatusOk, kStatusNoMemory or kStatusBadParameter.
  gCStatus InsertAt(int32_t index, const T& element) {
    if (index < 0) return kBadParameter;
    if (index == INT32_MAX) return kNoMemory;
    T copy{};
    if (gCArrayCopyElement(copy, element) != 0) return kNoMemory;
    const int32_t oldCount = count_;
    const gCStatus status = Resize(index < oldCount ? oldCount + 1 : index + 1);
    if (status != 0) return status;
    if (index < oldCount) {
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memmove(static_cast<void*>(data_ + index + 1), data_ + index,
                     sizeof(T) * static_cast<size_t>(oldCount - index));
      } else {
        for (int32_t i = oldCount; i > index; --i) data_[i] = std::move(data_[i - 1]);
      }
    }
    data_[index] = std::move(copy);
    return 0;
  }

  // Makes room for at least `n` elements without changing the count, so that appending up to
  // n elements cannot fail afterwards. kStatusOk, or kStatusNoMemory with nothing changed.
  gCStatus Reserve(int32_t n) {
    if (n <= capacity_) return 0;
    return Reallocate(n) ? kStatusOk : kNoMemory;
  }

  // Removes min(count, Count() - index) elements at the index; out-of-range requests remove
  // nothing. The capacity is kept.
  void RemoveAt(int32_t index, int32_t count = 1) {
    if (index < 0 || index >= count_ || count <= 0) return;
    const int32_t removed = count < count_ - index ? count : count_ - index;
    const int32_t tail = count_ - index - removed;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(data_ + index), data_ + index + removed,
                   sizeof(T) * static_cast<size_t>(tail));
    } else {
      for (int32_t i = 0; i < tail; ++i) data_[index + i] = std::move(data_[index + removed + i]);
      for (int32_t i = count_ - removed; i < count_; ++i) data_[i].~T();
    }
    count_ -= removed;
  }

  // Destroys every element in index order and frees the storage. Always kStatusOk.
  gCStatus RemoveAll() {
    for (int32_t i = 0; i < count_; ++i) data_[i].~T();
    gCFree(data_);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    return 0;
  }
  gCStatus Free() { return RemoveAll(); }

  // Makes this array an element-by-element copy of the source. kStatusOk, or kStatusNoMemory
  // with this array unchanged (element copies are made before anything here is touched).
  gCStatus Copy(const gCArray& source) {
    if (&source == this) return 0;
    const int32_t n = source.count_;
    if constexpr (std::is_trivially_copyable_v<T>) {
      const gCStatus status = Resize(n);
      if (status != 0) return status;
      if (n > 0) std::memcpy(static_cast<void*>(data_), source.data_, sizeof(T) * n);
    } else {
      gCArray staged;
      if (n > 0 && staged.Resize(n) != 0) return kNoMemory;
      for (int32_t i = 0; i < n; ++i) {
        if (gCArrayCopyElement(staged.data_[i], source.data_[i]) != 0) return kNoMemory;
      }
      const gCStatus status = Resize(n);
      if (status != 0) return status;
      for (int32_t i = 0; i < n; ++i) data_[i] = std::move(staged.data_[i]);
    }
    return 0;
  }

 private:
  static constexpr gCStatus kNoMemory = 5;
  static constexpr gCStatus kBadParameter = 6;

  int32_t Clamp(int32_t index) const {
    return index < 0 ? 0 : (index >= count_ ? count_ - 1 : index);
  }
  static T& Scratch() {
    static thread_local T slot{};
    slot = T{};
    return slot;
  }
  void Swap(gCArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(growStep_, other.growStep_);
  }

  // Moves the elements into storage for `capacity` elements; false (nothing changed) when it
  // cannot be allocated.
  bool Reallocate(int32_t capacity) {
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(T);
    if constexpr (std::is_trivially_copyable_v<T>) {
      void* p = gCRealloc(data_, bytes);
      if (!p) return false;
      data_ = static_cast<T*>(p);
    } else {
      T* p = static_cast<T*>(gCAlloc(bytes));
      if (!p) return false;
      for (int32_t i = 0; i < count_; ++i) {
        new (p + i) T(std::move(data_[i]));
        data_[i].~T();
      }
      gCFree(data_);
      data_ = p;
    }
    capacity_ = capacity;
    return true;
  }

  // The resize rule every growing operation is built on. kStatusOk, or kStatusNoMemory with
  // nothing changed.
  gCStatus Resize(int32_t n) {
    if (n == count_) return 0;
    if (n == 0) return RemoveAll();
    if (!data_ || n > capacity_) {
      const int32_t capacity = data_ ? gcarray_internal::GrownCapacity(count_, growStep_, n) : n;
      if (!Reallocate(capacity)) return kNoMemory;
    }
    for (int32_t i = count_; i < n; ++i) new (data_ + i) T();
    for (int32_t i = n; i < count_; ++i) data_[i].~T();
    count_ = n;
    return 0;
  }

  T* data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  uint32_t growStep_ = gcarray_internal::kAutoGrowStep;
};
