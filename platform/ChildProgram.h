#pragma once
// Starting a helper program of our own: an argument vector (never a shell), an empty
// environment, and a few descriptors the child receives as 3, 4, ... while every other
// descriptor stays behind. The child leads a session of its own, and so a process group:
// ending it ends what it started too. The caller waits for it or kills it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ChildState { Running, Exited, Signalled, Gone };

class ChildProgram {
 public:
  ChildProgram() = default;
  ~ChildProgram() { Kill(); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // argv[0] is the program's path. False when it could not be started (nothing runs then).
  bool Start(const std::vector<std::string>& argv, const std::vector<int>& descriptors);
  // Waits up to `milliseconds` (0: only looks) for the child to end. `code` receives the exit
  // status or the signal. A child found ended takes what it left in its session with it.
  ChildState Wait(uint32_t milliseconds, int* code = nullptr);
  // Ends the child at once (SIGKILL) with every process of its session and group and every
  // process below it, and reaps it.
  void Kill();
  // The child runs alone: `threads` threads and no process below it. A child that takes back
  // the processes its own let go of (a subreaper) has none hiding from this.
  bool Alone(uint32_t threads) const;
  // The child's threads now; 0 when it is not running.
  uint32_t Threads() const;
  bool Running() const { return pid_ > 0; }
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  // The session (and group) the child led, for the processes it left when it ended.
  int session_ = -1;
};

// Marks the program not dumpable: no other process of the user, a helper of its own included,
// can trace it or open its memory, and no core file is left. Lasts for the process.
void ProtectProcessMemory();

// The processes directly below `pid` (of all its threads); empty when it has none or is gone.
std::vector<pid_t> ChildProcessesOf(pid_t pid);
// Every process whose session or process group is `session`, but for `except`.
std::vector<pid_t> ProcessesOfSession(pid_t session, pid_t except);

}  // namespace plat
