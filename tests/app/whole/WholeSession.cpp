/*
 * Runs the X server and the program under test, plays the person's hand and eyes, and stores
 * shots. Server::Start puts the display's name in the environment, Session::Open connects to it,
 * Launch starts the program in its home and FindMainWindow fills main_, which Capture and the
 * main-window input methods take their place from. Input goes out with short pauses, and its
 * effect is found by polling windows or pixels up to a limit. Shots are read from the root window,
 * so they show what is on the screen, overlapping windows included. ScreenFolder writes them as
 * PNG files and removes them after a passed test.
 */
#include "WholeSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCString.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/TestPaths.h"
// The X headers last: their macros (None, Bool, Status) break what is included after them.
#include "app/gui/ProgramWindows.h"

extern char** environ;

namespace whole {

namespace {

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// Above zero only while a server started here is running. With a display given by the caller it
// stays at -1, so Stop leaves that server alone.
pid_t gServerPid = -1;

// How often a wait looks at the server again: a poll interval, not a pause the walk relies on.
constexpr Millis kPoll{20};
// The pace of a drag: one pointer move every few milliseconds, a few pixels each.
constexpr Millis kDragStep{6};
// Counted along the longer axis of a segment, see Drag.
constexpr int kDragPixels = 3;
// How long a typed key may take to show, and how often one that never shows is typed.
constexpr Millis kKeyShown{800};
// With kKeyShown this bounds the wait for one character at about 3 x 800 ms before Type gives up.
constexpr int kTypingAttempts = 3;

// Every mapped top-level window the process `pid` made, with where it stands on the screen.
std::vector<Window> WindowsOfPid(Display* display, pid_t pid) {
  std::vector<Window> out;
  for (const programwindows::Seen& seen : programwindows::WindowsOf(display, pid)) {
    // The window's own point (0, 0) is translated to the root window, because a window's stored
    // position is relative to its parent, which may be a window manager's frame.
    int x = 0, y = 0;
    ::Window child = 0;
    (void)XTranslateCoordinates(display, seen.window, DefaultRootWindow(display), 0, 0, &x, &y,
                                &child);
    out.push_back({seen.window, {x, y}, seen.width, seen.height});
  }
  return out;
}

// Reads the part of `box` that lies on the screen. The shot is then smaller than the box, and its
// (0, 0) is the clipped corner rather than the box's own.
Shot CaptureRoot(Display* display, const Box& box) {
  Shot shot;
  const int screenW = DisplayWidth(display, DefaultScreen(display));
  const int screenH = DisplayHeight(display, DefaultScreen(display));
  // XGetImage fails with an error for a rectangle that reaches beyond the root window, hence the
  // clipping first.
  const Box clipped{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, screenW),
                    std::min(box.bottom, screenH)};
  const int w = clipped.right - clipped.left, h = clipped.bottom - clipped.top;
  // A box wholly off the screen, or one without area, gives an empty shot, as does a failed read
  // below.
  if (w <= 0 || h <= 0) return shot;
  XImage* image = XGetImage(display, DefaultRootWindow(display), clipped.left, clipped.top,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  shot.width = w;
  shot.height = h;
  shot.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    // With 32 bits per pixel whole rows are read directly, which matters as the waits capture
    // again every few milliseconds. Other depths go through XGetPixel, slower but independent of
    // the layout.
    if (image->bits_per_pixel == 32) {
      // Rows are found by bytes_per_line since they may be padded. The mask drops the top byte,
      // which carries no colour and would otherwise make equal pixels compare as different.
      const auto* row = reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
      for (int x = 0; x < w; ++x) shot.pixels[static_cast<size_t>(y) * w + x] = row[x] & 0xFFFFFFu;
    } else {
      for (int x = 0; x < w; ++x)
        shot.pixels[static_cast<size_t>(y) * w + x] =
            static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return shot;
}

// The X name of the key that types `c`, and whether it needs Shift.
bool KeyFor(char c, std::string* name, bool* shift) {
  *shift = false;
  // The casts to unsigned char are needed because the cctype functions are undefined for negative
  // values, which a plain char can hold for bytes above 127.
  if (std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
    *name = std::string(1, c);
    return true;
  }
  // Keys are named by their unshifted letter, so 'A' becomes "a" with Shift.
  if (std::isupper(static_cast<unsigned char>(c))) {
    *name = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    *shift = true;
    return true;
  }
  // Shifted characters are given by the key they share on a US layout: '_' sits on minus and '~'
  // on grave. A character without a case here makes Type fail, so a path with new characters needs
  // one added.
  switch (c) {
    case '/':
      *name = "slash";
      return true;
    case '.':
      *name = "period";
      return true;
    case '-':
      *name = "minus";
      return true;
    case '_':
      *name = "minus";
      *shift = true;
      return true;
    case '~':
      *name = "grave";
      *shift = true;
      return true;
    case ' ':
      *name = "space";
      return true;
    default:
      return false;
  }
}

}  // namespace

// Pixels come row by row from the part of the box inside the shot. The width is not kept, so two
// regions are comparable only when taken with the same box from shots of one size.
std::vector<uint32_t> Shot::Region(const Box& box) const {
  std::vector<uint32_t> out;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, height); ++y)
    for (int x = std::max(box.left, 0); x < std::min(box.right, width); ++x)
      out.push_back(At(x, y));
  return out;
}

