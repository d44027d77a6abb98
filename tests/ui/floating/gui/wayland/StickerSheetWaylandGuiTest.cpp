// A floating sticker sheet in a real window on a native Wayland display, where the program
// cannot place windows: a sticker dragged off the sheet rides as a picture on the main window's
// backdrop under the pointer and is placed where the button comes up. The test starts a
// compositor of its own (weston) as a window of the X display and drives it through the X test
// extension, so the presses reach the program as Wayland pointer events; without weston, or
// without an X display to host it, the test is skipped.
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
#include <optional>
#include <string>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/floating/gui/StickerSheetGuiWorld.h"

extern char** environ;

namespace stickerwaylandgui {
namespace {

constexpr char kWaylandSocket[] = "kolvane-sticker-drag";
// The compositor's window covers the X screen's top-left 1024 x 768 (it places itself at the
// origin: the display has no window manager); this point lies beside it.
constexpr IPoint kOutsideCompositor{1200, 900};

bool ProgramOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  const std::string all(path);
  for (size_t start = 0; start <= all.size();) {
    const size_t end = std::min(all.find(':', start), all.size());
    if (::access((all.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Weston as a window of the X display: its pointer is the X server's, so what the X test
// extension does there reaches the compositor's clients. The kiosk shell gives the one window
// the whole output.
class HostedCompositor {
 public:
  explicit HostedCompositor(const std::string& runtime) : runtime_(runtime) {
    const std::string socket = std::string("--socket=") + kWaylandSocket;
    const std::string log = "--log=" + runtime + "/weston.log";
    const char* argv[] = {"weston",       "--backend=x11-backend.so",
                          "--use-pixman", "--shell=kiosk-shell.so",
                          "--no-config",  "--idle-time=0",
                          "--width=1024", "--height=768",
                          socket.c_str(), log.c_str(),
                          nullptr};
    if (::posix_spawnp(&pid_, "weston", nullptr, nullptr, const_cast<char* const*>(argv),
                       environ) != 0)
      pid_ = 0;
  }
  ~HostedCompositor() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    (void)::waitpid(pid_, &status, 0);
  }
  HostedCompositor(const HostedCompositor&) = delete;
  HostedCompositor& operator=(const HostedCompositor&) = delete;
  // True once its socket is there, within about five seconds.
  bool Ready() const {
    const std::string socket = runtime_ + "/" + kWaylandSocket;
    for (int i = 0; pid_ > 0 && i < 500; ++i) {
      struct stat st {};
      if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
      ::usleep(10'000);
    }
    return false;
  }

 private:
  std::string runtime_;
  pid_t pid_ = 0;
};

// The compositor and its runtime folder for the whole run: GTK keeps its display open to the
// end of the process and ends the process when the compositor goes first.
struct WaylandSession {
  ScopedTempFolder runtime;
  std::unique_ptr<HostedCompositor> compositor;
  bool ready = false;
};

WaylandSession& Session() {
  static WaylandSession session;
  if (session.compositor == nullptr && ::chmod(session.runtime.Path().c_str(), 0700) == 0) {
    const ScopedEnvVar runtimeDir("XDG_RUNTIME_DIR", session.runtime.Path());  // its socket's
    session.compositor = std::make_unique<HostedCompositor>(session.runtime.Path());
    session.ready = session.compositor->Ready();
  }
  return session;
}

class StickerSheetWaylandGui : public stickersheetgui::StickerSheetGuiWorld {
 protected:
  void SetUp() override {
    const char* x = std::getenv("DISPLAY");
    if (x == nullptr || *x == '\0') GTEST_SKIP() << "no X display to host the compositor";
    if (!ProgramOnPath("weston")) GTEST_SKIP() << "no weston for a Wayland display";
    WaylandSession& session = Session();
    ASSERT_TRUE(session.ready) << "weston did not start";
    runtimeDir_.emplace("XDG_RUNTIME_DIR", session.runtime.Path());
    wayland_.emplace("WAYLAND_DISPLAY", kWaylandSocket);
    gdkBackend_.emplace("GDK_BACKEND", "wayland");
    StickerSheetGuiWorld::SetUp();
  }
  void TearDown() override {
    StickerSheetGuiWorld::TearDown();
    gdkBackend_.reset();
    wayland_.reset();
    runtimeDir_.reset();
  }
  // The X pointer sent to a point, and where the program then reads it, once that has moved
  // from `before` and stopped changing. The compositor follows the pointer only once it has
  // entered its window: one already inside when the window was made is taken out and back.
  IPoint MovePointer(IPoint to, IPoint before) {
    IPoint at{};
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (attempt > 0) {
        x_.MoveTo(kOutsideCompositor.x, kOutsideCompositor.y);
        (void)PumpUntil([] { return false; }, 50'000);
      }
      x_.MoveTo(to.x, to.y);
      if (PumpUntil(
              [&] {
                app_->GetPointerPosition(at);
                return !(at == before);
              },
              1'000'000))
        break;
    }
    IPoint last = at;
    for (int i = 0; i < 10; ++i) {
      (void)PumpUntil([] { return false; }, 30'000);
      app_->GetPointerPosition(at);
      if (at == last) break;
      last = at;
    }
    return at;
  }

  std::optional<ScopedEnvVar> runtimeDir_, wayland_, gdkBackend_;
};

TEST_F(StickerSheetWaylandGui, ADraggedStickerRidesOnTheBackdropAndIsPlacedAtTheRelease) {
  ASSERT_TRUE(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) << "GTK is not on Wayland";
  ASSERT_FALSE(Gtk().CanPlaceWindows()) << "a Wayland session places its windows itself";
  OpenPairSheet(78);
  if (HasFatalFailure()) return;

  // Where an X point lands in the program: the compositor's window and the program's surface
  // lie where they were put, which no Wayland client can ask. Two points give the offset and
  // prove the mapping is one to one.
  const IPoint probes[2] = {{300, 200}, {340, 260}};
  IPoint offsets[2] = {};
  IPoint seen{};
  app_->GetPointerPosition(seen);
  for (int i = 0; i < 2; ++i) {
    seen = MovePointer(probes[i], seen);
    offsets[i] = {probes[i].x - seen.x, probes[i].y - seen.y};
  }
  ASSERT_EQ(offsets[0], offsets[1]) << "the pointer does not reach the program one to one";
  const IPoint offset = offsets[0];

  CWidget* sticker = pane_->GetStickerButton(1)->GetWidget();
  const IPoint fromProgram = ScreenPoint(*pane_, sticker);
  const IPoint from{fromProgram.x + offset.x, fromProgram.y + offset.y};
  IPoint origin{};
  window_->ClientToScreen(origin);
  const IPoint dropLocal{560, 330};
  const IPoint to{origin.x + dropLocal.x + offset.x, origin.y + dropLocal.y + offset.y};
  ASSERT_TRUE(MovePointer(from, seen) == fromProgram);
  const int32_t childrenBefore = root_->GetChildCount();
  int32_t childrenCarrying = 0;
  bool carriedPicture = false;
  IRect carried{};
  // What the window presents (a Wayland client reads no pixels back from the compositor).
  CImage shot(panegui::kPaneGuiWidth, panegui::kPaneGuiHeight);
  bool shotTaken = false;
  const int start = app_->ticks;
  const IPoint dropProgram{origin.x + dropLocal.x, origin.y + dropLocal.y};
  // The peel plays for a fixed time, not for a number of ticks: the carried picture is read a
  // few ticks after it is on the backdrop and the program reads the pointer at the drop. A drag
  // that never carries is read when the wait is up, and fails below.
  uint64_t lastMove = 0;
  int readAt = -1;
  int releaseAt = -1;
  // Away in six steps, a rest there (the carried picture read and shot), then the button up.
  app_->onTick = [&, start](int tick) {
    for (int step = 1; step <= 6; ++step)
      if (tick == start + 8 * step) {
        x_.MoveTo(from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6);
        lastMove = plat::MicroClock();
      }
    if (readAt < 0 && tick > start + 48) {
      IPoint at{};
      app_->GetPointerPosition(at);
      // The picture follows the pointer a pass after the program reads it: loaded, a few
      // ticks were not always enough.
      const IRect b = root_->GetChild(0)->GetContentBounds();
      const bool riding = root_->GetChildCount() > childrenBefore && at == dropProgram &&
                          std::abs((b.left + b.right) / 2 - dropLocal.x) <= 1 &&
                          std::abs((b.top + b.bottom) / 2 - dropLocal.y) <= 1;
      if (riding || plat::MicroClock() - lastMove > 10'000'000) readAt = tick + 5;
    }
    if (tick == readAt) {
      childrenCarrying = root_->GetChildCount();
      CWidget* front = root_->GetChild(0);
      carriedPicture = dynamic_cast<CImWidget*>(front) != nullptr;
      carried = front->GetContentBounds();
      (void)root_->RenderInvalidArea();
      plat::PixelView view;
      CImNav out(&shot);
      if (root_->GetWindowImage(view) && view.width >= shot.GetWidth() &&
          view.height >= shot.GetHeight()) {
        for (int32_t y = 0; y < shot.GetHeight(); ++y)
          for (int32_t x = 0; x < shot.GetWidth(); ++x)
            out.Row(y)[x] = view.pixels[y * view.stride + x];
        shotTaken = true;
      }
      releaseAt = tick + 10;
    }
    if (tick == releaseAt) x_.Button(1, false);
  };
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return !engine_.placed.empty(); }, 20'000'000));
  app_->onTick = nullptr;
  EXPECT_TRUE(shotTaken);
  if (shotTaken) widgetgui::SaveShot(shot, "sticker-carried-on-wayland.png");
  EXPECT_EQ(childrenCarrying, childrenBefore + 1) << "the sticker rode on the backdrop";
  EXPECT_TRUE(carriedPicture);
  EXPECT_NEAR((carried.left + carried.right) / 2, dropLocal.x, 1);
  EXPECT_NEAR((carried.top + carried.bottom) / 2, dropLocal.y, 1);
  EXPECT_EQ(root_->GetChildCount(), childrenBefore) << "and left it at the drop";
  const StickerAddRequest& block = engine_.placed[0];
  EXPECT_EQ(block.sticker, 1);
  EXPECT_EQ(block.sheetIndex, manager_->IndexOfLibrarySheet(sheet_));
  // The drop in the main window's root, through the engine's view conversion (x 2 + 0.25).
  EXPECT_EQ(block.x, static_cast<float>(RoundHalfAway(dropLocal.x * 2.0f + 0.25f)));
  EXPECT_EQ(block.y, static_cast<float>(RoundHalfAway(dropLocal.y * 2.0f + 0.25f)));
  EXPECT_NE(sticker->IsVisible(), 0u);
}

}  // namespace
}  // namespace stickerwaylandgui
