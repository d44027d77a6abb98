#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

// Runs the loop until `done` or about five seconds pass.
template <class F>
bool PumpUntil(GtkBackend& b, F done) {
  uint64_t start = MicroClock();
  while (!done()) {
    b.Flush();
    if (MicroClock() - start > 5'000'000) return false;
    SleepMs(5);
  }
  return true;
}

// Nothing of ours draws with GL: opening the display loads no GL driver, and the setting
// that keeps it off goes again, so the programs we start see the environment they would have.
TEST(GtkBackend, OpeningTheDisplayLoadsNoGlDriverAndLeavesNoSettingBehind) {
  const char* was = std::getenv("GDK_GL");
  const std::string saved = was != nullptr ? was : "";
  ::unsetenv("GDK_GL");
  std::string error;
  auto base = CreateBackend(BackendKind::Gtk, &error);
  if (!base) GTEST_SKIP() << "no display: " << error;
  EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  bool gl = false;
  while (std::getline(maps, line)) gl = gl || line.find("libGLX_mesa") != std::string::npos;
  EXPECT_FALSE(gl) << "the GL driver was loaded";
  base.reset();
  // A value the user set stands.
  ::setenv("GDK_GL", "always", 1);
  base = CreateBackend(BackendKind::Gtk, &error);
  ASSERT_TRUE(base) << error;
  ASSERT_NE(std::getenv("GDK_GL"), nullptr);
  EXPECT_STREQ(std::getenv("GDK_GL"), "always");
  base.reset();
  if (was != nullptr)
    ::setenv("GDK_GL", saved.c_str(), 1);
  else
    ::unsetenv("GDK_GL");
}

TEST(GtkBackend, WindowShowsPresentedPatternAndClosesOnRequest) {
  std::string error;
  auto base = CreateBackend(BackendKind::Gtk, &error);
  if (!base) GTEST_SKIP() << "no display: " << error;
  auto& b = static_cast<GtkBackend&>(*base);

  WindowId win = b.CreateWindow({"Kolvane test", {0, 0, 200, 120}, true, true});
  ASSERT_NE(win, 0u);
  std::vector<uint32_t> px(200 * 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) px[y * 200 + x] = (x < 100) ? 0xFFFF0000u : 0xFF0000FFu;
  ASSERT_TRUE(b.Present(win, {px.data(), 200, 120, 200}, {0, 0, 200, 120}));
  ASSERT_TRUE(b.ShowWindow(win, true));

  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  ASSERT_TRUE(PumpUntil(b, [&] {
    return b.CaptureClient(win, shot, w, h) && w >= 200 && h >= 120 &&
           shot[10 * w + 10] == 0xFFFF0000u && shot[10 * w + 150] == 0xFF0000FFu;
  })) << "the presented pattern never reached the screen";

  b.RequestClose(win);
  Message m;
  bool closed = PumpUntil(b, [&] {
    while (b.Queue().TryTake(m))
      if (m.window == win && m.id == msg::Close) return true;
    return false;
  });
  ASSERT_TRUE(closed) << "no close message";
  EXPECT_TRUE(b.WindowExists(win));
  b.DestroyWindow(win);
  EXPECT_FALSE(b.WindowExists(win));
}

TEST(GtkBackend, AWindowShownOnX11HasItsSystemId) {
  auto base = CreateBackend(BackendKind::Gtk);
  if (!base) GTEST_SKIP() << "no display";
  auto& b = static_cast<GtkBackend&>(*base);
  // GTK takes Wayland first when the session offers it.
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  const WindowId one = b.CreateWindow({"Kolvane one", {0, 0, 80, 60}, true, true});
  const WindowId two = b.CreateWindow({"Kolvane two", {100, 0, 80, 60}, true, true});
  ASSERT_TRUE(b.ShowWindow(one, true));
  ASSERT_TRUE(b.ShowWindow(two, true));
  b.Flush();
  const uint32_t a = b.SystemWindowId(one), c = b.SystemWindowId(two);
  EXPECT_NE(a, 0u);
  EXPECT_NE(c, 0u);
  EXPECT_NE(a, c);
  EXPECT_EQ(b.SystemWindowId(9999), 0u) << "no such window";
  b.DestroyWindow(one);
  b.DestroyWindow(two);
}

