// The program at rest: this tree's program on an X server of the benchmark's own, with a fresh
// home, a new painting and the pointer parked off its window, measured for KOLVANE_IDLE_SECONDS
// (20 by default) in each case: CPU time (user and system, from /proc) and wake-ups (voluntary
// context switches of all its threads) per second. KOLVANE_IDLE_BEFORE names another build's
// program, measured the same way right after each case, so both figures come under one load;
// KOLVANE_IDLE_PROGRAM replaces this tree's program (a Release build of it, say). A thread that
// ends while a case is measured takes its switches with it, so a count may come out a little low.
// The stroke case times, for each program, how soon a pointer move shows as paint.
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
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
// The X headers last: their macros break what is included after them.
// clang-format off
#include "ProgramOnX.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace {

using benchx::End;
using benchx::FirstWindow;
using benchx::Now;
using benchx::Spawn;

void SleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

struct Usage {
  double cpuSeconds = 0;
  double wakeUps = 0;
};

// User and system time of the process and the voluntary switches of all its threads.
Usage Read(pid_t pid) {
  Usage u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stoull(f);
      if (i == 15) stime = std::stoull(f);
    }
    u.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::error_code ignored;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        u.wakeUps += std::stod(line.substr(line.find(':') + 1));
  }
  return u;
}

// One started program with its window.
struct Program {
  pid_t pid = -1;
  std::string home;
  Window window = 0;
  int x = 0, y = 0, width = 0, height = 0;

  bool Start(Display* display, const std::string& path) {
    char pattern[] = "/tmp/kv-idle-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return false;
    home = pattern;
    const std::vector<std::string> env = benchx::FreshHomeEnvironment(home);
    pid = Spawn({path}, env);
    const double start = Now();
    XWindowAttributes a{};
    while (pid > 0 && window == 0 && Now() - start < 60.0) {
      window = FirstWindow(display, pid, &a);
      if (window == 0) SleepSeconds(0.05);
    }
    if (window == 0) return false;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = a.width;
    height = a.height;
    // Start-up's own work (first frames, caches) is over well before this.
    SleepSeconds(4.0);
    return true;
  }
  ~Program() {
    End(pid);
    std::error_code ignored;
    if (!home.empty()) std::filesystem::remove_all(home, ignored);
  }
};

void Move(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
}

void Click(Display* d, int x, int y) {
  Move(d, x, y);
  SleepSeconds(0.2);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  SleepSeconds(0.1);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  SleepSeconds(0.5);
}

// The key with up to two modifiers held (0: none).
void Keys(Display* d, KeySym modifier, KeySym key, KeySym second = 0) {
  const KeyCode m = modifier != 0 ? XKeysymToKeycode(d, modifier) : 0;
  const KeyCode n = second != 0 ? XKeysymToKeycode(d, second) : 0;
  const KeyCode k = XKeysymToKeycode(d, key);
  if (m != 0) XTestFakeKeyEvent(d, m, True, CurrentTime);
  if (n != 0) XTestFakeKeyEvent(d, n, True, CurrentTime);
  XTestFakeKeyEvent(d, k, True, CurrentTime);
  XTestFakeKeyEvent(d, k, False, CurrentTime);
  if (n != 0) XTestFakeKeyEvent(d, n, False, CurrentTime);
  if (m != 0) XTestFakeKeyEvent(d, m, False, CurrentTime);
  XFlush(d);
  SleepSeconds(0.5);
}

// Buttons of the new painting's window, from its right edge and top (the window's own layout
// on this server's screen).
void OpenLayerPanel(Display* d, const Program& p) {
  Move(d, p.x + p.width / 2, p.y + p.height / 2);
  SleepSeconds(0.3);
  Keys(d, 0, XK_F7);
}
void OpenReferences(Display* d, const Program& p) { Click(d, p.x + p.width - 61, p.y + 697); }
void SelectAll(Display* d, const Program& p) {
  Move(d, p.x + p.width / 2, p.y + p.height / 2);
  SleepSeconds(0.3);
  Keys(d, XK_Control_L, XK_a);
}

// The keyboard shortcuts panel opened from its shortcut and closed with its Cancel button (it
// opens in the middle of the window).
void ShortcutsOpenedAndClosed(Display* d, const Program& p) {
  Move(d, p.x + p.width / 2, p.y + p.height / 2);
  SleepSeconds(0.3);
  Keys(d, XK_Control_L, XK_k, XK_Shift_L);
  SleepSeconds(1.5);
  Click(d, p.x + p.width / 2 + 191, p.y + p.height / 2 + 213);
}

// The menu bar's menus, by the window's own layout: each title's x, and an item's place in the
// window under it.
constexpr int kMenuBarY = 27;
constexpr int kFileMenu = 47, kCanvasMenu = 135, kWindowMenu = 193, kHelpMenu = 244;
void MenuItem(Display* d, const Program& p, int title, int itemY) {
  Click(d, p.x + title, p.y + kMenuBarY);
  Click(d, p.x + title + 60, p.y + itemY);
  SleepSeconds(1.0);
}

