/*
 * Builds the procedure tables a plug-in calls through its filter record and manages the memory
 * blocks behind its handles. FillTables rebuilds the file-wide tables and points the record at
 * them, so the pointers stay valid after it returns and are shared by all records filled here.
 * NewHandle enters each block in one set of live handles and DisposeHandle takes it out; the
 * handle procedures look a pointer up there before they follow it. Slots without a procedure of
 * their own get one that returns 0.
 */
#include "plugins/runner/RunnerTables.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace runner {
namespace {

// Both codes are -40 but belong to different tables, so they are kept as separate names.
constexpr int16_t kGlobalMemoryFailed = -40;
constexpr int16_t kNoProperty = -40;
constexpr int32_t kSuiteNotFound = static_cast<int32_t>(KV_CODE('S', '!', 'F', 'd'));
constexpr int32_t kSuiteNotSetUp = static_cast<int32_t>(KV_CODE('f', 'b', 'a', 'r'));
constexpr int32_t kBlockFailed = -148;

std::unordered_set<KvHandle>& Live() {
  static std::unordered_set<KvHandle> live;
  return live;
}

// Stands in unused slots, so that a plug-in calling one gets 0 instead of jumping through a null
// pointer.
int32_t Harmless() { return 0; }

// Handle procedures.
int32_t GetHandleSize(KvHandle h) { return IsLiveHandle(h) && h->data ? h->size : 0; }
// Resizing may move the block, so an address from an earlier LockHandle must be fetched again
// afterwards. The lock count does not prevent the move.
int16_t SetHandleSize(KvHandle h, int32_t size) {
  if (!IsLiveHandle(h)) return 0;
  if (size < 0) return kGlobalMemoryFailed;
  // Size 0 still asks for one byte, because realloc with 0 may free the block and return null.
  auto* grown =
      static_cast<uint8_t*>(std::realloc(h->data, size > 0 ? static_cast<size_t>(size) : 1));
  // A failed realloc leaves the old block valid, and the handle still describes it.
  if (!grown) return kGlobalMemoryFailed;
  // New bytes read as zero, as in a fresh handle: growing from 10 to 16 clears bytes 10 to 15.
  if (size > h->size) std::memset(grown + h->size, 0, static_cast<size_t>(size - h->size));
  h->data = grown;
  h->size = size;
  return 0;
}
void* LockHandle(KvHandle h, uint8_t) {
  if (!IsLiveHandle(h)) return nullptr;
  ++h->locks;
  return h->data;
}
void UnlockHandle(KvHandle h) {
  // One unlock clears the whole count: after three locks, a single call leaves 0.
  if (IsLiveHandle(h)) h->locks = 0;
}
void RecoverSpace(int32_t) {}

// Buffer procedures: the same blocks, handed out through an out pointer.
int16_t AllocateBuffer(int32_t size, KvHandle* out) {
  if (!out) return kKvResultBadParameter;
  *out = NewHandle(size);
  // A negative size or exhausted memory leaves null in the out pointer along with the error.
  return *out ? 0 : kGlobalMemoryFailed;
}
void FreeBuffer(KvHandle h) { DisposeHandle(h); }
int32_t BufferSpace() { return AvailableSpace(); }

// Resource and property procedures of a host that keeps none.
int16_t CountResources(uint32_t) { return 0; }
void* GetResource(uint32_t, int16_t) { return nullptr; }
void DeleteResource(uint32_t, int16_t) {}
int16_t AddResource(uint32_t, void*) { return kGlobalMemoryFailed; }
int16_t GetProperty(uint32_t, uint32_t, int32_t, intptr_t*, void*) { return kNoProperty; }
int16_t SetProperty(uint32_t, uint32_t, int32_t, intptr_t, void*) { return kNoProperty; }

// The basic suite: no named suites yet, blocks on the C allocator.
int32_t AcquireSuite(const char*, int32_t, const void** out) {
  if (!out) return kSuiteNotSetUp;
  *out = nullptr;
  return kSuiteNotFound;
}
int32_t ReleaseSuite(const char*, int32_t) { return 0; }
// Compares without regard to ASCII case; other bytes must match exactly. Two nulls are equal, one
// null is not.
uint8_t IsEqual(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return 0;
  }
  // The loop stops at the first end of either string, so "abc" and "abcd" get here and differ by
  // the 'd'.
  return *a == *b;
}
// A zero size gets a one-byte block, so a null result always means failure.
int32_t AllocateBlock(int32_t size, void** out) {
  if (!out) return kBlockFailed;
  *out = size >= 0 ? std::malloc(size > 0 ? static_cast<size_t>(size) : 1) : nullptr;
  return *out ? 0 : kBlockFailed;
}
int32_t FreeBlock(void* block) {
  std::free(block);
  return 0;
}
int32_t ReallocateBlock(void* block, int32_t size, void** out) {
  // On either failure the out pointer is not written and the old block still belongs to the
  // caller.
  if (!out || size < 0) return kBlockFailed;
  void* grown = std::realloc(block, size > 0 ? static_cast<size_t>(size) : 1);
  if (!grown) return kBlockFailed;
  *out = grown;
  return 0;
}

