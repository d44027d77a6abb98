/*
 * Works out the main window's opening rectangle, flags and first painting size without creating a
 * window. The stored size, or a default made from the primary work area, is limited and grown by
 * the frame. That outer rectangle is fitted to the monitor under its centre, and the frame is
 * taken off again to give the client area.
 */
#include "app/MainWindowPlan.h"

#include <algorithm>
#include <cmath>

#include "framework/core/MonitorQueries.h"

namespace {

constexpr uint32_t kFlagBase = 0x20;
constexpr uint32_t kFlagMaximised = 1;
constexpr uint32_t kFlagSystemPlaces = 2 | 4;

int32_t Width(const IRect& r) { return r.right - r.left; }
int32_t Height(const IRect& r) { return r.bottom - r.top; }

// Halves away from zero, as the settings' sizes have always been rounded.
int32_t MainWindowPlanNinetyPercent(int32_t value) {
  return static_cast<int32_t>(std::lround(static_cast<double>(value) * 0.9));
}

// The work area under the point; empty when no monitor holds it.
IRect WorkAreaAt(gCMonitorHost& monitors, IPoint point) {
  const int32_t monitor = monitors.MonitorAtPoint(point);
  if (monitor == gCMonitorHost::kNoMonitor) return IRect{0, 0, 0, 0};
  gCMonitorInfo info;
  // The monitor was found but its details could not be read: the primary work area still gives the
  // caller something to fit into.
  if (!monitors.GetMonitorInfo(monitor, info)) return monitors.PrimaryWorkArea();
  return info.workArea;
}

IPoint Centre(const IRect& r) { return IPoint{r.left + Width(r) / 2, r.top + Height(r) / 2}; }

int32_t PaintingSide(int32_t side) { return std::clamp(side, 100, 1280); }

}  // namespace

IPoint ClampMainWindowSize(IPoint size) {
  return IPoint{std::clamp(size.x, 400, 10000), std::clamp(size.y, 300, 10000)};
}

MainWindowPlan PlanMainWindow(const MainWindowStart& start, gCMonitorHost& monitors,
                              int32_t captionHeight) {
  MainWindowPlan plan;
  IPoint size = start.size;
  if (size.x < 100 || size.y < 100) {
    size = IPoint{1280, 1024};
    const IRect work = monitors.PrimaryWorkArea();
    // A 1920 x 1080 work area keeps 1280 x 1024; one of 1366 x 728 gives 1229 x 655. One short
    // side is enough to scale both.
    if (Width(work) <= 1280 || Height(work) <= 1024)
      size = IPoint{MainWindowPlanNinetyPercent(Width(work)),
                    MainWindowPlanNinetyPercent(Height(work))};
  }
  plan.rememberedSize = size;
  size = ClampMainWindowSize(size);
  bool positioned = start.positionStored;
  const IPoint origin = start.positionStored ? start.position : IPoint{-1, -1};
  // The window with its frame is what must lie on the monitor.
  const IRect& f = start.frame;
  IRect r{origin.x, origin.y, origin.x + f.left + size.x + f.right,
          origin.y + f.top + size.y + f.bottom};

  const IRect m = WorkAreaAt(monitors, Centre(r));
  if (Width(m) < Width(r)) r.right = r.left + Width(m);
  if (Height(m) < Height(r)) r.bottom = r.top + Height(m);
  if (r.right > m.right) {
    const int32_t excess = r.right - m.right;
    r.left -= excess;
    r.right -= excess;
  }
  if (r.left < m.left) {
    const int32_t shift = m.left - r.left;
    r.left += shift;
    r.right += shift;
  }
  if (r.bottom > m.bottom) {
    const int32_t excess = r.bottom - m.bottom;
    r.top -= excess;
    r.bottom -= excess;
  }
  if (r.top < m.top) {
    // Work area 0 to 1040, window -1 to 1039, caption 30: the shift is 31, giving 30 to 1070, and
    // the trim below cuts the bottom back to 1040.
    const int32_t shift = m.top + captionHeight - r.top;
    r.top += shift;
    r.bottom += shift;
    // A window as high as its monitor would hang that far below it: it gives up the height.
    if (r.bottom > m.bottom && m.bottom > r.top) r.bottom = m.bottom;
  }
  // Also reached when no monitor lies under the centre: the empty work area has shrunk the
  // rectangle to no width, so a plain 1024 x 768 is used and the system places it.
  if (r.left >= r.right || r.top >= r.bottom) {
    r = IRect{0, 0, 1024, 768};
    positioned = false;
  } else {
    if (r.left > m.right || r.top > m.bottom || r.right < m.left || r.bottom < m.top)
      positioned = false;
    // The client area inside the frame.
    r = {r.left + f.left, r.top + f.top, r.right - f.right, r.bottom - f.bottom};
  }
  plan.rect = r;

  IPoint painting{Width(r), Height(r)};
  if (start.maximised) {
    // The centre is taken again from the client area, so a maximised window's painting follows the
    // monitor that the fitted rectangle is on.
    const IRect under = WorkAreaAt(monitors, Centre(r));
    painting = IPoint{Width(under), Height(under)};
  }
  plan.paintingSize = IPoint{PaintingSide(painting.x), PaintingSide(painting.y)};
  plan.flags =
      kFlagBase | (positioned ? 0u : kFlagSystemPlaces) | (start.maximised ? kFlagMaximised : 0u);
  return plan;
}
