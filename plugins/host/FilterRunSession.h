#pragma once
// One filter run in the runner program: starts it with the socket pair and the shared mapping,
// hands it the run's set-up, answers its requests while the application ticks, watches for
// Escape, and ends with what the runner reported, or with a failed run when the runner died,
// broke the protocol or ignored Escape for 3 s. The painting is only touched through checked
// requests and by copying the working image back after a finished run.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"

class FilterRunner;
class gCCmdTarget;
struct CPSFilterImageBuffer;
struct FilterLayerRequest;

struct FilterRunStart {
  std::string module;  // UTF-8 path
  std::string entry;
  std::string name;  // UTF-8
  int32_t filterCase = 1;
  uint32_t flags = 0;  // runnerproto::StartFlag bits
  uint32_t window = 0;
  bool hasParameters = false;
  std::vector<uint8_t> parameters;
};

struct FilterRunEnd {
  enum Kind { kFinished, kFailed, kKilledAfterEscape, kNoMemory };
  Kind kind = kFailed;
  runnerproto::Record done;
  std::string errorText;  // ANSI bytes
  bool hasParameters = false;
  std::vector<uint8_t> parameters;
};

class FilterRunSession {
 public:
  // `sender` forwards to the layer manager; `target` is the opened run (its working image);
  // `runner` the runner kept between runs, or null for one of this run's own.
  FilterRunSession(gCCmdTarget* sender, FilterLayerRequest* target, FilterRunner* runner = nullptr);
  FilterRunEnd Run(const FilterRunStart& start);

  // Called on every progress report (done, total) and whenever Escape sets the abort flag.
  std::function<void(int32_t, int32_t)> onProgress;
  std::function<void()> onAbort;
  // Where the input and mask buffers of the run are described (the manager's).
  CPSFilterImageBuffer* imageBuffer = nullptr;
  CPSFilterImageBuffer* maskBuffer = nullptr;

 private:
  FilterRunEnd Attempt(FilterRunner& runner, const runnerproto::Record& setUp,
                       const std::vector<uint8_t>& payload, const runnerproto::Layout& layout,
                       bool* lostBeforeHello);

  gCCmdTarget* sender_;
  FilterLayerRequest* target_;
  FilterRunner* runner_;
};

// How long a runner may go on after the user pressed Escape.
inline constexpr uint32_t kRunnerEscapeGraceMs = 3000;

// The command that starts a runner: by default the program folder's kolvane-filter-runner
// alone. Tests put an emulator in front of it, or start a runner of their own; empty puts the
// default back.
void SetFilterRunnerCommand(std::vector<std::string> command);
std::vector<std::string> FilterRunnerCommand();

// Called once per pass of the waiting loop; tests drive Escape and the clock from here.
void SetFilterRunWatch(std::function<void()> watch);
