#pragma once
// One filter run in the runner program: hands a runner the run's set-up and a memory block of
// its own, answers its requests while the application ticks, and ends with what the runner
// reported, or a moment after the person cancels (Escape, the progress pane's Cancel) when the
// plug-in does not end by itself, or when the runner dies, breaks the protocol or gives no
// answer for the preferences' time. Whatever way
// it ends, nothing of the runner's stays running unless the runner is kept, alone. The painting
// is only touched through checked requests and by taking back what the plug-in was given to
// write.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Backend.h"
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
  // kNoAnswer: the runner said nothing for the preferences' time and was ended.
  enum Kind { kFinished, kFailed, kCancelled, kNoAnswer, kNoMemory };
  Kind kind = kFailed;
  runnerproto::Record done;
  std::string errorText;  // ANSI bytes
  bool hasParameters = false;
  std::vector<uint8_t> parameters;
  // A rectangle or planes the plug-in asked for were refused.
  bool refused = false;
  // The working image was switched to planes.
  bool planar = false;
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
  // Called once when the run has lasted kFilterRunMomentMs: its progress is to be shown.
  std::function<void()> onLong;
  // Asked on every pass: the person asked to cancel the run (its progress pane's Cancel).
  std::function<bool()> cancelRequested;
  // The window whose input the run lets through (its progress pane's; 0 for none).
  std::function<plat::WindowId()> inputWindow;
  // Where the input and mask buffers of the run are described (the manager's).
  CPSFilterImageBuffer* imageBuffer = nullptr;
  CPSFilterImageBuffer* maskBuffer = nullptr;

 private:
  FilterRunEnd Attempt(FilterRunner& runner, runnerproto::Record setUp,
                       const std::vector<uint8_t>& payload, const runnerproto::Layout& layout,
                       bool* lostBeforeHello);
  // A pass's look at the person: Escape or Cancel.
  bool CancelAsked();

  gCCmdTarget* sender_;
  FilterLayerRequest* target_;
  FilterRunner* runner_;
};

// A run that lasts longer than this shows its progress pane.
inline constexpr uint32_t kFilterRunMomentMs = 250;
// How long a cancelled run's plug-in has to end by itself before its runner is ended.
inline constexpr uint32_t kFilterRunCancelGraceMs = 250;
// The runner's longest silence before its run ends as failed, unless the user's preferences
// say otherwise (Filters / RunnerSilenceSeconds; 0: never).
inline constexpr uint32_t kFilterRunnerSilenceSeconds = 60;
uint32_t FilterRunnerSilenceMs();

// The command that starts a runner: by default the program folder's kolvane-filter-runner
// alone. Tests put an emulator in front of it, or start a runner of their own; empty puts the
// default back. The runner's own arguments follow it.
void SetFilterRunnerCommand(std::vector<std::string> command);
std::vector<std::string> FilterRunnerCommand();
// The next runner started tells stderr what the system lacks, as the program's first does.
void RequestFilterRunnerNotes();

// Called once per pass of the waiting loop; tests drive Escape and the clock from here.
void SetFilterRunWatch(std::function<void()> watch);