// Every pane the menus open, each opened once and closed: the Window menu's panels toggled on
// and off again, its other panes and the dialogs of the File, Canvas and Help menus closed
// with Escape (the stylus control centre with its close button).
void PanesOpenedAndClosed(Display* d, const Program& p) {
  for (int y = 83; y <= 358; y += 25) {
    MenuItem(d, p, kWindowMenu, y);
    MenuItem(d, p, kWindowMenu, y);
  }
  for (int y : {585, 610}) {
    MenuItem(d, p, kWindowMenu, y);
    MenuItem(d, p, kWindowMenu, y);
  }
  MenuItem(d, p, kWindowMenu, 434);
  Click(d, p.x + 778, p.y + 377);
  const int dialogs[][2] = {{kFileMenu, 58},    {kFileMenu, 362},   {kFileMenu, 387},
                            {kCanvasMenu, 285}, {kCanvasMenu, 310}, {kCanvasMenu, 335},
                            {kCanvasMenu, 360}, {kCanvasMenu, 385}, {kCanvasMenu, 410},
                            {kHelpMenu, 83},    {kHelpMenu, 108},   {kHelpMenu, 158},
                            {kHelpMenu, 258},   {kWindowMenu, 383}, {kWindowMenu, 408}};
  for (const auto& item : dialogs) {
    MenuItem(d, p, item[0], item[1]);
    Keys(d, 0, XK_Escape);
  }
}

// Symmetry switched on from the Canvas menu's Symmetry submenu.
void SymmetryShown(Display* d, const Program& p) {
  Click(d, p.x + kCanvasMenu, p.y + kMenuBarY);
  Move(d, p.x + kCanvasMenu + 60, p.y + 462);
  SleepSeconds(0.8);
  Click(d, p.x + 509, p.y + 462);
}

// A text layer being typed into with the text tool: its caret blinks.
void TextLayerCaret(Display* d, const Program& p) {
  Move(d, p.x + p.width / 2, p.y + p.height / 2 - 120);
  SleepSeconds(0.3);
  Keys(d, 0, XK_t);
  Click(d, p.x + p.width / 2, p.y + p.height / 2 - 120);
  for (KeySym k : {XK_I, XK_d, XK_l, XK_e}) Keys(d, 0, k);
}

using Setup = std::function<void(Display*, const Program&)>;

// One setup after the other.
Setup Both(Setup first, Setup second) {
  return [first, second](Display* d, const Program& p) {
    first(d, p);
    second(d, p);
  };
}

// The case's figures for one program: CPU percent of one core and wake-ups a second.
bool MeasureIdle(Display* display, const std::string& path, const Setup& setup, double seconds,
                 double& cpuPercent, double& wakeUpsPerSecond) {
  Program p;
  if (!p.Start(display, path)) return false;
  if (setup) setup(display, p);
  // Parked off the window: nothing the program is shown moves.
  Move(display, 5, 5);
  SleepSeconds(2.0);
  const Usage a = Read(p.pid);
  SleepSeconds(seconds);
  const Usage b = Read(p.pid);
  cpuPercent = (b.cpuSeconds - a.cpuSeconds) * 100.0 / seconds;
  wakeUpsPerSecond = (b.wakeUps - a.wakeUps) / seconds;
  return true;
}

// The benchmark's own server and a connection to it; null (the run skipped) when either fails.
Display* OpenOwnServer(benchx::Server& server, benchmark::State& state) {
  if (!server.Start("1920x1080x24")) {
    state.SkipWithError("no X server");
    return nullptr;
  }
  XSetErrorHandler(benchx::IgnoreErrors);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) state.SkipWithError("no display");
  return display;
}

// A tree without the GTK backend has no program of its own: one on the PATH is measured.
#ifndef KOLVANE_IDLE_PROGRAM
#define KOLVANE_IDLE_PROGRAM "Kolvane64"
#endif
std::string OurProgram() {
  const char* text = std::getenv("KOLVANE_IDLE_PROGRAM");
  return text != nullptr && *text != '\0' ? text : KOLVANE_IDLE_PROGRAM;
}

double IdleSeconds() {
  const char* text = std::getenv("KOLVANE_IDLE_SECONDS");
  const double s = text != nullptr ? std::atof(text) : 20.0;
  return s > 0 ? s : 20.0;
}

void RunIdleCase(benchmark::State& state, const Setup& setup) {
  benchx::Server server;
  Display* display = OpenOwnServer(server, state);
  if (display == nullptr) return;
  const char* before = std::getenv("KOLVANE_IDLE_BEFORE");
  for (auto _ : state) {
    double cpu = 0, wakes = 0;
    if (!MeasureIdle(display, OurProgram(), setup, IdleSeconds(), cpu, wakes)) {
      state.SkipWithError("the program showed no window");
      break;
    }
    state.counters["cpu_percent"] = cpu;
    state.counters["wakeups_per_s"] = wakes;
    if (before != nullptr && *before != '\0') {
      double cpuBefore = 0, wakesBefore = 0;
      if (MeasureIdle(display, before, setup, IdleSeconds(), cpuBefore, wakesBefore)) {
        state.counters["before_cpu_percent"] = cpuBefore;
        state.counters["before_wakeups_per_s"] = wakesBefore;
      }
    }
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    state.counters["load"] = one;
    state.SetIterationTime(IdleSeconds());
  }
  XCloseDisplay(display);
}