TEST(GtkBackend, MonitorsComeFromTheDisplay) {
  std::string error;
  auto base = CreateBackend(BackendKind::Gtk, &error);
  if (!base) GTEST_SKIP() << "no display: " << error;
  auto& b = static_cast<GtkBackend&>(*base);
  const std::vector<MonitorAreas> monitors = b.Monitors();
  ASSERT_FALSE(monitors.empty());
  int right = 0, bottom = 0;
  for (const MonitorAreas& m : monitors) {
    EXPECT_GT(m.whole.width, 0);
    EXPECT_GT(m.whole.height, 0);
    EXPECT_GE(m.work.x, m.whole.x);
    EXPECT_LE(m.work.x + m.work.width, m.whole.x + m.whole.width);
    right = std::max(right, m.whole.x + m.whole.width);
    bottom = std::max(bottom, m.whole.y + m.whole.height);
  }
  // The X screen the tests run on is the bound of its monitors.
  GdkWindow* root = gdk_get_default_root_window();
  ASSERT_NE(root, nullptr);
  const int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
  EXPECT_EQ(right, width);
  EXPECT_EQ(bottom, height);

  const Rect& primary = monitors.front().whole;
  EXPECT_EQ(b.MonitorAt(primary.x + primary.width / 2, primary.y + primary.height / 2), 0);
  EXPECT_EQ(b.MonitorAt(width, height), -1) << "past the screen";
  EXPECT_EQ(b.MonitorOfWindow(999), -1) << "unknown window";
  const WindowId win = b.CreateWindow({"monitors", {primary.x + 10, primary.y + 10, 120, 80}});
  ASSERT_NE(win, 0u);
  ASSERT_TRUE(b.ShowWindow(win, true));
  ASSERT_TRUE(PumpUntil(b, [&] { return b.IsVisible(win); }));
  const int of = b.MonitorOfWindow(win);
  EXPECT_GE(of, 0);
  EXPECT_LT(of, static_cast<int>(monitors.size()));
  b.DestroyWindow(win);
}

