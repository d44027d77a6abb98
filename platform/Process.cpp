#include "platform/Process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace plat {

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

std::string UserName() {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found && found->pw_name ? std::string(found->pw_name) : std::string();
}

std::string UserLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return std::string();
}

std::string InstanceLock::LockPath(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (dir && *dir) {
    path = dir;
  } else {
    // Without a runtime folder the temporary one is shared by all users: keep users apart.
    const char* tmp = std::getenv("TMPDIR");
    path = (tmp && *tmp) ? tmp : "/tmp";
    path += "/kolvane-" + std::to_string(getuid());
  }
  std::string safe;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || (c == '.' && !safe.empty());
    safe += ok ? c : '_';
  }
  if (safe.empty()) safe = "_";
  return path + "/" + safe + ".lock";
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  Release();
  std::string path = LockPath(name);
  if (!std::getenv("XDG_RUNTIME_DIR") || !*std::getenv("XDG_RUNTIME_DIR")) {
    // The temporary folder is everyone's: a folder of this name made by another user could hold
    // the lock for ever and keep the program from starting. Only our own private folder counts.
    std::string dir = path.substr(0, path.rfind('/'));
    mkdir(dir.c_str(), 0700);
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
      return Result::Failed;
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::Failed;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? Result::AlreadyHeld : Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it could let a second instance lock a new file while a third
  // still holds the old one.
  flock(fd_, LOCK_UN);
  close(fd_);
  fd_ = -1;
}

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
std::atomic<CrashHook> gHook{nullptr};
std::atomic<unsigned> gWatchdog{20};
std::atomic<bool> gReaperInstalled{false};
std::atomic<bool> gHookRunning{false};

void RestoreDefaults() {
  for (int sig : kCrashSignals) std::signal(sig, SIG_DFL);
}

void OnCrashSignal(int sig) {
  // The hook runs once: a second fault inside it takes the default course.
  RestoreDefaults();
  CrashHook hook = gHook.exchange(nullptr);
  if (hook) {
    std::signal(SIGALRM, SIG_DFL);
    alarm(gWatchdog.load());
    gHookRunning.store(true);
    hook();
  }
  std::raise(sig);
}

}  // namespace

void InstallCrashHook(CrashHook hook, unsigned watchdogSeconds) {
  gWatchdog.store(watchdogSeconds > 0 ? watchdogSeconds : 1);
  gHook.store(hook);
  if (hook) {
    struct sigaction action = {};
    action.sa_handler = &OnCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : kCrashSignals) sigaction(sig, &action, nullptr);
    gReaperInstalled = true;
  } else if (gReaperInstalled.exchange(false)) {
    RestoreDefaults();
  }
}

CrashHook InstalledCrashHook() { return gHook.load(); }

bool CrashHookRunning() { return gHookRunning.load(); }

}  // namespace plat
