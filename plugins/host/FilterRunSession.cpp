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
#include "platform/SharedMemory.h"
#include "plugins/host/RunnerRequests.h"

namespace {

using runnerproto::Record;

std::vector<std::string> gRunnerCommand;
std::function<void()> gWatch;

constexpr uint32_t kKeyDown = 0x100;
// A runner that takes no part of a reply for this long has stopped reading.
constexpr uint32_t kWriteDeadlineMs = 5000;
constexpr uint32_t kExitWaitMs = 2000;
constexpr size_t kReadPerPass = 1u << 20;

class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}
  ~Channel() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const { return fd_; }

  bool Write(const Record& r, const std::vector<uint8_t>& payload) {
    Record out = r;
    out.payloadBytes = static_cast<uint32_t>(payload.size());
    uint8_t head[runnerproto::kRecordBytes];
    runnerproto::Encode(out, head);
    return WriteAll(head, sizeof head) &&
           (payload.empty() || WriteAll(payload.data(), payload.size()));
  }

  // Reads what is there, at most a pass's share, so that a runner that floods is held back by
  // the socket; false once the runner's end is closed or broken. `drained`: nothing more was
  // waiting.
  bool Fill(bool* drained) {
    *drained = false;
    uint8_t chunk[65536];
    for (size_t taken = 0; taken < kReadPerPass;) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) {
        inbox.Append(chunk, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      *drained = true;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
  }

  RunnerInbox inbox;

 private:
  bool WriteAll(const uint8_t* p, size_t n) {
    // The real clock: a test's manual clock must not hold a stuck runner's write open.
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteDeadlineMs);
    while (n > 0) {
      const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        p += w;
        n -= static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        pollfd pfd{fd_, POLLOUT, 0};
        (void)::poll(&pfd, 1, 10);
        continue;
      }
      return false;
    }
    return true;
  }

  int fd_;
};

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

FilterRunSession::FilterRunSession(gCCmdTarget* sender, FilterLayerRequest* target)
    : sender_(sender), target_(target) {}

FilterRunEnd FilterRunSession::Run(const FilterRunStart& start) {
  FilterRunEnd end;
  FilterLayerRequest& t = *target_;
  const uint32_t sampleBytes = t.bitsPerChannel == 16 ? 2u : 1u;
  const runnerproto::Layout layout = runnerproto::MakeLayout(t.width, t.height, sampleBytes);
  plat::SharedMemory shared;
  if (layout.total == 0 || !t.bufferImage || !shared.Create(layout.total)) {
    end.kind = FilterRunEnd::kNoMemory;
    return end;
  }
  uint8_t* mapping = shared.Data();
  auto* abortFlag = reinterpret_cast<std::atomic<uint32_t>*>(mapping);
  shared.Populate(layout.image, layout.input - layout.image);
  CopyIn(t, mapping + layout.image);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return end;
  Channel channel(pair[0]);
  const std::vector<std::string> argv = FilterRunnerCommand();
  plat::ChildProgram child;
  const bool started = child.Start(argv, {pair[1], shared.Descriptor()});
  ::close(pair[1]);
  if (!started) return end;

  Record setUp;
  setUp.kind = runnerproto::kStart;
  using namespace runnerproto;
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
  if (start.module.size() > kMaxPathBytes || start.entry.size() > kMaxNameBytes ||
      start.name.size() > kMaxNameBytes || payload.size() > kMaxPayload ||
      !channel.Write(setUp, payload))
    return end;

  RunnerRunShape shape;
  shape.layerIndex = t.layerIndex;
  shape.width = t.width;
  shape.height = t.height;
  shape.channels = t.bitsPerChannel > 0 ? t.bitsPerPixel / t.bitsPerChannel : 4;
  shape.sampleBytes = sampleBytes;
  RunnerRequestServer server(sender_, shape, mapping, layout);
  server.onProgress = onProgress;
  server.imageBuffer = imageBuffer;
  server.maskBuffer = maskBuffer;

  bool escaped = false;
  uint32_t escapedAt = 0;
  bool done = false, failed = false, exited = false;
  Record request, reply;
  std::vector<uint8_t> in, out;
  while (!done && !failed) {
    pollfd pfd{channel.Fd(), POLLIN, 0};
    (void)::poll(&pfd, 1, 2);
    bool drained = false;
    const bool open = channel.Fill(&drained);
    bool bad = false;
    while (!done && !failed && channel.inbox.Next(&request, &in, &bad)) {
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
    exited = child.Wait(0) != plat::ChildState::Running;
    if (!escaped && EscapePressed()) {
      escaped = true;
      escapedAt = plat::MilliClock();
      abortFlag->store(1);
      if (onAbort) onAbort();
    }
    if (escaped && plat::MilliClock() - escapedAt >= kRunnerEscapeGraceMs) {
      child.Kill();
      end.kind = FilterRunEnd::kKilledAfterEscape;
      return end;
    }
    if (CAppBase* app = GetApp()) (void)app->TickOnce();
    if (gWatch) gWatch();
  }
  if (failed) {
    child.Kill();
    end.kind = FilterRunEnd::kFailed;
    return end;
  }
  if (!exited && child.Wait(kExitWaitMs) == plat::ChildState::Running) child.Kill();
  end.kind = FilterRunEnd::kFinished;
  end.done = server.Done();
  end.errorText = server.ErrorText();
  end.hasParameters = server.HasParameters();
  end.parameters = server.Parameters();
  CopyOut(t, mapping + layout.image, end.done.values[kDonePlanar] != 0);
  return end;
}
