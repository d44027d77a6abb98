/*
 * Opens, fills, reads and removes page files through POSIX calls and reports failures as a
 * gCStatus. Create takes its names from NewPageFileName and hands the caller a descriptor; the
 * transfers then pass their own offsets, so calls share no file position. TransferAll carries a
 * range through short and interrupted calls, while TransferBlocks sends many blocks in one call
 * and finishes leftovers block by block. Two process-wide countdowns let a ScopedFault fail a
 * chosen read or write.
 */
#include "engine/cells/detail/PageFileIO.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

#include "engine/cells/PageFileHost.h"
#include "framework/core/gCFPath.h"

namespace pagefile {

namespace {

// Countdowns of the test hook: 0 is off, 1 fails the next call.
std::atomic<uint32_t> gFailWrite{0};
std::atomic<uint32_t> gFailRead{0};

// Counts one call down and tells whether it is the one to fail: a countdown of 3 lets two calls
// pass, fails the third and then stays off. The exchange loop lets just one of several concurrent
// callers take the failing count.
bool Injected(std::atomic<uint32_t>& countdown) {
  uint32_t n = countdown.load();
  while (n != 0) {
    if (countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

bool SystemName(const gCFRef& path, gCByteString* out) {
  gCString text;
  path.GetPath(&text);
  *out = text.ToFileName();
  return !out->Failed() && out->Size() != 0;
}

constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr uint32_t kNameAttempts = 100;

}  // namespace

gCStatus Create(gCFRef* path, int* fd) {
  *fd = -1;
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
    const gCStatus named = NewPageFileName(path);
    if (named != kStatusOk) return named;
    gCByteString name;
    if (!SystemName(*path, &name)) return kStatusOpenFailed;
    const int made = ::open(name.CStr(), kCreateFlags, 0600);
    if (made >= 0) {
      *fd = made;
      return kStatusOk;
    }
    // A taken name or an interrupted call is tried again under a fresh name, up to kNameAttempts
    // times; another error ends the search at once.
    if (errno != EEXIST && errno != EINTR) return kStatusOpenFailed;
  }
  return kStatusOpenFailed;
}

gCStatus Open(const gCFRef& path, bool forWriting, int* fd) {
  *fd = -1;
  gCByteString name;
  if (!SystemName(path, &name)) return kStatusOpenFailed;
  int opened;
  do {
    opened = ::open(name.CStr(), (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return kStatusOpenFailed;
  *fd = opened;
  return kStatusOk;
}

namespace {

// What a count above SSIZE_MAX does is the system's choice; larger transfers take several calls,
// which also keeps each count within a 32-bit size_t.
constexpr uint64_t kMostPerCall = SSIZE_MAX;

// The whole count at the offset, however many calls it takes; nothing moved counts as failed.
template <typename Byte, typename Call>
gCStatus TransferAll(int fd, uint64_t offset, Byte* bytes, uint64_t count, Call call) {
  while (count != 0) {
    const auto step = static_cast<size_t>(count < kMostPerCall ? count : kMostPerCall);
    const ssize_t done = call(fd, bytes, step, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    // A result of 0, as a read at the end of the file gives, would loop for ever if retried. Bytes
    // moved by earlier rounds stay moved.
    if (done <= 0) return kStatusReadWrite;
    bytes += done;
    offset += static_cast<uint64_t>(done);
    count -= static_cast<uint64_t>(done);
  }
  return kStatusOk;
}

}  // namespace

gCStatus Write(int fd, uint64_t offset, const void* data, uint64_t count) {
  if (Injected(gFailWrite)) return kStatusReadWrite;
  return TransferAll(fd, offset, static_cast<const uint8_t*>(data), count, ::pwrite);
}

gCStatus Read(int fd, uint64_t offset, void* data, uint64_t count) {
  if (Injected(gFailRead)) return kStatusReadWrite;
  return TransferAll(fd, offset, static_cast<uint8_t*>(data), count, ::pread);
}

namespace {

// One vectored transfer of whole blocks; what a short transfer left over goes block by block.
template <typename Vectored, typename Single, typename Block>
gCStatus TransferBlocks(int fd, uint64_t offset, Block* const* blocks, uint32_t n, uint64_t size,
                        std::atomic<uint32_t>& fault, Vectored vectored, Single single) {
  constexpr uint32_t kBatch = IOV_MAX < 64 ? IOV_MAX : 64;
  for (uint32_t first = 0; first < n;) {
    const uint32_t count = n - first < kBatch ? n - first : kBatch;
    struct iovec parts[kBatch];
    for (uint32_t i = 0; i < count; ++i) {
      // Each block uses up one count, as if sent alone. The check comes before the batch's system
      // call, so a failing block stops its whole batch, but earlier batches have already moved.
      if (Injected(fault)) return kStatusReadWrite;
      parts[i].iov_base = const_cast<void*>(static_cast<const void*>(blocks[first + i]));
      parts[i].iov_len = static_cast<size_t>(size);  // each block lies in memory
    }
    ssize_t done;
    do {
      done = vectored(fd, parts, static_cast<int>(count), static_cast<off_t>(offset));
    } while (done < 0 && errno == EINTR);
    if (done <= 0) return kStatusReadWrite;
    // Finds where a short transfer stopped. With four blocks of 4096 and 10000 bytes moved, whole
    // is 2 and part 1808: block 2 resumes at byte 1808 for its last 2288, then block 3 goes in
    // full. A complete transfer skips the loop.
    auto whole = static_cast<uint64_t>(done) / size;
    uint64_t part = static_cast<uint64_t>(done) % size;
    for (uint32_t i = static_cast<uint32_t>(whole); i < count; ++i, part = 0) {
      auto* bytes = static_cast<uint8_t*>(parts[i].iov_base);
      const gCStatus rest = single(fd, offset + i * size + part, bytes + part, size - part);
      if (rest != kStatusOk) return rest;
    }
    offset += count * size;
    first += count;
  }
  return kStatusOk;
}

}  // namespace

gCStatus WriteBlocks(int fd, uint64_t offset, const void* const* blocks, uint32_t n,
                     uint64_t size) {
  auto single = [](int f, uint64_t at, const uint8_t* data, uint64_t count) {
    // TransferBlocks has already counted these blocks, so the countdown is off while Write runs
    // and put back afterwards; otherwise a leftover block would count twice.
    const uint32_t saved = gFailWrite.exchange(0);
    const gCStatus status = Write(f, at, data, count);
    gFailWrite = saved;
    return status;
  };
  return TransferBlocks(fd, offset, blocks, n, size, gFailWrite, ::pwritev, single);
}

gCStatus ReadBlocks(int fd, uint64_t offset, void* const* blocks, uint32_t n, uint64_t size) {
  auto single = [](int f, uint64_t at, uint8_t* data, uint64_t count) {
    const uint32_t saved = gFailRead.exchange(0);
    const gCStatus status = Read(f, at, data, count);
    gFailRead = saved;
    return status;
  };
  return TransferBlocks(fd, offset, blocks, n, size, gFailRead, ::preadv, single);
}

gCStatus Length(int fd, uint64_t* length) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return kStatusReadWrite;
  *length = static_cast<uint64_t>(st.st_size);
  return kStatusOk;
}

gCStatus Close(int fd) {
  // After EINTR the descriptor is gone on Linux; closing again could close another file.
  if (::close(fd) != 0 && errno != EINTR) return kStatusCloseFailed;
  return kStatusOk;
}

// Best effort: a name that does not convert is skipped, and the result of unlink is dropped.
void Delete(const gCFRef& path) {
  gCByteString name;
  if (SystemName(path, &name)) (void)::unlink(name.CStr());
}

ScopedFault::ScopedFault(uint32_t failWrite, uint32_t failRead) {
  gFailWrite = failWrite;
  gFailRead = failRead;
}

// Turns both countdowns off instead of restoring earlier values, so an inner ScopedFault ends an
// outer one's faults too.
ScopedFault::~ScopedFault() {
  gFailWrite = 0;
  gFailRead = 0;
}

}  // namespace pagefile