void BM_IdleNewPainting(benchmark::State& state) { RunIdleCase(state, nullptr); }
void BM_IdleLayerPanel(benchmark::State& state) { RunIdleCase(state, &OpenLayerPanel); }
void BM_IdleSelection(benchmark::State& state) { RunIdleCase(state, &SelectAll); }
void BM_IdleSelectionAndLayerPanel(benchmark::State& state) {
  RunIdleCase(state, Both(&OpenLayerPanel, &SelectAll));
}
void BM_IdleReferences(benchmark::State& state) { RunIdleCase(state, &OpenReferences); }
void BM_IdleShortcutsPanelClosed(benchmark::State& state) {
  RunIdleCase(state, &ShortcutsOpenedAndClosed);
}
void BM_IdlePanesOpenedAndClosed(benchmark::State& state) {
  RunIdleCase(state, &PanesOpenedAndClosed);
}
void BM_IdleSymmetry(benchmark::State& state) { RunIdleCase(state, &SymmetryShown); }
void BM_IdleReferencesAndSymmetry(benchmark::State& state) {
  RunIdleCase(state, Both(&OpenReferences, &SymmetryShown));
}
void BM_IdleTextLayerCaret(benchmark::State& state) { RunIdleCase(state, &TextLayerCaret); }

// Strokes over the canvas, one pointer move at a time, 40 pixels apart along a row. A stroke
// lays its dabs a little behind the pointer, so each move is timed until the stroke grows: until
// more pixels of the paint's colour show along the row behind the new place than before the move
// (the drawn cursor, a grey ring, changes the pixels at once and is not counted). Milliseconds;
// moves after which nothing grew within a second are counted apart.
struct Latencies {
  std::vector<double> millis;
  int missed = 0;
};

constexpr int kStrokeStep = 40;

// Pixels of the default colour, a bright yellow green, in 3 rows from x - 120 to x + 20.
int PaintedAt(Display* d, int x, int y) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x - 120, y - 1, 140, 3, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  int painted = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 140; ++i) {
      const unsigned long pixel = XGetPixel(image, i, j);
      const unsigned long green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
      if (green > 150 && blue < 120) ++painted;
    }
  XDestroyImage(image);
  return painted;
}

bool MeasureStroke(Display* d, const std::string& path, Latencies& out) {
  Program p;
  if (!p.Start(d, path)) return false;
  const int left = p.x + 320, top = p.y + 180;
  for (int row = 0; row < 4; ++row) {
    const int y = top + row * 90;
    Move(d, left, y);
    SleepSeconds(0.3);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    SleepSeconds(0.2);
    for (int step = 1; step <= 15; ++step) {
      const int x = left + step * kStrokeStep;
      const int before = PaintedAt(d, x, y);
      const double start = Now();
      Move(d, x, y);
      bool grew = false;
      while (!grew && Now() - start < 1.0) grew = PaintedAt(d, x, y) > before;
      // The first move starts the stroke's own work: the rest are the stroke's pace.
      if (step == 1) continue;
      if (grew)
        out.millis.push_back((Now() - start) * 1000.0);
      else
        ++out.missed;
      // A person's stroke leaves the program a moment between samples.
      SleepSeconds(0.02);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    SleepSeconds(0.3);
  }
  return !out.millis.empty();
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  return v[i];
}

void BM_StrokeLatency(benchmark::State& state) {
  benchx::Server server;
  Display* display = OpenOwnServer(server, state);
  if (display == nullptr) return;
  const char* before = std::getenv("KOLVANE_IDLE_BEFORE");
  for (auto _ : state) {
    Latencies ours;
    if (!MeasureStroke(display, OurProgram(), ours)) {
      state.SkipWithError("no dab showed");
      break;
    }
    state.counters["median_ms"] = Percentile(ours.millis, 0.5);
    state.counters["p95_ms"] = Percentile(ours.millis, 0.95);
    state.counters["missed"] = ours.missed;
    if (before != nullptr && *before != '\0') {
      Latencies theirs;
      if (MeasureStroke(display, before, theirs)) {
        state.counters["before_median_ms"] = Percentile(theirs.millis, 0.5);
        state.counters["before_p95_ms"] = Percentile(theirs.millis, 0.95);
        state.counters["before_missed"] = theirs.missed;
      }
    }
    state.SetIterationTime(1.0);
  }
  XCloseDisplay(display);
}

BENCHMARK(BM_IdleNewPainting)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleLayerPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSelection)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSelectionAndLayerPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleReferences)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleShortcutsPanelClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdlePanesOpenedAndClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSymmetry)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleReferencesAndSymmetry)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleTextLayerCaret)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StrokeLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
