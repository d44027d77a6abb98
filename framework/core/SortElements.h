#pragma once
#include <cstddef>
#include <cstdint>

// Negative or zero when the first element belongs before (or with) the second.
using SortCompare = int32_t (*)(const void* a, const void* b, void* context);

// In-place quicksort of `count` elements of `size` bytes; 8-byte elements take the faster
// swap. Not stable: elements that compare equal end in an order fixed by the algorithm, the
// same on every machine. Recursion depth stays logarithmic whatever the keys.
void SortElements(void* array, size_t count, size_t size, SortCompare compare, void* context);
// The same for arrays of 8-byte elements.
void SortPointers(void* array, size_t count, SortCompare compare, void* context);

// Sort the index range first..last inclusive.
void QuickSortElements(void* array, int64_t first, int64_t last, SortCompare compare, size_t size,
                       void* context);
void QuickSortPointers(void* array, int64_t first, int64_t last, SortCompare compare,
                       void* context);
