#include "plugins/host/FilterRunSession.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "engine/layers/filter/FilterRequests.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "platform/Backend.h"
#include "platform/ChildProgram.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Process.h"
#include "plugins/host/FilterRunner.h"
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

uint32_t PixelBytes(const FilterLayerRequest& t) {
  return t.bufferImage && t.bufferImage->GetBitsPerPixel() == 24 ? 3u : 4u;
}

// The working image's rows into the mapping, tightly packed.
void CopyIn(const FilterLayerRequest& t, uint8_t* to) {
  CImageBase* image = t.bufferImage;
  if (!image || !image->GetPixels()) return;
  const size_t row = static_cast<size_t>(t.width) * PixelBytes(t);
  for (int32_t y = 0; y < t.height; ++y)
    std::memcpy(to + static_cast<size_t>(y) * row, image->GetPixels() + y * image->GetStride(),
                row);
}

// And back: rows, or when the runner switched to planes the planes as one block, which is how
// the layer manager reads a planar result.
void CopyOut(const FilterLayerRequest& t, const uint8_t* from, bool planar) {
  CImageBase* image = t.bufferImage;
  if (!image || !image->GetPixels()) return;
  const size_t w = static_cast<size_t>(t.width), h = static_cast<size_t>(t.height);
  if (planar) {
    std::memcpy(image->GetPixels(), from, w * h * 4);
    return;
  }
  const size_t row = w * PixelBytes(t);
  for (size_t y = 0; y < h; ++y)
    std::memcpy(image->GetPixels() + static_cast<int64_t>(y) * image->GetStride(), from + y * row,
                row);
}

}  // namespace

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
    switch (runner.Ready(layout.total)) {
      case FilterRunner::Readiness::kReady:
        break;
      case FilterRunner::Readiness::kNoMemory:
        end.kind = FilterRunEnd::kNoMemory;
        return end;
      case FilterRunner::Readiness::kNotStarted:
        return end;
    }
    // A kept runner that is gone before it says it has the start died while it waited: the
    // run goes to a new one.
    const bool kept = runner.Served();
    bool lostBeforeHello = false;
    end = Attempt(runner, setUp, payload, layout, &lostBeforeHello);
    if (!(lostBeforeHello && kept && attempt == 0)) return end;
  }
}

FilterRunEnd FilterRunSession::Attempt(FilterRunner& runner, const runnerproto::Record& setUp,
                                       const std::vector<uint8_t>& payload,
                                       const runnerproto::Layout& layout, bool* lostBeforeHello) {
  using namespace runnerproto;
  FilterRunEnd end;
  FilterLayerRequest& t = *target_;
  uint8_t* mapping = runner.Mapping();
  auto* abortFlag = reinterpret_cast<std::atomic<uint32_t>*>(mapping);
  abortFlag->store(0);
  if (runner.FreshMapping()) runner.Populate(layout.image, layout.input - layout.image);
  // A starting image the layer manager made in the mapping is there already.
  if (!runner.HoldsStartImage()) CopyIn(t, mapping + layout.image);

  RunnerSocket& channel = runner.Socket();
  plat::ChildProgram& child = runner.Child();
  RunnerRunShape shape;
  shape.layerIndex = t.layerIndex;
  shape.width = t.width;
  shape.height = t.height;
  shape.channels = t.bitsPerChannel > 0 ? t.bitsPerPixel / t.bitsPerChannel : 4;
  shape.sampleBytes = t.bitsPerChannel == 16 ? 2u : 1u;
  RunnerRequestServer server(sender_, shape, mapping, layout);
  server.onProgress = onProgress;
  server.imageBuffer = imageBuffer;
  server.maskBuffer = maskBuffer;

  bool escaped = false;
  uint32_t escapedAt = 0;
  bool done = false, exited = false;
  bool failed = !channel.Write(setUp, payload);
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
    if (!escaped && EscapePressed()) {
      escaped = true;
      escapedAt = plat::MilliClock();
      abortFlag->store(1);
      if (onAbort) onAbort();
    }
    if (escaped && plat::MilliClock() - escapedAt >= kRunnerEscapeGraceMs) {
      runner.EndLoan();  // nothing runs again from this start
      runner.Release();
      end.kind = FilterRunEnd::kKilledAfterEscape;
      return end;
    }
    if (CAppBase* app = GetApp()) (void)app->TickOnce();
    if (gWatch) gWatch();
  }
  if (failed) {
    *lostBeforeHello = !server.SaidHello();
    if (*lostBeforeHello && runner.Served())
      runner.NoteLoss();  // the run goes to a new runner, its starting image with it
    else
      runner.EndLoan();
    runner.Release();
    end.kind = FilterRunEnd::kFailed;
    return end;
  }
  end.kind = FilterRunEnd::kFinished;
  end.done = server.Done();
  end.errorText = server.ErrorText();
  end.hasParameters = server.HasParameters();
  end.parameters = server.Parameters();
  CopyOut(t, mapping + layout.image, end.done.values[kDonePlanar] != 0);
  // Anything sent after the end belongs to no run: such a runner is not kept.
  if (channel.inbox.Pending() == 0)
    runner.Keep();
  else
    runner.Release();
  return end;
}