TEST(GtkBackend, PostFromAnotherThreadWakesTheNativeLoop) {
  auto base = CreateBackend(BackendKind::Gtk);
  if (!base) GTEST_SKIP() << "no display";
  std::thread poster([&] {
    SleepMs(20);
    base->Queue().Post(Message{0, 0x8001, 1, 2, nullptr});
  });
  Message m;
  ASSERT_TRUE(base->GetMessage(m));
  poster.join();
  EXPECT_EQ(m.id, 0x8001u);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// The GTK backend on an X11 display whose stacking the test extension's connection reads;
// otherwise why the test cannot run.
std::string OpenX11WithTestInput(std::unique_ptr<Backend>& base, XTestInput& server) {
  base = CreateBackend(BackendKind::Gtk);
  if (!base) return "no display";
  if (std::getenv("WAYLAND_DISPLAY")) return "not an X11 display";
  if (!server.Open()) return "no X test extension";
  return std::string();
}

// Raising or focusing a window keeps the tool windows it owns above it, as a window manager
// keeps transient windows: on a bare X server the owner would otherwise cover its own prompt.
TEST(GtkBackend, RaisingAWindowKeepsTheToolWindowsItOwnsAboveIt) {
  std::unique_ptr<Backend> base;
  XTestInput server;
  if (const std::string skip = OpenX11WithTestInput(base, server); !skip.empty())
    GTEST_SKIP() << skip;
  auto& b = static_cast<GtkBackend&>(*base);
  const auto StackPlace = [&server](uint32_t id) { return server.StackPlace(id); };
  const WindowId main = b.CreateWindow({"Kolvane main", {0, 0, 300, 200}, true, true});
  WindowDesc toolDesc{"Kolvane prompt", {50, 50, 100, 60}, false, false};
  toolDesc.owner = main;
  toolDesc.toolWindow = true;
  const WindowId tool = b.CreateWindow(toolDesc);
  const WindowId other = b.CreateWindow({"Kolvane other", {400, 0, 80, 60}, true, true});
  ASSERT_TRUE(b.ShowWindow(main, true));
  ASSERT_TRUE(b.ShowWindow(tool, true));
  ASSERT_TRUE(b.ShowWindow(other, true));
  b.Flush();
  const uint32_t mainId = b.SystemWindowId(main), toolId = b.SystemWindowId(tool),
                 otherId = b.SystemWindowId(other);
  ASSERT_NE(mainId, 0u);
  ASSERT_NE(toolId, 0u);
  ASSERT_NE(otherId, 0u);
  struct Step {
    const char* what;
    bool (GtkBackend::*act)(WindowId);
  };
  for (const Step& step :
       {Step{"raise", &GtkBackend::RaiseWindow}, Step{"focus", &GtkBackend::FocusWindow}}) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE((b.*step.act)(main));
    b.Flush();
    ASSERT_TRUE(PumpUntil(b, [&] { return StackPlace(mainId) > StackPlace(otherId); }))
        << "the owner came up";
    EXPECT_GT(StackPlace(toolId), StackPlace(mainId)) << "and its tool window stayed above it";
    ASSERT_TRUE(b.RaiseWindow(other));
    b.Flush();
  }
  // A window that owns nothing brings nothing up with it.
  ASSERT_TRUE(b.RaiseWindow(other));
  ASSERT_TRUE(PumpUntil(b, [&] { return StackPlace(otherId) > StackPlace(toolId); }));
  b.DestroyWindow(other);
  b.DestroyWindow(tool);
  b.DestroyWindow(main);
}

// A modal tool window stays above the program's other windows whatever comes up after it (a
// pane shown or raised later, the owner focused): on a bare X server a prompt under a later pane
// took the input unseen. No longer modal, it is stacked as any tool window.
TEST(GtkBackend, AModalWindowStaysAboveTheProgramsWindowsThatComeUpAfterIt) {
  std::unique_ptr<Backend> base;
  XTestInput server;
  if (const std::string skip = OpenX11WithTestInput(base, server); !skip.empty())
    GTEST_SKIP() << skip;
  auto& b = static_cast<GtkBackend&>(*base);
  const WindowId main = b.CreateWindow({"Kolvane main", {0, 0, 300, 200}, true, true});
  WindowDesc toolDesc{"Kolvane tool", {50, 50, 100, 60}, false, false};
  toolDesc.owner = main;
  toolDesc.toolWindow = true;
  const WindowId prompt = b.CreateWindow(toolDesc);
  const WindowId pane = b.CreateWindow(toolDesc);
  ASSERT_TRUE(b.ShowWindow(main, true));
  ASSERT_TRUE(b.ShowWindow(prompt, true));
  ASSERT_TRUE(b.SetWindowModal(prompt, true));
  EXPECT_TRUE(b.IsWindowModal(prompt));
  b.Flush();
  const uint32_t mainId = b.SystemWindowId(main), promptId = b.SystemWindowId(prompt);
  ASSERT_NE(mainId, 0u);
  ASSERT_NE(promptId, 0u);
  struct Step {
    const char* what;
    bool (GtkBackend::*act)(WindowId);
    bool onPane;
  };
  for (const Step& step : {Step{"raise the pane", &GtkBackend::RaiseWindow, true},
                           Step{"focus the pane", &GtkBackend::FocusWindow, true},
                           Step{"focus the owner", &GtkBackend::FocusWindow, false},
                           Step{"raise the owner", &GtkBackend::RaiseWindow, false}}) {
    SCOPED_TRACE(step.what);
    if (step.onPane && !b.IsVisible(pane)) {
      ASSERT_TRUE(b.ShowWindow(pane, true));
    }
    b.Flush();
    const uint32_t paneId = b.SystemWindowId(pane);
    ASSERT_NE(paneId, 0u);
    ASSERT_TRUE((b.*step.act)(step.onPane ? pane : main));
    b.Flush();
    // The server has taken the restacking once the window raised stands over the owner.
    ASSERT_TRUE(PumpUntil(b,
                          [&] {
                            return server.StackPlace(paneId) > server.StackPlace(mainId) &&
                                   server.StackPlace(promptId) > server.StackPlace(paneId);
                          }))
        << "the prompt " << server.StackPlace(promptId) << ", the pane "
        << server.StackPlace(paneId) << ", the owner " << server.StackPlace(mainId);
  }
  ASSERT_TRUE(b.SetWindowModal(prompt, false));
  EXPECT_FALSE(b.IsWindowModal(prompt));
  ASSERT_TRUE(b.RaiseWindow(pane));
  b.Flush();
  const uint32_t paneId = b.SystemWindowId(pane);
  EXPECT_TRUE(PumpUntil(b, [&] { return server.StackPlace(paneId) > server.StackPlace(promptId); }))
      << "no longer modal, the prompt can be covered";
  EXPECT_FALSE(b.SetWindowModal(999, true));
  b.DestroyWindow(pane);
  b.DestroyWindow(prompt);
  b.DestroyWindow(main);
}

