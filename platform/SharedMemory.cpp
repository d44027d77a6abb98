/*
 * Keeps an anonymous memory file and one shared, writable mapping of it together. Create makes the
 * file and Attach takes one over by descriptor; both first release what the object held, so a
 * failed call leaves it empty. Grow lengthens the file and then the mapping, and Release undoes
 * both.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace plat {
namespace {

bool Map(int fd, uint64_t bytes, uint8_t** data) {
  void* p = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  *data = static_cast<uint8_t*>(p);
  return true;
}

}  // namespace

bool SharedMemory::Create(uint64_t bytes) {
  Release();
  // On a 64-bit system the limit is 2^63 - 1, the largest off_t, so the cast for ftruncate cannot
  // turn negative.
  if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() / 2) return false;
  const int fd = ::memfd_create("kolvane-shared", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  // The length is set before the seal. Only shrinking is sealed, since Grow must still be able to
  // lengthen the file.
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0 || !Map(fd, bytes, &data_)) {
    ::close(fd);
    data_ = nullptr;
    return false;
  }
  fd_ = fd;
  size_ = static_cast<size_t>(bytes);
  return true;
}

bool SharedMemory::Grow(uint64_t bytes) {
  if (!data_ || fd_ < 0) return false;
  if (bytes <= size_) return true;
  if (bytes > std::numeric_limits<size_t>::max() / 2) return false;
  struct stat st;
  // Another process may have grown the file already: it is never cut back.
  if (::fstat(fd_, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) < bytes && ::ftruncate(fd_, static_cast<off_t>(bytes)) != 0)
    return false;
  // The file is long enough by now, as touching mapped pages past its end would raise SIGBUS. The
  // mapping may move, so pointers taken from Data() before a successful call must be fetched
  // again.
  void* p = ::mremap(data_, size_, static_cast<size_t>(bytes), MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(p);
  size_ = static_cast<size_t>(bytes);
  return true;
}

bool SharedMemory::Attach(int descriptor, uint64_t bytes) {
  Release();
  struct stat st;
  // The checks run left to right, so st is read only once fstat has filled it. The descriptor is
  // closed on failure too: the caller gives it up either way.
  if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() / 2 ||
      ::fstat(descriptor, &st) != 0 || static_cast<uint64_t>(st.st_size) != bytes ||
      !Map(descriptor, bytes, &data_)) {
    data_ = nullptr;
    ::close(descriptor);
    return false;
  }
  fd_ = descriptor;
  size_ = static_cast<size_t>(bytes);
  return true;
}

void SharedMemory::Populate(uint64_t offset, uint64_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!data_ || offset >= size_ || bytes == 0) return;
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  // madvise wants a page-aligned start. With 4096-byte pages, offset 5000 and 100 bytes give start
  // 4096 and end 5100.
  const uint64_t start = offset / page * page;
  const uint64_t end = std::min<uint64_t>(size_, offset + bytes);
  (void)::madvise(data_ + start, static_cast<size_t>(end - start), MADV_POPULATE_WRITE);
#else
  (void)offset;
  (void)bytes;
#endif
}

void SharedMemory::Release() {
  // munmap needs the mapped length, so size_ is cleared only afterwards. The reset fields make a
  // second call do nothing.
  if (data_) ::munmap(data_, size_);
  if (fd_ >= 0) ::close(fd_);
  data_ = nullptr;
  size_ = 0;
  fd_ = -1;
}

}  // namespace plat
