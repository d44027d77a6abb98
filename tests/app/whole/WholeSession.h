#pragma once
// A person at the program: an X server of the walk's own, the program started as a child with a
// home of its own, what the server shows read back, and every input made through the X test
// extension. Nothing here calls into the program or reads its memory. X's headers stay in the
// .cpp: their macros clash with ordinary names.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/gui/XTestInput.h"
#include "support/ChildProgram.h"

namespace whole {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// The limits of every wait: a start, and anything else. The sanitized program starting while
// every other test of the suite starts beside it took over 10 s to show its window, and at a
// load of three times the cores a step's picture came after 5 s. Each wait ends once its state
// stands, so a passing walk takes no longer for them.
inline constexpr Millis kStartLimit{60000};
inline constexpr Millis kStepLimit{15000};

struct Point {
  int x = 0;
  int y = 0;
};

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;  // exclusive
  int bottom = 0;
  bool Holds(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Box Grown(int by) const { return {left - by, top - by, right + by, bottom + by}; }
};

// What the server shows of a window's rectangle, 0x00RRGGBB row by row.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool Empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The pixels of a box, row by row, for exact comparisons between two shots.
  std::vector<uint32_t> Region(const Box& box) const;
};

// Pixels of `box` that differ between two shots of one size.
size_t Differences(const Shot& a, const Shot& b, const Box& box);
// Bounds of the pixels that differ inside `box`; empty (right <= left) when none do.
Box ChangedBounds(const Shot& a, const Shot& b, const Box& box);

// An X server of the walk's own (1600 x 1000, 24 bits) for the whole test program; DISPLAY
// names it for the test and its children.
class Server {
 public:
  static bool Start(std::string* error);
  static void Stop();
};

struct Window {
  unsigned long id = 0;
  Point origin;  // on the screen
  int width = 0;
  int height = 0;
  Box OnScreen() const { return {origin.x, origin.y, origin.x + width, origin.y + height}; }
};

// One run of the program with a home folder the caller keeps between runs.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Open();  // the display connection and the test extension
  // Starts the program with that home (HOME, the XDG folders and TMPDIR inside it).
  bool Launch(const std::string& program, const std::string& home);
  bool Running();
  // The exit status once the program ended within the limit, else -1.
  int WaitForExit(Millis limit);
  // The signal that ended the program, 0 while it runs or when it exited.
  int EndSignal() const;
  std::string ProgramStderr() const;
  pid_t Pid() const;

  // The program's largest mapped window, found within the limit.
  bool FindMainWindow(Millis limit);
  const Window& Main() const { return main_; }
  // Mapped windows of the program other than the main window, largest first.
  std::vector<Window> OtherWindows();
  // A window of the program other than the main one that was not in `before`, within the limit.
  bool WaitForNewWindow(const std::vector<Window>& before, Millis limit, Window* out,
                        int minWidth = 1);
  // The window as it stands once its place and size have held for `quiet`: a dialog may be
  // fitted to the screen after it first shows. False when it went meanwhile.
  bool WaitForWindowSettled(Window* window, Millis quiet, Millis limit);
  // Waits until the window is gone (unmapped or destroyed).
  bool WaitForWindowGone(const Window& window, Millis limit);

  // What the screen shows over the main window (or another window): panes and dialogs above it
  // included, as a person sees them.
  Shot Capture();
  Shot CaptureWindow(const Window& window);
  // Captures until two in a row agree: the program has drawn what it will.
  Shot CaptureSettled(Millis limit);
  // Captures the window until it has held still for `quiet`, within the limit: a dialog that
  // has loaded its folder and finished completing a name.
  Shot CaptureWindowHeld(const Window& window, Millis quiet, Millis limit);
  // Captures until `done` holds for one, within the limit; the last capture either way.
  bool WaitForShot(const std::function<bool(const Shot&)>& done, Millis limit, Shot* last);

  // Input, in main-window coordinates unless said otherwise.
  void MoveTo(Point p);
  void MoveToScreen(Point p);
  void Click(Point p);
  void ClickScreen(Point p);
  // A press, moves along the path at a steady pace, and the release.
  void Drag(const std::vector<Point>& path);
  void Key(const char* name);
  // Keys held together, pressed in order and released in reverse: {"Control_L", "z"}.
  void Chord(const std::vector<const char*>& names);
  // Types text as keys into a window: letters, digits and the characters of a path. False when
  // a key the window never shows, typed again, still shows nothing.
  bool Type(const std::string& text, const Window& field);
  // The text the program has selected (the primary selection), or empty within the limit.
  std::string SelectedText(Millis limit);

 private:
  void* display_ = nullptr;
  XTestInput input_;
  std::unique_ptr<testsupport::ChildProgram> child_;
  std::string home_;
  Window main_;
};

// Shots kept for a person to look at: each step's PNG in the test's screens folder, removed when
// the case passes unless the program ran with --keep-screens.
class ScreenFolder {
 public:
  explicit ScreenFolder(const std::string& caseName);
  ~ScreenFolder();
  void Save(const Shot& shot, const std::string& name);
  const std::string& Path() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace whole
