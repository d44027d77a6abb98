#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Message.h"
#include "platform/MessageQueue.h"

namespace plat {

enum class BackendKind { Headless, Gtk };

struct PopupMenu;
struct PopupAnchor;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// One monitor in screen pixels: the whole of it and its work area (without panels and docks).
struct MonitorAreas {
  Rect whole;
  Rect work;
};

// A top-down block of 0xAARRGGBB pixels; stride counts pixels, not bytes.
struct PixelView {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// How a present to a system window went: drawn, no window of that id, a window whose pixel
// format is not 24-bit colour, no display of system windows (headless, native Wayland), an
// empty picture, or a window that is not one of the program's own (refused).
enum class SystemPresent { kShown, kNoWindow, kUnsupportedWindow, kNoDisplay, kEmpty, kRefused };

// What a frame adds around a client area, in pixels on each side.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowDesc {
  std::string title;  // UTF-8
  Rect outer{100, 100, 800, 600};
  bool decorated = true;
  bool resizable = true;
  // A tool window: kept above its owner, no task bar entry.
  WindowId owner = 0;
  bool toolWindow = false;
  // Per-pixel alpha where a compositor runs.
  bool layered = false;
  // Takes touch contacts; the program's touch switch decides, read as its windows are made.
  bool acceptsTouch = true;
};

// The services of the windowing system that the framework uses, one implementation per
// backend. All calls but the queue's Post come from the main thread.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind Kind() const = 0;

  // 0 on failure.
  virtual WindowId CreateWindow(const WindowDesc& desc) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual bool WindowExists(WindowId window) const = 0;
  // The window's X11 id, for outside code that wants the system's window (a filter plug-in);
  // 0 where there is none (headless, native Wayland).
  virtual uint32_t SystemWindowId(WindowId window) const {
    (void)window;
    return 0;
  }
  // Draws pixels at (x, y) of one of the program's own windows that outside code (a filter
  // plug-in) names by its X11 id, as a copy to the window: nothing is kept, the next expose
  // repaints it. Another program's window, or the screen's, is refused.
  virtual SystemPresent PresentToSystemWindow(uint32_t systemWindow, const PixelView& pixels, int x,
                                              int y) {
    (void)systemWindow;
    (void)pixels;
    (void)x;
    (void)y;
    return SystemPresent::kNoDisplay;
  }
  virtual bool ShowWindow(WindowId window, bool show) = 0;
  virtual bool SetTitle(WindowId window, const std::string& title) = 0;
  virtual bool GetClientSize(WindowId window, int& width, int& height) const = 0;
  // Copies the dirty part of `pixels` (clipped to both) to the screen.
  virtual bool Present(WindowId window, const PixelView& pixels, const Rect& dirty) = 0;
  virtual bool IsVisible(WindowId window) const = 0;
  virtual bool Minimize(WindowId window, bool minimize) = 0;

  // Placement, in screen pixels. Every monitor, the primary one first; empty when the system
  // names none. Read afresh on each call: monitors come and go while the program runs.
  virtual std::vector<MonitorAreas> Monitors() const = 0;
  // The monitor showing most of the window (the nearest one when none shows it): its index in
  // Monitors(); -1 for an unknown window or without monitors.
  virtual int MonitorOfWindow(WindowId window) const = 0;
  // The monitor holding a screen point; -1 when none does.
  int MonitorAt(int x, int y) const;
  // The areas of the window's monitor (the primary one for window 0 or an unknown window).
  bool GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const;
  // The areas of the monitor under a screen point; false when no monitor lies there.
  bool GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const;
  // The frame the window would have around its client area, with or without decorations.
  virtual Insets FrameInsets(WindowId window, bool decorated) const = 0;
  // Moves and sizes the client area and turns the frame's decorations on or off. A new size
  // arrives as a size message.
  virtual bool SetClientRect(WindowId window, const Rect& client, bool decorated) = 0;
  // Moves the client area's corner to a screen point and keeps the size last asked for, one
  // the system has yet to give the window included.
  virtual bool MoveClient(WindowId window, int x, int y, bool decorated);
  // Whether windows go where SetClientRect puts them; a native Wayland session places them
  // itself and only takes the size.
  virtual bool CanPlaceWindows() const { return true; }
  virtual bool GetClientOrigin(WindowId window, int& x, int& y) const = 0;
  // The window under the pointer; 0 when it is none of ours.
  virtual WindowId WindowUnderPointer() const = 0;

