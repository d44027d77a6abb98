/*
 * Plays the user, and a witness of what the screen shows, over an X connection separate from the
 * one the tested windows use. Open comes first, since most methods use its connection without a
 * check; input calls flush and return at once, while queries wait for the server's answer.
 * Questions about windows that may vanish run with X errors ignored and end with a sync before the
 * old handler returns. ScopedWindowManager works on short-lived connections of its own and shares
 * the check for a running manager.
 */
#include "XTestInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Handed to the spawned window manager, so that it sees the same DISPLAY and PATH as the test.
extern char** environ;

namespace {
Display* D(void* display) { return static_cast<Display*>(display); }

// Asking after a window that may be gone must not end the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window a window manager names as its own on the root; 0 while none runs.
Window ManagerCheckWindow(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  // Xlib hands over format 32 items as longs whatever the machine's word size, which is why the
  // data can be read as a Window.
  if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    found = *reinterpret_cast<Window*>(data);
  if (data != nullptr) XFree(data);
  if (found == 0) return 0;
  // The property can outlast the manager that set it, so the window it names must also prove to
  // exist. The handler is process-wide; the sync lets late errors arrive before the old one is put
  // back.
  XErrorHandler was = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes{};
  const Status alive = XGetWindowAttributes(d, found, &attributes);
  XSync(d, False);
  XSetErrorHandler(was);
  return alive != 0 ? found : 0;
}
}  // namespace

XTestInput::~XTestInput() {
  if (!display_) return;
  RepeatKeys(repeatWasOn_);
  XCloseDisplay(D(display_));
}

bool XTestInput::Open() {
  display_ = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display_ || !XTestQueryExtension(D(display_), &event, &error, &major, &minor)) return false;
  XKeyboardState state{};
  XGetKeyboardControl(D(display_), &state);
  // Key repeat is a setting of the server and outlives this connection, so the mode found here is
  // kept for the destructor to write back.
  repeatWasOn_ = state.global_auto_repeat == AutoRepeatModeOn;
  RepeatKeys(false);
  return true;
}

void XTestInput::RepeatKeys(bool on) {
  XKeyboardControl keyboard{};
  keyboard.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
  XChangeKeyboardControl(D(display_), KBAutoRepeatMode, &keyboard);
  XSync(D(display_), False);
}

// False also when no display can be opened, so that answer alone does not prove a server with
// repeat off.
bool XTestInput::ServerRepeatsKeys() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XKeyboardState state{};
  XGetKeyboardControl(display, &state);
  XCloseDisplay(display);
  return state.global_auto_repeat == AutoRepeatModeOn;
}

void XTestInput::Key(const char* name, bool down) {
  // A keycode names a key, not a character: on usual layouts "A" finds the same key as "a", so
  // Shift has to be pressed by a call of its own.
  const KeyCode code = XKeysymToKeycode(D(display_), XStringToKeysym(name));
  XTestFakeKeyEvent(D(display_), code, down ? True : False, CurrentTime);
  XFlush(D(display_));
}

void XTestInput::Button(unsigned button, bool down) {
  XTestFakeButtonEvent(D(display_), button, down ? True : False, CurrentTime);
  XFlush(D(display_));
}

void XTestInput::MoveTo(int x, int y) {
  // Screen -1 means the one the pointer is on now.
  XTestFakeMotionEvent(D(display_), -1, x, y, CurrentTime);
  XFlush(D(display_));
}

void XTestInput::Sync() { XSync(D(display_), False); }

int XTestInput::StackPlace(unsigned long window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(D(display_), DefaultRootWindow(D(display_)), &root, &parent, &children, &count) ==
      0)
    return -1;
  int place = -1;
  // XQueryTree lists children from the bottom up, so the index is the place: 0 is the lowest. A
  // window inside a manager's frame is no child of the root and gives -1; TopLevelOf finds the
  // frame to ask about instead.
  for (unsigned int i = 0; i < count; ++i)
    if (children[i] == window) place = static_cast<int>(i);
  if (children != nullptr) XFree(children);
  return place;
}

