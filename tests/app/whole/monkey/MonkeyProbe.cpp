#include "MonkeyProbe.h"

#include <thread>
// The X headers last: their macros (None, Bool, Status) break what is included after them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace monkey {

namespace {

Display* ProbeDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

Probe::~Probe() {
  if (display_ != nullptr) XCloseDisplay(ProbeDisplay(display_));
}

bool Probe::Open() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return false;
  Display* d = ProbeDisplay(display_);
  // The toolkit sends its answer to the root window for whoever listens to its children there;
  // only a window manager may redirect them, and listening alone changes nothing.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  return true;
}

bool Probe::Answers(unsigned long window) {
  Display* d = ProbeDisplay(display_);
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(d, window, &protocols, &count) != 0) {
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    for (int i = 0; i < count; ++i) found = found || protocols[i] == ping;
    XFree(protocols);
  }
  return found;
}

bool Probe::Ping(unsigned long window, std::chrono::milliseconds limit) {
  Display* d = ProbeDisplay(display_);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  const long serial = ++serial_;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(ping);
  event.xclient.data.l[1] = serial;  // stands for the time stamp, and names this question
  event.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, window, False, NoEventMask, &event);
  XFlush(d);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(d) > 0) {
      XEvent answer;
      XNextEvent(d, &answer);
      if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
          static_cast<Atom>(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == serial)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void Probe::Focus(unsigned long window) {
  Display* d = ProbeDisplay(display_);
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
}

int Probe::ScreenWidth() const {
  Display* d = ProbeDisplay(display_);
  return DisplayWidth(d, DefaultScreen(d));
}

int Probe::ScreenHeight() const {
  Display* d = ProbeDisplay(display_);
  return DisplayHeight(d, DefaultScreen(d));
}

}  // namespace monkey
