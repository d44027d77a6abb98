#include "framework/core/SortElements.h"

#include <cstring>

namespace {

// Swaps whole 4-byte words, then the remaining bytes.
struct ByteSwapper {
  size_t size;
  void operator()(uint8_t* a, uint8_t* b) const {
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
      uint32_t x, y;
      std::memcpy(&x, a + i, 4);
      std::memcpy(&y, b + i, 4);
      std::memcpy(a + i, &y, 4);
      std::memcpy(b + i, &x, 4);
    }
    for (; i < size; ++i) {
      const uint8_t t = a[i];
      a[i] = b[i];
      b[i] = t;
    }
  }
};

struct WordSwapper {
  void operator()(uint8_t* a, uint8_t* b) const {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    std::memcpy(a, &y, 8);
    std::memcpy(b, &x, 8);
  }
};

template <class Swap>
void QuickSortRange(uint8_t* base, int64_t first, int64_t last, size_t size, SortCompare compare,
                    void* context, const Swap& swap) {
  auto at = [&](int64_t i) { return base + static_cast<size_t>(i) * size; };
  // Whether the pivot at `first` also sorts before or with every other element, so that all
  // of them are equal to it. Stops at the first that is not.
  auto allEquivalent = [&](int64_t lo, int64_t hi) {
    for (int64_t i = lo + 1; i <= hi; ++i) {
      if (compare(at(lo), at(i), context) > 0) return false;
    }
    return true;
  };
  while (first < last) {
    swap(at(first), at((first + last) >> 1));
    int64_t m = first;
    for (int64_t i = first + 1; i <= last; ++i) {
      if (compare(at(i), at(first), context) <= 0) {
        ++m;
        if (m != i) swap(at(m), at(i));
      }
    }
    if (m == last && allEquivalent(first, last)) {
      // Every later partition of this range would find each element equal to its pivot and
      // only make these two swaps per level; make them without the n^2 comparisons.
      swap(at(first), at(last));
      for (int64_t end = last - 1; first < end; --end) {
        swap(at(first), at((first + end) >> 1));
        swap(at(first), at(end));
      }
      return;
    }
    swap(at(first), at(m));
    // The two sides are sorted independently, so their order does not change the result;
    // recursing only into the smaller keeps the depth logarithmic.
    if (m - first < last - m) {
      QuickSortRange(base, first, m - 1, size, compare, context, swap);
      first = m + 1;
    } else {
      QuickSortRange(base, m + 1, last, size, compare, context, swap);
      last = m - 1;
    }
  }
}

}  // namespace

void QuickSortElements(void* array, int64_t first, int64_t last, SortCompare compare, size_t size,
                       void* context) {
  if (array == nullptr || compare == nullptr || size == 0) return;
  QuickSortRange(static_cast<uint8_t*>(array), first, last, size, compare, context,
                 ByteSwapper{size});
}

void QuickSortPointers(void* array, int64_t first, int64_t last, SortCompare compare,
                       void* context) {
  if (array == nullptr || compare == nullptr) return;
  QuickSortRange(static_cast<uint8_t*>(array), first, last, 8, compare, context, WordSwapper{});
}

void SortElements(void* array, size_t count, size_t size, SortCompare compare, void* context) {
  if (count < 2) return;
  const int64_t last = static_cast<int64_t>(count) - 1;
  if (size == 8) {
    QuickSortPointers(array, 0, last, compare, context);
  } else {
    QuickSortElements(array, 0, last, compare, size, context);
  }
}

void SortPointers(void* array, size_t count, SortCompare compare, void* context) {
  if (count < 2) return;
  QuickSortPointers(array, 0, static_cast<int64_t>(count) - 1, compare, context);
}
