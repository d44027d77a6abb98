#pragma once
// A filter runner kept from one run of a module to the next, with its socket: the next run of
// that module finds it waiting instead of starting a program. It is kept only while nothing of
// a run outlives the run (no thread, no process of the plug-in's), and only for the module it
// was started for: another module's plug-in never runs where this one's ran. A runner that
// failed or ignored its run is never used again; one that died while it waited is replaced by
// a new one. Every run brings its own memory block, which no earlier runner has seen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ChildProgram.h"
#include "plugins/host/RunnerRequests.h"

// The program's end of the socket pair: whole records out, bytes in, never blocking for long.
class RunnerSocket {
 public:
  explicit RunnerSocket(int fd) : fd_(fd) {}
  ~RunnerSocket();
  RunnerSocket(const RunnerSocket&) = delete;
  RunnerSocket& operator=(const RunnerSocket&) = delete;
  int Fd() const { return fd_; }

  // `descriptor` (when not -1) travels with the record.
  bool Write(const runnerproto::Record& r, const std::vector<uint8_t>& payload,
             int descriptor = -1);
  // Reads what is there, at most a pass's share, so that a runner that floods is held back by
  // the socket; false once the runner's end is closed or broken. `drained`: nothing more was
  // waiting.
  bool Fill(bool* drained);

  RunnerInbox inbox;

 private:
  bool WriteAll(const uint8_t* p, size_t n, int descriptor);

  int fd_;
};

class FilterRunner final {
 public:
  enum class Readiness { kReady, kNotStarted };

  FilterRunner() = default;
  ~FilterRunner();
  FilterRunner(const FilterRunner&) = delete;
  FilterRunner& operator=(const FilterRunner&) = delete;

  // A runner for a run of `module` (its path): the kept one when it serves that module and is
  // still there, else a new one.
  Readiness Ready(const std::string& module);
  // The runner's first record has come: it has given up what it does not need and waits. Its
  // threads now are what it has when it is alone.
  bool SaidReady() const { return ready_; }
  void NoteReady();
  // Ends the runner with everything it started, and removes its temporary folder.
  void Release();
  // A kept runner went before it took its run: notes how it ended, when it says so soon.
  void NoteLoss();
  // The run that was handed over ended well and nothing of it is left unread: the runner may
  // take the next run when it is alone (else it is ended now).
  void Keep();

  // The runner has finished a run before: a failure before it answers the next one's start
  // may be its own death while it waited, not the next plug-in's doing.
  bool Served() const { return served_; }
  RunnerSocket& Socket() { return *socket_; }
  plat::ChildProgram& Child() { return child_; }
  const std::string& TemporaryFolder() const { return temporary_; }

  // How many runners were started, and how the last one found gone between runs had ended
  // (Gone when none was).
  uint32_t Starts() const { return starts_; }
  plat::ChildState LostState() const { return lostState_; }
  int LostCode() const { return lostCode_; }

 private:
  bool Start(const std::string& module);
  // True when the kept runner is still there; otherwise notes how it ended and lets it go.
  bool StillThere();

  plat::ChildProgram child_;
  std::vector<std::string> command_;  // what started it, before its own arguments
  std::string module_;
  std::string temporary_;
  std::unique_ptr<RunnerSocket> socket_;
  bool ready_ = false;
  uint32_t aloneThreads_ = 0;
  bool served_ = false;
  uint32_t starts_ = 0;
  plat::ChildState lostState_ = plat::ChildState::Gone;
  int lostCode_ = 0;
};
