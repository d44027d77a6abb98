#include "plugins/host/FilterRunner.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "plugins/host/FilterRunSession.h"

namespace {

// A runner that takes no part of a reply for this long has stopped reading.
constexpr uint32_t kWriteDeadlineMs = 5000;
constexpr size_t kReadPerPass = 1u << 20;
constexpr uint32_t kLossWaitMs = 100;

}  // namespace

RunnerSocket::~RunnerSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool RunnerSocket::Write(const runnerproto::Record& r, const std::vector<uint8_t>& payload) {
  runnerproto::Record out = r;
  out.payloadBytes = static_cast<uint32_t>(payload.size());
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(out, head);
  return WriteAll(head, sizeof head) &&
         (payload.empty() || WriteAll(payload.data(), payload.size()));
}

bool RunnerSocket::Fill(bool* drained) {
  *drained = false;
  uint8_t chunk[65536];
  for (size_t taken = 0; taken < kReadPerPass;) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      inbox.Append(chunk, static_cast<size_t>(n));
      taken += static_cast<size_t>(n);
      // Less than asked for: the socket held no more, no second call needed to learn it.
      if (static_cast<size_t>(n) < sizeof chunk) {
        *drained = true;
        return true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    *drained = true;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

bool RunnerSocket::WriteAll(const uint8_t* p, size_t n) {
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

FilterRunner::~FilterRunner() {
  lentBytes_ = 0;
  Release();
}

uint8_t* FilterRunner::LendStartImage(int32_t width, int32_t height) {
  const runnerproto::Layout layout = runnerproto::MakeLayout(width, height, 1);
  if (layout.total == 0) return nullptr;
  lentBytes_ = 0;
  bool fresh = false;
  if (shared_.Data() && shared_.Size() < layout.total) {
    // The runner maps the grown block again when it reads the start.
    if (!shared_.Grow(layout.total)) Release();
    fresh = true;
  }
  if (!shared_.Data()) {
    if (!shared_.Create(layout.total)) return nullptr;
    fresh = true;
  }
  // The layer manager writes all of it next.
  if (fresh) shared_.Populate(layout.image, layout.input - layout.image);
  lentBytes_ = layout.input - layout.image;
  return shared_.Data() + layout.image;
}

void FilterRunner::EndLoan() {
  lentBytes_ = 0;
  imageLost_ = false;
  if (!socket_) shared_.Release();
}

FilterRunner::Readiness FilterRunner::Ready(uint64_t bytes) {
  freshMapping_ = false;
  // The run's starting image could not be kept: the run has nothing to start from.
  if (imageLost_) return Readiness::kNoMemory;
  // A runner of another command (a test's) is not the one asked for.
  if (socket_ && (command_ != FilterRunnerCommand() || !StillThere())) Release();
  if (socket_ && shared_.Size() < bytes) {
    // The runner maps the grown block again when it reads the start.
    if (shared_.Grow(bytes))
      freshMapping_ = true;
    else
      Release();
  }
  if (socket_) return Readiness::kReady;
  if (shared_.Data() && shared_.Size() >= bytes) {
    // Made for a lent starting image, or carried over with one from a runner that is gone.
  } else if (shared_.Data() && HoldsStartImage()) {
    return Readiness::kNoMemory;  // the image was lent for another size
  } else {
    if (!shared_.Create(bytes)) return Readiness::kNoMemory;
    freshMapping_ = true;
  }
  if (!Start()) {
    Release();
    return Readiness::kNotStarted;
  }
  return Readiness::kReady;
}

bool FilterRunner::Start() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  socket_ = std::make_unique<RunnerSocket>(pair[0]);
  command_ = FilterRunnerCommand();
  const bool started = child_.Start(command_, {pair[1], shared_.Descriptor()});
  ::close(pair[1]);
  if (started) ++starts_;
  return started;
}

bool FilterRunner::StillThere() {
  int code = 0;
  const plat::ChildState state = child_.Wait(0, &code);
  if (state != plat::ChildState::Running) {
    lostState_ = state;
    lostCode_ = code;
    return false;
  }
  // A waiting runner says nothing: anything to read, or its end closed, and it is not used.
  pollfd pfd{socket_->Fd(), POLLIN, 0};
  if (::poll(&pfd, 1, 0) == 0 && socket_->inbox.Pending() == 0) return true;
  child_.Kill();
  lostState_ = plat::ChildState::Signalled;
  lostCode_ = SIGKILL;
  return false;
}

void FilterRunner::NoteLoss() {
  int code = 0;
  const plat::ChildState state = child_.Wait(kLossWaitMs, &code);
  if (state == plat::ChildState::Running) return;
  lostState_ = state;
  lostCode_ = code;
}

void FilterRunner::Release() {
  socket_.reset();
  child_.Kill();
  served_ = false;
  if (!HoldsStartImage() || !shared_.Data()) {
    shared_.Release();
    return;
  }
  // A process the old runner left could still write the old block: the image goes to a new one.
  const uint64_t image = runnerproto::kHeaderBytes;
  std::vector<uint8_t> kept(shared_.Data() + image, shared_.Data() + image + lentBytes_);
  const uint64_t bytes = shared_.Size();
  shared_.Release();
  if (!shared_.Create(bytes)) {
    lentBytes_ = 0;
    imageLost_ = true;
    return;
  }
  std::memcpy(shared_.Data() + image, kept.data(), kept.size());
}
