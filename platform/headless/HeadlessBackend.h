#pragma once
#include <map>
#include <vector>

#include "platform/Backend.h"

namespace plat {

// Windows without a screen: each keeps the pixels last presented to it, readable by tests,
// and tests inject what a user would do.
class HeadlessBackend final : public Backend {
 public:
  BackendKind Kind() const override { return BackendKind::Headless; }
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
  WindowId WindowUnderPointer() const override { return pointerWindow_; }

  // Test access.
  bool ReadPixels(WindowId window, std::vector<uint32_t>& pixels, int& width, int& height) const;
  bool IsMinimized(WindowId window) const;
  bool IsDecorated(WindowId window) const;
  // Replaces the screen: one (whole, work area) pair per monitor, the primary first. The
  // default is one 1920 x 1080 monitor with a 40-pixel panel at the bottom.
  struct Monitor {
    Rect whole;
    Rect work;
  };
  void SetMonitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
  // The frame given to decorated windows; none by default.
  void SetFrameInsets(const Insets& insets) { frame_ = insets; }
  void SetWindowUnderPointer(WindowId window) { pointerWindow_ = window; }
  std::string Title(WindowId window) const;
  // The user asks to close the window: a close message arrives.
  void InjectCloseRequest(WindowId window);
  // The user resizes the client area: the size changes and a size message arrives.
  void InjectResize(WindowId window, int width, int height);

 protected:
  void PumpNative() override {}
  void WaitNative() override { queue_.WaitForPost(-1); }

 private:
  struct Win {
    WindowDesc desc;
    int x = 0, y = 0;  // client origin
    int width = 0, height = 0;
    bool visible = false;
    bool minimized = false;
    std::vector<uint32_t> pixels;
  };
  Win* Find(WindowId window);
  const Win* Find(WindowId window) const;
  // Resizes the client pixels, keeping what fits, and tells the program.
  void Resize(WindowId window, Win& w, int width, int height);

  std::map<WindowId, Win> windows_;
  WindowId nextId_ = 1;
  std::vector<Monitor> monitors_{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  Insets frame_;
  WindowId pointerWindow_ = 0;
};

}  // namespace plat