void* Proc(auto fn) { return reinterpret_cast<void*>(fn); }

// The count is what the table announces and is independent of the list: image services announce 6
// with an empty list, and all their slots return 0. The list must not be longer than
// KV_TABLE_SLOTS.
KvProcTable MakeTable(int16_t version, int16_t count, std::initializer_list<void*> procs) {
  KvProcTable t{};
  t.version = version;
  t.count = count;
  size_t i = 0;
  for (void* p : procs) t.procs[i++] = p;
  for (; i < KV_TABLE_SLOTS; ++i) t.procs[i] = Proc(&Harmless);
  return t;
}

KvProcTable gBuffer, gResource, gHandle, gImageServices, gProperty, gChannelPorts, gDescriptors,
    gBasic;

}  // namespace

KvHandle NewHandle(int32_t size) {
  if (size < 0) return nullptr;
  auto* h = new (std::nothrow) KvHandleBlock;
  if (!h) return nullptr;
  // Zeroed, and at least one byte, so that an empty handle still has an address to lock.
  h->data = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
  if (!h->data) {
    delete h;
    return nullptr;
  }
  h->size = size;
  // Entered only once both allocations have succeeded, so a live handle has its data block.
  Live().insert(h);
  return h;
}

void DisposeHandle(KvHandle h) {
  // This makes a second dispose of the same handle, or a dispose of null, do nothing.
  if (!IsLiveHandle(h)) return;
  Live().erase(h);
  std::free(h->data);
  delete h;
}

// Looks up the pointer's value without following it, so a stale or foreign pointer can be tested.
bool IsLiveHandle(KvHandle h) { return h && Live().count(h) != 0; }

std::vector<uint8_t> HandleBytes(KvHandle h) {
  if (!IsLiveHandle(h) || !h->data) return {};
  return std::vector<uint8_t>(h->data, h->data + h->size);
}

int32_t AvailableSpace() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  // sysconf answers -1 when it cannot tell, which is reported as no space.
  if (pages <= 0 || size <= 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
  // One million pages of 4096 bytes are 4096000000, above the limit, and give 0x7FFFFFFF.
  return bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(bytes);
}

void FillTables(KvFilterRecord* record) {
  gBuffer = MakeTable(2, 5,
                      {Proc(&AllocateBuffer), Proc(&LockHandle), Proc(&UnlockHandle),
                       Proc(&FreeBuffer), Proc(&BufferSpace)});
  gResource = MakeTable(
      3, 4, {Proc(&CountResources), Proc(&GetResource), Proc(&DeleteResource), Proc(&AddResource)});
  // The position in each list is the slot the plug-in calls, so the order is fixed. DisposeHandle
  // fills both the second and the eighth slot here.
  gHandle = MakeTable(
      1, 8,
      {Proc(&NewHandle), Proc(&DisposeHandle), Proc(&GetHandleSize), Proc(&SetHandleSize),
       Proc(&LockHandle), Proc(&UnlockHandle), Proc(&RecoverSpace), Proc(&DisposeHandle)});
  gImageServices = MakeTable(1, 6, {});
  gProperty = MakeTable(1, 2, {Proc(&GetProperty), Proc(&SetProperty)});
  gChannelPorts = MakeTable(1, 3, {});
  gDescriptors = MakeTable(0, 0, {});
  // Seven are announced and six given; the seventh slot falls to Harmless.
  gBasic = MakeTable(0, 7,
                     {Proc(&AcquireSuite), Proc(&ReleaseSuite), Proc(&IsEqual),
                      Proc(&AllocateBlock), Proc(&FreeBlock), Proc(&ReallocateBlock)});
  record->bufferProcs = &gBuffer;
  record->resourceProcs = &gResource;
  record->handleProcs = &gHandle;
  record->imageServicesProcs = &gImageServices;
  record->propertyProcs = &gProperty;
  record->channelPortProcs = &gChannelPorts;
  record->descriptorParameters = &gDescriptors;
  record->sSPBasic = &gBasic;
  record->getPropertyObsolete = Proc(&GetProperty);
}

}  // namespace runner
