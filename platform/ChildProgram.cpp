#include "platform/ChildProgram.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace plat {
namespace {

// Above the numbers the child receives, so that no dup2 lands on a source still needed.
constexpr int kStagingFloor = 64;

}  // namespace

bool ChildProgram::Start(const std::vector<std::string>& argv,
                         const std::vector<int>& descriptors) {
  if (pid_ > 0 || argv.empty()) return false;
  // Where the spawn cannot report a failed exec (under an emulator it forks instead of vforking),
  // a missing program would look started.
  if (::access(argv[0].c_str(), X_OK) != 0) return false;
  std::vector<int> staged;
  for (const int fd : descriptors) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, kStagingFloor);
    if (copy < 0) {
      for (const int s : staged) ::close(s);
      return false;
    }
    staged.push_back(copy);
  }
  posix_spawn_file_actions_t actions;
  bool ok = ::posix_spawn_file_actions_init(&actions) == 0;
  // dup2 leaves the new numbers without close-on-exec; every other descriptor of ours has it.
  for (size_t i = 0; ok && i < staged.size(); ++i)
    ok = ::posix_spawn_file_actions_adddup2(&actions, staged[i], 3 + static_cast<int>(i)) == 0;
  // Descriptors opened without close-on-exec (by a library, say) stay behind too.
  if (ok)
    ok = ::posix_spawn_file_actions_addclosefrom_np(&actions,
                                                    3 + static_cast<int>(staged.size())) == 0;
  std::vector<std::string> args = argv;
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(a.data());
  list.push_back(nullptr);
  char* environment[] = {nullptr};
  pid_t pid = -1;
  if (ok && ::posix_spawn(&pid, list[0], &actions, nullptr, list.data(), environment) != 0)
    pid = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  for (const int s : staged) ::close(s);
  pid_ = pid;
  return pid_ > 0;
}

ChildState ChildProgram::Wait(uint32_t milliseconds, int* code) {
  if (pid_ <= 0) return ChildState::Gone;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) {
        if (code) *code = WEXITSTATUS(status);
        return ChildState::Exited;
      }
      if (code) *code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return ChildState::Signalled;
    }
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return ChildState::Gone;
    }
    if (std::chrono::steady_clock::now() >= until) return ChildState::Running;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProgram::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace plat
