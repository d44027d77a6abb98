#include "platform/ChildProgram.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace plat {
namespace {

// Above the numbers the child receives, so that no dup2 lands on a source still needed.
constexpr int kStagingFloor = 64;
// A process tree that forks faster than it is stopped is ended in this many passes at most.
constexpr int kKillPasses = 8;
constexpr size_t kMaxTree = 4096;
// How long a pass of Kill waits for what it killed to end.
constexpr int kEndWaitMs = 500;

// A small text file of /proc, read whole; empty when it cannot be.
std::string ReadProcFile(const char* path) {
  std::string out;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// The fields of /proc/PID/stat after the command name (which may hold blanks and brackets):
// [0] is the state, [2] the process group, [3] the session, [17] the thread count.
std::vector<std::string> StatFields(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const std::string stat = ReadProcFile(path);
  std::vector<std::string> fields;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return fields;
  size_t at = close + 1;
  while (at < stat.size()) {
    while (at < stat.size() && stat[at] == ' ') ++at;
    const size_t end = stat.find(' ', at);
    fields.push_back(stat.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return fields;
}

long FieldNumber(const std::vector<std::string>& fields, size_t index) {
  return index < fields.size() ? std::strtol(fields[index].c_str(), nullptr, 10) : -1;
}

std::vector<pid_t> NumbersIn(const std::string& text) {
  std::vector<pid_t> out;
  const char* p = text.c_str();
  while (*p != 0) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    if (v > 0) out.push_back(static_cast<pid_t>(v));
    p = end;
  }
  return out;
}

// Stops and collects `root` and every process below it; stopped, none of them forks while
// the rest are found.
void CollectTree(pid_t root, std::vector<pid_t>* found) {
  if (std::find(found->begin(), found->end(), root) == found->end()) found->push_back(root);
  for (size_t i = 0; i < found->size() && found->size() < kMaxTree; ++i) {
    (void)::kill((*found)[i], SIGSTOP);
    for (const pid_t child : ChildProcessesOf((*found)[i]))
      if (std::find(found->begin(), found->end(), child) == found->end()) found->push_back(child);
  }
}

void KillAll(const std::vector<pid_t>& pids) {
  for (const pid_t p : pids) (void)::kill(p, SIGKILL);
}

// Until each of `pids` is a zombie or gone (a killed process has handed on its children by
// then), for a bounded time.
void WaitUntilEnded(const std::vector<pid_t>& pids) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
  for (const pid_t p : pids) {
    for (;;) {
      const std::vector<std::string> fields = StatFields(p);
      if (fields.empty() || fields[0] == "Z" || fields[0] == "X") break;
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// Ends the session's processes that outlived its leader (the leader already reaped).
void EndSessionRemains(pid_t session) {
  std::vector<pid_t> killed;
  for (int pass = 0; pass < kKillPasses; ++pass) {
    (void)::kill(-session, SIGKILL);
    std::vector<pid_t> found;
    for (const pid_t p : ProcessesOfSession(session, 0)) CollectTree(p, &found);
    KillAll(found);
    bool fresh = false;
    for (const pid_t p : found) {
      if (std::find(killed.begin(), killed.end(), p) != killed.end()) continue;
      killed.push_back(p);
      fresh = true;
    }
    if (!fresh) return;
  }
}

}  // namespace

void ProtectProcessMemory() { (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

std::vector<pid_t> ChildProcessesOf(pid_t pid) {
  std::vector<pid_t> out;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(path);
  if (!tasks) return out;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    const std::string children =
        std::string(path) + "/" + task->d_name + "/children";  // a thread's number
    for (const pid_t child : NumbersIn(ReadProcFile(children.c_str()))) out.push_back(child);
  }
  ::closedir(tasks);
  return out;
}

std::vector<pid_t> ProcessesOfSession(pid_t session, pid_t except) {
  std::vector<pid_t> out;
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (pid == except) continue;
    const std::vector<std::string> fields = StatFields(pid);
    if (FieldNumber(fields, 2) == session || FieldNumber(fields, 3) == session) out.push_back(pid);
  }
  ::closedir(proc);
  return out;
}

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
  posix_spawnattr_t attributes;
  const bool attributesMade = ::posix_spawnattr_init(&attributes) == 0;
  ok = ok && attributesMade &&
       ::posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSID)) == 0;
  std::vector<std::string> args = argv;
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(a.data());
  list.push_back(nullptr);
  char* environment[] = {nullptr};
  pid_t pid = -1;
  if (ok && ::posix_spawn(&pid, list[0], &actions, &attributes, list.data(), environment) != 0)
    pid = -1;
  if (attributesMade) ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  for (const int s : staged) ::close(s);
  pid_ = pid;
  session_ = pid;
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
      EndSessionRemains(session_);
      session_ = -1;
      if (WIFEXITED(status)) {
        if (code) *code = WEXITSTATUS(status);
        return ChildState::Exited;
      }
      if (code) *code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return ChildState::Signalled;
    }
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      session_ = -1;
      return ChildState::Gone;
    }
    if (std::chrono::steady_clock::now() >= until) return ChildState::Running;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProgram::Kill() {
  if (pid_ <= 0) return;
  // The child goes last. While it lives (stopped), what a dying process below it leaves comes to
  // it when it is a subreaper, as the filter runner is: a process that had only begun to leave
  // when the tree was read hands its children on before it ends, and the next pass finds them.
  std::vector<pid_t> killed;
  for (int pass = 0; pass < kKillPasses; ++pass) {
    // Stopped first, so that nothing forks while the rest are found; the group and the session
    // hold what left the tree, the tree what left the group.
    (void)::kill(-session_, SIGSTOP);
    std::vector<pid_t> found;
    CollectTree(pid_, &found);
    for (const pid_t p : ProcessesOfSession(session_, pid_)) CollectTree(p, &found);
    // Ended processes stay listed until they are reaped: only new ones ask for another pass.
    std::vector<pid_t> fresh;
    for (const pid_t p : found)
      if (p != pid_ && std::find(killed.begin(), killed.end(), p) == killed.end())
        fresh.push_back(p);
    if (fresh.empty()) break;
    KillAll(fresh);
    killed.insert(killed.end(), fresh.begin(), fresh.end());
    WaitUntilEnded(fresh);
  }
  (void)::kill(pid_, SIGKILL);
  (void)::kill(-session_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A process made in the last moment is still in the group.
  if (::kill(-session_, 0) == 0) EndSessionRemains(session_);
  session_ = -1;
}

uint32_t ChildProgram::Threads() const {
  if (pid_ <= 0) return 0;
  const std::vector<std::string> fields = StatFields(pid_);
  if (fields.empty() || fields[0] == "Z") return 0;
  const long threads = FieldNumber(fields, 17);
  return threads > 0 ? static_cast<uint32_t>(threads) : 0u;
}

bool ChildProgram::Alone(uint32_t threads) const {
  return pid_ > 0 && Threads() == threads && ChildProcessesOf(pid_).empty();
}

}  // namespace plat
