#pragma once
// The procedure tables the runner hands a plug-in, and the movable blocks behind its handles.
// Memory, handles and the basic suite's blocks work; every other procedure does nothing and
// answers as a host without that service does, so that plug-ins written for a fuller host
// still run.
#include <cstdint>
#include <vector>

#include "plugins/abi/FilterRecord.h"

struct KvHandleBlock {
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t locks = 0;
};

namespace runner {

void FillTables(KvFilterRecord* record);

// Handles: a block of bytes the plug-in locks to reach; only live handles are acted on.
KvHandle NewHandle(int32_t size);
void DisposeHandle(KvHandle handle);
bool IsLiveHandle(KvHandle handle);
// The bytes of a live handle; empty for any other.
std::vector<uint8_t> HandleBytes(KvHandle handle);

// The memory the system has free, capped at 0x7FFFFFFF.
int32_t AvailableSpace();

}  // namespace runner
