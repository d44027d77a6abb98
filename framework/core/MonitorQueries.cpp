#include "framework/core/MonitorQueries.h"

namespace {
gCMonitorHost* gHost = nullptr;

IRect& Ordered(IRect& out, const IRect& r) {
  out.left = r.left < r.right ? r.left : r.right;
  out.right = r.left < r.right ? r.right : r.left;
  out.top = r.top < r.bottom ? r.top : r.bottom;
  out.bottom = r.top < r.bottom ? r.bottom : r.top;
  return out;
}
}  // namespace

int32_t gCDefaultMonitorHost::MonitorAtPoint(const IPoint& p) {
  const bool inside =
      p.x >= kScreen.left && p.x < kScreen.right && p.y >= kScreen.top && p.y < kScreen.bottom;
  return inside ? 0 : kNoMonitor;
}

bool gCDefaultMonitorHost::GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) {
  if (monitor != 0) return false;
  info.rect = kScreen;
  info.workArea = kScreen;
  return true;
}

void gCDefaultMonitorHost::VirtualScreen(IPoint& origin, IPoint& size) {
  origin = {kScreen.left, kScreen.top};
  size = ScreenSize();
}

void SetMonitorHost(gCMonitorHost* host) { gHost = host; }

gCMonitorHost& GetMonitorHost() {
  static gCDefaultMonitorHost fallback;
  return gHost ? *gHost : fallback;
}

IRect& GetMonitorWorkArea(IRect& out, plat::WindowId window) {
  gCMonitorHost& host = GetMonitorHost();
  const int32_t monitor = host.MonitorNearestWindow(window);
  gCMonitorInfo info;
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
