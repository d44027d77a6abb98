/*
 * Hands out byte blocks behind small header records and keeps a set of the header pointers that
 * are still live. Calls that take a handle look it up there before reading through it. The header
 * comes from new and the bytes from Services(), so each must go back the way it came. The set has
 * no lock of its own, so calls must not overlap between threads.
 */
#include "plugins/runner/tables/HandleTable.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "plugins/abi/Suites.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

std::unordered_set<KvHandle>& LiveHandles() {
  static std::unordered_set<KvHandle> live;
  return live;
}

}  // namespace

KvHandle NewHandle(int32_t size) {
  if (size < 0) return nullptr;
  auto* h = new (std::nothrow) KvHandleBlock;
  if (!h) return nullptr;
  // A size of 0 is valid: the default allocator still returns a block, so null here means failure.
  h->data = static_cast<uint8_t*>(Services().allocate(static_cast<uint64_t>(size)));
  if (!h->data) {
    delete h;
    return nullptr;
  }
  std::memset(h->data, 0, static_cast<size_t>(size));
  h->size = size;
  LiveHandles().insert(h);
  return h;
}

void DisposeHandle(KvHandle h) {
  if (!IsLiveHandle(h)) return;
  LiveHandles().erase(h);
  Services().free(h->data);
  delete h;
}

bool IsLiveHandle(KvHandle h) { return h && LiveHandles().count(h) != 0; }

int32_t GetHandleSize(KvHandle h) { return IsLiveHandle(h) && h->data ? h->size : 0; }

int16_t SetHandleSize(KvHandle h, int32_t size) {
  if (!IsLiveHandle(h)) return 0;
  if (size < 0) return kKvErrGlobalMemory;
  auto* grown = static_cast<uint8_t*>(Services().reallocate(h->data, static_cast<uint64_t>(size)));
  if (!grown) return kKvErrGlobalMemory;
  // Growing from 10 to 16 clears bytes 10 to 15; shrinking changes only the recorded size.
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
  if (IsLiveHandle(h)) h->locks = 0;
}

int32_t HandleLockCount(KvHandle h) { return IsLiveHandle(h) ? h->locks : 0; }

void HandleSetLock(KvHandle h, uint8_t lock, void** address, uint8_t* oldLock) {
  if (lock && !address) return;
  // Read before the lock changes, or a first lock would report itself as the old state.
  if (oldLock) *oldLock = HandleLockCount(h) > 0 ? 1 : 0;
  if (lock) {
    *address = LockHandle(h, 0);
  } else {
    UnlockHandle(h);
  }
}

int16_t AllocateBuffer(int32_t size, KvHandle* out) {
  if (!out) return kKvResultBadParameter;
  *out = NewHandle(size);
  return *out ? 0 : kKvErrGlobalMemory;
}

void RecoverSpace(int32_t) {}

std::vector<uint8_t> HandleBytes(KvHandle h) {
  if (!IsLiveHandle(h) || !h->data) return {};
  return std::vector<uint8_t>(h->data, h->data + h->size);
}

std::size_t LiveHandleCount() { return LiveHandles().size(); }

void DisposeAllHandles() {
  // Frees without erasing, since erasing the current element would invalidate the loop's iterator;
  // the set is emptied afterwards.
  for (KvHandle h : LiveHandles()) {
    Services().free(h->data);
    delete h;
  }
  LiveHandles().clear();
}

}  // namespace runner
