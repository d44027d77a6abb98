#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/Message.h"
#include "platform/MessageQueue.h"

namespace plat {

enum class BackendKind { Headless, Gtk };

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A top-down block of 0xAARRGGBB pixels; stride counts pixels, not bytes.
struct PixelView {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// What a frame adds around a client area, in pixels on each side.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowDesc {
  std::string title;  // UTF-8
  Rect outer{100, 100, 800, 600};
  bool decorated = true;
  bool resizable = true;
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
  virtual bool ShowWindow(WindowId window, bool show) = 0;
  virtual bool SetTitle(WindowId window, const std::string& title) = 0;
  virtual bool GetClientSize(WindowId window, int& width, int& height) const = 0;
  // Copies the dirty part of `pixels` (clipped to both) to the screen.
  virtual bool Present(WindowId window, const PixelView& pixels, const Rect& dirty) = 0;
  virtual bool IsVisible(WindowId window) const = 0;
  virtual bool Minimize(WindowId window, bool minimize) = 0;

  // Placement, in screen pixels. The monitor showing most of the window (the primary one for
  // window 0 or an unknown window): its whole rectangle and its work area.
  virtual bool GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const = 0;
  // The monitor under a screen point; false when no monitor lies there.
  virtual bool GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const = 0;
  // The frame the window would have around its client area, with or without decorations.
  virtual Insets FrameInsets(WindowId window, bool decorated) const = 0;
  // Moves and sizes the client area and turns the frame's decorations on or off. A new size
  // arrives as a size message.
  virtual bool SetClientRect(WindowId window, const Rect& client, bool decorated) = 0;
  virtual bool GetClientOrigin(WindowId window, int& x, int& y) const = 0;
  // The window under the pointer; 0 when it is none of ours.
  virtual WindowId WindowUnderPointer() const = 0;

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
  MessageQueue& Queue() { return queue_; }

 protected:
  // Handles native events that are ready without blocking.
  virtual void PumpNative() = 0;
  // Blocks until a native event arrives or something is posted.
  virtual void WaitNative() = 0;

  // Destroying a window forgets its paint request.
  void ForgetWindow(WindowId window) { invalid_.erase(window); }

  MessageQueue queue_;

 private:
  bool TakePaint(Message& out);

  std::set<WindowId> invalid_;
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
