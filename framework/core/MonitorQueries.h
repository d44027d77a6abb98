#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "platform/Message.h"

// Monitor rectangles for placing windows. The platform layer answers through a host it installs
// at start; until then one 1920 x 1080 monitor stands in, its work area the whole of it.

struct gCMonitorInfo {
  IRect rect;
  IRect workArea;
};

class gCMonitorHost {
 public:
  static constexpr int32_t kNoMonitor = -1;
  static constexpr int32_t kNoWindow = -2;

  virtual ~gCMonitorHost() = default;
  // The monitor nearest to the window (0 stands for the main window): its index, kNoMonitor,
  // or kNoWindow when there is no such window.
  virtual int32_t MonitorNearestWindow(plat::WindowId window) = 0;
  // The monitor holding the point, or kNoMonitor.
  virtual int32_t MonitorAtPoint(const IPoint& point) = 0;
  // False when the monitor's rectangles cannot be read.
  virtual bool GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) = 0;
  virtual IRect PrimaryWorkArea() = 0;
  // The screen's size in pixels.
  virtual IPoint ScreenSize() = 0;
  // The virtual screen's origin and size.
  virtual void VirtualScreen(IPoint& origin, IPoint& size) = 0;
};

class gCDefaultMonitorHost final : public gCMonitorHost {
 public:
  int32_t MonitorNearestWindow(plat::WindowId) override { return 0; }
  int32_t MonitorAtPoint(const IPoint& point) override;
  bool GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) override;
  IRect PrimaryWorkArea() override { return kScreen; }
  IPoint ScreenSize() override { return {kScreen.right, kScreen.bottom}; }
  void VirtualScreen(IPoint& origin, IPoint& size) override;

 private:
  static constexpr IRect kScreen{0, 0, 1920, 1080};
};

// Null puts the default back. The host is the caller's and must outlive its use.
void SetMonitorHost(gCMonitorHost* host);
gCMonitorHost& GetMonitorHost();

// Each query writes its answer, corners put in order, into `out` and returns it.
// The work area of the monitor nearest to the window (0: the main window); the primary work
// area without a window, a monitor or its rectangles.
IRect& GetMonitorWorkArea(IRect& out, plat::WindowId window);
// The monitor under the point: whole rectangle or work area; the primary work area when its
// rectangles cannot be read; all zero when no monitor holds the point.
IRect& GetMonitorRectAtPoint(IRect& out, const IPoint& point, uint32_t whole);
// The whole rectangle of the monitor nearest to the window; the primary work area without a
// monitor; (0, 0, screen width, screen height) without a window or the monitor's rectangles.
IRect& GetWindowMonitorRect(IRect& out, plat::WindowId window);
IRect& GetVirtualScreenRect(IRect& out);
