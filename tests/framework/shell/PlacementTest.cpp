// Window placement on a headless 1920 x 1080 monitor (work area 1920 x 1040): computed
// rectangles, placement applied to the system window, full-monitor state, positions and the
// display changing.
#include <optional>

#include "InputFixture.h"
#include "framework/core/MonitorQueries.h"
#include "framework/shell/AppMonitorHost.h"

namespace shelltest {
namespace {

// Each test sets up the headless backend's monitors and frame insets, places a window through the
// framework's calls, then compares the framework's own getters with the geometry the backend
// reports. The monitors and the window's two flags, full-screen and full-monitor, are the state
// that decides most results: the first records that the window covers its area, the second picks
// the whole monitor over the work area. Later steps in a test build on the position, size and
// flags left by earlier ones, so their order matters.
class PlacementTest : public InputTest {
 protected:
  // Asks the backend rather than the window, so a test sees where the system window really is, in
  // screen coordinates and without the frame.
  plat::Rect Client(const CWinWindow* window) {
    plat::Rect r;
    Backend().GetClientOrigin(window->GetHandle(), r.x, r.y);
    Backend().GetClientSize(window->GetHandle(), r.width, r.height);
    return r;
  }
};

// Runs the cases against one window whose client stays 300 x 200 at (40, 30). ComputePlacement
// only fills the rectangle and the full-screen flag and moves nothing, which is why the kept-size
// cases still find those numbers after earlier cases have computed other rectangles.
TEST_F(PlacementTest, ComputedRectangles) {
  FakeApp app;
  // A second monitor to the right, with a panel of its own.
  Backend().SetMonitors(
      {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 994}}});
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 40, 30);
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t fullMonitor;
    // A width of -1 keeps both current dimensions: {-1, 5} gives 300 x 200, and the 5 is not used.
    FPoint size;
    // Empty means a null position is passed. Unless centring or covering the area decides, the
    // rectangle then starts at the client's present corner, (40, 30).
    std::optional<FPoint> position;
    // Left, top, right and bottom, unlike the monitors above, which are given as corner and size.
    // Centring an 801 wide window gives (1920 - 801) / 2 = 559.5, rounded to 560, so the right
    // edge is 560 + 801 = 1361.
    IRect want;
    uint32_t fullScreen;
    // The size is passed by reference and may be changed. Only fractions outside 0 to 1 are
    // written back limited; a size in pixels such as 5000 is limited in the rectangle but comes
    // back as it was.
    FPoint sizeAfter;
  };
  // clang-format off
  const Case cases[] = {
      {"plain", 0, 0, {800, 600}, FPoint{100, 50}, {100, 50, 900, 650}, 0, {800, 600}},
      {"halves round away", 0, 0, {800.5f, 599.5f}, FPoint{-0.5f, 10.5f}, {-1, 11, 800, 611}, 0,
       {800.5f, 599.5f}},
      {"oversize width clamped", 0, 0, {5000, 600}, FPoint{100, 50}, {100, 50, 2020, 650}, 0,
       {5000, 600}},
      {"the full area's size covers it", 0, 0, {1920, 1040}, FPoint{100, 50}, {0, 0, 1920, 1040},
       1, {1920, 1040}},
      {"oversize both ways covers it", 0, 0, {5000, 5000}, std::nullopt, {0, 0, 1920, 1040}, 1,
       {5000, 5000}},
      {"kept size", 0, 0, {-1, -1}, FPoint{10, 10}, {10, 10, 310, 210}, 0, {-1, -1}},
      {"kept size at the client's place", 0, 0, {-1, 5}, std::nullopt, {40, 30, 340, 230}, 0,
       {-1, 5}},
      {"centred, position ignored", kPlaceCentreX | kPlaceCentreY, 0, {801, 600}, FPoint{7, 7},
       {560, 220, 1361, 820}, 0, {801, 600}},
      {"centred across, down from the client", kPlaceCentreX, 0, {800, 600}, FPoint{7, 7},
       {560, 30, 1360, 630}, 0, {800, 600}},
      {"fractions of the area", kPlaceSizeFraction | kPlacePositionFraction, 0, {0.5f, 0.25f},
       FPoint{0.25f, 0.5f}, {480, 520, 1440, 780}, 0, {0.5f, 0.25f}},
      {"size fractions clamped and written back", kPlaceSizeFraction, 0, {1.5f, -0.2f},
       FPoint{0, 0}, {0, 0, 1920, 0}, 0, {1.0f, 0.0f}},
      {"full size fraction covers the area", kPlaceSizeFraction, 0, {1, 1}, std::nullopt,
       {0, 0, 1920, 1040}, 1, {1, 1}},
      {"second monitor's work area", 0, 0, {2000, 300}, FPoint{2000, 100},
       {2000, 100, 3280, 400}, 0, {2000, 300}},
      // The monitor is the one at the fraction's own value: (1, 1), the primary.
      {"fractions beyond the area", kPlacePositionFraction, 0, {100, 100}, FPoint{1.25f, 0.5f},
       {2400, 520, 2500, 620}, 0, {100, 100}},
      {"off every monitor: the main window's", 0, 0, {100, 50}, FPoint{-5000, 20},
       {-5000, 20, -4900, 70}, 0, {100, 50}},
      {"full screen: the work area", kPlaceFullScreen, 0, {10, 10}, std::nullopt,
       {0, 0, 1920, 1040}, 1, {10, 10}},
      {"full screen on the whole monitor", kPlaceFullScreen, 1, {10, 10}, std::nullopt,
       {0, 0, 1920, 1080}, 1, {10, 10}},
      {"full screen where the position is", kPlaceFullScreen, 1, {10, 10}, FPoint{2500, 500},
       {1920, 0, 3200, 1024}, 1, {10, 10}},
      {"full screen off every monitor", kPlaceFullScreen, 0, {10, 10}, FPoint{-9000, 0},
       {0, 0, 1920, 1040}, 1, {10, 10}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->SetFullMonitorFlag(c.fullMonitor);
    FPoint size = c.size;
    IRect r;
    window->ComputePlacement(r, c.flags, size, c.position ? &*c.position : nullptr);
    EXPECT_EQ(r, c.want);
    // Checked in every case because the flag must also be cleared: a case that covers the area
    // sets it, and the kept-size case after that expects 0 again.
    EXPECT_EQ(window->GetFullScreenFlag(), c.fullScreen);
    EXPECT_EQ(size, c.sizeAfter);
  }
  window->Destroy();
}

