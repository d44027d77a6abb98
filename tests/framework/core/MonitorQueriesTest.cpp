/*
 * Checks how a window, a point or the whole desktop is turned into a screen rectangle, from two
 * sources of answers. One fixture installs a fake gCMonitorHost whose replies depend on the window
 * number and two switches, which brings out the fallbacks; the other installs no host and gives a
 * headless backend a list of monitors. Host and backend are process-wide, so each fixture clears
 * its own after a test. Backend monitors are written as x, y, width, height, the answers as left,
 * top, right, bottom.
 */
#include <gtest/gtest.h>

#include "framework/core/MonitorQueries.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// Two monitors side by side; the second's rectangles are stored reversed, and the window
// numbers pick the answers the platform can give.
class TwoMonitors final : public gCMonitorHost {
 public:
  // Windows 1 and 2 sit on monitors 0 and 1, window 3 exists but has no monitor, and an unlisted
  // number is no window at all. Window 0 is the main window, whose answer a test can change.
  int32_t MonitorNearestWindow(plat::WindowId window) override {
    switch (window) {
      case 0:
        return mainWindowMonitor;
      case 1:
        return 0;
      case 2:
        return 1;
      case 3:
        return kNoMonitor;
      default:
        return kNoWindow;
    }
  }
  int32_t MonitorAtPoint(const IPoint& p) override {
    // The ranges are half-open: x = 1919 is on monitor 0, x = 1920 on monitor 1.
    if (p.y < 0 || p.y >= 1200) return kNoMonitor;
    if (p.x >= 0 && p.x < 1920) return 0;
    if (p.x >= 1920 && p.x < 4480) return 1;
    return kNoMonitor;
  }
  bool GetMonitorInfo(int32_t monitor, gCMonitorInfo& info) override {
    if (infoFails) return false;
    if (monitor == 0) {
      info = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    } else {
      // The work area starts 60 further right than the monitor and ends 40 higher, so a test can
      // tell which of the two came back.
      info = {{4480, 1440, 1920, 0}, {4480, 1400, 1980, 0}};
    }
    return true;
  }
  IRect PrimaryWorkArea() override { return {0, 0, 1920, 1040}; }
  IPoint ScreenSize() override { return {1920, 1080}; }
  void VirtualScreen(IPoint& origin, IPoint& size) override {
    origin = {-1280, -200};
    size = {5760, 1640};
  }
  int32_t mainWindowMonitor = 0;
  // Fails the lookup of the rectangles while the monitor's index is still found, a later failure
  // than kNoMonitor.
  bool infoFails = false;
};

class MonitorQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMonitorHost(&host_); }
  void TearDown() override { SetMonitorHost(nullptr); }
  TwoMonitors host_;
};

// Without a host the queries read the active backend's monitors, as the system reports them
// at the time of the question.
class PlatformMonitorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    // The primary monitor, and a taller one to its right standing higher.
    backend_.SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                          {{1920, -200, 2560, 1440}, {1920, -200, 2560, 1400}}});
  }
  void TearDown() override { plat::SetActiveBackend(nullptr); }
  plat::HeadlessBackend backend_;
};

TEST_F(PlatformMonitorsTest, AnswersFromTheBackendsMonitors) {
  const plat::WindowId right = backend_.CreateWindow({"r", {2000, 100, 400, 300}, false, false});
  const plat::WindowId left = backend_.CreateWindow({"l", {10, 10, 400, 300}, false, false});
  IRect r;
  EXPECT_EQ(GetMonitorWorkArea(r, right), (IRect{1920, -200, 4480, 1200}));
  EXPECT_EQ(GetMonitorWorkArea(r, left), (IRect{0, 0, 1920, 1040}));
  EXPECT_EQ(GetWindowMonitorRect(r, right), (IRect{1920, -200, 4480, 1240}));
  // No main window is known below the shell: the primary work area, the primary screen.
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 0, 1920, 1040}));
  EXPECT_EQ(GetWindowMonitorRect(r, 0), (IRect{0, 0, 1920, 1080}));
  EXPECT_EQ(GetWindowMonitorRect(r, 99), (IRect{0, 0, 1920, 1080})) << "unknown window";
  // Only the right monitor reaches up to y = -150. The last argument picks the whole monitor with
  // 1 and its work area with 0.
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, -150}, 1), (IRect{1920, -200, 4480, 1240}));
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, -150}, 0), (IRect{1920, -200, 4480, 1200}));
  // This pixel lies below the work area, which ends at 1040, yet the query answers: the point is
  // matched against the whole monitor.
  EXPECT_EQ(GetMonitorRectAtPoint(r, {1919, 1079}, 0), (IRect{0, 0, 1920, 1040}));
  EXPECT_EQ(GetMonitorRectAtPoint(r, {100, 1080}, 1), (IRect{})) << "below the primary";
  EXPECT_EQ(GetMonitorRectAtPoint(r, {4480, 0}, 1), (IRect{})) << "past the right edge";
  // The union of both monitors: top is min(0, -200), right is 1920 + 2560 = 4480, bottom is
  // max(1080, -200 + 1440) = 1240.
  EXPECT_EQ(GetVirtualScreenRect(r), (IRect{0, -200, 4480, 1240}));
}