void XTestInput::FocusFollowsPointer() {
  if (display_ == nullptr) return;
  XSetInputFocus(D(display_), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(D(display_), False);
}

unsigned long XTestInput::ScreenRoot() {
  return display_ != nullptr ? DefaultRootWindow(D(display_)) : 0;
}

unsigned long XTestInput::ScreenPixel(int x, int y) {
  XImage* image =
      XGetImage(D(display_), DefaultRootWindow(D(display_)), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  // The mask drops whatever fills the byte above the 24 colour bits. A result of 0 can be black or
  // a failed read.
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
  XDestroyImage(image);
  return pixel;
}

bool XTestInput::ScreenPixels(std::vector<unsigned long>& pixels, int& width, int& height) {
  Display* d = D(display_);
  if (d == nullptr) return false;
  XWindowAttributes root;
  if (XGetWindowAttributes(d, DefaultRootWindow(d), &root) == 0) return false;
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(root.width),
                            static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // The outputs are written once the image is in hand, so a false return leaves them as they were.
  width = root.width;
  height = root.height;
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFFul;
  XDestroyImage(image);
  return true;
}

unsigned long XTestInput::MakePlainWindow(int x, int y, int width, int height,
                                          unsigned long background) {
  Display* d = D(display_);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = background;
  // Without this mask the wait below would never end: XWindowEvent blocks until the server reports
  // an exposure, and it reports one just to clients that selected it. Raising the window on
  // mapping helps some of it to be visible, which an exposure needs.
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  if (window == 0) return 0;
  XMapRaised(d, window);
  XEvent event;
  XWindowEvent(d, window, ExposureMask, &event);
  XSync(d, False);
  return window;
}

void XTestInput::DestroyPlainWindow(unsigned long window) {
  XDestroyWindow(D(display_), window);
  XSync(D(display_), False);
}

unsigned long XTestInput::TopLevelOf(unsigned long window) {
  Display* d = D(display_);
  XErrorHandler was = XSetErrorHandler(IgnoreXError);
  Window at = window, found = 0;
  // Climbs until the parent is the root. For a client in a frame the first query gives the frame,
  // and the second finds the root above it, so the frame is returned. The root itself has parent
  // 0, which ends the loop with 0, as a failed query does.
  while (at != 0) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, at, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root) {
      found = at;
      break;
    }
    at = parent;
  }
  XSync(d, False);
  XSetErrorHandler(was);
  return found;
}

bool XTestInput::Geometry(unsigned long window, int& x, int& y, int& width, int& height) {
  Display* d = D(display_);
  XErrorHandler was = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes{};
  Window child = 0;
  bool ok = XGetWindowAttributes(d, window, &attributes) != 0 &&
            XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) != 0;
  XSync(d, False);
  XSetErrorHandler(was);
  if (!ok) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool XTestInput::SizeHints(unsigned long window, int& minWidth, int& minHeight, int& maxWidth,
                           int& maxHeight) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(D(display_), window, &hints, &supplied) == 0) return false;
  // Minimum and maximum have separate flags: a window naming just a minimum of 200 by 100 gives
  // 200, 100, 0, 0.
  minWidth = (hints.flags & PMinSize) != 0 ? hints.min_width : 0;
  minHeight = (hints.flags & PMinSize) != 0 ? hints.min_height : 0;
  maxWidth = (hints.flags & PMaxSize) != 0 ? hints.max_width : 0;
  maxHeight = (hints.flags & PMaxSize) != 0 ? hints.max_height : 0;
  return true;
}

namespace {
// Searches depth first, a window before its children, and stops at the first match; of two windows
// with one title, the one in the lower-stacked branch wins. The depth counts the levels still to
// go down: 3 at the root reaches its great-grandchildren.
Window FindTitled(Display* d, Window at, const char* title, int depth) {
  char* name = nullptr;
  if (XFetchName(d, at, &name) != 0 && name != nullptr) {
    const bool same = std::string(name) == title;
    XFree(name);
    if (same) return at;
  }
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, at, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i)
    found = FindTitled(d, children[i], title, depth - 1);
  if (children != nullptr) XFree(children);
  return found;
}
}  // namespace

unsigned long XTestInput::FindWindow(const char* title) {
  Display* d = D(display_);
  // Covers the whole search, as a window can vanish between being listed and being asked its name.
  XErrorHandler was = XSetErrorHandler(IgnoreXError);
  // A window manager puts a top-level window two levels down, in its frame.
  const Window found = FindTitled(d, DefaultRootWindow(d), title, 3);
  XSync(d, False);
  XSetErrorHandler(was);
  return found;
}

bool XTestInput::IsMapped(unsigned long window) {
  Display* d = D(display_);
  XErrorHandler was = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes{};
  const bool known = XGetWindowAttributes(d, window, &attributes) != 0;
  XSync(d, False);
  XSetErrorHandler(was);
  // Viewable is stricter than mapped: a mapped window inside an unmapped frame counts as not
  // shown.
  return known && attributes.map_state == IsViewable;
}

ScopedWindowManager::ScopedWindowManager() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  // A manager already running is used as it is. pid_ then stays 0, and the destructor leaves that
  // manager alone.
  if (ManagerCheckWindow(d) == 0) {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "openbox", nullptr, nullptr, const_cast<char* const*>(argv),
                       environ) == 0)
      pid_ = pid;
    // At most 500 rounds of 10 ms, five seconds. A child that exits early is reaped here and its
    // pid_ cleared, which ends the loop and keeps the destructor from signalling a process that is
    // gone.
    for (int i = 0; pid_ > 0 && i < 500 && ManagerCheckWindow(d) == 0; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = 0;  // not installed, or refused
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ready_ = ManagerCheckWindow(d) != 0;
  XCloseDisplay(d);
}

ScopedWindowManager::~ScopedWindowManager() {
  // Also keeps kill from being given 0, which would signal the test's whole process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  (void)::waitpid(pid_, &status, 0);
  // The next test finds the bare server it expects.
  if (Display* d = XOpenDisplay(nullptr)) {
    // The exit of the process and the server's removal of its windows are separate events, so the
    // check window is polled for up to five seconds more.
    for (int i = 0; i < 500 && ManagerCheckWindow(d) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XCloseDisplay(d);
  }
}