TEST_F(PlacementTest, SetPlacementFramesWindowsAndUnframesFullScreen) {
  FakeApp app;
  Backend().SetFrameInsets({4, 24, 4, 4});
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 40, 30);
  const plat::WindowId h = window->GetHandle();
  FPoint size{640, 480};
  const FPoint at{200, 100};
  // Drops any paint already pending, so the one found below must come from SetPlacement.
  Backend().ValidateWindow(h);
  EXPECT_EQ(window->SetPlacement(0, size, &at, 1), 0u);
  plat::Rect c = Client(window);
  // The position is the client's corner even though the window has a frame; the insets lie outside
  // it.
  EXPECT_EQ(c.x, 200);
  EXPECT_EQ(c.y, 100);
  EXPECT_EQ(c.width, 640);
  EXPECT_TRUE(Backend().IsDecorated(h));
  EXPECT_EQ(root->GetWidth(), 640);
  EXPECT_EQ(root->GetHeight(), 480);
  EXPECT_TRUE(Backend().PaintPending());

  // Without a frame flag the window has no caption.
  root->SetFrameFlag(0);
  EXPECT_EQ(window->SetPlacement(0, size, &at, 0), 0u);
  EXPECT_FALSE(Backend().IsDecorated(h));

  FPoint keep{-1, -1};
  EXPECT_EQ(window->SetPlacement(kPlaceFullScreen, keep, nullptr, 1), 0u);
  c = Client(window);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.height, 1040);
  EXPECT_FALSE(Backend().IsDecorated(h));
  EXPECT_EQ(window->GetWidth(), 1920);
  EXPECT_EQ(root->GetHeight(), 1040);
  window->Destroy();
}

