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
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

extern char** environ;

namespace {

constexpr int kTimedStarts = 10;
constexpr double kLimitSeconds = 30.0;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  std::vector<std::string> args = words;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  (void)::waitpid(pid, &status, 0);
}

// The server, started once; DISPLAY names it.
struct Server {
  pid_t pid = -1;
  bool Start() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    pid = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {});
    ::close(fds[1]);
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    const double end = Now() + 10.0;
    while (Now() < end && number.find('\n') == std::string::npos) {
      if (::poll(&waiting, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    number.erase(number.find('\n'));
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~Server() { End(pid); }
};

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The first large mapped top-level window of the process, by the pid its toolkit sets.
Window FirstWindow(Display* display, pid_t pid, int* w, int* h) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (pidAtom == 0 ||
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowAttributes a;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 &&
        *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid) &&
        XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable &&
        a.width >= 600 && a.height >= 400) {
      found = children[i];
      *w = a.width;
      *h = a.height;
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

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
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 ||
        entry.rfind("TMPDIR=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  for (const char* sub : {"/config", "/data", "/cache", "/tmp"})
    std::filesystem::create_directories(home + sub);
  env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                         "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                         "XDG_RUNTIME_DIR=" + home, "TMPDIR=" + home + "/tmp",
                         "KOLVANE_PLATFORM=gtk", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"});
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
    if (window == 0) window = FirstWindow(display, pid, &w, &h);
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
  Server server;
  if (!server.Start()) {
    state.SkipWithError("no X server");
    return;
  }
  XSetErrorHandler(IgnoreErrors);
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
