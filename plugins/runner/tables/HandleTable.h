#pragma once
// Movable memory for the buffer and handle procedures and the handle suite: a table of the
// handles this process made, each a block of bytes with its size and lock count, zero-filled
// when made and when grown. A handle the table never made (or has disposed of) is answered as a
// null handle, never followed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/abi/FilterRecord.h"

struct KvHandleBlock {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t locks = 0;
};

namespace runner {

KvHandle NewHandle(int32_t size);
void DisposeHandle(KvHandle handle);
bool IsLiveHandle(KvHandle handle);
int32_t GetHandleSize(KvHandle handle);
int16_t SetHandleSize(KvHandle handle, int32_t size);
void* LockHandle(KvHandle handle, uint8_t moveHigh);
// Unlocks down to a lock count of 0.
void UnlockHandle(KvHandle handle);
int32_t HandleLockCount(KvHandle handle);
// The handle suite's lock and unlock in one.
void HandleSetLock(KvHandle handle, uint8_t lock, void** address, uint8_t* oldLock);
// The buffer procedures' allocation: -50 without an out pointer, -40 when it fails.
int16_t AllocateBuffer(int32_t size, KvHandle* out);
void RecoverSpace(int32_t size);
// The bytes of a live handle; empty for any other.
std::vector<uint8_t> HandleBytes(KvHandle handle);
std::size_t LiveHandleCount();
// Every handle still live, as the end of the process would take them: a run's are its own.
void DisposeAllHandles();

}  // namespace runner