// Shots of different sizes have no pixels to pair up, and SIZE_MAX reports that as more than any
// count.
size_t Differences(const Shot& a, const Shot& b, const Box& box) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  size_t n = 0;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, a.height); ++y)
    for (int x = std::max(box.left, 0); x < std::min(box.right, a.width); ++x)
      if (a.At(x, y) != b.At(x, y)) ++n;
  return n;
}

// The smallest box around the differing pixels, right and bottom exclusive: a single change at (5,
// 7) gives {5, 7, 6, 8}. Shots of different sizes count as changed all over.
Box ChangedBounds(const Shot& a, const Shot& b, const Box& box) {
  Box found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  if (a.width != b.width || a.height != b.height) return {0, 0, a.width, a.height};
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, a.height); ++y)
    for (int x = std::max(box.left, 0); x < std::min(box.right, a.width); ++x)
      if (a.At(x, y) != b.At(x, y)) {
        found.left = std::min(found.left, x);
        found.top = std::min(found.top, y);
        found.right = std::max(found.right, x + 1);
        found.bottom = std::max(found.bottom, y + 1);
      }
  // With no difference the starting extremes are still in place, right below left, and become an
  // empty box.
  if (found.right < found.left) return {0, 0, 0, 0};
  return found;
}

// ---- The X server ----

