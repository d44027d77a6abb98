#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

namespace gcdictionary_internal {
// The box a dictionary without a key function shows.
void ReportMissingKeyFunction();
}  // namespace gcdictionary_internal

// An array kept in the order of a key function and searched by bisection after checking both
// ends. The key function answers positive when the key belongs before the element, 0 when they
// are equal and negative when it belongs after; a key is an element value (a string, a record,
// a pointer, a 32-bit value), compared against the elements in place.
template <typename T>
class gCDictionary : public gCArray<T> {
 public:
  using KeyFunction = int32_t (*)(const T& key, const T& element, uint64_t context);

  gCDictionary() = default;
  virtual ~gCDictionary() = default;

  virtual void SetKeyFunction(KeyFunction function, uint64_t context) {
    keyFunction_ = function;
    keyContext_ = context;
  }

  // Finds the key and removes that element. kStatusOk, or kStatusKeyNotFound when it is absent.
  virtual gCStatus RemoveKey(const T& key) {
    const int32_t index = Find(key);
    if (index < 0) return kStatusKeyNotFound;
    this->RemoveAt(index, 1);
    return 0;
  }

  KeyFunction GetKeyFunction() const { return keyFunction_; }
  uint64_t GetKeyContext() const { return keyContext_; }
  uint32_t GetAllowDuplicates() const { return allowDuplicates_; }
  void SetAllowDuplicates(uint32_t allow) { allowDuplicates_ = allow; }

  // The index of an element equal to the key, or -1 (also without a key function).
  int32_t Find(const T& key) const {
    const int32_t n = this->Count();
    if (n == 0 || !keyFunction_) return -1;
    const T* e = this->Data();
    const int32_t first = Compare(key, e[0]);
    if (first == 0) return 0;
    if (n == 1) return -1;
    const int32_t last = Compare(key, e[n - 1]);
    if (last == 0) return n - 1;
    if (first > 0 || last < 0) return -1;
    int32_t low = 0, high = n - 1, mid = n / 2;
    // Each pass narrows [low, high] strictly, so even an inconsistent key function ends.
    while (high - low > 1) {
      const int32_t r = Compare(key, e[mid]);
      if (r == 0) return mid;
      if (r > 0) {
        if (mid - 1 == low) return -1;
        high = mid;
        mid = low + (mid - low) / 2;
      } else {
        if (mid + 1 == high) return -1;
        low = mid;
        mid = mid + (high - mid) / 2;
      }
    }
    return -1;
  }

  // Inserts the key at its place. kStatusOk; kStatusNoMemory when the storage cannot grow (the
  // dictionary unchanged); kStatusDuplicateKey for an equal key when duplicates are not
  // allowed; kStatusInvalidObject without a key function, after the box that says so.
  gCStatus AddKey(const T& key) {
    if (!keyFunction_) {
      gcdictionary_internal::ReportMissingKeyFunction();
      return kStatusInvalidObject;
    }
    const int32_t n = this->Count();
    if (n == 0) return this->Add(key);
    const T* e = this->Data();
    const int32_t first = Compare(key, e[0]);
    if (n == 1) {
      if (first > 0) return this->InsertAt(0, key);
      if (first < 0 || allowDuplicates_) return this->Add(key);
      return kStatusDuplicateKey;
    }
    if (first >= 0)
      return first > 0 || allowDuplicates_ ? this->InsertAt(0, key) : kStatusDuplicateKey;
    const int32_t last = Compare(key, e[n - 1]);
    if (last <= 0) return last < 0 || allowDuplicates_ ? this->Add(key) : kStatusDuplicateKey;
    int32_t low = 0, high = n - 1, mid = n / 2;
    while (high - low > 1) {
      const int32_t r = Compare(key, e[mid]);
      if (r == 0) return allowDuplicates_ ? this->InsertAt(mid, key) : kStatusDuplicateKey;
      if (r > 0) {
        if (mid - 1 == low) return this->InsertAt(mid, key);
        high = mid;
        mid = low + (mid - low) / 2;
      } else {
        if (mid + 1 == high) return this->InsertAt(high, key);
        low = mid;
        mid = mid + (high - mid) / 2;
      }
    }
    // Only two elements, with the key between them.
    return this->InsertAt(high, key);
  }

 private:
  int32_t Compare(const T& key, const T& element) const {
    return keyFunction_(key, element, keyContext_);
  }

  KeyFunction keyFunction_ = nullptr;
  uint64_t keyContext_ = 0;
  uint32_t allowDuplicates_ = 0;
};
