/*
 * Opens and makes install folders one level at a time, and puts a package's files into them by way
 * of a temporary file and a rename. OpenBase must succeed before Descend, which swaps the held
 * descriptor for that of the next level and lengthens the path text beside it. WritePackageFile
 * takes such a descriptor, looks at what stands at the target name, copies the bytes to a fresh
 * name in the same folder, and gives them the target name only once the copy, the flush and the
 * close have all succeeded.
 */
#include "ui/packages/PackageFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "framework/core/Uuid.h"

namespace {

constexpr int kPackageFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Cuts the path at each slash in turn and makes the part before it. Starting at 1 skips a leading
// slash, and running up to length takes the last level at the terminator: "/a/b" makes "/a" at i =
// 2 and "/a/b" at i = 4. EEXIST passes, since upper levels are usually there already.
bool MakeFolderChain(const char* path) {
  // The base is the program's own path: made level by level like mkdir -p.
  char buffer[4096];
  const size_t length = std::snprintf(buffer, sizeof buffer, "%s", path);
  if (length == 0 || length >= sizeof buffer) return false;
  for (size_t i = 1; i <= length; ++i) {
    if (buffer[i] != '/' && buffer[i] != 0) continue;
    const char kept = buffer[i];
    buffer[i] = 0;
    if (mkdir(buffer, 0755) != 0 && errno != EEXIST) return false;
    buffer[i] = kept;
  }
  return true;
}

// A name no package can choose: the temporary file beside the target.
bool MakeTemporaryName(char* out, size_t size) {
  // Six of the sixteen bytes become twelve hex digits, so the name has 33 characters and fits the
  // caller's 64.
  uint8_t random[16];
  if (CreateUuid(random) != kStatusOk) return false;
  const int written =
      std::snprintf(out, size, ".kolvane-package-%02x%02x%02x%02x%02x%02x.tmp", random[0],
                    random[1], random[2], random[3], random[4], random[5]);
  return written > 0 && static_cast<size_t>(written) < size;
}

// copy_file_range advances both `in` and the target's own position, so when it gives up partway
// the second loop carries on at the same byte with the same `left`.
bool CopyPackageBytes(int source, uint64_t offset, uint64_t length, int target) {
  auto in = static_cast<off_t>(offset);
  uint64_t left = length;
  bool fallback = false;
  while (left > 0 && !fallback) {
    const size_t step = left < (1ull << 30) ? static_cast<size_t>(left) : (1u << 30);
    const ssize_t copied = copy_file_range(source, &in, target, nullptr, step, 0);
    if (copied > 0) {
      left -= static_cast<uint64_t>(copied);
      continue;
    }
    if (copied == 0) return false;  // the package file ended early
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    fallback = true;
  }
  static thread_local unsigned char buffer[1 << 16];
  while (left > 0) {
    const size_t step = left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
    const ssize_t got = pread(source, buffer, step, in);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest of the buffer must go out before the next
    // pread.
    while (done < static_cast<size_t>(got)) {
      const ssize_t put = write(target, buffer + done, static_cast<size_t>(got) - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    in += got;
    left -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

PackageFolder::~PackageFolder() {
  if (fd_ >= 0) (void)close(fd_);
}

gCStatus PackageFolder::OpenBase(const gCString& path) {
  const gCByteString name = path.ToFileName();
  if (name.Failed() || name.Size() == 0) return kStatusCreateFailed;
  int fd = open(name.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && MakeFolderChain(name.CStr()))
    fd = open(name.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kStatusCreateFailed;
  // The old folder is let go only now, so a failed open leaves the descriptor and the path as they
  // were.
  if (fd_ >= 0) (void)close(fd_);
  fd_ = fd;
  path_ = path;
  // Descend appends a level and a slash, which needs the path to end in a slash already.
  if (path_.CharAt(path_.GetLength() - 1) != u'/') path_ = path_.Concat(gCString(u"/"));
  return kStatusOk;
}

// `level` must already be one plain name, since O_NOFOLLOW covers only the last part of what
// openat is given.
gCStatus PackageFolder::Descend(const gCString& level) {
  if (fd_ < 0) return kStatusCreateFailed;
  const gCByteString name = level.ToFileName();
  if (name.Failed() || name.Size() == 0) return kStatusPathName;
  int next = openat(fd_, name.CStr(), kPackageFolderFlags);
  if (next < 0 && errno == ENOENT) {
    // EEXIST means the name was taken since the first openat; the second one then decides whether
    // a folder stands there.
    if (mkdirat(fd_, name.CStr(), 0755) != 0 && errno != EEXIST) return kStatusCreateFailed;
    next = openat(fd_, name.CStr(), kPackageFolderFlags);
  }
  if (next < 0) return errno == ELOOP || errno == ENOTDIR ? kStatusPathName : kStatusCreateFailed;
  (void)close(fd_);
  fd_ = next;
  path_ = path_.Concat(level).Concat(gCString(u"/"));
  return kStatusOk;
}

PackageSlot LookAtPackageSlot(int folder, const gCString& name) {
  const gCByteString bytes = name.ToFileName();
  if (bytes.Failed() || bytes.Size() == 0) return PackageSlot::kUnknown;
  struct stat info {};
  if (fstatat(folder, bytes.CStr(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? PackageSlot::kFree : PackageSlot::kUnknown;
  if (S_ISLNK(info.st_mode)) return PackageSlot::kLink;
  if (S_ISREG(info.st_mode)) return PackageSlot::kFile;
  return PackageSlot::kOther;
}

gCStatus WritePackageFile(int folder, const gCString& name, int source, uint64_t offset,
                          uint64_t length, bool replace) {
  const gCByteString target = name.ToFileName();
  if (folder < 0 || source < 0 || target.Failed() || target.Size() == 0) return kStatusPathName;
  const PackageSlot slot = LookAtPackageSlot(folder, name);
  if (slot == PackageSlot::kLink || slot == PackageSlot::kOther) return kStatusPathName;
  if (slot == PackageSlot::kFile && !replace) return kStatusTargetExists;
  char temporary[64];
  int fd = -1;
  // Only a taken name is worth another try, with new random digits; other errors end the write at
  // once.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    if (!MakeTemporaryName(temporary, sizeof temporary)) return kStatusReadWrite;
    fd = openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return kStatusReadWrite;
  }
  if (fd < 0) return kStatusReadWrite;
  bool ok = CopyPackageBytes(source, offset, length, fd);
  // The bytes are on the disk before the name points at them.
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after a failed copy, when && would otherwise skip it.
  ok = close(fd) == 0 && ok;
  gCStatus status = ok ? kStatusOk : kStatusReadWrite;
  bool temporaryLeft = true;
  if (status == kStatusOk) {
    // Without `replace`, RENAME_NOREPLACE checks and renames in one step, so a file that appeared
    // during the copy is kept and kStatusTargetExists comes back.
    if (replace) {
      // Looked at again just before: a link put there meanwhile is still refused (and a rename
      // would replace a link itself, never write through it).
      const PackageSlot now = LookAtPackageSlot(folder, name);
      if (now == PackageSlot::kLink || now == PackageSlot::kOther)
        status = kStatusPathName;
      else if (renameat(folder, temporary, folder, target.CStr()) != 0)
        status = kStatusReadWrite;
      else
        temporaryLeft = false;
    } else if (renameat2(folder, temporary, folder, target.CStr(), RENAME_NOREPLACE) == 0) {
      temporaryLeft = false;
    } else {
      if (errno == EEXIST) {
        status = kStatusTargetExists;
      } else if (errno == EINVAL || errno == ENOSYS) {
        // File systems without the flag: a hard link fails on a taken name just the same.
        status = linkat(folder, temporary, folder, target.CStr(), 0) == 0 ? kStatusOk
                 : errno == EEXIST                                        ? kStatusTargetExists
                                                                          : kStatusReadWrite;
      } else {
        status = kStatusReadWrite;
      }
    }
  }
  // Gone after a failure, and after the link fallback, which leaves both names.
  if (temporaryLeft) (void)unlinkat(folder, temporary, 0);
  return status;
}
