/*
 * Finds monitor rectangles by asking one replaceable host, with fallbacks for when it cannot
 * answer. The free functions take the host from GetMonitorHost, ask it for a monitor index, then
 * for that index's rectangles, and put the corners in order. The platform host keeps no list of
 * its own: it asks the active backend again on each call, so an index is checked against the list
 * as it is at that moment.
 */
#include "framework/core/MonitorQueries.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Backend.h"

namespace {
// Not owned here; null selects the built-in platform host.
gCMonitorHost* gHost = nullptr;

// `r` must not be the same object as `out`: out.left is written before r.left is read again, so
// reversed edges 10 and 4 would both end as 4.
IRect& Ordered(IRect& out, const IRect& r) {
  out.left = r.left < r.right ? r.left : r.right;
  out.right = r.left < r.right ? r.right : r.left;
  out.top = r.top < r.bottom ? r.top : r.bottom;
  out.bottom = r.top < r.bottom ? r.bottom : r.top;
  return out;
}

// Turns origin and size into exclusive corners: x 1920 with width 1280 gives right 3200.
IRect ToIRect(const plat::Rect& r) {
  return IRect{r.x, r.y, WrapAdd(r.x, r.width), WrapAdd(r.y, r.height)};
}

std::vector<plat::MonitorAreas> Monitors() {
  const plat::Backend* backend = plat::ActiveBackend();
  return backend != nullptr ? backend->Monitors() : std::vector<plat::MonitorAreas>{};
}
}  // namespace

int32_t gCPlatformMonitorHost::MonitorNearestWindow(plat::WindowId window) {
  const plat::Backend* backend = plat::ActiveBackend();
  // The substitution comes before the existence check, so a missing main window also ends as
  // kNoWindow.
  if (window == 0) window = MainWindow();
  if (window == 0 || backend == nullptr || !backend->WindowExists(window)) return kNoWindow;
  const int monitor = backend->MonitorOfWindow(window);
  // Any negative answer from the backend becomes kNoMonitor, so it cannot be mistaken for
  // kNoWindow, which callers treat differently.
  return monitor >= 0 ? monitor : kNoMonitor;
}

int32_t gCPlatformMonitorHost::MonitorAtPoint(const IPoint& point) {
  const plat::Backend* backend = plat::ActiveBackend();
  const int monitor = backend != nullptr ? backend->MonitorAt(point.x, point.y) : -1;
  return monitor >= 0 ? monitor : kNoMonitor;
}

bool gCPlatformMonitorHost::GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) {
  const std::vector<plat::MonitorAreas> monitors = Monitors();
  // The index may come from an earlier call and no longer fit the list; `info` is then left
  // unwritten.
  if (monitor < 0 || static_cast<size_t>(monitor) >= monitors.size()) return false;
  info.rect = ToIRect(monitors[monitor].whole);
  info.workArea = ToIRect(monitors[monitor].work);
  return true;
}

IRect gCPlatformMonitorHost::PrimaryWorkArea() {
  const std::vector<plat::MonitorAreas> monitors = Monitors();
  return monitors.empty() ? IRect{} : ToIRect(monitors.front().work);
}

IPoint gCPlatformMonitorHost::ScreenSize() {
  const std::vector<plat::MonitorAreas> monitors = Monitors();
  if (monitors.empty()) return IPoint{};
  return IPoint{monitors.front().whole.width, monitors.front().whole.height};
}

void gCPlatformMonitorHost::VirtualScreen(IPoint& origin, IPoint& size) {
  const std::vector<plat::MonitorAreas> monitors = Monitors();
  if (monitors.empty()) {
    origin = size = IPoint{};
    return;
  }
  // The extremes are seeded so that the first monitor replaces them, and the sums are 64-bit so
  // that they cannot overflow. Monitors at x -1920 (width 1920) and x 0 (width 2560) give origin
  // -1920 and width 4480.
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const plat::MonitorAreas& m : monitors) {
    left = std::min<int64_t>(left, m.whole.x);
    top = std::min<int64_t>(top, m.whole.y);
    right = std::max<int64_t>(right, int64_t{m.whole.x} + m.whole.width);
    bottom = std::max<int64_t>(bottom, int64_t{m.whole.y} + m.whole.height);
  }
  origin = IPoint{static_cast<int32_t>(left), static_cast<int32_t>(top)};
  // A span past the coordinate range is cut to it.
  size = IPoint{static_cast<int32_t>(std::min<int64_t>(right - left, INT32_MAX)),
                static_cast<int32_t>(std::min<int64_t>(bottom - top, INT32_MAX))};
}

void SetMonitorHost(gCMonitorHost* host) { gHost = host; }

gCMonitorHost& GetMonitorHost() {
  // Built on the first call and kept, so the returned reference stays valid when no host is
  // installed.
  static gCPlatformMonitorHost fallback;
  return gHost ? *gHost : fallback;
}

IRect& GetMonitorWorkArea(IRect& out, plat::WindowId window) {
  gCMonitorHost& host = GetMonitorHost();
  const int32_t monitor = host.MonitorNearestWindow(window);
  gCMonitorInfo info;
  // kNoMonitor, kNoWindow and unreadable rectangles all fall through to the primary work area
  // here, unlike in GetWindowMonitorRect.
  if (monitor >= 0 && host.GetMonitorInfo(monitor, info)) return Ordered(out, info.workArea);
  return Ordered(out, host.PrimaryWorkArea());
}

IRect& GetMonitorRectAtPoint(IRect& out, const IPoint& point, uint32_t whole) {
  gCMonitorHost& host = GetMonitorHost();
  const int32_t monitor = host.MonitorAtPoint(point);
  if (monitor < 0) return out = IRect{};
  gCMonitorInfo info;
  if (!host.GetMonitorInfo(monitor, info)) return Ordered(out, host.PrimaryWorkArea());
  return Ordered(out, whole ? info.rect : info.workArea);
}

IRect& GetWindowMonitorRect(IRect& out, plat::WindowId window) {
  gCMonitorHost& host = GetMonitorHost();
  const int32_t monitor = host.MonitorNearestWindow(window);
  gCMonitorInfo info;
  // Tested on its own first, so that only a missing window or unreadable rectangles reach the
  // screen-size fallback below.
  if (monitor == gCMonitorHost::kNoMonitor) return Ordered(out, host.PrimaryWorkArea());
  if (monitor >= 0 && host.GetMonitorInfo(monitor, info)) return Ordered(out, info.rect);
  const IPoint screen = host.ScreenSize();
  return Ordered(out, IRect{0, 0, screen.x, screen.y});
}

IRect& GetVirtualScreenRect(IRect& out) {
  IPoint origin, size;
  GetMonitorHost().VirtualScreen(origin, size);
  return Ordered(out,
                 IRect{origin.x, origin.y, WrapAdd(origin.x, size.x), WrapAdd(origin.y, size.y)});
}
