/*
 * Carries the parts of a backend that need no windowing system: message retrieval, key and pointer
 * tracking, cursor state, monitor lookup and the choice of backend. Derived backends feed native
 * events in through the protected note and set calls, and the virtual methods lead back out to
 * them. Two key states are kept side by side: one follows events as they arrive, the other follows
 * messages as they leave the queue. Paint requests stay in a set apart from the queue and become
 * messages only when the queue has none to give.
 */
#include "platform/Backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/BackendServices.h"
#include "platform/Process.h"

namespace plat {
namespace {
// Held without ownership, and null until SetActiveBackend is called.
Backend* gActive = nullptr;
}

// Reads the client size and hands it back with the new corner, so a window whose size cannot be
// read fails before anything moves.
bool Backend::MoveClient(WindowId window, int x, int y, bool decorated) {
  int width = 0, height = 0;
  return GetClientSize(window, width, height) &&
         SetClientRect(window, Rect{x, y, width, height}, decorated);
}

void Backend::PumpUnlessCrashing() {
  // The crash hook's last save may come here (its mouse flush) while the faulting code held
  // the display's lock: the toolkit is left alone and the queue answers as it stands.
  if (!CrashHookRunning()) PumpNative();
}

// The set is ordered, so the lowest window id is painted first, and invalidating a window several
// times before this still yields one paint.
bool Backend::TakePaint(Message& out) {
  if (invalid_.empty()) return false;
  // Taking the request validates the window, so an unhandled one cannot come back forever.
  out = Message{*invalid_.begin(), msg::Paint, 0, 0, nullptr};
  invalid_.erase(invalid_.begin());
  return true;
}

// The order of the steps is the priority: queued messages, then paints, then quit. A posted quit
// therefore ends the loop only after pending paints are handed out, and waiting comes last so that
// it never delays something already available.
bool Backend::GetMessage(Message& out) {
  for (;;) {
    PumpUnlessCrashing();
    if (queue_.TryTake(out)) {
      Taken(out);
      return true;
    }
    if (TakePaint(out)) return true;
    if (queue_.QuitPosted()) return false;
    WaitNative();
  }
}

bool Backend::PeekMessage(Message& out) {
  PumpUnlessCrashing();
  if (queue_.TryTake(out)) {
    Taken(out);
    return true;
  }
  return TakePaint(out);
}

// Looks only at the queue, so pending paint requests are not found here, even when the id range
// includes Paint.
bool Backend::PeekMessage(Message& out, WindowId window, uint32_t idMin, uint32_t idMax,
                          bool remove) {
  PumpUnlessCrashing();
  if (!queue_.Peek(out, window, idMin, idMax, remove)) return false;
  // A message left in the queue must not touch the synchronous key state yet; it does so when it
  // is finally taken.
  if (remove) Taken(out);
  return true;
}

void Backend::Taken(const Message& m) {
  if (m.id == msg::KeyDown || m.id == msg::SysKeyDown || m.id == msg::KeyUp ||
      m.id == msg::SysKeyUp) {
    if (m.w < keysAtMessage_.size())  // so the key fits size_t in either build
      keysAtMessage_.set(static_cast<size_t>(m.w), m.id == msg::KeyDown || m.id == msg::SysKeyDown);
  } else if (m.id >= msg::MouseFirst && m.id <= msg::MouseLast) {
    const uint64_t flags = m.w & 0xFFFF;
    // Message flags name logical buttons while the key table holds physical ones. With swapped
    // buttons, a message flagged mk::LButton marks vk::RButton as down. MouseKeyFlags makes the
    // same mapping in the other direction.
    const bool swapped = ButtonsSwapped();
    keysAtMessage_.set(swapped ? vk::RButton : vk::LButton, (flags & mk::LButton) != 0);
    keysAtMessage_.set(swapped ? vk::LButton : vk::RButton, (flags & mk::RButton) != 0);
    keysAtMessage_.set(vk::MButton, (flags & mk::MButton) != 0);
    keysAtMessage_.set(vk::Shift, (flags & mk::Shift) != 0);
    keysAtMessage_.set(vk::Control, (flags & mk::Control) != 0);
  }
}

bool Backend::KeyDownAtMessage(uint32_t virtualKey) const {
  return virtualKey < keysAtMessage_.size() && keysAtMessage_.test(virtualKey);
}

bool Backend::IsKeyDown(uint32_t virtualKey) const {
  return virtualKey < keys_.size() && keys_.test(virtualKey);
}

uint32_t Backend::KeyPressCount(uint32_t virtualKey) const {
  return virtualKey < keyPresses_.size() ? keyPresses_[virtualKey] : 0;
}

void Backend::SetKeyState(uint32_t virtualKey, bool down) {
  if (virtualKey >= keys_.size()) return;
  // Counts only the change from up to down, so this test must come before the state is
  // overwritten. The events down, down, up, down add 2, not 3: a repeat while held is no new
  // press.
  if (down && !keys_.test(virtualKey)) ++keyPresses_[virtualKey];
  keys_.set(virtualKey, down);
}

void Backend::ForgetKey(uint32_t virtualKey) { SetKeyState(virtualKey, false); }

bool Backend::EventPointerPosition(int& x, int& y) const {
  if (!eventPointerKnown_) return GetPointerPosition(x, y);
  x = eventPointerX_;
  y = eventPointerY_;
  return true;
}

bool Backend::PrimaryReleasePosition(int& x, int& y) const {
  if (!releaseKnown_) return false;
  x = releaseX_;
  y = releaseY_;
  return true;
}

bool Backend::PrimaryPressPosition(int& x, int& y) const {
  if (!pressKnown_) return false;
  x = pressX_;
  y = pressY_;
  return true;
}

void Backend::NotePointerEvent(int x, int y) {
  eventPointerKnown_ = true;
  eventPointerX_ = x;
  eventPointerY_ = y;
}

// Any button's event moves the tracked pointer, but only the physical button acting as primary
// updates the press and release places. A press also writes the release coordinates, which stay
// unreadable because releaseKnown_ is then false.
void Backend::NoteButtonEvent(uint32_t physicalButton, bool down, int x, int y) {
  NotePointerEvent(x, y);
  if (physicalButton != (ButtonsSwapped() ? vk::RButton : vk::LButton)) return;
  releaseKnown_ = !down;
  releaseX_ = x;
  releaseY_ = y;
  if (down) {
    pressKnown_ = true;
    pressX_ = x;
    pressY_ = y;
  }
}

char16_t Backend::CharacterForKey(uint32_t virtualKey) const {
  return UsCharacterForKey(virtualKey);
}

// The key counts as up even when no window of ours has the focus; only the message is skipped.
// Scan code 0x1C gives l = 0xC01C0001: count 1, the code in bits 16 to 23, and bits 30 and 31 set.
void Backend::SynthesizeKeyUp(uint32_t virtualKey, uint32_t scanCode) {
  SetKeyState(virtualKey, false);
  const WindowId focus = FocusedWindow();
  if (focus == 0) return;
  // A release: repeat count 1, the scan code, previous state down and transition up.
  const int64_t l = 1 | int64_t{scanCode & 0xFF} << 16 | int64_t{3} << 30;
  queue_.Post(Message{focus, msg::KeyUp, virtualKey, l, nullptr});
}

uint32_t Backend::MouseKeyFlags() const {
  const bool swapped = ButtonsSwapped();
  uint32_t flags = 0;
  if (IsKeyDown(swapped ? vk::RButton : vk::LButton)) flags |= mk::LButton;
  if (IsKeyDown(swapped ? vk::LButton : vk::RButton)) flags |= mk::RButton;
  if (IsKeyDown(vk::MButton)) flags |= mk::MButton;
  if (IsKeyDown(vk::Shift)) flags |= mk::Shift;
  if (IsKeyDown(vk::Control)) flags |= mk::Control;
  return flags;
}

// Going from window 5 to another program (0) posts ActivateApp 0 and then NcActivate 0 to window
// 5. Between two of our own windows no ActivateApp is sent, only the two NcActivate messages, the
// losing window's first.
void Backend::PostActivation(WindowId from, WindowId to) {
  if (from == to) return;
  if (from == 0) queue_.Post(Message{to, msg::ActivateApp, 1, 0, nullptr});
  if (to == 0) {
    queue_.Post(Message{from, msg::ActivateApp, 0, 0, nullptr});
    // Under our pointer grab the buttons' releases still come to us: a held press goes on.
    // (Without a window manager, GDK takes the grab itself for the focus leaving.)
    const bool captured = CapturedWindow() != 0;
    // Copied before ClearKeyStates wipes them, since the held buttons could not be told
    // afterwards.
    const bool buttons[] = {IsKeyDown(vk::LButton), IsKeyDown(vk::RButton), IsKeyDown(vk::MButton)};
    ClearKeyStates();
    if (captured) {
      SetKeyState(vk::LButton, buttons[0]);
      SetKeyState(vk::RButton, buttons[1]);
      SetKeyState(vk::MButton, buttons[2]);
    }
  }
  if (from != 0) queue_.Post(Message{from, msg::NcActivate, 0, static_cast<int64_t>(to), nullptr});
  if (to != 0) queue_.Post(Message{to, msg::NcActivate, 1, static_cast<int64_t>(from), nullptr});
}

int Backend::ShowCursor(bool show) {
  const bool wasVisible = cursorCount_ >= 0;
  cursorCount_ += show ? 1 : -1;
  // The cursor is applied only when the count crosses between 0 and -1. From 0, two hides give -1
  // and -2 and apply once; of two shows after that, only the second applies.
  if (wasVisible != (cursorCount_ >= 0)) ApplyCursor();
  return cursorCount_;
}

void Backend::SetCursorShape(CursorShape shape) {
  // An image leaves cursorShape_ at its old value, so asking for that same shape must still go
  // through while an image is showing.
  if (!cursorIsImage_ && shape == cursorShape_) return;
  cursorShape_ = shape;
  cursorIsImage_ = false;
  cursorPixels_.clear();
  ApplyCursor();
}

// Everything is checked before any member changes, so a refused image leaves the current cursor as
// it was.
bool Backend::SetCursorImage(const PixelView& image, int hotX, int hotY) {
  if (!image.pixels || image.width <= 0 || image.height <= 0 || image.stride < image.width ||
      hotX < 0 || hotY < 0 || hotX >= image.width || hotY >= image.height)
    return false;
  cursorPixels_.resize(static_cast<size_t>(image.width) * image.height);
  // Rows are packed tightly, dropping the stride's padding: with width 3 and stride 4, the second
  // row is read from index 4 and stored at index 3.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      cursorPixels_[static_cast<size_t>(y) * image.width + x] =
          image.pixels[static_cast<size_t>(y) * image.stride + x];
  cursorWidth_ = image.width;
  cursorHeight_ = image.height;
  cursorHotX_ = hotX;
  cursorHotY_ = hotY;
  cursorIsImage_ = true;
  ApplyCursor();
  return true;
}

// Returns a reference to the member, which the next shape or image change alters. After a shape is
// set the pixels are empty, yet the sizes and hotspot are still those of the last image.
const std::vector<uint32_t>& Backend::CursorPixels(int& width, int& height, int& hotX,
                                                   int& hotY) const {
  width = cursorWidth_;
  height = cursorHeight_;
  hotX = cursorHotX_;
  hotY = cursorHotY_;
  return cursorPixels_;
}

// The right and bottom edges are exclusive: a monitor at x 1920 with width 1920 holds 1920 to
// 3839. Where monitors overlap, the first in the list wins.
int Backend::MonitorAt(int x, int y) const {
  const std::vector<MonitorAreas> monitors = Monitors();
  for (size_t i = 0; i < monitors.size(); ++i) {
    const Rect& r = monitors[i].whole;
    // Wide enough that a monitor at the edge of the coordinate range cannot overflow.
    if (x >= r.x && int64_t{x} < int64_t{r.x} + r.width && y >= r.y &&
        int64_t{y} < int64_t{r.y} + r.height)
      return static_cast<int>(i);
  }
  return -1;
}

bool Backend::GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const {
  const std::vector<MonitorAreas> monitors = Monitors();
  if (monitors.empty()) return false;
  const int i = window != 0 ? MonitorOfWindow(window) : -1;
  // The index comes from a separate call, and the monitors may have changed since the list was
  // read, so it is checked against this list before use. Anything out of range falls back to the
  // first, primary monitor.
  const MonitorAreas& m = monitors[i >= 0 && static_cast<size_t>(i) < monitors.size() ? i : 0];
  monitor = m.whole;
  work = m.work;
  return true;
}

bool Backend::GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const {
  const int i = MonitorAt(x, y);
  if (i < 0) return false;
  const std::vector<MonitorAreas> monitors = Monitors();
  // MonitorAt read its own list, so the index may no longer fit this newer one.
  if (static_cast<size_t>(i) >= monitors.size()) return false;
  monitor = monitors[i].whole;
  work = monitors[i].work;
  return true;
}

// A variable that is set but empty counts as no display.
bool DisplayPresent() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// An unrecognised value is ignored like an unset one, and the display check decides. Naming gtk
// skips that check, so a missing display then shows up only when the backend is created.
BackendKind ChooseBackendKind() {
  const char* env = std::getenv("KOLVANE_PLATFORM");
  if (env && std::strcmp(env, "headless") == 0) return BackendKind::Headless;
  if (env && std::strcmp(env, "gtk") == 0) return BackendKind::Gtk;
  return DisplayPresent() ? BackendKind::Gtk : BackendKind::Headless;
}

std::unique_ptr<Backend> CreateBackend(BackendKind kind, std::string* error) {
  BackendServices* services = ServicesFor(kind);
  if (services != nullptr) return services->CreateBackend(error);
  if (error) *error = "this build has no GTK backend";
  return nullptr;
}

Backend* ActiveBackend() { return gActive; }
void SetActiveBackend(Backend* backend) { gActive = backend; }

}  // namespace plat
