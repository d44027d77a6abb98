#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCFRef;

// The system calls of page files, with 64-bit offsets in both builds. Every transfer is whole or
// a failure (kStatusReadWrite): a short write, a full disk or a short read all count.
namespace pagefile {

// A new file, made exclusively at a name from the page-file host (up to 100 names when taken).
// The name is stored in `path`. kStatusOpenFailed when no file could be made, or the host's status.
gCStatus Create(gCFRef* path, int* fd);
// An existing page file, not through a link; kStatusOpenFailed when it cannot be opened.
gCStatus Open(const gCFRef& path, bool forWriting, int* fd);
gCStatus Write(int fd, uint64_t offset, const void* data, uint64_t count);
gCStatus Read(int fd, uint64_t offset, void* data, uint64_t count);
// `n` blocks of `size` bytes each, lying one after the other in the file from `offset`, in as
// few system calls as the system allows. The test hook counts each block as one transfer.
gCStatus WriteBlocks(int fd, uint64_t offset, const void* const* blocks, uint32_t n, uint64_t size);
gCStatus ReadBlocks(int fd, uint64_t offset, void* const* blocks, uint32_t n, uint64_t size);
// kStatusReadWrite when the length cannot be told.
gCStatus Length(int fd, uint64_t* length);
// kStatusCloseFailed when the system reports a failed close (data may not have reached the disk).
gCStatus Close(int fd);
void Delete(const gCFRef& path);

// Test hook: while alive, the Nth write (or read) from now fails, as a full disk would.
class ScopedFault {
 public:
  ScopedFault(uint32_t failWrite, uint32_t failRead);
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace pagefile
