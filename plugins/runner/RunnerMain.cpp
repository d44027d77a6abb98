// kolvane-filter-runner: runs filters of plug-in modules for the program, one run at a time, in
// a process of its own so that a plug-in that crashes, scribbles or hangs takes only this
// process with it. The program starts it with the socket as descriptor 3 and hands it each
// run's memory with the run's start; it keeps the runner between runs of one module while
// nothing of a run outlives it.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"
#include "plugins/runner/RunnerChannel.h"
#include "plugins/runner/RunnerConfine.h"
#include "plugins/runner/RunnerFilter.h"
#include "plugins/runner/RunnerServices.h"

#if defined(__SANITIZE_ADDRESS__)
// A plug-in that crashes ends the runner by its signal, as it would in a build without the
// sanitizer, instead of a report and an exit status.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0";
}
#endif

namespace {

using runnerproto::Record;

// The start record's texts: each length must lie inside what is left of the payload.
bool TakeText(const std::vector<uint8_t>& payload, size_t* at, uint32_t bytes, uint32_t limit,
              std::string* out) {
  if (bytes > limit || bytes > payload.size() - *at) return false;
  out->assign(reinterpret_cast<const char*>(payload.data() + *at), bytes);
  *at += bytes;
  return out->find('\0') == std::string::npos;
}

bool ReadSetUp(const Record& r, const std::vector<uint8_t>& payload, runner::RunSetUp* s) {
  using namespace runnerproto;
  s->width = r.Signed(kStartWidth);
  s->height = r.Signed(kStartHeight);
  s->bitsPerPixel = r.Signed(kStartBitsPerPixel);
  s->bitsPerChannel = r.Signed(kStartBitsPerChannel);
  s->selection = r.Signed(kStartSelection);
  s->filterCase = r.Signed(kStartCase);
  s->flags = r.values[kStartFlags];
  s->resolution = r.Signed(kStartResolution);
  s->foreground = r.values[kStartForeground];
  s->background = r.values[kStartBackground];
  s->window = r.values[kStartWindow];
  s->hasParameters = r.values[kStartParameters] != 0;
  s->layerIndex = r.Signed(kStartLayer);
  size_t at = 0;
  if (!TakeText(payload, &at, r.values[kStartPathBytes], kMaxPathBytes, &s->module) ||
      !TakeText(payload, &at, r.values[kStartEntryBytes], kMaxNameBytes, &s->entry) ||
      !TakeText(payload, &at, r.values[kStartNameBytes], kMaxNameBytes, &s->name))
    return false;
  s->parameters.assign(payload.begin() + static_cast<std::ptrdiff_t>(at), payload.end());
  return s->width >= 1 && s->height >= 1 && s->bitsPerChannel >= 8;
}

// Children of the plug-in that have ended, and orphans that came to the runner and ended, are
// let go of: the program finds the runner alone only without them.
void ReapEnded() {
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  runner::ConfineSetUp confine;
  if (!runner::ParseConfineArguments(argc, argv, &confine)) return 2;
  runner::Confine(confine);
  Record ready;
  ready.kind = runnerproto::kReady;
  ready.values[0] = runnerproto::kVersion;
  runner::Send(ready);
  // One run after another until the program closes the socket. Each start is answered with a
  // hello before anything else: the program learns that this runner is there for the run.
  for (;;) {
    std::vector<uint8_t> payload;
    int block = -1;
    const Record start = runner::Receive(&payload, &block);
    Record hello;
    hello.kind = runnerproto::kHello;
    hello.values[0] = runnerproto::kVersion;
    runner::Send(hello);
    runner::RunSetUp setUp;
    if (start.kind != runnerproto::kStart || !ReadSetUp(start, payload, &setUp)) runner::Leave(4);
    const runnerproto::Layout layout =
        runnerproto::MakeLayout(setUp.width, setUp.height, setUp.bitsPerChannel == 16 ? 2u : 1u);
    if (layout.total == 0) runner::Leave(4);
    uint8_t* mapping = runner::MapRunBlock(block, layout.total, layout.input);
    if (!mapping) runner::Leave(5);

    runner::InstallRunnerServices(mapping, layout);
    runner::FilterSession session(setUp, mapping, layout);
    const runner::RunOutcome outcome = session.Run();
    ReapEnded();
    // The parameters first, the end after: the program takes no end without them.
    Record params;
    params.kind = runnerproto::kParameters;
    params.values[0] = outcome.keepParameters ? 1u : 0u;
    runner::Send(params, outcome.parameters.data(),
                 static_cast<uint32_t>(outcome.parameters.size()));
    Record done;
    done.kind = runnerproto::kDone;
    done.SetSigned(runnerproto::kDoneStatus, outcome.status);
    done.values[runnerproto::kDoneReport] = outcome.report ? 1u : 0u;
    done.SetSigned(runnerproto::kDoneResult, outcome.result);
    done.values[runnerproto::kDoneAutoMask] = session.FilterRecord().autoMask;
    done.values[runnerproto::kDoneAbort] = session.Aborted() ? 1u : 0u;
    done.values[runnerproto::kDoneFreeParams] = outcome.freeParameters ? 1u : 0u;
    done.values[runnerproto::kDoneToken] = start.values[runnerproto::kStartToken];
    done.values[runnerproto::kDoneToken2] = start.values[runnerproto::kStartToken2];
    runner::InstallRunnerServices(nullptr, layout);
    runner::UnmapRunBlock();
    runner::Send(done, outcome.errorText.data(), static_cast<uint32_t>(outcome.errorText.size()));
  }
}
