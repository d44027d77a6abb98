#include "framework/core/AtomicSave.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "platform/Clock.h"

namespace {

std::atomic<uint32_t> gTempCounter{0};

// Where the bytes really go: a link is followed, so saving through it keeps the link.
std::string ResolvedTarget(const char* target) {
  struct stat st;
  char resolved[PATH_MAX];
  if (::lstat(target, &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(target, resolved))
    return resolved;
  return target;
}

constexpr char kTempLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr size_t kTempLetterCount = 6;

// The name part of the target's temporary files. The temporary name adds 13 bytes, which a name
// near the system's 255-byte limit has no room for; the name only tells whose temporary file it
// is, so a long one is cut (at a character).
std::string TempStem(const std::string& target) {
  const size_t slash = target.rfind('/');
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  constexpr size_t kNameRoom = 200;
  if (name.size() > kNameRoom) {
    size_t cut = kNameRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

// ".<stem>.<six letters>.tmp": a name this code gives the target's temporary files.
bool IsTempNameOf(const char* entry, const std::string& stem) {
  const size_t length = std::strlen(entry);
  if (length != stem.size() + kTempLetterCount + 6 || entry[0] != '.' ||
      std::memcmp(entry + 1, stem.data(), stem.size()) != 0 || entry[stem.size() + 1] != '.' ||
      std::strcmp(entry + length - 4, ".tmp") != 0)
    return false;
  for (size_t i = 0; i < kTempLetterCount; ++i) {
    const char c = entry[stem.size() + 2 + i];
    if (c == '\0' || !std::strchr(kTempLetters, c)) return false;
  }
  return true;
}

// Removes the temporary files that saves of the target left behind when they were killed: plain
// files of ours with the target's temporary names that nobody holds locked. A live save holds
// its lock from the moment its file has a name until it is renamed or removed, so its file is
// never taken. Whatever cannot be looked at is left alone.
void RemoveStaleTemps(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string stem = TempStem(target);
  const int dirFd =
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  const int listFd = ::dup(dirFd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempNameOf(entry->d_name, stem)) continue;
    // Never through a link, and never waiting on a pipe planted under the name.
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      (void)::unlinkat(dirFd, entry->d_name, 0);  // one that cannot go stays; no harm
    ::close(fd);                                  // the lock goes with it
  }
  ::closedir(dir);
  ::close(dirFd);
}

// Creates an empty, unused temporary file beside the target and answers it locked: the lock
// stays until the caller closes `lockFd`, which tells other saves the file is in use.
bool CreateTempBeside(const std::string& target, std::string* temp, int* lockFd) {
  const std::string folder = FolderOf(target);
  const std::string name = TempStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The letters come from the seed's low 30 bits: the process id is spread into them, so
    // programs saving beside each other start from other names.
    uint64_t seed = (static_cast<uint64_t>(::getpid()) * 0xC2B2AE3D27D4EB4Full) ^
                    plat::MicroClock() ^
                    (static_cast<uint64_t>(gTempCounter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (size_t i = 0; i < kTempLetterCount; ++i, seed >>= 5)
      suffix.push_back(kTempLetters[seed & 31]);
    *temp = folder + "." + name + "." + suffix + ".tmp";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    // A file system without locks has no sweep either: the sweep takes only what it locked.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another save's sweep may have taken the file between its making and the lock: it is
    // then no longer linked under its name, and another name is tried.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(temp->c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      *lockFd = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

bool SyncPath(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

gCStatus WriteTemp(const std::string& temp, AtomicSaveWriter write, void* context) {
  gCString tempText;
  if (tempText.AssignUtf8(temp.c_str())) return kStatusNoMemory;
  const gCFRef tempPath(tempText);
  gCFile file;
  if (file.OpenExisting(&tempPath, FileAccessMode::kUpdate) != 0) return kStatusReadWrite;
  gCStatus status = write(&file, context);
  if (status == 0) status = file.Flush();
  const gCStatus closed = file.Close();
  if (status == 0) status = closed;
  if (status == 0 && !SyncPath(temp.c_str(), O_RDONLY)) status = kStatusReadWrite;
  return status;
}

}  // namespace

gCStatus PublishWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kStatusTargetExists;
  if (errno != EINVAL && errno != ENOSYS) return kStatusReadWrite;
  // A file system without the no-replace rename: a hard link fails as surely on an existing
  // name. Folders cannot be linked, so they take the plain rename after a last look.
  struct stat st;
  if (::lstat(from, &st) != 0) return kStatusReadWrite;
  if (S_ISDIR(st.st_mode)) {
    if (::lstat(to, &st) == 0) return kStatusTargetExists;
    return ::rename(from, to) == 0 ? kStatusOk : kStatusReadWrite;
  }
  if (::link(from, to) != 0) return errno == EEXIST ? kStatusTargetExists : kStatusReadWrite;
  ::unlink(from);
  return 0;
}

gCStatus SaveFileAtomically(const gCString& target, AtomicSaveWriter write, void* context,
                            const AtomicSaveOptions& options) {
  if (target.IsEmpty() || target.HasNul() || !write) return kStatusBadParameter;
  const gCByteString targetName = target.ToFileName();
  if (targetName.Failed()) return kStatusNoMemory;
  const std::string destination = ResolvedTarget(targetName.CStr());

  struct stat existing;
  const bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && !options.replaceExisting) return kStatusTargetExists;

  // Temporary files of saves that were killed would otherwise fill the disk, a painting's size
  // at a time.
  RemoveStaleTemps(destination);
  std::string temp;
  int lockFd = -1;
  if (!CreateTempBeside(destination, &temp, &lockFd)) return kStatusReadWrite;
  gCStatus status = WriteTemp(temp, write, context);
  if (status == 0) {
    const int32_t mode = options.mode >= 0
                             ? options.mode
                             : (exists ? static_cast<int32_t>(existing.st_mode & 07777) : -1);
    if (mode >= 0 && ::chmod(temp.c_str(), static_cast<mode_t>(mode)) != 0)
      status = kStatusReadWrite;
  }
  if (status == 0 && options.beforePublish)
    options.beforePublish(destination.c_str(), options.beforePublishContext);
  if (status == 0) {
    if (options.replaceExisting)
      status = ::rename(temp.c_str(), destination.c_str()) == 0 ? kStatusOk : kStatusReadWrite;
    else
      status = PublishWithoutReplacing(temp.c_str(), destination.c_str());
  }
  if (status) {
    ::unlink(temp.c_str());
    ::close(lockFd);
    return status;
  }
  ::close(lockFd);
  // The new name must survive a crash too.
  const size_t slash = destination.rfind('/');
  SyncPath(slash == std::string::npos ? "." : destination.substr(0, slash + 1).c_str(),
           O_RDONLY | O_DIRECTORY);
  return 0;
}
