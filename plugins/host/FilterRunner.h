#pragma once
// A filter runner kept from one run to the next, with its socket and the memory both map: the
// next run finds it waiting, with pages that are already there, instead of starting a program
// and having the system clear and fault a fresh mapping. A runner that failed or ignored its
// run is never used again; one that died while it waited is replaced by a new one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/filter/FilterRequests.h"
#include "platform/ChildProgram.h"
#include "platform/SharedMemory.h"
#include "plugins/host/RunnerRequests.h"

// The program's end of the socket pair: whole records out, bytes in, never blocking for long.
class RunnerSocket {
 public:
  explicit RunnerSocket(int fd) : fd_(fd) {}
  ~RunnerSocket();
  RunnerSocket(const RunnerSocket&) = delete;
  RunnerSocket& operator=(const RunnerSocket&) = delete;
  int Fd() const { return fd_; }

  bool Write(const runnerproto::Record& r, const std::vector<uint8_t>& payload);
  // Reads what is there, at most a pass's share, so that a runner that floods is held back by
  // the socket; false once the runner's end is closed or broken. `drained`: nothing more was
  // waiting.
  bool Fill(bool* drained);

  RunnerInbox inbox;

 private:
  bool WriteAll(const uint8_t* p, size_t n);

  int fd_;
};

class FilterRunner final : public FilterImageLender {
 public:
  enum class Readiness { kReady, kNoMemory, kNotStarted };

  FilterRunner() = default;
  ~FilterRunner() override;
  FilterRunner(const FilterRunner&) = delete;
  FilterRunner& operator=(const FilterRunner&) = delete;

  // A runner waiting with a mapping of at least `bytes`: the kept one when it is still there
  // (its mapping grown when too small), else a new one with a new mapping.
  Readiness Ready(uint64_t bytes);
  // The next run's starting image, made by the layer manager in the mapping; it stays there for
  // that run even when the runner has to be replaced, until the loan ends.
  uint8_t* LendStartImage(int32_t width, int32_t height) override;
  bool HoldsStartImage() const { return lentBytes_ > 0; }
  void EndLoan();
  // Ends the runner and frees the mapping (but for a lent starting image, which moves to a new
  // mapping).
  void Release();
  // A kept runner went before it took its run: notes how it ended, when it says so soon.
  void NoteLoss();
  // The run that was handed over ended well and nothing of it is left unread: the runner may
  // take the next one.
  void Keep() { served_ = true; }

  // The runner has finished a run before: a failure before it answers the next one's start
  // may be its own death while it waited, not the next plug-in's doing.
  bool Served() const { return served_; }
  // The mapping was made or grown for this run: its pages are not in yet.
  bool FreshMapping() const { return freshMapping_; }
  uint8_t* Mapping() const { return shared_.Data(); }
  void Populate(uint64_t offset, uint64_t bytes) { shared_.Populate(offset, bytes); }
  uint64_t MappingBytes() const { return shared_.Size(); }
  RunnerSocket& Socket() { return *socket_; }
  plat::ChildProgram& Child() { return child_; }

  // How many runners were started, and how the last one found gone between runs had ended
  // (Gone when none was).
  uint32_t Starts() const { return starts_; }
  plat::ChildState LostState() const { return lostState_; }
  int LostCode() const { return lostCode_; }

 private:
  bool Start();
  // True when the kept runner is still there; otherwise notes how it ended and lets it go.
  bool StillThere();

  plat::ChildProgram child_;
  std::vector<std::string> command_;  // what started it
  plat::SharedMemory shared_;
  std::unique_ptr<RunnerSocket> socket_;
  uint64_t lentBytes_ = 0;
  bool imageLost_ = false;  // a lent image that could not be moved to a new mapping
  bool served_ = false;
  bool freshMapping_ = false;
  uint32_t starts_ = 0;
  plat::ChildState lostState_ = plat::ChildState::Gone;
  int lostCode_ = 0;
};
