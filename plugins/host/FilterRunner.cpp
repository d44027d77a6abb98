#include "plugins/host/FilterRunner.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "plugins/host/FilterRunSession.h"

namespace {

// A runner that takes no part of a reply for this long has stopped reading.
constexpr uint32_t kWriteDeadlineMs = 5000;
constexpr size_t kReadPerPass = 1u << 20;
constexpr uint32_t kLossWaitMs = 100;

// The first runner of the program's life tells stderr what the system lacks; the rest would
// only repeat it.
std::atomic<bool> gNotesGiven{false};

std::string TemporaryRoot() {
  const char* tmp = ::getenv("TMPDIR");
  return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void RequestFilterRunnerNotes() { gNotesGiven = false; }

RunnerSocket::~RunnerSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool RunnerSocket::Write(const runnerproto::Record& r, const std::vector<uint8_t>& payload,
                         int descriptor) {
  runnerproto::Record out = r;
  out.payloadBytes = static_cast<uint32_t>(payload.size());
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(out, head);
  return WriteAll(head, sizeof head, descriptor) &&
         (payload.empty() || WriteAll(payload.data(), payload.size(), -1));
}

bool RunnerSocket::Fill(bool* drained) {
  *drained = false;
  uint8_t chunk[65536];
  for (size_t taken = 0; taken < kReadPerPass;) {
    // A descriptor the runner sends along is dropped by the system: no control buffer.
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

bool RunnerSocket::WriteAll(const uint8_t* p, size_t n, int descriptor) {
  // The real clock: a test's manual clock must not hold a stuck runner's write open.
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteDeadlineMs);
  while (n > 0) {
    iovec io{const_cast<uint8_t*>(p), n};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (descriptor >= 0) {
      // With the first byte that goes; the rest follows without it.
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&message);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
    }
    const ssize_t w = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      descriptor = -1;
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

FilterRunner::~FilterRunner() { Release(); }

FilterRunner::Readiness FilterRunner::Ready(const std::string& module) {
  // A runner of another command (a test's) or of another module is not the one asked for.
  if (socket_ && (command_ != FilterRunnerCommand() || module != module_ || !StillThere()))
    Release();
  if (socket_) return Readiness::kReady;
  if (!Start(module)) {
    Release();
    return Readiness::kNotStarted;
  }
  return Readiness::kReady;
}

bool FilterRunner::Start(const std::string& module) {
  // Not even the program's own runner may trace it or open its memory: where the kernel cannot
  // keep the runner from that, this does.
  plat::ProtectProcessMemory();
  std::string folder = TemporaryRoot() + "/kolvane-filter-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return false;
  temporary_ = folder;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  socket_ = std::make_unique<RunnerSocket>(pair[0]);
  command_ = FilterRunnerCommand();
  module_ = module;
  std::vector<std::string> argv = command_;
  argv.insert(argv.end(), {"--parent", std::to_string(::getpid()), "--read", FolderOf(module),
                           "--temp", temporary_});
  if (!gNotesGiven.exchange(true)) argv.push_back("--notes");
  const bool started = child_.Start(argv, {pair[1]});
  ::close(pair[1]);
  if (started) ++starts_;
  return started;
}

void FilterRunner::NoteReady() {
  ready_ = true;
  aloneThreads_ = child_.Threads();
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

void FilterRunner::Keep() {
  // A thread or a process of the plug-in's still running could reach the next run.
  if (socket_ && socket_->inbox.Pending() == 0 && ready_ && child_.Alone(aloneThreads_)) {
    served_ = true;
    return;
  }
  Release();
}

void FilterRunner::Release() {
  // Ended before its socket closes: a runner that saw its end of the socket close would leave by
  // itself first, and what it had taken in below it (a daemon) would go to the system unseen.
  child_.Kill();
  socket_.reset();
  served_ = false;
  ready_ = false;
  aloneThreads_ = 0;
  module_.clear();
  if (!temporary_.empty()) {
    // The plug-in's files, and links it made, not what they point at.
    std::error_code ignored;
    (void)std::filesystem::remove_all(temporary_, ignored);
    temporary_.clear();
  }
}
