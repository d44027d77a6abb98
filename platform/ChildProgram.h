#pragma once
// Starting a helper program of our own: an argument vector (never a shell), an empty
// environment, and a few descriptors the child receives as 3, 4, ... while every other
// descriptor stays behind. The caller waits for it or kills it.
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
  // status or the signal.
  ChildState Wait(uint32_t milliseconds, int* code = nullptr);
  // Ends the child at once (SIGKILL) and reaps it; nothing when it has ended.
  void Kill();
  bool Running() const { return pid_ > 0; }
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
};

}  // namespace plat
