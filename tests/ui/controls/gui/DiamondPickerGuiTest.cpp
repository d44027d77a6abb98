// The tint and tone picker in a real window: a drag from the diamond's centre to its top corner
// through the X test extension tells the engine every step, ending at the pure hue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CColourValue.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/controls/CDiamondPicker.h"

namespace diamondgui {
namespace {

// Takes the engine's place as command target and keeps each colour it is sent, so the test can
// look at the first and the last step of a drag.
class Engine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // The payload is a pointer carried as an integer. push_back copies the colour at once, so the
    // list doesn't depend on how long the sender keeps its own.
    if (id == 0xFF001174u && b != 0) colours.push_back(*reinterpret_cast<CColourValue*>(b));
    return 0;
  }
  std::vector<CColourValue> colours;
};

// Lets the test act while a press is still being handled. PumpUntil never calls TickOnce itself,
// so the test relies on the program ticking the app during the drag.
class DragApp : public CApp {
 public:
  // The sleep gives the X server time to deliver what an earlier tick sent. The hook runs before
  // the base tick.
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

class DiamondGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<DragApp>();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(260, 260, gCString(u"Kolvane diamond test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    // ShowWindow looks for exactly this colour in the captured picture, so the two values must
    // stay equal.
    root_->SetBackgroundColour(0xFFB8BCC4u);
    app_->EnableIdleWork();
    SetEngineCommandTarget(&engine_);
    // Set last: a skip or a failed assertion above leaves it false, and TearDown then touches
    // nothing.
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    SetEngineCommandTarget(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    // Takes out what is still queued after Destroy without dispatching it, while the backend and
    // the app exist.
    plat::Message m;
    while (backend_->PeekMessage(m)) {
    }
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // Handles one message at a time and asks done() before each. The time limit is looked at only
  // when the queue is empty, and done() isn't asked while a dispatch is still running.
  template <class F>
  bool PumpUntil(F done) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      (void)root_->Heartbeat();
      if (plat::MicroClock() - start > 5'000'000) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  void ShowWindow() {
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), kStatusOk);
    root_->Invalidate(1);
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      // Pixel (2, 2) lies outside the picker, which starts at (30, 30), so it shows plain
      // background. The width test comes first and keeps an empty capture from being indexed.
      return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                     h) &&
             w >= 260 && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
    })) << "the window never showed";
    backend_->FocusWindow(window_->GetHandle());
  }
  IPoint ScreenAt(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<DragApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  Engine engine_;
  CDiamondPicker picker_;
  bool active_ = false;
};

TEST_F(DiamondGui, DraggingTheDiamondTellsTheEngineEachStep) {
  ASSERT_EQ(picker_.Create(root_, {30, 30, 230, 230}, nullptr), 0u);
  ASSERT_EQ(picker_.DrawDiamond(0.3f), 0u);
  // Hue 0.3 with both other values at 0.5 puts the start at the diamond's centre, where the press
  // lands.
  ASSERT_EQ(picker_.PlaceMarkers(0.3f, 0.5f, 0.5f, 0), 0u);
  ShowWindow();
  CImWidget* diamond = picker_.GetDiamond();
  const IPoint centre = ScreenAt(diamond, 65, 65);
  const IPoint top = ScreenAt(diamond, 65, 0);
  x_.MoveTo(centre.x, centre.y);
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    GetApp()->GetPointerPosition(p);
    return p.x == centre.x && p.y == centre.y;
  }));
  const int start = app_->ticks;
  // Steps count from the tick reached before the press: halfway up after 20, the corner after 40,
  // release after 70. From local y 65 to 0 the halfway point is 32 below the corner.
  app_->onTick = [&, start](int tick) {
    if (tick == start + 20) x_.MoveTo(centre.x, (centre.y + top.y) / 2);
    if (tick == start + 40) x_.MoveTo(top.x, top.y);
    if (tick == start + 70) x_.Button(1, false);
  };
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return engine_.colours.size() >= 3; })) << "no drag reached us";
  // The hook refers to locals of this test, so it is taken out before they go.
  app_->onTick = nullptr;
  // Saturation goes from 0.5 to 1.0 over 65 pixels, about 0.008 each if even, so 0.02 allows a
  // pixel or two of rounding.
  EXPECT_NEAR(engine_.colours.front().saturation, 0.5f, 0.02f);
  EXPECT_NEAR(engine_.colours.front().hue, 0.3f, 1e-5f);
  EXPECT_NEAR(engine_.colours.back().saturation, 1.0f, 1e-5f);
  EXPECT_NEAR(engine_.colours.back().lightness, 0.5f, 0.02f);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

}  // namespace
}  // namespace diamondgui
