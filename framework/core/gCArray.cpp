/*
 * Works out how far a full gCArray grows, and copies gCString elements so that a failed copy's
 * status reaches the array.
 */
#include "framework/core/gCArray.h"

#include "framework/core/gCString.h"

namespace gcarray_internal {

uint32_t GrowStep(uint32_t growStep, int32_t count) {
  if (growStep != kAutoGrowStep) return growStep;
  const uint32_t quarter = static_cast<uint32_t>(count) / 4;
  return quarter < 8 ? 8 : (quarter > 2048 ? 2048 : quarter);
}

int32_t GrownCapacity(int32_t count, uint32_t growStep, int32_t n) {
  const uint64_t step = GrowStep(growStep, count);
  uint64_t capacity = static_cast<uint64_t>(count) + step;
  // With 100 elements and the automatic step of 25, n = 101 gives 125 and n = 200 gives 225.
  if (capacity < static_cast<uint64_t>(n)) capacity = static_cast<uint64_t>(n) + step;
  return capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
}

}  // namespace gcarray_internal

gCStatus gCArrayCopyElement(gCString& target, const gCString& source) {
  return target.Assign(source);
}
