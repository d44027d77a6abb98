#include "plugins/host/FilterRunSession.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "engine/layers/filter/FilterRequests.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"
#include "platform/ChildProgram.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"
#include "plugins/host/FilterRunner.h"
#include "plugins/host/FilterWorkingImage.h"
#include "plugins/host/RunnerRequests.h"

namespace {

using runnerproto::Record;

std::vector<std::string> gRunnerCommand;
std::function<void()> gWatch;

constexpr uint32_t kKeyDown = 0x100;

std::string ProgramFolderRunner() {
  std::string self = plat::ExecutablePath();
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "kolvane-filter-runner";
  return self.substr(0, slash + 1) + "kolvane-filter-runner";
}

// Escape held, or a key-down Escape waiting in the queue (taken out of it). The system's ready
// events are taken in first: an application tick does not, and a real key press would never
// reach the queue while a filter runs.
bool EscapePressed() {
  plat::Backend* backend = plat::ActiveBackend();
  if (!backend) return false;
  plat::Message m;
  const bool keyDown = backend->PeekMessage(m, 0, kKeyDown, kKeyDown, false);
  if (backend->IsKeyDown(plat::vk::Escape)) return true;
  if (keyDown && m.w == plat::vk::Escape)
    return backend->PeekMessage(m, 0, kKeyDown, kKeyDown, true);
  return false;
}

// The input of the run's progress pane reaches it (its Cancel button, its keys); every other
// window's waits in the queue.
void ServeInput(plat::WindowId window) {
  plat::Backend* backend = plat::ActiveBackend();
  if (!backend || window == 0) return;
  plat::Message m;
  for (int i = 0; i < 64 && backend->PeekMessage(m, window, 0, 0xFFFFFFFFu, true); ++i)
    (void)CWinWindow::DispatchWindowMessage(m);
}

// What the run's end must carry back: made afresh for each run, so that a plug-in cannot know
// it from an earlier one.
uint64_t RunToken() {
  uint64_t token = 0;
  if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token))
    token = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return token;
}

}  // namespace

uint32_t FilterRunnerSilenceMs() {
  uint32_t seconds = kFilterRunnerSilenceSeconds;
  (void)plat::GetPreferenceU32(plat::PreferenceScope::User, "Filters", "RunnerSilenceSeconds",
                               seconds);
  // A day at most: beyond it the setting means never.
  return seconds > 86400u ? 0u : seconds * 1000u;
}

void SetFilterRunnerCommand(std::vector<std::string> command) {
  gRunnerCommand = std::move(command);
}

std::vector<std::string> FilterRunnerCommand() {
  if (gRunnerCommand.empty()) return {ProgramFolderRunner()};
  return gRunnerCommand;
}

void SetFilterRunWatch(std::function<void()> watch) { gWatch = std::move(watch); }

FilterRunSession::FilterRunSession(gCCmdTarget* sender, FilterLayerRequest* target,
                                   FilterRunner* runner)
    : sender_(sender), target_(target), runner_(runner) {}

FilterRunEnd FilterRunSession::Run(const FilterRunStart& start) {
  FilterRunEnd end;
  FilterLayerRequest& t = *target_;
  const uint32_t sampleBytes = t.bitsPerChannel == 16 ? 2u : 1u;
  const runnerproto::Layout layout = runnerproto::MakeLayout(t.width, t.height, sampleBytes);
  if (layout.total == 0 || !t.bufferImage) {
    end.kind = FilterRunEnd::kNoMemory;
    return end;
  }
  using namespace runnerproto;
  if (start.module.size() > kMaxPathBytes || start.entry.size() > kMaxNameBytes ||
      start.name.size() > kMaxNameBytes)
    return end;
  Record setUp;
  setUp.kind = kStart;
  setUp.SetSigned(kStartWidth, t.width);
  setUp.SetSigned(kStartHeight, t.height);
  setUp.SetSigned(kStartBitsPerPixel, t.bitsPerPixel);
  setUp.SetSigned(kStartBitsPerChannel, t.bitsPerChannel);
  setUp.SetSigned(kStartSelection, t.selectionFlag);
  setUp.SetSigned(kStartCase, start.filterCase);
  setUp.values[kStartFlags] = start.flags;
  // Whole pixels per inch: times 65536 is exact.
  setUp.values[kStartResolution] = static_cast<uint32_t>(t.resolution) << 16;
  setUp.values[kStartForeground] = t.colour;
  setUp.values[kStartBackground] = t.paperColour;
  setUp.values[kStartWindow] = start.window;
  setUp.values[kStartParameters] = start.hasParameters ? 1u : 0u;
  setUp.values[kStartPathBytes] = static_cast<uint32_t>(start.module.size());
  setUp.values[kStartEntryBytes] = static_cast<uint32_t>(start.entry.size());
  setUp.values[kStartNameBytes] = static_cast<uint32_t>(start.name.size());
  setUp.SetSigned(kStartLayer, t.layerIndex);
  std::vector<uint8_t> payload;
  for (const std::string* s : {&start.module, &start.entry, &start.name})
    payload.insert(payload.end(), s->begin(), s->end());
  payload.insert(payload.end(), start.parameters.begin(), start.parameters.end());
  if (payload.size() > kMaxPayload) return end;

  FilterRunner own;
  FilterRunner& runner = runner_ ? *runner_ : own;
  for (int attempt = 0;; ++attempt) {
    if (runner.Ready(start.module) != FilterRunner::Readiness::kReady) return end;
    // A kept runner that is gone before it says it has the start died while it waited: the
    // run goes to a new one.
    const bool kept = runner.Served();
    bool lostBeforeHello = false;
    end = Attempt(runner, setUp, payload, layout, &lostBeforeHello);
    if (!(lostBeforeHello && kept && attempt == 0)) return end;
  }
}