// Where no compositor runs, a window that asked for per-pixel alpha is cut to its opaque pixels:
// the window below shows through the see-through ones, and a window faded to nothing shows
// nothing rather than a black box.
TEST(GtkBackend, WithoutACompositorSeeThroughPixelsAreCutOutOfTheWindow) {
  auto base = CreateBackend(BackendKind::Gtk);
  if (!base) GTEST_SKIP() << "no display";
  auto& b = static_cast<GtkBackend&>(*base);
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  if (gdk_screen_is_composited(gdk_screen_get_default())) GTEST_SKIP() << "a compositor blends";
  XTestInput server;
  if (!server.Open()) GTEST_SKIP() << "no X test extension";
  const WindowId below = b.CreateWindow({"Kolvane below", {20, 20, 120, 80}, false, false});
  std::vector<uint32_t> red(120 * 80, 0xFFD02010u);
  ASSERT_TRUE(b.Present(below, {red.data(), 120, 80, 120}, {0, 0, 120, 80}));
  ASSERT_TRUE(b.ShowWindow(below, true));
  const auto screen = [&](int x, int y) { return server.ScreenPixel(x, y); };
  ASSERT_TRUE(PumpUntil(b, [&] { return screen(110, 50) == 0xD02010u; }));
  WindowDesc paneDesc{"Kolvane pane", {40, 30, 80, 40}, false, false};
  paneDesc.owner = below;
  paneDesc.toolWindow = true;
  paneDesc.layered = true;
  const WindowId pane = b.CreateWindow(paneDesc);
  // The left half opaque blue, the right half see-through.
  std::vector<uint32_t> half(80 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) half[static_cast<size_t>(y * 80 + x)] = x < 40 ? 0xFF2040C0u : 0u;
  ASSERT_TRUE(b.PresentLayered(pane, {half.data(), 80, 40, 80}, 1.0f));
  ASSERT_TRUE(b.ShowWindow(pane, true));
  ASSERT_TRUE(b.RaiseWindow(pane));
  b.Flush();
  ASSERT_TRUE(PumpUntil(b, [&] { return screen(50, 50) == 0x2040C0u; }))
      << "the opaque half shows: " << std::hex << screen(50, 50);
  EXPECT_EQ(screen(110, 50), 0xD02010u) << "the window below shows through the other half";
  ASSERT_TRUE(b.PresentLayered(pane, {half.data(), 80, 40, 80}, 0.0f));
  ASSERT_TRUE(PumpUntil(b, [&] { return screen(50, 50) == 0xD02010u; }))
      << "faded to nothing, the pane shows nothing: " << std::hex << screen(50, 50);
  b.DestroyWindow(pane);
  b.DestroyWindow(below);
}

}  // namespace
}  // namespace plat
