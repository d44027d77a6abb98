#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
Display* D(void* display) { return static_cast<Display*>(display); }
}  // namespace

XTestInput::~XTestInput() {
  if (display_) XCloseDisplay(D(display_));
}

bool XTestInput::Open() {
  display_ = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  return display_ && XTestQueryExtension(D(display_), &event, &error, &major, &minor);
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
