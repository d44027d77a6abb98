#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

// GTK types stay out of this header so the framework never sees them.
typedef struct _GtkWidget GtkWidget;
typedef struct _cairo_surface cairo_surface_t;

namespace plat {

// GTK 3 windows showing our pixels through cairo. GTK callbacks only post messages; the one
// exception is drawing, which paints the copy of the last presented pixels.
class GtkBackend final : public Backend {
 public:
  static std::unique_ptr<Backend> Create(std::string* error);
  ~GtkBackend() override;

  BackendKind Kind() const override { return BackendKind::Gtk; }
  WindowId CreateWindow(const WindowDesc& desc) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) const override;
  bool ShowWindow(WindowId window, bool show) override;
  bool SetTitle(WindowId window, const std::string& title) override;
  bool GetClientSize(WindowId window, int& width, int& height) const override;
  bool Present(WindowId window, const PixelView& pixels, const Rect& dirty) override;
  bool IsVisible(WindowId window) const override;
  bool Minimize(WindowId window, bool minimize) override;
  bool GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const override;
  bool GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const override;
  Insets FrameInsets(WindowId window, bool decorated) const override;
  bool SetClientRect(WindowId window, const Rect& client, bool decorated) override;
  bool GetClientOrigin(WindowId window, int& x, int& y) const override;
  WindowId WindowUnderPointer() const override;

  // Test access: asks the window to close exactly as its title-bar button would.
  void RequestClose(WindowId window);
  // Test access: reads back what the display server holds for the client area.
  bool CaptureClient(WindowId window, std::vector<uint32_t>& pixels, int& width, int& height);
  // Test access: runs the native loop until nothing is pending.
  void Flush();

  struct Win;

 protected:
  void PumpNative() override;
  void WaitNative() override;

 private:
  GtkBackend() = default;
  Win* Find(WindowId window) const;

  std::map<WindowId, std::unique_ptr<Win>> windows_;
  WindowId nextId_ = 1;
};

}  // namespace plat
