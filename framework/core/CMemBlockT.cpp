#include "framework/core/CMemBlockT.h"

#include <cstring>

namespace cmemblock_internal {

uint32_t SetBlockSize(void*& data, uint64_t& size, uint64_t count, uint64_t elementSize,
                      uint32_t zeroFill) {
  if (count == 0) {
    gCFree(data);
    data = nullptr;
    size = 0;
    return 1;
  }
  // The byte size must fit both the hooks' u64 and what memset can address on this build.
  if (count > UINT64_MAX / elementSize || count * elementSize > SIZE_MAX) return 0;
  const uint64_t bytes = count * elementSize;
  if (count != size || !data) {
    void* grown = gCRealloc(data, bytes);
    if (!grown) return 0;
    data = grown;
    size = count;
  }
  if (zeroFill) std::memset(data, 0, static_cast<size_t>(bytes));
  return 1;
}

}  // namespace cmemblock_internal

uint32_t gCOSMemBlock::SetSize(uint64_t, uint32_t) { return 0; }
