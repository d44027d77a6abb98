#pragma once
// Runs an outside program from an argument vector (never a shell) and gathers what it prints,
// for the development cross-checks that let other readers read our files.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramOutput {
  int status = -1;  // the exit status; -1 when it could not be run or did not exit
  std::string text;
};

inline ProgramOutput RunProgram(const std::vector<std::string>& args) {
  ProgramOutput out;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned == 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
      out.text.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipeEnds[0]);
  return out;
}

// A Python with psd-tools: the one on the path, or the system's; "" without one.
inline std::string PsdToolsPython() {
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (RunProgram({python, "-c", "import psd_tools"}).status == 0) return python;
  return "";
}

}  // namespace testsupport