// Records each state notification, so a test can tell a real change from a repeated call.
class StateWindow : public CAppWindow {
 public:
  void OnStateChanged(uint32_t flag) override { changes.push_back(flag); }
  std::vector<uint32_t> changes;
};

TEST_F(PlacementTest, StateChangesRefitAFullScreenWindow) {
  FakeApp app;
  auto* window = new StateWindow();
  window->SetRootWidget(new InputRoot(), 0);
  FPoint size{1, 1};
  ASSERT_EQ(window->CreateWithPlacement(kPlaceFullScreen | kPlaceSizeFraction, size, nullptr,
                                        gCString(u"t"), -1),
            1u);
  EXPECT_EQ(window->GetHeight(), 1040);
  window->SetState(1);
  EXPECT_EQ(window->GetHeight(), 1080);
  window->SetState(1);  // unchanged: nothing
  window->SetState(0);
  EXPECT_EQ(window->GetHeight(), 1040);
  EXPECT_EQ(window->changes, (std::vector<uint32_t>{1, 0}));
  // A windowed window only remembers the state.
  FPoint small{300, 200};
  const FPoint at{10, 10};
  // The state is back at 0 here, and leaving full screen makes the next SetState(1) keep the
  // height of 200 instead of refitting to 1080.
  EXPECT_EQ(kStatusOk, window->SetPlacement(0, small, &at, 0));
  window->SetState(1);
  EXPECT_EQ(window->GetHeight(), 200);
  EXPECT_EQ(window->GetFullMonitorFlag(), 1u);
  window->Destroy();
}

TEST_F(PlacementTest, WindowsMadeWithPlacementTakeScrollGesturesAndDrops) {
  FakeApp app;
  auto* window = new CAppWindow();
  window->SetRootWidget(new InputRoot(), 0);
  FPoint size{0.5f, 0.5f};
  ASSERT_EQ(window->CreateWithPlacement(
                kPlaceSizeFraction | kPlaceCentreX | kPlaceCentreY | kPlaceResizable, size, nullptr,
                gCString(u"t"), -1),
            1u);
  EXPECT_EQ(window->GetResizableFlag(), 1u);
  EXPECT_EQ(kStatusOk, window->Show(1));
  const plat::WindowId h = window->GetHandle();
  EXPECT_TRUE(Backend().AcceptsFileDrops(h));
  // Half of 1920 x 1040, centred, spans (480, 260) to (1440, 780), so this point is the window's
  // middle and the scroll belongs to it.
  Backend().InjectPointerMove(960, 520);
  Backend().InjectScroll(true, 1);
  plat::Message m;
  ASSERT_TRUE(Backend().PeekMessage(m, h, plat::msg::HScroll, plat::msg::HScroll, true));
  Backend().Queue().Clear();
  window->Destroy();
}

