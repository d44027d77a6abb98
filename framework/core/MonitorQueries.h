#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "platform/Message.h"

// Monitor rectangles for placing windows, asked of a host: by default the platform's monitors;
// tests install fakes to reach the fallbacks a real screen rarely takes.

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

// The active backend's monitors, the primary one first; without a backend there is no monitor
// and every rectangle is empty. This layer cannot name the main window: window 0 is answered by
// MainWindow(), none here, which the shell's host overrides.
class gCPlatformMonitorHost : public gCMonitorHost {
 public:
  int32_t MonitorNearestWindow(plat::WindowId window) override;
  int32_t MonitorAtPoint(const IPoint& point) override;
  bool GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) override;
  IRect PrimaryWorkArea() override;
  // The primary monitor's size.
  IPoint ScreenSize() override;
  // The rectangle bounding every monitor.
  void VirtualScreen(IPoint& origin, IPoint& size) override;

 protected:
  // The main window; 0 when there is none.
  virtual plat::WindowId MainWindow() { return 0; }
};

// Null puts the default (the platform's monitors) back. The host is the caller's and must
// outlive its use.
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
