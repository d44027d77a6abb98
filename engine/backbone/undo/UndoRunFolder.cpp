#include "engine/backbone/undo/UndoRunFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "engine/cells/PageFileHost.h"

namespace {

constexpr char kRunPrefix[] = "journal-";
// The same lock file as the page files' own run folders, which the sweep removes alike.
constexpr const char* kLockName = kScratchRunLockName;

bool IsRunName(const char* name) {
  return std::strncmp(name, kRunPrefix, sizeof kRunPrefix - 1) == 0 ||
         std::strncmp(name, kPageRunPrefix, sizeof kPageRunPrefix - 1) == 0;
}

bool CopyText(char* out, size_t size, const char* text) {
  const int n = snprintf(out, size, "%s", text);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// A real folder (not a link) owned by us.
bool IsOwnFolder(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// $XDG_CACHE_HOME/kolvane, or $HOME/.cache/kolvane; relative values are ignored as the XDG rules
// say. Made private when we make it.
bool DefaultScratch(char* out, size_t size) {
  const char* cache = ::getenv("XDG_CACHE_HOME");
  int n;
  if (cache && cache[0] == '/') {
    n = snprintf(out, size, "%s", cache);
  } else {
    const char* home = ::getenv("HOME");
    if (!home || home[0] != '/') return false;
    n = snprintf(out, size, "%s/.cache", home);
  }
  if (n < 0 || static_cast<size_t>(n) + sizeof "/kolvane" > size) return false;
  if (::mkdir(out, 0700) != 0 && errno != EEXIST) return false;
  std::strcat(out, "/kolvane");
  if (::mkdir(out, 0700) != 0 && errno != EEXIST) return false;
  return true;
}

// Empties a run folder of its plain files (a run makes nothing else) and removes it.
void RemoveRunFolder(int parentFd, const char* name) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = ::fdopendir(fd)) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      (void)::unlinkat(fd, entry->d_name, 0);  // what cannot go keeps the folder; no harm
    }
    ::closedir(dir);  // closes fd
  } else {
    ::close(fd);
  }
  (void)::unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

CUndoRunFolder::~CUndoRunFolder() { Remove(); }

gCStatus CUndoRunFolder::Open(const char* scratch) {
  Remove();
  char parent[kPathMax];
  const bool chosen = scratch && scratch[0] == '/' && CopyText(parent, sizeof parent, scratch) &&
                      (::mkdir(parent, 0700) == 0 || errno == EEXIST);
  fellBack_ = false;
  if (chosen && MakeIn(parent)) return kStatusOk;
  // A scratch folder that cannot be used gives way to the default.
  fellBack_ = scratch && scratch[0] != '\0';
  if (DefaultScratch(parent, sizeof parent) && MakeIn(parent)) return kStatusOk;
  return kStatusCreateFailed;
}

bool CUndoRunFolder::MakeIn(const char* parent) {
  (void)SweepDeadRuns(parent);
  char pattern[kPathMax];
  const int n = snprintf(pattern, sizeof pattern, "%s/%sXXXXXX", parent, kRunPrefix);
  // mkdtemp makes the folder exclusively, mode 0700.
  if (n < 0 || static_cast<size_t>(n) >= sizeof pattern || !::mkdtemp(pattern)) return false;
  const int fd = ::open(pattern, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int lock =
      fd < 0 ? -1
             : ::openat(fd, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st;
  // A start-up sweeping at this moment may have taken the new folder before the lock held.
  if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &st) == 0 &&
      st.st_nlink > 0) {
    dirFd_ = fd;
    lockFd_ = lock;
    std::memcpy(path_, pattern, sizeof path_);
    return true;
  }
  if (lock >= 0) ::close(lock);
  if (fd >= 0) ::close(fd);
  const int parentFd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd >= 0) {
    RemoveRunFolder(parentFd, std::strrchr(pattern, '/') + 1);
    ::close(parentFd);
  }
  return false;
}

void CUndoRunFolder::Remove() {
  if (dirFd_ < 0) return;
  const char* slash = std::strrchr(path_, '/');
  char parent[kPathMax];
  std::memcpy(parent, path_, sizeof parent);
  if (slash) parent[slash - path_] = '\0';
  const int parentFd =
      slash ? ::open(parent[0] ? parent : "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  ::close(lockFd_);
  ::close(dirFd_);
  lockFd_ = -1;
  dirFd_ = -1;
  if (parentFd >= 0) {
    RemoveRunFolder(parentFd, slash + 1);
    ::close(parentFd);
  }
  path_[0] = '\0';
}

int CUndoRunFolder::CreateFile(const char* name) const {
  if (dirFd_ < 0) {
    errno = EBADF;
    return -1;
  }
  return ::openat(dirFd_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int CUndoRunFolder::OpenFile(const char* name, bool writable) const {
  if (dirFd_ < 0) return -1;
  return ::openat(dirFd_, name, (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
}

bool CUndoRunFolder::Exists(const char* name) const {
  struct stat st;
  return dirFd_ >= 0 && ::fstatat(dirFd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void CUndoRunFolder::Unlink(const char* name) const {
  if (dirFd_ >= 0 && name[0] != '\0') (void)::unlinkat(dirFd_, name, 0);
}

bool CUndoRunFolder::HoldsOnlyLock() const {
  if (dirFd_ < 0) return false;
  const int fd = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool only = true;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 &&
        std::strcmp(entry->d_name, kLockName) != 0)
      only = false;
  }
  ::closedir(dir);
  return only;
}

int32_t CUndoRunFolder::SweepDeadRuns(const char* parent) {
  const int parentFd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return 0;
  const int listFd = ::dup(parentFd);
  DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    ::close(parentFd);
    return 0;
  }
  int32_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsRunName(entry->d_name)) continue;
    const int fd =
        ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A folder without its lock file may be a run starting up this moment: it stays.
    const int lock =
        IsOwnFolder(fd) ? ::openat(fd, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
    ::close(fd);
    // Held while the folder goes: a run that made its lock file a moment ago takes the lock
    // only afterwards, and finds its lock file gone.
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0) {
      RemoveRunFolder(parentFd, entry->d_name);
      ++removed;
    }
    if (lock >= 0) ::close(lock);
  }
  ::closedir(dir);
  ::close(parentFd);
  return removed;
}
