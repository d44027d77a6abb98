#pragma once
// Starts one of our own programs as a child with an environment of the test's choosing (its
// home, data and runtime folders in a scratch folder), so a test sees the program as a person
// starting it would: its exit status and what it printed on stderr.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/SanitizerSuppressions.h"

extern char** environ;

namespace testsupport {

class ChildProgram {
 public:
  // The parent's environment, with `changes` set over it.
  ChildProgram(const std::string& program, const std::map<std::string, std::string>& changes,
               const std::string& stderrFile)
      : ChildProgram(program, changes, stderrFile, {}) {}
  // The same with arguments after the program's name, passed as they are.
  ChildProgram(const std::string& program, const std::map<std::string, std::string>& changes,
               const std::string& stderrFile, std::vector<std::string> arguments)
      : stderrFile_(stderrFile) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) env[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProgram() {
    if (Running()) {
      ::kill(pid_, SIGKILL);
      (void)Wait(std::chrono::seconds(10));
    }
  }

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && !ended_; }

  // The exit status once the child ended within `limit`; -1 when it did not end or was killed
  // by a signal.
  int Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return exit_;
  }

  // The signal that ended the child, 0 while it runs or when it exited.
  int EndSignal() const { return signal_; }

  std::string Stderr() const {
    std::ifstream in(stderrFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string stderrFile_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_ = -1;
  int signal_ = 0;
};

// A scratch folder for one test, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/kv-child-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  // The leak checker of a sanitized child passes the system libraries' caches as the test
  // programs do (an unsanitized child ignores the variable).
  std::pair<std::string, std::string> LeakSuppressions() const {
    const std::string file = path_ + "/leak-suppressions.txt";
    std::ofstream(file) << kLeakSuppressions;
    return {"LSAN_OPTIONS", "suppressions=" + file};
  }
  // HOME and the XDG folders inside the scratch folder: the program finds no settings, data,
  // lock or cache of anyone else's.
  std::map<std::string, std::string> FreshHome() const {
    return {{"HOME", path_},
            {"XDG_CONFIG_HOME", path_ + "/config"},
            {"XDG_DATA_HOME", path_ + "/data"},
            {"XDG_CACHE_HOME", path_ + "/cache"},
            {"XDG_RUNTIME_DIR", path_}};
  }

 private:
  std::string path_;
};

}  // namespace testsupport
