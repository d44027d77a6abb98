#pragma once
#include <cstdint>
#include <memory>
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

  // Takes the next message, running the native event loop while none is queued. Answers
  // false once quit has been posted and the queue is empty.
  bool GetMessage(Message& out);
  MessageQueue& Queue() { return queue_; }

 protected:
  // Handles native events that are ready without blocking.
  virtual void PumpNative() = 0;
  // Blocks until a native event arrives or something is posted.
  virtual void WaitNative() = 0;

  MessageQueue queue_;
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
