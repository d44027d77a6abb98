/*
 * Holds the one table of function pointers through which the callback tables reach memory, the
 * colour chooser and the painting. It starts with the defaults below, and SetSuiteServices fills
 * gaps from them, so callers use Services() without null checks. Allocate, free and reallocate
 * belong together: replace them as a set and while no block is live, or a block reaches the wrong
 * allocator.
 */
#include "plugins/runner/tables/SuiteServices.h"

#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace runner {
namespace {

void* ServicesAllocate(uint64_t size) {
  // Where size_t has 32 bits, the cast would otherwise cut 0x100000001 down to 1.
  if (size > SIZE_MAX) return nullptr;
  // malloc(0) may return null, which callers would take for a failure.
  return std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
}
void ServicesFree(void* block) { std::free(block); }
void* ServicesReallocate(void* block, uint64_t size) {
  if (size > SIZE_MAX) return nullptr;
  // realloc to 0 may free the block and return null, leaving the caller with a dead pointer it
  // believes kept.
  return std::realloc(block, size > 0 ? static_cast<size_t>(size) : 1);
}
uint64_t ServicesUsableSize(void* block) { return block ? ::malloc_usable_size(block) : 0; }
uint64_t ServicesAvailable() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure, which would turn into a huge unsigned count.
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}
uint32_t ServicesKeepColour(uint32_t rgb) { return rgb; }
int16_t ServicesShowNothing(const uint32_t*, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  return 0;
}
int32_t ServicesNoLayers() { return 0; }
bool ServicesNoLayer(int32_t, std::u16string*, int32_t*) { return false; }
int32_t ServicesNoTransfer(const PortTransfer&) { return -1; }
int32_t ServicesNoBlur(uint16_t*, int32_t, int32_t, uint32_t, double) { return -1; }

SuiteServices gServices = DefaultSuiteServices();

}  // namespace

SuiteServices DefaultSuiteServices() {
  return {&ServicesAllocate,  &ServicesFree,       &ServicesReallocate,  &ServicesUsableSize,
          &ServicesAvailable, &ServicesKeepColour, &ServicesShowNothing, &ServicesNoLayers,
          &ServicesNoLayer,   &ServicesNoTransfer, &ServicesNoBlur};
}

SuiteServices& Services() { return gServices; }

// A null member does not keep what was installed before. To change one service, copy Services(),
// edit the copy and pass it in.
void SetSuiteServices(const SuiteServices& s) {
  const SuiteServices d = DefaultSuiteServices();
  gServices.allocate = s.allocate ? s.allocate : d.allocate;
  gServices.free = s.free ? s.free : d.free;
  gServices.reallocate = s.reallocate ? s.reallocate : d.reallocate;
  gServices.usableSize = s.usableSize ? s.usableSize : d.usableSize;
  gServices.availableMemory = s.availableMemory ? s.availableMemory : d.availableMemory;
  gServices.chooseColour = s.chooseColour ? s.chooseColour : d.chooseColour;
  gServices.showPixels = s.showPixels ? s.showPixels : d.showPixels;
  gServices.layerCount = s.layerCount ? s.layerCount : d.layerCount;
  gServices.describeLayer = s.describeLayer ? s.describeLayer : d.describeLayer;
  gServices.transferPort = s.transferPort ? s.transferPort : d.transferPort;
  gServices.blur16 = s.blur16 ? s.blur16 : d.blur16;
}

int32_t AvailableSpace() {
  const uint64_t bytes = gServices.availableMemory();
  // Compared in 64 bits before narrowing: 3 GiB gives 2147483647, not a negative number.
  return bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}

}  // namespace runner
