#include "framework/core/AllocHooks.h"

#include <sys/resource.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

void* DefaultAlloc(uint64_t size) {
  if (size == 0) size = 1;
  if (size > SIZE_MAX) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void DefaultFree(void* p) { std::free(p); }

void* DefaultRealloc(void* p, uint64_t size) {
  if (size == 0) size = 1;
  if (size > SIZE_MAX) return nullptr;
  return std::realloc(p, static_cast<size_t>(size));
}

namespace {
// The value of a "Key:   123 kB" line of /proc/meminfo, in bytes; 0 when absent.
uint64_t ReadMeminfo(const char* key) {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  uint64_t bytes = 0;
  size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, keyLength) == 0) {
      bytes = std::strtoull(line + keyLength, nullptr, 10) * 1024;
      break;
    }
  }
  std::fclose(f);
  return bytes;
}

// Bytes of address space the process has mapped, summed from /proc/self/maps (which an
// emulator of the 32-bit build reports for the guest, unlike the VmSize of /proc/self/status).
uint64_t MappedBytes() {
  FILE* f = std::fopen("/proc/self/maps", "r");
  if (!f) return 0;
  char line[512];
  uint64_t total = 0;
  bool lineStart = true;
  while (std::fgets(line, sizeof line, f)) {
    if (lineStart) {
      char* end = nullptr;
      uint64_t from = std::strtoull(line, &end, 16);
      if (end && *end == '-') {
        uint64_t to = std::strtoull(end + 1, nullptr, 16);
        if (to > from) total += to - from;
      }
    }
    lineStart = std::strchr(line, '\n') != nullptr;  // a long path spans several reads
  }
  std::fclose(f);
  return total;
}

// User address space of this process: 47 bits on x86-64; a 32-bit process gets 4 GiB under a
// 64-bit kernel and 3 GiB under a 32-bit one.
uint64_t AddressSpaceSize() {
  if (sizeof(void*) == 8) return UINT64_C(1) << 47;
  utsname u{};
  bool wideKernel = uname(&u) == 0 && std::strcmp(u.machine, "x86_64") == 0;
  return wideKernel ? UINT64_C(4) << 30 : UINT64_C(3) << 30;
}
}  // namespace

uint64_t GetAvailableMemory() {
  // Free virtual address space: the process's limit less what it has mapped.
  uint64_t limit = AddressSpaceSize();
  rlimit rl{};
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit)
    limit = rl.rlim_cur;
  uint64_t mapped = MappedBytes();
  uint64_t available = limit > mapped ? limit - mapped : 0;
  // A 64-bit address space dwarfs any machine; no more can be used than the system can back.
  if (sizeof(void*) == 8) {
    uint64_t backing = ReadMeminfo("MemAvailable:") + ReadMeminfo("SwapFree:");
    if (backing != 0 && backing < available) available = backing;
  }
  return available;
}

AllocHooks gAllocHooks = {DefaultAlloc, DefaultFree, DefaultRealloc, GetAvailableMemory};