  virtual bool IsMinimized(WindowId window) const = 0;
  virtual std::string GetTitle(WindowId window) const = 0;
  // The outer rectangle, frame included, in screen pixels.
  virtual bool GetFrameRect(WindowId window, Rect& frame) const = 0;
  // Makes the window the active one, with the keyboard focus.
  virtual bool FocusWindow(WindowId window) = 0;
  // The window with the keyboard focus; 0 when it is none of ours.
  virtual WindowId FocusedWindow() const = 0;
  virtual bool RaiseWindow(WindowId window) = 0;
  // Asks for the user's attention until the window is next activated.
  virtual bool FlashWindow(WindowId window) = 0;
  // Null restores the system's default icon.
  virtual bool SetIcon(WindowId window, const PixelView* icon) = 0;
  // Files dropped on the window arrive as a drop message.
  virtual bool AcceptFileDrops(WindowId window, bool accept) = 0;
  // Scroll gestures (a horizontal wheel, a touchpad's sideways swipe) arrive as scroll messages
  // instead of being dropped.
  virtual bool SetScrollMessages(WindowId window, bool on) = 0;
  // A disabled window takes no pointer or key input: the program disables its other windows
  // while one of its dialogs is up. False for an unknown window.
  virtual bool EnableWindow(WindowId window, bool enable) = 0;
  virtual bool IsWindowEnabled(WindowId window) const = 0;
  // A modal window (a prompt of the program's) stays above every other window of the program
  // while it is modal, whatever is shown, raised or made after it: a prompt under a pane
  // opened later would take the input without being seen. Among modal windows the one that
  // came up last is on top. False for an unknown window.
  virtual bool SetWindowModal(WindowId window, bool modal) = 0;
  virtual bool IsWindowModal(WindowId window) const = 0;

  // The screen's colour at a point as 0xFFRRGGBB; false where the screen cannot be read.
  virtual bool ScreenPixel(int x, int y, uint32_t& argb) const = 0;
  // The physical buttons held anywhere on the screen (bit 0 the first, bit 1 the second), also
  // over another program's window, whose presses reach no window of ours; false where the
  // system does not say. Screen sampling asks it while its pane is open.
  virtual bool GlobalButtons(uint32_t& buttons) const {
    buttons = 0;
    return false;
  }
  // A convertible computer folded into a tablet.
  virtual bool SlateMode() const { return false; }
  // Pointer input reaches the window only inside these client rectangles (null: everywhere);
  // elsewhere it goes to what lies below. False where the system cannot shape input.
  virtual bool SetInputShape(WindowId, const std::vector<Rect>*) { return false; }
  // Presents a layered window's whole image with its alpha times the opacity.
  virtual bool PresentLayered(WindowId window, const PixelView& pixels, float) {
    return Present(window, pixels, Rect{0, 0, pixels.width, pixels.height});
  }
  // The same for pixels whose colours are already multiplied by their alpha; the opacity
  // scales all four channels.
  virtual bool PresentLayeredPremultiplied(WindowId window, const PixelView& pixels, float) {
    return Present(window, pixels, Rect{0, 0, pixels.width, pixels.height});
  }

  // The pointer in screen pixels. Warping is refused where the system forbids it.
  virtual bool GetPointerPosition(int& x, int& y) const = 0;
  virtual bool WarpPointer(int x, int y) = 0;
  // All pointer input goes to the window until released.
  virtual bool CapturePointer(WindowId window) = 0;
  virtual void ReleasePointer() = 0;
  virtual WindowId CapturedWindow() const = 0;
  // The pointer as the events received so far leave it (the live position before any): a
  // loop that reads the buttons from the events reads the place that goes with them.
  bool EventPointerPosition(int& x, int& y) const;
  // Where the primary button went up last; false from each press until its release.
  bool PrimaryReleasePosition(int& x, int& y) const;
  // Where the primary button went down last; false before the first press.
  bool PrimaryPressPosition(int& x, int& y) const;
  // The user swapped the primary and secondary buttons. Key state 1 and 2 are the physical
  // buttons; messages name the logical ones.
  virtual bool ButtonsSwapped() const { return false; }
  // A popup menu over the window (platform/PopupMenu.h says what it posts); false where none
  // can be shown.
  virtual bool ShowPopupMenu(WindowId, const PopupMenu&, const PopupAnchor&) { return false; }
  // A touch screen is attached: its contacts arrive as touch messages, the first finger's also
  // as mouse messages.
  virtual bool TouchScreenPresent() const { return false; }

  // Keys and buttons as the events received so far leave them (no system offers us an
  // asynchronous key state).
  bool IsKeyDown(uint32_t virtualKey) const;
  // How often the key has gone down since the backend began, from the same events: a press
  // and its release that both came between two looks still show as a new count.
  uint32_t KeyPressCount(uint32_t virtualKey) const;
  // Any key or button is held, as the events received so far leave them.
  bool AnyKeyDown() const { return keys_.any(); }
  // The run loop may let the tick sleep while nothing is due. Off unless the program's entry
  // (or a test) asks: the steady tick is what harnesses and tests count and poll on.
  bool SleepsWhenIdle() const { return sleepsWhenIdle_; }
  void SetSleepsWhenIdle(bool sleeps) { sleepsWhenIdle_ = sleeps; }
  // The key as of the last input message taken from the queue (the system's synchronous key
  // state): what the user held when the message being handled was made, however far the
  // events have run ahead since. Key messages give their keys, mouse messages the buttons,
  // Shift and Ctrl.
  bool KeyDownAtMessage(uint32_t virtualKey) const;
  // Takes a key for released without telling anyone.
  void ForgetKey(uint32_t virtualKey);
  // The character the key gives without Shift in the user's layout; 0 when none.
  virtual char16_t CharacterForKey(uint32_t virtualKey) const;
  // A key release made up by the program: the key counts as up and the focused window, when it
  // is ours, gets the key-up message.
  void SynthesizeKeyUp(uint32_t virtualKey, uint32_t scanCode);

