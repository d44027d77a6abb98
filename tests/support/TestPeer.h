#pragma once
// Starts the scripted loopback peer (tests/support/peer) from an argument vector, learns its
// port, and talks to it through its input and output. The peer is ended with the object.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class TestPeer {
 public:
  // program: the peer; emulator: what runs it ("-" or empty for nothing); script: its steps.
  TestPeer(const std::string& program, const std::string& emulator,
           const std::vector<std::string>& script) {
    int toPeer[2];
    int fromPeer[2];
    if (pipe2(toPeer, O_CLOEXEC) != 0) return;
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
      close(toPeer[0]);
      close(toPeer[1]);
      return;
    }
    std::vector<std::string> args;
    if (!emulator.empty() && emulator != "-") args.push_back(emulator);
    args.push_back(program);
    args.insert(args.end(), script.begin(), script.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toPeer[0]);
    close(fromPeer[1]);
    input_ = toPeer[1];
    output_ = fromPeer[0];
    const std::string line = ReadLine();
    if (line.rfind("port ", 0) == 0) port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
  }

  ~TestPeer() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  // 0 when the peer did not start.
  uint16_t Port() const { return port_; }

  // One line the peer printed, without its end; empty after 10 s or at its end.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (output_ >= 0) {
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 10000) != 1 || read(output_, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  // Lets a "wait" step go on.
  void Proceed() {
    if (input_ >= 0) (void)!write(input_, "\n", 1);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testsupport
