#include "engine/cells/PageFileHost.h"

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
#include <mutex>

#include "framework/core/gCFPath.h"
#include "platform/Clock.h"

namespace {

PageFileHost* gHost = nullptr;

// The per-run folder of the default, made again when the cache folder moves (tests point
// $XDG_CACHE_HOME at their own folders). It holds a lock file, flock'd while the run lives, so
// that a later start tells a dead run's folder (lock free) from a live one and sweeps it. Fixed
// buffers: naming allocates nothing but the name.
class DefaultFolder {
 public:
  ~DefaultFolder() {
    // Maps delete their files: at a clean exit only the lock file and the folder are left.
    std::lock_guard<std::mutex> hold(lock_);
    Drop();
  }

  // Copies the run folder for the current cache folder into `out`; false when it cannot be made.
  bool Get(char* out, size_t size) {
    char kolvane[PATH_MAX];
    if (!KolvaneFolder(kolvane, sizeof kolvane)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (run_[0] == '\0' || std::strcmp(kolvane, base_) != 0 || !IsPrivateFolder(run_)) {
      Drop();
      char pattern[PATH_MAX];
      if (snprintf(pattern, sizeof pattern, "%s/%sXXXXXX", kolvane, kPageRunPrefix) >= PATH_MAX)
        return false;
      // mkdtemp makes the folder exclusively with mode 0700.
      if (!::mkdtemp(pattern)) return false;
      std::memcpy(run_, pattern, sizeof run_);
      lockFd_ = MakeLock(run_);
      if (lockFd_ < 0) {
        Drop();
        return false;
      }
      std::memcpy(base_, kolvane, sizeof base_);
    }
    return snprintf(out, size, "%s", run_) < static_cast<int>(size);
  }

 private:
  // The run's lock file, made and locked; -1 when it cannot be. A start-up sweeping at the very
  // moment may have taken the new folder before the lock held: the lock file is then gone.
  static int MakeLock(const char* run) {
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/%s", run, kScratchRunLockName) >= PATH_MAX) return -1;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // The run folder gone: its lock file first, then the folder, which is empty unless a map
  // still holds a page file there. Such a folder stays, and without its lock file no sweep of
  // another start takes it for a dead run's.
  void Drop() {
    if (run_[0] == '\0') return;
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/%s", run_, kScratchRunLockName) < PATH_MAX)
      (void)::unlink(path);  // one that cannot go leaves the folder; no harm
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    (void)::rmdir(run_);
    run_[0] = '\0';
  }

  // A real folder (not a link) of ours that nobody else may enter.
  static bool IsPrivateFolder(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
  }

  static bool MakePrivateFolder(const char* path) {
    if (::mkdir(path, 0700) != 0 && errno != EEXIST) return false;
    return IsPrivateFolder(path);
  }

  // $XDG_CACHE_HOME/kolvane, read afresh every time; relative values are ignored as the XDG
  // rules say.
  static bool KolvaneFolder(char* out, size_t size) {
    const char* cache = ::getenv("XDG_CACHE_HOME");
    int n;
    if (cache && cache[0] == '/') {
      n = snprintf(out, size, "%s", cache);
    } else {
      const char* home = ::getenv("HOME");
      if (!home || home[0] != '/') return false;
      n = snprintf(out, size, "%s/.cache", home);
    }
    if (n < 0 || static_cast<size_t>(n) >= size) return false;
    // The cache folder itself may be a link (to another disk); only ours must be private.
    if (::mkdir(out, 0700) != 0 && errno != EEXIST) return false;
    if (static_cast<size_t>(n) + sizeof "/kolvane" > size) return false;
    std::strcat(out, "/kolvane");
    return MakePrivateFolder(out);
  }

  std::mutex lock_;
  int lockFd_ = -1;
  char base_[PATH_MAX] = {};
  char run_[PATH_MAX] = {};
};

DefaultFolder gDefaultFolder;

// Names as the journal's generator makes them: six characters drawn five bits at a time from a
// counter that starts at the millisecond clock times 97 and grows by one a name.
std::atomic<uint32_t> gNameCounter{0};
std::once_flag gCounterStart;

gCStatus DefaultName(gCFRef* out) {
  char folder[PATH_MAX];
  if (!gDefaultFolder.Get(folder, sizeof folder)) return kStatusCreateFailed;
  std::call_once(gCounterStart, [] { gNameCounter = plat::MilliClock() * 97u; });
  static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  uint32_t bits = gNameCounter.fetch_add(1);
  char letters[7];
  for (int i = 0; i < 6; ++i, bits >>= 5) letters[i] = kLetters[bits & 31u];
  letters[6] = '\0';
  char name[PATH_MAX];
  if (snprintf(name, sizeof name, "%s/page%s.tmp", folder, letters) >= PATH_MAX)
    return kStatusCreateFailed;
  gCString text;
  if (text.AssignUtf8(name) != kStatusOk) return kStatusCreateFailed;
  // SetPath keeps the old text when it cannot copy: a new reference is then still empty.
  if (out->SetPath(text) != kStatusOk || !out->IsSet()) return kStatusCreateFailed;
  return kStatusOk;
}

}  // namespace

void SetPageFileHost(PageFileHost* host) { gHost = host; }
PageFileHost* GetPageFileHost() { return gHost; }

gCStatus NewPageFileName(gCFRef* out) {
  if (!out) return kStatusBadParameter;
  return gHost ? gHost->NewPageFileName(out) : DefaultName(out);
}
