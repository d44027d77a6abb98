#include "platform/SessionEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

namespace plat {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
// Read by the handler: only a plain integer, set before the handlers are installed.
volatile sig_atomic_t gWriteEnd = -1;
int gReadEnd = -1;
struct sigaction gPrevious[2];
std::thread gReader;
MessageQueue* gQueue = nullptr;
std::atomic<bool> gSignalled{false};

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // A full pipe already holds an end that has not been taken; nothing more to say.
  const ssize_t written = ::write(gWriteEnd, &byte, 1);
  (void)written;
  errno = saved;
}

void ReadEnds(int readEnd, MessageQueue* queue) {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(readEnd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    // The write end closed: the watch is over once what was written has been posted.
    if (n <= 0) return;
    gSignalled.store(true);
    Message end;
    end.id = msg::EndSession;
    end.w = byte;
    end.l = 1;
    queue->Post(std::move(end));
  }
}

// Closing the write end lets the reader end; it is joined before the read end goes.
void EndReader() {
  const int writeEnd = gWriteEnd;
  gWriteEnd = -1;
  if (writeEnd >= 0) ::close(writeEnd);
  if (gReader.joinable()) gReader.join();
  if (gReadEnd >= 0) ::close(gReadEnd);
  gReadEnd = -1;
}

}  // namespace

bool StartSessionEndWatch(MessageQueue& queue) {
  StopSessionEndWatch();
  gSignalled.store(false);
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  // The handler must never block; the reader waits.
  if (::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  gReadEnd = ends[0];
  gWriteEnd = ends[1];
  gQueue = &queue;
  try {
    gReader = std::thread(ReadEnds, gReadEnd, gQueue);
  } catch (const std::system_error&) {
    EndReader();
    gQueue = nullptr;
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < 2; ++i) {
    if (::sigaction(kEndSignals[i], &action, &gPrevious[i]) != 0) {
      for (size_t j = 0; j < i; ++j) (void)::sigaction(kEndSignals[j], &gPrevious[j], nullptr);
      EndReader();
      gQueue = nullptr;
      return false;
    }
  }
  return true;
}

void StopSessionEndWatch() {
  if (gQueue == nullptr) return;
  for (size_t i = 0; i < 2; ++i) (void)::sigaction(kEndSignals[i], &gPrevious[i], nullptr);
  EndReader();
  gQueue = nullptr;
}

bool SessionEndWatched() { return gQueue != nullptr; }

bool SessionEndSignalled() { return gSignalled.load(); }

}  // namespace plat
