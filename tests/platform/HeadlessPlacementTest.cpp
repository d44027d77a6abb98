/*
 * Checks how the headless backend places windows, divides monitors, hands out paint requests and
 * tracks visibility. Creation takes the frame's rectangle and SetClientRect the client's, with the
 * frame insets making the difference. Size messages go through the queue, while paint requests are
 * kept apart and surface when it is empty.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

namespace plat {
namespace {

TEST(HeadlessPlacement, ClientRectMovesResizesAndReportsTheSize) {
  HeadlessBackend b;
  b.SetFrameInsets({4, 24, 4, 4});
  WindowId w = b.CreateWindow({"t", {0, 0, 108, 128}, true, false});
  ASSERT_NE(w, 0u);
  int cw = 0, ch = 0, x = -1, y = -1;
  ASSERT_TRUE(b.GetClientSize(w, cw, ch));
  // The frame's 108 x 128 less the insets: 108 - 4 - 4 = 100 and 128 - 24 - 4 = 100.
  EXPECT_EQ(cw, 100);
  EXPECT_EQ(ch, 100);
  ASSERT_TRUE(b.GetClientOrigin(w, x, y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 24);

  ASSERT_TRUE(b.SetClientRect(w, {50, 60, 300, 200}, false));
  EXPECT_FALSE(b.IsDecorated(w));
  ASSERT_TRUE(b.GetClientOrigin(w, x, y));
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  Message m;
  ASSERT_TRUE(b.Queue().TryTake(m));
  EXPECT_EQ(m.id, msg::Size);
  EXPECT_EQ(SizeWidth(m.l), 300);
  EXPECT_EQ(SizeHeight(m.l), 200);
  // Only a change of size is reported.
  ASSERT_TRUE(b.SetClientRect(w, {0, 0, 300, 200}, true));
  EXPECT_FALSE(b.Queue().TryTake(m));
  EXPECT_FALSE(b.SetClientRect(w, {0, 0, 0, 200}, true));
  EXPECT_FALSE(b.SetClientRect(99, {0, 0, 10, 10}, true));
  EXPECT_EQ(b.FrameInsets(w, false).top, 0);
  EXPECT_EQ(b.FrameInsets(w, true).top, 24);
}

TEST(HeadlessPlacement, MonitorsByWindowAndByPoint) {
  HeadlessBackend b;
  // Each monitor is a pair: its whole area, then the work area within it.
  b.SetMonitors(
      {{{0, 0, 1000, 800}, {0, 0, 1000, 760}}, {{1000, 0, 500, 400}, {1000, 20, 500, 380}}});
  Rect whole, work;
  // Window 0 stands for no window and gets the first monitor.
  ASSERT_TRUE(b.GetMonitorAreas(0, whole, work));
  EXPECT_EQ(whole.width, 1000);
  EXPECT_EQ(work.height, 760);
  WindowId w = b.CreateWindow({"t", {1100, 50, 200, 100}, false, false});
  ASSERT_TRUE(b.GetMonitorAreas(w, whole, work));
  EXPECT_EQ(whole.x, 1000);
  EXPECT_EQ(work.y, 20);
  // The last pixel of the second monitor: 1000 + 500 - 1 and 400 - 1. Right and bottom edges are
  // exclusive.
  ASSERT_TRUE(b.GetMonitorAreasAt(1499, 399, whole, work));
  EXPECT_EQ(whole.x, 1000);
  // Below the shorter second monitor, which ends at 400, although the first reaches 800.
  EXPECT_FALSE(b.GetMonitorAreasAt(1200, 500, whole, work));
  EXPECT_FALSE(b.GetMonitorAreasAt(-1, 0, whole, work));
}

TEST(HeadlessPlacement, PaintRequestsComeWhenTheQueueIsEmptyOncePerWindow) {
  HeadlessBackend b;
  WindowId w1 = b.CreateWindow({"a", {0, 0, 10, 10}, false, false});
  WindowId w2 = b.CreateWindow({"b", {0, 0, 10, 10}, false, false});
  b.InvalidateWindow(w1);
  b.InvalidateWindow(w1);
  b.InvalidateWindow(w2);
  // Posted after the paint requests, yet taken before them.
  b.Queue().Post(Message{0, 0x400, 0, 0, nullptr});
  EXPECT_TRUE(b.PaintPending());
  Message m;
  ASSERT_TRUE(b.PeekMessage(m));
  EXPECT_EQ(m.id, 0x400u);
  ASSERT_TRUE(b.PeekMessage(m));
  EXPECT_EQ(m.id, msg::Paint);
  EXPECT_EQ(m.window, w1);
  // Taking the Paint message already cleared the request, so nothing is left to validate; w2 still
  // has its own.
  EXPECT_FALSE(b.ValidateWindow(w1));
  EXPECT_TRUE(b.ValidateWindow(w2));
  EXPECT_FALSE(b.PaintPending());
  EXPECT_FALSE(b.PeekMessage(m));
  // A destroyed window's request goes with it.
  b.InvalidateWindow(w2);
  b.DestroyWindow(w2);
  EXPECT_FALSE(b.PaintPending());
}

TEST(HeadlessPlacement, VisibilityMinimisingAndPointer) {
  HeadlessBackend b;
  WindowId w = b.CreateWindow({"a", {0, 0, 10, 10}, false, false});
  EXPECT_FALSE(b.IsVisible(w));
  b.ShowWindow(w, true);
  EXPECT_TRUE(b.IsVisible(w));
  EXPECT_TRUE(b.Minimize(w, true));
  EXPECT_TRUE(b.IsMinimized(w));
  EXPECT_TRUE(b.Minimize(w, false));
  EXPECT_FALSE(b.IsMinimized(w));
  // The window is shown, but no pointer has been placed yet, so none lies under it.
  EXPECT_EQ(b.WindowUnderPointer(), 0u);
  b.SetWindowUnderPointer(w);
  EXPECT_EQ(b.WindowUnderPointer(), w);
  b.DestroyWindow(w);
  EXPECT_EQ(b.WindowUnderPointer(), 0u);
}

}  // namespace
}  // namespace plat
