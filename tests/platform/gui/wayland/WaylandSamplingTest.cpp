// Screen sampling on a native Wayland display, where a client sees no other client's pixels:
// the program's own windows answer from what they last presented, elsewhere nothing does. The
// test starts a headless compositor of its own (weston) and runs GTK on it; without weston it
// is skipped.
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ScopedEnvironment.h"

extern char** environ;

namespace waylandsampling {
namespace {

constexpr char kSocket[] = "kolvane-sampling-test";

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string all(path);
  for (size_t start = 0; start <= all.size();) {
    const size_t end = std::min(all.find(':', start), all.size());
    const std::string candidate = all.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// A headless compositor on a socket in a runtime folder of the test's own.
class Compositor {
 public:
  explicit Compositor(const std::string& runtime) : runtime_(runtime) {
    const std::string socket = std::string("--socket=") + kSocket;
    const std::string log = "--log=" + runtime + "/weston.log";
    const char* argv[] = {"weston",       "--backend=headless-backend.so",
                          socket.c_str(), "--idle-time=0",
                          "--width=1024", "--height=768",
                          log.c_str(),    nullptr};
    if (::posix_spawnp(&pid_, "weston", nullptr, nullptr, const_cast<char* const*>(argv),
                       environ) != 0)
      pid_ = 0;
  }
  ~Compositor() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    (void)::waitpid(pid_, &status, 0);
  }
  // True once its socket is there, within about five seconds.
  bool Ready() const {
    const std::string socket = runtime_ + "/" + kSocket;
    for (int i = 0; pid_ > 0 && i < 500; ++i) {
      struct stat st {};
      if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
      plat::SleepMs(10);
    }
    return false;
  }

 private:
  std::string runtime_;
  pid_t pid_ = 0;
};

template <class F>
bool PumpUntil(plat::GtkBackend& b, F done) {
  const uint64_t start = plat::MicroClock();
  while (!done()) {
    b.Flush();
    if (plat::MicroClock() - start > 5'000'000) return false;
    plat::SleepMs(5);
  }
  return true;
}

TEST(WaylandSampling, OwnWindowsAnswerTheirPresentedPixelsAndTheRestNothing) {
  if (!OnPath("weston")) GTEST_SKIP() << "no weston for a headless Wayland display";
  ScopedTempFolder runtime;
  ASSERT_EQ(::chmod(runtime.Path().c_str(), 0700), 0);
  ScopedEnvVar runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
  Compositor compositor(runtime.Path());
  ASSERT_TRUE(compositor.Ready()) << "weston did not start";
  ScopedEnvVar display{"WAYLAND_DISPLAY", kSocket};
  ScopedEnvVar backendChoice{"GDK_BACKEND", "wayland"};

  std::string error;
  auto base = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  ASSERT_TRUE(base) << error;
  auto& b = static_cast<plat::GtkBackend&>(*base);
  ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) << "GTK is not on Wayland";

  constexpr int kW = 160, kH = 100;
  const plat::WindowId win = b.CreateWindow({"Kolvane sampling", {0, 0, kW, kH}, true, true});
  ASSERT_NE(win, 0u);
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      px[static_cast<size_t>(y) * kW + x] =
          0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
  ASSERT_TRUE(b.Present(win, {px.data(), kW, kH, kW}, {0, 0, kW, kH}));
  ASSERT_TRUE(b.ShowWindow(win, true));
  ASSERT_TRUE(PumpUntil(b, [&] { return b.IsVisible(win); })) << "the window never showed";

  int ox = 0, oy = 0;
  ASSERT_TRUE(b.GetClientOrigin(win, ox, oy));
  struct Case {
    int x, y;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 3}, Case{kW - 1, kH - 1}, Case{100, 60}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    uint32_t argb = 0;
    ASSERT_TRUE(b.ScreenPixel(ox + c.x, oy + c.y, argb));
    EXPECT_EQ(argb, px[static_cast<size_t>(c.y) * kW + c.x]);
  }
  // A later frame is what is read.
  px[static_cast<size_t>(3) * kW + 7] = 0xFF123456u;
  ASSERT_TRUE(b.Present(win, {px.data(), kW, kH, kW}, {7, 3, 1, 1}));
  uint32_t argb = 0;
  ASSERT_TRUE(b.ScreenPixel(ox + 7, oy + 3, argb));
  EXPECT_EQ(argb, 0xFF123456u);
  // Past the window no pixel can be read: the caller's white.
  for (const Case& c : {Case{kW, 0}, Case{0, kH}, Case{-1, 5}, Case{kW + 400, kH + 300}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_FALSE(b.ScreenPixel(ox + c.x, oy + c.y, argb));
  }
  // A hidden window is not on the screen.
  ASSERT_TRUE(b.ShowWindow(win, false));
  b.Flush();
  EXPECT_FALSE(b.ScreenPixel(ox + 7, oy + 3, argb));
  b.DestroyWindow(win);
}

}  // namespace
}  // namespace waylandsampling