TEST_F(PlatformMonitorsTest, FollowsTheScreenAsItChanges) {
  IRect r;
  backend_.SetMonitors({{{0, 0, 1280, 1024}, {0, 30, 1280, 994}}});
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 30, 1280, 1024}));
  EXPECT_EQ(GetVirtualScreenRect(r), (IRect{0, 0, 1280, 1024}));
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, 10}, 1), (IRect{}));

  // A screen without monitors, and no backend at all, leave every rectangle empty.
  backend_.SetMonitors({});
  // Filled beforehand, so an empty result shows that the query cleared the rectangle and did not
  // just leave it alone.
  r = {1, 2, 3, 4};
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{}));
  EXPECT_EQ(GetWindowMonitorRect(r, 0), (IRect{}));
  EXPECT_EQ(GetMonitorRectAtPoint(r, {0, 0}, 1), (IRect{}));
  EXPECT_EQ(GetVirtualScreenRect(r), (IRect{}));
  plat::SetActiveBackend(nullptr);
  r = {1, 2, 3, 4};
  EXPECT_EQ(GetMonitorWorkArea(r, 5), (IRect{}));
  EXPECT_EQ(GetVirtualScreenRect(r), (IRect{}));
}

TEST_F(MonitorQueriesTest, WorkAreaOfTheNearestMonitorElseThePrimary) {
  IRect r;
  EXPECT_EQ(&GetMonitorWorkArea(r, 2), &r);
  EXPECT_EQ(r, (IRect{1980, 0, 4480, 1400})) << "corners put in order";
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 0, 1920, 1040})) << "the main window's";
  host_.mainWindowMonitor = gCMonitorHost::kNoWindow;
  EXPECT_EQ(GetMonitorWorkArea(r, 2), (IRect{1980, 0, 4480, 1400}));
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 0, 1920, 1040}));
  EXPECT_EQ(GetMonitorWorkArea(r, 3), (IRect{0, 0, 1920, 1040}));
  host_.infoFails = true;
  EXPECT_EQ(GetMonitorWorkArea(r, 2), (IRect{0, 0, 1920, 1040}));
}

TEST_F(MonitorQueriesTest, RectangleAtAPoint) {
  IRect r;
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, 10}, 1), (IRect{1920, 0, 4480, 1440}));
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, 10}, 0), (IRect{1980, 0, 4480, 1400}));
  r = {1, 2, 3, 4};
  EXPECT_EQ(GetMonitorRectAtPoint(r, {-5, 10}, 1), (IRect{})) << "outside every monitor";
  EXPECT_EQ(GetMonitorRectAtPoint(r, {5000, 10}, 0), (IRect{}));
  host_.infoFails = true;
  // The primary work area comes back although 1 asks for a whole monitor; only a point on no
  // monitor gives an empty rectangle.
  EXPECT_EQ(GetMonitorRectAtPoint(r, {2000, 10}, 1), (IRect{0, 0, 1920, 1040}));
}

TEST_F(MonitorQueriesTest, WindowMonitorRectFallsBackInTwoSteps) {
  IRect r;
  EXPECT_EQ(GetWindowMonitorRect(r, 2), (IRect{1920, 0, 4480, 1440}));
  EXPECT_EQ(GetWindowMonitorRect(r, 0), (IRect{0, 0, 1920, 1080}));
  EXPECT_EQ(GetWindowMonitorRect(r, 3), (IRect{0, 0, 1920, 1040})) << "no monitor: work area";
  EXPECT_EQ(GetWindowMonitorRect(r, 9), (IRect{0, 0, 1920, 1080})) << "no window: the screen";
  // Unreadable info leads to the whole screen here, not to the work area that window 3 gets.
  host_.infoFails = true;
  EXPECT_EQ(GetWindowMonitorRect(r, 2), (IRect{0, 0, 1920, 1080}));
}

TEST_F(MonitorQueriesTest, VirtualScreenAddsSizeToOrigin) {
  IRect r;
  // Right is -1280 + 5760 = 4480, bottom is -200 + 1640 = 1440.
  EXPECT_EQ(GetVirtualScreenRect(r), (IRect{-1280, -200, 4480, 1440}));
}

}  // namespace