bool FilterRunSession::CancelAsked() {
  return EscapePressed() || (cancelRequested && cancelRequested());
}

FilterRunEnd FilterRunSession::Attempt(FilterRunner& runner, Record setUp,
                                       const std::vector<uint8_t>& payload,
                                       const runnerproto::Layout& layout, bool* lostBeforeHello) {
  using namespace runnerproto;
  FilterRunEnd end;
  FilterLayerRequest& t = *target_;
  // The run's own memory: no runner before this one has mapped it, and none after will.
  plat::SharedMemory block;
  if (!block.Create(layout.total)) {
    runner.Release();
    end.kind = FilterRunEnd::kNoMemory;
    return end;
  }
  block.Populate(layout.image, layout.input - layout.image);
  uint8_t* mapping = block.Data();
  auto* abortFlag = reinterpret_cast<std::atomic<uint32_t>*>(mapping);
  RunnerRunShape shape;
  shape.layerIndex = t.layerIndex;
  shape.width = t.width;
  shape.height = t.height;
  shape.channels = t.bitsPerChannel > 0 ? t.bitsPerPixel / t.bitsPerChannel : 4;
  shape.sampleBytes = t.bitsPerChannel == 16 ? 2u : 1u;
  FilterWorkingImage working(t.bufferImage, t.width, t.height, shape.channels,
                             (setUp.values[kStartFlags] & kFlagInitialise) != 0);
  working.CopyTo(mapping + layout.image);
  const uint64_t token = RunToken();
  setUp.values[kStartToken] = static_cast<uint32_t>(token);
  setUp.values[kStartToken2] = static_cast<uint32_t>(token >> 32);

  RunnerSocket& channel = runner.Socket();
  plat::ChildProgram& child = runner.Child();
  RunnerRequestServer server(sender_, shape, mapping, layout);
  server.onProgress = onProgress;
  server.imageBuffer = imageBuffer;
  server.maskBuffer = maskBuffer;
  server.working = &working;
  server.token = token;

  const uint32_t silence = FilterRunnerSilenceMs();
  const uint32_t began = plat::MilliClock();
  uint32_t lastHeard = began;
  bool longNoted = false;
  bool cancelling = false;
  uint32_t cancelledAt = 0;
  bool done = false, exited = false;
  // A new runner first says it is ready; the start goes to it then.
  bool failed = runner.SaidReady() && !channel.Write(setUp, payload, block.Descriptor());
  Record request, reply;
  std::vector<uint8_t> in, out;
  while (!done && !failed) {
    pollfd pfd{channel.Fd(), POLLIN, 0};
    (void)::poll(&pfd, 1, 2);
    bool drained = false;
    const bool open = channel.Fill(&drained);
    bool bad = false, heard = false;
    while (!done && !failed && channel.inbox.Next(&request, &in, &bad)) {
      heard = true;
      lastHeard = plat::MilliClock();
      if (!runner.SaidReady()) {
        if (request.kind != kReady || request.values[0] != kVersion || !in.empty()) {
          failed = true;
          break;
        }
        runner.NoteReady();
        failed = !channel.Write(setUp, payload, block.Descriptor());
        continue;
      }
      switch (server.Handle(request, in, &reply, &out)) {
        case RunnerRequestServer::Answer::kReply:
          failed = !channel.Write(reply, out);
          break;
        case RunnerRequestServer::Answer::kNoReply:
          break;
        case RunnerRequestServer::Answer::kDone:
          done = true;
          break;
        case RunnerRequestServer::Answer::kRefused:
          failed = true;
          break;
      }
    }
    // A runner that ended had sent all it would before this pass read the socket; its socket
    // may live on in a process the plug-in started.
    if (bad || (!open && !done) || (exited && drained && !done)) failed = true;
    if (done || failed) break;
    // A runner that was just heard from is there: only a quiet pass asks the system.
    if (!heard) exited = child.Wait(0) != plat::ChildState::Running;
    const uint32_t now = plat::MilliClock();
    if (!cancelling && CancelAsked()) {
      // The abort flag lets a plug-in that looks at it end its run as it should (its finish
      // call); one that does not is not waited for beyond a moment.
      cancelling = true;
      cancelledAt = now;
      abortFlag->store(1);
      if (onAbort) onAbort();
    }
    if (cancelling && now - cancelledAt >= kFilterRunCancelGraceMs) {
      runner.Release();
      end.kind = FilterRunEnd::kCancelled;
      return end;
    }
    if (silence != 0 && now - lastHeard >= silence) {
      runner.Release();
      end.kind = FilterRunEnd::kNoAnswer;
      return end;
    }
    if (!longNoted && now - began >= kFilterRunMomentMs) {
      longNoted = true;
      if (onLong) onLong();
    }
    if (CAppBase* app = GetApp()) (void)app->TickOnce();
    if (inputWindow) ServeInput(inputWindow());
    if (gWatch) gWatch();
  }
  if (failed) {
    *lostBeforeHello = !server.SaidHello();
    if (*lostBeforeHello && runner.Served()) runner.NoteLoss();
    runner.Release();
    end.kind = FilterRunEnd::kFailed;
    return end;
  }
  end.kind = FilterRunEnd::kFinished;
  end.done = server.Done();
  end.errorText = server.ErrorText();
  end.hasParameters = server.HasParameters();
  end.parameters = server.Parameters();
  end.refused = server.Refused();
  end.planar = working.Planar();
  // Anything sent after the end belongs to no run: such a runner is not kept, nor one that
  // left a thread or a process running.
  runner.Keep();
  return end;
}
