#pragma once
#include <string>

namespace plat {

// The running program's file (UTF-8 bytes as the system gives them); empty when unknown.
std::string ExecutablePath();

// The login name of the user running the program; empty when the system does not know it.
std::string UserName();

// The user's locale for messages, as the environment names it ("pt_BR.UTF-8"): LC_ALL, then
// LC_MESSAGES, then LANG; empty when none is set.
std::string UserLocaleName();

// One instance of the program per user: an flock'd file in $XDG_RUNTIME_DIR (the temporary
// folder when that is unset). The lock goes with the process, however it ends.
class InstanceLock {
 public:
  enum class Result { Acquired, AlreadyHeld, Failed };

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // `name` becomes part of a file name: anything but letters, digits, '.', '-' and '_' is
  // replaced, so no name can reach outside the folder.
  Result Acquire(const std::string& name);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The file that holds the lock (tests read it).
  static std::string LockPath(const std::string& name);

 private:
  int fd_ = -1;
};

// Called once on the faulting thread when the process crashes (a fault signal or an abort);
// afterwards the signal takes its default course. Installing replaces the previous hook; null
// removes it. A hook that does real work (a last save) may block on a lock the crashed thread
// held: after watchdogSeconds the process is ended by SIGALRM instead of hanging.
using CrashHook = void (*)();
void InstallCrashHook(CrashHook hook, unsigned watchdogSeconds = 20);
CrashHook InstalledCrashHook();
// True from the moment the hook starts: the process ends when it returns, so code it reaches
// does only what must outlive the process (no windows closed, no settings written).
bool CrashHookRunning();

}  // namespace plat