bool Server::Start(std::string* error) {
  // A display of the caller's choosing, to watch a walk as it runs.
  if (const char* given = std::getenv("KOLVANE_WALK_DISPLAY"); given != nullptr && *given != 0) {
    ::setenv("DISPLAY", given, 1);
    return true;
  }
  // The server reports its display number through this pipe: it inherits the write end, and the
  // read end stays here.
  int fds[2];
  if (::pipe(fds) != 0) {
    *error = "no pipe for the server's display number";
    return false;
  }
  std::string fd = std::to_string(fds[1]);
  // With -displayfd the server picks a free display number itself, so walks running side by side
  // do not fight over one. -noreset keeps it from resetting when its last client leaves, as
  // happens between two starts of the program.
  std::vector<std::string> args{"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                "1600x1000x24", "-nolisten",  "tcp", "-noreset"};
  std::vector<char*> argv;
  // argv holds pointers into the strings of `args`, which therefore must neither change nor go
  // away before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's copy of the write end is closed by now. Were it open, a server that died early
  // would not show as end of file below, and the wait would run to its limit.
  if (spawned != 0) {
    ::close(fds[0]);
    *error = "Xvfb could not be started";
    return false;
  }
  // Recorded before the number is read, so that the failure path below can end the server through
  // Stop.
  gServerPid = pid;
  // The server writes its display number once it listens.
  std::string number;
  pollfd waiting{fds[0], POLLIN, 0};
  const auto end = Clock::now() + kStartLimit;
  // The number may arrive in pieces, so reading goes on until the newline that ends it. Each poll
  // lasts at most 100 ms, which keeps the time limit in force.
  while (Clock::now() < end && number.find('\n') == std::string::npos) {
    if (::poll(&waiting, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  if (number.empty() || number.find('\n') == std::string::npos) {
    *error = "Xvfb named no display";
    Stop();
    return false;
  }
  // "99" and a newline become ":99". DISPLAY is set for this whole process, where Session::Open
  // reads it, and WAYLAND_DISPLAY is removed so that toolkits do not prefer a Wayland session.
  number.erase(number.find('\n'));
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  return true;
}

// Waits for the server to exit after the signal, so no zombie is left. Resetting the pid makes a
// second call do nothing.
void Server::Stop() {
  if (gServerPid <= 0) return;
  ::kill(gServerPid, SIGTERM);
  int status = 0;
  (void)::waitpid(gServerPid, &status, 0);
  gServerPid = -1;
}

// ---- The session ----

Session::Session() = default;

Session::~Session() {
  child_.reset();  // a program still running is ended
  if (display_ != nullptr) XCloseDisplay(Dpy(display_));
}

namespace {

// Windows of the program come and go while the walk looks at them: a window gone between the
// list and the question about it is no error of the walk's.
int IgnoreGoneWindows(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Needs DISPLAY in place, so it comes after Server::Start. The result is false when either the
// display or the input side cannot be opened.
bool Session::Open() {
  // The handler holds for the whole process. Xlib's default one would end the test at the first
  // request about a vanished window.
  XSetErrorHandler(IgnoreGoneWindows);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  // A key is let go a few milliseconds after it goes down; a loaded machine that stops the walk
  // between the two for longer than the repeat delay had the server repeat it, and the repeats
  // went on into whatever took the focus next ("nn~/pictures/notes.ptgg" in the open dialog
  // after the "n" that answered the question before it).
  XKeyboardControl keyboard;
  keyboard.auto_repeat_mode = AutoRepeatModeOff;
  // The mask names the one field that is set, so the server ignores the rest of the structure,
  // which is left uninitialised.
  XChangeKeyboardControl(Dpy(display_), KBAutoRepeatMode, &keyboard);
  XSync(Dpy(display_), False);
  return input_.Open();
}

// Can be called again with the same home: the settings and files there carry over to the next
// start, while the previous child object is replaced.
bool Session::Launch(const std::string& program, const std::string& home) {
  home_ = home;
  std::filesystem::create_directories(home + "/tmp");
  // Home, settings, data, cache and temporary files all point below `home`, which keeps the
  // person's own desktop settings out of the walk. GDK_BACKEND holds GTK to X, where the walk's
  // input and captures work.
  std::map<std::string, std::string> env{{"HOME", home},
                                         {"XDG_CONFIG_HOME", home + "/config"},
                                         {"XDG_DATA_HOME", home + "/data"},
                                         {"XDG_CACHE_HOME", home + "/cache"},
                                         {"XDG_RUNTIME_DIR", home},
                                         {"TMPDIR", home + "/tmp"},
                                         {"KOLVANE_PLATFORM", "gtk"},
                                         {"GDK_BACKEND", "x11"},
                                         {"NO_AT_BRIDGE", "1"}};
  // A steady caret: a typed key is seen by the pixels it changes, and a blink would change
  // them without one.
  std::filesystem::create_directories(home + "/config/gtk-3.0");
  {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the program starts and reads it.
    std::ofstream(home + "/config/gtk-3.0/settings.ini") << "[Settings]\ngtk-cursor-blink=false\n";
  }
  const std::string suppressions = home + "/leak-suppressions.txt";
  { std::ofstream(suppressions) << testsupport::kLeakSuppressions; }
  env["LSAN_OPTIONS"] = "suppressions=" + suppressions;
  child_ = std::make_unique<testsupport::ChildProgram>(program, env, home + "/stderr.txt");
  // The old window belongs to the previous run, so FindMainWindow has to be called after each
  // launch before anything uses main-window coordinates.
  main_ = Window{};
  return child_->Started();
}

// False before the first launch, and otherwise true only when a wait of no length gives -1 and the
// child says it runs.
bool Session::Running() { return child_ && child_->Wait(Millis(0)) == -1 && child_->Running(); }

// Like the three accessors below, this may be called before a launch and then returns a neutral
// value: -1 here and for the pid, 0 for the signal, empty text for stderr.
int Session::WaitForExit(Millis limit) { return child_ ? child_->Wait(limit) : -1; }

int Session::EndSignal() const { return child_ ? child_->EndSignal() : 0; }

std::string Session::ProgramStderr() const { return child_ ? child_->Stderr() : std::string(); }

pid_t Session::Pid() const { return child_ ? child_->Pid() : -1; }

// Takes the program's largest window by area once it measures at least 800 by 500. A program that
// ends early stops the wait at once rather than at the limit.
bool Session::FindMainWindow(Millis limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && Running()) {
    Window largest;
    for (const Window& seen : WindowsOfPid(Dpy(display_), Pid()))
      if (seen.width * seen.height > largest.width * largest.height) largest = seen;
    // The splash is small; the main window takes most of the screen.
    if (largest.width >= 800 && largest.height >= 500) {
      main_ = largest;
      return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

std::vector<Window> Session::OtherWindows() {
  std::vector<Window> out;
  for (const Window& seen : WindowsOfPid(Dpy(display_), Pid()))
    if (seen.id != main_.id) out.push_back(seen);
  // Largest first, so WaitForNewWindow prefers a dialog to a small tip that appears with it.
  std::sort(out.begin(), out.end(), [](const Window& a, const Window& b) {
    return a.width * a.height > b.width * b.height;
  });
  return out;
}

// `before` has to be taken before the action that opens the window; a window already in that list
// is not reported, as ids are compared. Windows narrower than `minWidth` are passed over.
bool Session::WaitForNewWindow(const std::vector<Window>& before, Millis limit, Window* out,
                               int minWidth) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && Running()) {
    for (const Window& seen : OtherWindows()) {
      const bool old = std::any_of(before.begin(), before.end(),
                                   [&](const Window& w) { return w.id == seen.id; });
      if (!old && seen.width >= minWidth) {
        *out = seen;
        return true;
      }
    }
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

// Waits until place and size have held for `quiet`. `window` is brought up to date on the way, so
// the caller clicks where the window ended up.
bool Session::WaitForWindowSettled(Window* window, Millis quiet, Millis limit) {
  auto since = Clock::now();
  const auto end = since + limit;
  while (Clock::now() < end) {
    const std::vector<Window> now = WindowsOfPid(Dpy(display_), Pid());
    const auto it =
        std::find_if(now.begin(), now.end(), [&](const Window& w) { return w.id == window->id; });
    // A window that vanished is the one case that gives false.
    if (it == now.end()) return false;
    if (it->origin.x != window->origin.x || it->origin.y != window->origin.y ||
        it->width != window->width || it->height != window->height) {
      *window = *it;
      // Each change starts the quiet time afresh, while `end` stays fixed from the first call.
      since = Clock::now();
    } else if (Clock::now() - since >= quiet) {
      return true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  // Reaching the limit also counts as success, with the last place and size seen in `window`.
  return true;
}

// Gone means no longer among the program's mapped windows, so a window that is merely hidden
// counts as well.
bool Session::WaitForWindowGone(const Window& window, Millis limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    const std::vector<Window> now = WindowsOfPid(Dpy(display_), Pid());
    if (std::none_of(now.begin(), now.end(), [&](const Window& w) { return w.id == window.id; }))
      return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

Shot Session::Capture() { return CaptureRoot(Dpy(display_), main_.OnScreen()); }

Shot Session::CaptureWindow(const Window& window) {
  return CaptureRoot(Dpy(display_), window.OnScreen());
}

// Returns as soon as two captures about 60 ms apart are equal. If the screen keeps changing, the
// last capture is returned at the limit, without a sign that it had not settled.
Shot Session::CaptureSettled(Millis limit) {
  Shot last = Capture();
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(kPoll * 3);
    Shot next = Capture();
    if (next.pixels == last.pixels) return next;
    last = std::move(next);
  }
  return last;
}

// Stricter than CaptureSettled: the pixels must stay the same over the whole of `quiet`, checked
// every 20 ms, and each change starts that time again.
Shot Session::CaptureWindowHeld(const Window& window, Millis quiet, Millis limit) {
  Shot last = CaptureWindow(window);
  auto since = Clock::now();
  const auto end = since + limit;
  while (Clock::now() < end && Clock::now() - since < quiet) {
    std::this_thread::sleep_for(kPoll);
    Shot next = CaptureWindow(window);
    if (next.pixels != last.pixels) {
      since = Clock::now();
      last = std::move(next);
    }
  }
  return last;
}

// The condition is tested at least once, even with a limit of zero. `last` holds the final capture
// on failure too, for the caller to save or describe. It is overwritten on each round, so `done`
// must not compare against that same shot.
bool Session::WaitForShot(const std::function<bool(const Shot&)>& done, Millis limit, Shot* last) {
  const auto end = Clock::now() + limit;
  do {
    *last = Capture();
    if (!last->Empty() && done(*last)) return true;
    std::this_thread::sleep_for(kPoll);
  } while (Clock::now() < end);
  return false;
}

void Session::MoveTo(Point p) { MoveToScreen({main_.origin.x + p.x, main_.origin.y + p.y}); }

void Session::MoveToScreen(Point p) {
  input_.MoveTo(p.x, p.y);
  XSync(Dpy(display_), False);
}

void Session::Click(Point p) { ClickScreen({main_.origin.x + p.x, main_.origin.y + p.y}); }

void Session::ClickScreen(Point p) {
  // A hand comes to rest over the control before it presses: the program hears where the
  // pointer is before the press.
  MoveToScreen({p.x - 4, p.y - 2});
  // Pauses of 24 ms near the control and 48 ms on it let the program handle the motion before the
  // press; the button is then held for 30 ms.
  std::this_thread::sleep_for(kDragStep * 4);
  MoveToScreen(p);
  std::this_thread::sleep_for(kDragStep * 8);
  input_.Button(1, true);
  std::this_thread::sleep_for(kDragStep * 5);
  input_.Button(1, false);
  XSync(Dpy(display_), False);
}

// Presses at the first point, moves through the rest and lets go at the last. A path of one point
// is a press and release in place.
void Session::Drag(const std::vector<Point>& path) {
  if (path.empty()) return;
  MoveTo(path.front());
  std::this_thread::sleep_for(kDragStep * 3);
  input_.Button(1, true);
  Point at = path.front();
  for (size_t i = 1; i < path.size(); ++i) {
    const Point to = path[i];
    const int dx = to.x - at.x, dy = to.y - at.y;
    // A segment from (0, 0) to (30, 10) gets 30 / 3 = 10 steps of (3, 1). The lower bound of one
    // keeps a very short segment from being skipped and the division below from meeting zero.
    const int steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / kDragPixels);
    for (int s = 1; s <= steps; ++s) {
      // Each position is computed from the segment's start, so rounding does not add up and the
      // last step lands exactly on `to`.
      MoveTo({at.x + dx * s / steps, at.y + dy * s / steps});
      std::this_thread::sleep_for(kDragStep);
    }
    at = to;
  }
  // The pointer rests 18 ms at the end, so the last move can be handled before the release ends
  // the stroke.
  std::this_thread::sleep_for(kDragStep * 3);
  input_.Button(1, false);
  XSync(Dpy(display_), False);
}

void Session::Key(const char* name) { Chord({name}); }

// Presses in the given order and releases in reverse, so modifiers listed first are down before
// the main key and stay down until it is up.
void Session::Chord(const std::vector<const char*>& names) {
  for (const char* name : names) {
    input_.Key(name, true);
    std::this_thread::sleep_for(kDragStep * 2);
  }
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    input_.Key(*it, false);
    std::this_thread::sleep_for(kDragStep * 2);
  }
  XSync(Dpy(display_), False);
}

// Types one character at a time and fails on one without a key or one that stays unseen after the
// last attempt. What was typed before that remains in the field.
bool Session::Type(const std::string& text, const Window& field) {
  for (char c : text) {
    std::string name;
    bool shift = false;
    if (!KeyFor(c, &name, &shift)) return false;
    // The file dialog completes names as they are typed, and a key that comes while it does
    // can be lost: each key waits until the window shows it, and one it never shows is typed
    // again.
    bool shown = false;
    for (int attempt = 0; attempt < kTypingAttempts && !shown; ++attempt) {
      // Taken anew for each attempt, before the key goes down. Any change in the window counts as
      // the key showing, which is why Launch turns the caret's blinking off.
      const std::vector<uint32_t> before = CaptureWindow(field).pixels;
      if (shift)
        Chord({"Shift_L", name.c_str()});
      else
        Chord({name.c_str()});
      const auto end = Clock::now() + kKeyShown;
      while (!shown && Clock::now() < end) {
        std::this_thread::sleep_for(kPoll);
        shown = CaptureWindow(field).pixels != before;
      }
    }
    if (!shown) return false;
  }
  return true;
}

// Asks the owner of the PRIMARY selection, which X programs set when text is marked, for its text
// in UTF-8. A refusal, a timeout and an empty selection all give an empty string.
std::string Session::SelectedText(Millis limit) {
  Display* d = Dpy(display_);
  // The answer is delivered as a property on a window of the asker's own, so one is made for this
  // call and destroyed at the end.
  const ::Window own =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);  // never mapped
  const Atom primary = XInternAtom(d, "PRIMARY", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom into = XInternAtom(d, "KOLVANE_WALK_SELECTION", False);
  XConvertSelection(d, primary, utf8, into, own, CurrentTime);
  XFlush(d);
  std::string text;
  XEvent event;
  for (auto end = Clock::now() + limit; Clock::now() < end;) {
    // Checks without blocking, because an owner that does not answer would otherwise hold the walk
    // past its limit.
    if (!XCheckTypedWindowEvent(d, own, SelectionNotify, &event)) {
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* bytes = nullptr;
    // A property of None means that nobody owns the selection or the owner could not convert it.
    // The length counts units of four bytes, so up to 262144 bytes are read, and format 8 confirms
    // that they are single bytes.
    if (event.xselection.property != None &&
        XGetWindowProperty(d, own, into, 0, 65536, True, AnyPropertyType, &type, &format, &count,
                           &left, &bytes) == Success &&
        bytes != nullptr && format == 8)
      text.assign(reinterpret_cast<const char*>(bytes), count);
    if (bytes != nullptr) XFree(bytes);
    break;
  }
  XDestroyWindow(d, own);
  return text;
}

// ---- Screens ----

namespace {

// Looks for the flag among the arguments GoogleTest recorded at its start, so it works without a
// main function passing them on.
bool KeepScreens() {
  for (const std::string& arg : ::testing::internal::GetArgvs())
    if (arg == "--keep-screens") return true;
  return false;
}

}  // namespace

// Emptied at the start so that shots of an earlier run do not mix with this one's. Two cases of
// the same name would clear each other's folder.
ScreenFolder::ScreenFolder(const std::string& caseName)
    : folder_(std::string(testpaths::kShotDir) + "/" + caseName) {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  std::filesystem::create_directories(folder_, ignored);
}

// The result is that of the test running now, so this has to be destroyed while its test is still
// current, as a fixture's member is. A failed test keeps its shots, and so does the flag.
ScreenFolder::~ScreenFolder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const bool failed = info != nullptr && info->result() != nullptr && info->result()->Failed();
  if (failed || KeepScreens()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Gives up silently when the shot is empty, the codecs are missing or the path does not convert: a
// picture that cannot be kept does not fail the walk.
void ScreenFolder::Save(const Shot& shot, const std::string& name) {
  if (shot.Empty()) return;
  CImage image(shot.width, shot.height);
  {
    // The inner block ends the navigator's access to the pixels before the image is encoded.
    // Captured pixels have an empty top byte, so full alpha is added; without it the PNG would
    // come out transparent.
    CImNav out(&image);
    for (int32_t y = 0; y < shot.height; ++y)
      for (int32_t x = 0; x < shot.width; ++x) out.Row(y)[x] = 0xFF000000u | shot.At(x, y);
  }
  InstallImageCodecs();
  if (EnumerateImageCodecs() != 0) return;
  gCString path;
  if (path.AssignUtf8((folder_ + "/" + name + ".png").c_str()) != 0) return;
  (void)SaveImageToFile(gCFRef(path), &image, gCString(u"PNG"), DefaultImageSaveParams);
}

}  // namespace whole