  // The cursor. Showing and hiding keep a display count, visible while it is 0 or more; each
  // call answers the new count. The shape or image holds for all our windows.
  int ShowCursor(bool show);
  int CursorDisplayCount() const { return cursorCount_; }
  void SetCursorShape(CursorShape shape);
  // A copy of the pixels is kept; false for an empty image or a hotspot outside it.
  bool SetCursorImage(const PixelView& image, int hotX, int hotY);
  CursorShape CurrentCursorShape() const { return cursorShape_; }
  // True while an image rather than a shape is the cursor.
  bool CursorIsImage() const { return cursorIsImage_; }

  // A window whose pixels must be presented again. A paint message comes only when nothing
  // else is queued, one per invalid window, and validates it; Validate answers whether the
  // window was still invalid.
  void InvalidateWindow(WindowId window) { invalid_.insert(window); }
  bool ValidateWindow(WindowId window) { return invalid_.erase(window) != 0; }
  bool PaintPending() const { return !invalid_.empty(); }

  // Takes the next message, running the native event loop while none is queued. Answers
  // false once quit has been posted and the queue is empty.
  bool GetMessage(Message& out);
  // The same without blocking: false when nothing is queued.
  bool PeekMessage(Message& out);
  // The oldest message for the window (0: any) with an id in [idMin, idMax], after taking in
  // what the system has ready; taken off the queue when `remove`.
  bool PeekMessage(Message& out, WindowId window, uint32_t idMin, uint32_t idMax, bool remove);
  MessageQueue& Queue() { return queue_; }

 protected:
  // Handles native events that are ready without blocking.
  virtual void PumpNative() = 0;
  // Blocks until a native event arrives or something is posted.
  virtual void WaitNative() = 0;

  // Destroying a window forgets its paint request.
  void ForgetWindow(WindowId window) { invalid_.erase(window); }
  // PumpNative, but not from the crash hook.
  void PumpUnlessCrashing();
  // Backends record every key and button event here, generic and left/right codes alike.
  void SetKeyState(uint32_t virtualKey, bool down);
  void ClearKeyStates() {
    keys_.reset();
    keysAtMessage_.reset();
  }
  // Backends record every pointer event's screen position here, and each button's changes
  // with the key state (physical buttons).
  void NotePointerEvent(int x, int y);
  void NoteButtonEvent(uint32_t physicalButton, bool down, int x, int y);
  // The key flags of a mouse message, from the tracked state (logical buttons).
  uint32_t MouseKeyFlags() const;
  // The activation moved between two windows (0: another program): the program's activation
  // message when it gains or loses it, then each window's frame message. Keys released while
  // another program is active are never seen, so losing it forgets them all.
  void PostActivation(WindowId from, WindowId to);
  // Shows the current cursor, or none while the display count is below 0, on every window.
  virtual void ApplyCursor() = 0;
  const std::vector<uint32_t>& CursorPixels(int& width, int& height, int& hotX, int& hotY) const;

  MessageQueue queue_;

 private:
  bool TakePaint(Message& out);
  // A message leaves the queue: the synchronous key state follows it.
  void Taken(const Message& m);

  std::set<WindowId> invalid_;
  std::bitset<256> keys_;
  std::array<uint32_t, 256> keyPresses_{};
  std::bitset<256> keysAtMessage_;
  bool sleepsWhenIdle_ = false;
  bool eventPointerKnown_ = false;
  int eventPointerX_ = 0, eventPointerY_ = 0;
  bool releaseKnown_ = false;
  bool pressKnown_ = false;
  int pressX_ = 0, pressY_ = 0;
  int releaseX_ = 0, releaseY_ = 0;
  int cursorCount_ = 0;
  CursorShape cursorShape_ = CursorShape::Arrow;
  bool cursorIsImage_ = false;
  std::vector<uint32_t> cursorPixels_;
  int cursorWidth_ = 0, cursorHeight_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
};

// KOLVANE_PLATFORM=headless|gtk; otherwise gtk when a display is present, else headless.
BackendKind ChooseBackendKind();
bool DisplayPresent();
// Null with `error` set when the backend cannot start (no display, GTK missing).
std::unique_ptr<Backend> CreateBackend(BackendKind kind, std::string* error = nullptr);

// The backend the program runs on; set once at start.
Backend* ActiveBackend();
void SetActiveBackend(Backend* backend);

}  // namespace plat