TEST_F(PlacementTest, PositionsCountFromTheScreenOrigin) {
  FakeApp app;
  Backend().SetFrameInsets({4, 24, 4, 4});
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 40, 30);
  EXPECT_EQ(window->SetPositionPoint(IPoint{100, 60}), 0u);
  // The frame's corner goes there.
  plat::Rect c = Client(window);
  EXPECT_EQ(c.x, 104);
  EXPECT_EQ(c.y, 84);
  EXPECT_EQ(c.width, 300);
  IRect client;
  window->GetClientRect(client);
  EXPECT_EQ(client, (IRect{104, 84, 404, 284}));
  IRect frame;
  window->GetWindowRect(frame);
  EXPECT_EQ(frame, (IRect{100, 60, 408, 288}));

  // x and y are the expected frame corner, used only when the status is 0. For example 1.2 x 1920
  // = 2304 and 0.5 x 1040 = 520.
  struct Case {
    FPoint at;
    gCStatus want;
    int x, y;
  };
  const Case cases[] = {
      {{-0.1f, 0.5f}, 6, 0, 0},      {{0.5f, -0.01f}, 6, 0, 0}, {{1.2f, 1.5f}, 6, 0, 0},
      {{1.2f, 0.5f}, 0, 2304, 520},  // one beyond 1 alone is accepted
      {{0.25f, 0.75f}, 0, 480, 780},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.at.x << "," << k.at.y);
    // A refused position must leave the window where it was, so each case remembers the place the
    // one before it left.
    const plat::Rect before = Client(window);
    EXPECT_EQ(window->SetRelativePosition(k.at.x, k.at.y, 1), k.want);
    c = Client(window);
    // The backend reports the client's corner, which lies inside the frame by the left inset of 4
    // and the top inset of 24.
    EXPECT_EQ(c.x, k.want == 0 ? k.x + 4 : before.x);
    EXPECT_EQ(c.y, k.want == 0 ? k.y + 24 : before.y);
  }
  EXPECT_EQ(window->SetRelativePositionDefault(FPoint{0, 0}), 0u);
  EXPECT_EQ(Client(window).x, 4);
  // No system window: the system refuses.
  auto* bare = new CAppWindow();
  EXPECT_EQ(bare->SetPosition(1, 1, 1), 6u);
  delete bare;
  window->Destroy();
}

TEST_F(PlacementTest, TheDisplayChangingRefitsUnlessMinimised) {
  FakeApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 40, 30);
  FPoint keep{-1, -1};
  EXPECT_EQ(kStatusOk, window->SetPlacement(kPlaceFullScreen, keep, nullptr, 0));
  Backend().SetMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 1000}}});
  window->Minimize(1);
  // While minimised the window ignores the message and keeps its width of 1920, so the message is
  // sent again after restoring.
  Send(window, plat::msg::DisplayChange);
  EXPECT_EQ(window->GetWidth(), 1920);
  window->Minimize(0);
  Send(window, plat::msg::DisplayChange);
  EXPECT_EQ(window->GetWidth(), 1280);
  EXPECT_EQ(root->GetHeight(), 1000);
  // A windowed window keeps its size, limited to the new area.
  FPoint size{1200, 900};
  const FPoint at{0, 0};
  EXPECT_EQ(kStatusOk, window->SetPlacement(0, size, &at, 0));
  Backend().SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 740}}});
  Send(window, plat::msg::DisplayChange);
  // 1200 x 900 exceeds the new 1024 x 740 area both ways, so both dimensions are limited.
  EXPECT_EQ(window->GetWidth(), 1024);
  EXPECT_EQ(window->GetHeight(), 740);
  EXPECT_EQ(window->GetFullScreenFlag(), 1u);  // which now covers it
  window->Destroy();
}

TEST_F(PlacementTest, TheProgramsMonitorHostTakesTheMainWindowForNone) {
  FakeApp app;
  Backend().SetMonitors(
      {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 1280, 1024}, {1920, 0, 1280, 994}}});
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  // Dragged onto the second monitor by the user.
  ASSERT_TRUE(Backend().SetClientRect(window->GetHandle(), {2000, 100, 300, 200}, false));
  // Installed before there is a main window, to show that window 0 then falls back to the primary
  // monitor.
  SetMonitorHost(&TheAppMonitorHost());
  IRect r;
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 0, 1920, 1040})) << "no main window yet";
  SetMainWindow(window);
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{1920, 0, 3200, 994}));
  // The monitor query answers with the whole monitor, 1024 high, where the work area stops at 994.
  EXPECT_EQ(GetWindowMonitorRect(r, 0), (IRect{1920, 0, 3200, 1024}));
  // The queries' own default names no main window.
  SetMonitorHost(nullptr);
  EXPECT_EQ(GetMonitorWorkArea(r, 0), (IRect{0, 0, 1920, 1040}));
  // Cleared before the window is destroyed, so the global does not go on naming it.
  SetMainWindow(nullptr);
  window->Destroy();
}

}  // namespace
}  // namespace shelltest
