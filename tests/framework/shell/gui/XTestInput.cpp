#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {
Display* D(void* display) { return static_cast<Display*>(display); }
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

bool XTestInput::ServerRepeatsKeys() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XKeyboardState state{};
  XGetKeyboardControl(display, &state);
  XCloseDisplay(display);
  return state.global_auto_repeat == AutoRepeatModeOn;
}

void XTestInput::Key(const char* name, bool down) {
  const KeyCode code = XKeysymToKeycode(D(display_), XStringToKeysym(name));
  XTestFakeKeyEvent(D(display_), code, down ? True : False, CurrentTime);
  XFlush(D(display_));
}

void XTestInput::Button(unsigned button, bool down) {
  XTestFakeButtonEvent(D(display_), button, down ? True : False, CurrentTime);
  XFlush(D(display_));
}

void XTestInput::MoveTo(int x, int y) {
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
