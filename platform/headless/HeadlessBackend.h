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

  // Test access.
  bool ReadPixels(WindowId window, std::vector<uint32_t>& pixels, int& width, int& height) const;
  bool IsVisible(WindowId window) const;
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
    int width = 0, height = 0;
    bool visible = false;
    std::vector<uint32_t> pixels;
  };
  Win* Find(WindowId window);
  const Win* Find(WindowId window) const;

  std::map<WindowId, Win> windows_;
  WindowId nextId_ = 1;
};

}  // namespace plat
