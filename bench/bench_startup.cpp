// Start-up to the first frame of the canvas: the GTK program this tree built, started on an X
// server of the benchmark's own (Xvfb) with a fresh home each time, timed from just before exec
// to the first capture in which the middle third of its first large window differs from that
// window's blank background. A program that exits before that frame ends its run at once and
// is reported with its exit status. A peer program is timed the same way, alternating with it,
// when KOLVANE_STARTUP_PEER names its command line (words separated by blanks); without one the
// program's own runs and median stand alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
// The X headers last: their macros break what is included after them.
// clang-format off
#include "ProgramOnX.h"
// clang-format on

namespace {

using benchx::End;
using benchx::Now;
using benchx::Spawn;

constexpr int kTimedStarts = 10;
constexpr double kLimitSeconds = 30.0;

// How a start ended that showed no frame.
struct StartEnd {
  bool exited = false;
  int status = 0;  // waitpid's, when it exited
};

std::string Describe(const StartEnd& end) {
  if (!end.exited) return "no first frame within the time limit";
  if (WIFEXITED(end.status))
    return "the program exited with status " + std::to_string(WEXITSTATUS(end.status)) +
           " before its first frame";
  if (WIFSIGNALED(end.status))
    return "the program ended by signal " + std::to_string(WTERMSIG(end.status)) +
           " before its first frame";
  return "the program ended before its first frame";
}

// Seconds from exec to the first frame of the canvas; a negative value when none came, with how
// the start ended in `end`.
double TimeStart(Display* display, const std::vector<std::string>& command, bool warm,
                 StartEnd* end = nullptr) {
  char pattern[] = "/tmp/kv-startup-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return -1.0;
  const std::string home = pattern;
  const std::vector<std::string> env = benchx::FreshHomeEnvironment(home);
  const double start = Now();
  const pid_t pid = Spawn(command, env);
  double seen = -1.0;
  Window window = 0;
  int w = 0, h = 0;
  uint32_t blank = 0;
  bool haveBlank = false;
  bool exited = false;
  int status = 0;
  while (pid > 0 && Now() - start < kLimitSeconds && seen < 0) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    if (window == 0) {
      XWindowAttributes a{};
      window = benchx::FirstWindow(display, pid, &a);
      w = a.width;
      h = a.height;
    }
    if (window != 0) {
      XImage* image = XGetImage(display, window, w / 3, h / 3, static_cast<unsigned>(w / 3),
                                static_cast<unsigned>(h / 3), AllPlanes, ZPixmap);
      if (image != nullptr) {
        // The window's blank background is what its middle shows first.
        const uint32_t first = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
        if (!haveBlank) {
          blank = first;
          haveBlank = true;
        }
        for (int y = 0; y < image->height && seen < 0; y += 4)
          for (int x = 0; x < image->width && seen < 0; x += 4)
            if ((static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu) != blank) seen = Now();
        XDestroyImage(image);
      }
    }
    if (seen < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!exited) End(pid);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  (void)warm;
  if (end) *end = {exited || pid <= 0, pid <= 0 ? 127 << 8 : status};
  return seen < 0 ? -1.0 : seen - start;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1.0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

void BM_StartupToFirstCanvasFrame(benchmark::State& state) {
#ifndef KOLVANE_STARTUP_PROGRAM
  state.SkipWithError("this tree built the program without its GTK backend (KOLVANE_GUI=OFF)");
  return;
#else
  benchx::Server server;
  if (!server.Start("1600x1000x24")) {
    state.SkipWithError("no X server");
    return;
  }
  XSetErrorHandler(benchx::IgnoreErrors);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("no display");
    return;
  }
  const std::vector<std::string> ours{KOLVANE_STARTUP_PROGRAM};
  const char* peerText = std::getenv("KOLVANE_STARTUP_PEER");
  const std::vector<std::string> peer =
      peerText != nullptr ? Words(peerText) : std::vector<std::string>{};
  for (auto _ : state) {
    // One untimed start of each warms the file cache; a program that cannot show its first
    // frame there is not timed ten times more.
    StartEnd end;
    if (TimeStart(display, ours, true, &end) < 0) {
      state.SkipWithError(Describe(end).c_str());
      break;
    }
    if (!peer.empty()) (void)TimeStart(display, peer, true);
    std::vector<double> mine, theirs;
    for (int i = 0; i < kTimedStarts; ++i) {
      const double a = TimeStart(display, ours, false, &end);
      if (a >= 0)
        std::fprintf(stderr, "run %d: Kolvane %.1f ms\n", i + 1, a * 1000.0);
      else
        std::fprintf(stderr, "run %d: Kolvane: %s\n", i + 1, Describe(end).c_str());
      if (a >= 0) mine.push_back(a);
      if (!peer.empty()) {
        const double b = TimeStart(display, peer, false);
        std::fprintf(stderr, "run %d: peer %.1f ms\n", i + 1, b * 1000.0);
        if (b >= 0) theirs.push_back(b);
      }
    }
    if (mine.empty()) {
      state.SkipWithError("no start of the program showed its first frame");
      break;
    }
    const double m = Median(mine);
    state.SetIterationTime(m);
    state.counters["kolvane_median_ms"] = m * 1000.0;
    state.counters["kolvane_runs"] = static_cast<double>(mine.size());
    if (!peer.empty()) {
      const double p = Median(theirs);
      state.counters["peer_median_ms"] = p * 1000.0;
      state.counters["ratio"] = p > 0 ? m / p : 0.0;
    }
  }
  XCloseDisplay(display);
#endif
}
BENCHMARK(BM_StartupToFirstCanvasFrame)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
