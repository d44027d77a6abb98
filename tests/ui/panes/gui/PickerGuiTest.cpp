// The floating colour picker in a real window: opened while the X server holds the button,
// dragged onto its ring, and answering the owner with the hue under the pointer at release.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/panes/CKV3FloatingColourPicker.h"

namespace pickergui {
namespace {

namespace fids = floating_picker_ids;

// Opens a floating colour picker under a button that is already held, and steers it with real
// pointer input. The fixture brings up a window on an X display and pumps its messages. The test
// presses the button, hands the app a tick hook that moves and then releases the pointer, and
// calls Open. The hook is set before Open and cleared right after it, so the drag has to run on
// ticks made inside that call. The picker's answer reaches the owner as a message whose colour is
// copied into a list, which the test then reads.
class TickApp : public CApp {
 public:
  // The count goes up before the hook runs, so the first tick is number 1. The sleep gives ticks a
  // least length: fifty of them last at least 100 ms, time for the X server to deliver what the
  // hook sent.
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

class Answers : public gCCmdTarget {
 public:
  // Reads the third argument as the address of a colour and stores a copy, so the answer outlives
  // the sender's own object. A null address is passed over.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == 0xFF001111u && b != 0) heard.push_back(*reinterpret_cast<CColourValue*>(b));
    return 0;
  }
  std::vector<CColourValue> heard;
};

class QuietHost : public UiHost {
 public:
  // Zero means no transitions, so the picker shows and hides without steps the test would have to
  // wait for.
  uint32_t GetTransitions() const override { return 0; }
};

// The picker's tree made here, as the resource lays it out: the ring open at the bottom.
class GuiPicker : public CKV3FloatingColourPicker {
 protected:
  // Builds a tree only for the picker's own id and gives null for other ids. The find ids set here
  // are how the picker reaches its ring, diamond and swatches.
  CWidget* LoadWidget(uint32_t id) override {
    if (id != fids::kPane) return nullptr;
    auto* root = new CCoWidget();
    root->SetId(id);
    (void)root->SetSize(260, 260, 0);
    const uint32_t clear = 0x00000000u;
    (void)root->SetColour(clear, 0);
    root->SetVisible(1, 0);
    auto* ring = new CImWidget();
    ring->SetId(fids::kRing);
    (void)ring->SetPosition(10, 10, 0);
    (void)ring->SetSize(240, 240, 0);
    ring->SetVisible(1, 0);
    auto* image = new CImage(240, 240);
    (void)CDiamondPicker::DrawRingMask(image, 1.0f, 0.8f);
    auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
    // Cuts the ring's opening. With the arguments in the order x, y, atan2 measures from straight
    // down, and dividing by two pi gives turns. Pixel (120, 230) gives 0 and is cleared; (120, 6)
    // gives 0.5 and stays. A tenth of a turn goes on either side, 72 degrees in all.
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 240; ++x)
        if (std::fabs(std::atan2(x - 120.0f, y - 120.0f) / 6.2831853f) < 0.1f) p[y * 240 + x] = 0;
    (void)ring->SetImage(image, 0, 0);
    (void)root->AddChild(ring, 0);
    auto* diamond = new CImWidget();
    diamond->SetId(fids::kDiamond);
    (void)diamond->SetPosition(75, 75, 0);
    (void)diamond->SetSize(110, 110, 0);
    diamond->SetVisible(1, 0);
    (void)root->AddChild(diamond, 0);
    // The two 24-pixel swatches stand at 104 and 132, four pixels apart and even about the tree's
    // middle at 130, inside the ring's opening.
    for (uint32_t sid : {fids::kStartSwatch, fids::kSwatch}) {
      auto* swatch = new CCoWidget();
      swatch->SetId(sid);
      (void)swatch->SetPosition(sid == fids::kStartSwatch ? 104 : 132, 222, 0);
      (void)swatch->SetSize(24, 24, 0);
      swatch->SetVisible(1, 0);
      swatch->SetClickThreshold(1);
      (void)root->AddChild(swatch, 0);
    }
    return root;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    const uint32_t clear = 0x00000000u;
    (void)frame->SetColour(clear, 0);
    return frame;
  }
};

class PickerGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<TickApp>();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(640, 480, gCString(u"Kolvane picker test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    app_->EnableIdleWork();
    SetUiHost(&host_);
    active_ = true;
  }
  // A skipped SetUp leaves active_ false, and TearDown still runs after a skip, so it must return
  // here. Otherwise the picker goes first, while the window it was created in still exists.
  void TearDown() override {
    if (!active_) return;
    picker_.reset();
    (void)ModalWidgets().RemoveAll();
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    // Drops what is still queued without dispatching it, as the window it may be meant for has
    // been destroyed.
    while (backend_->PeekMessage(m)) {
    }
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // Handles one waiting message at a time and asks done again after each. With an empty queue it
  // beats the root, checks the five-second limit and sleeps briefly.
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
    // Pixel (2, 2) holding the backdrop's colour shows that the window has really been painted,
    // not just mapped.
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                     h) &&
             w >= 640 && shot[static_cast<size_t>(2) * w + 2] == 0xFF3A4252u;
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
  std::unique_ptr<TickApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  QuietHost host_;
  Answers owner_;
  std::unique_ptr<GuiPicker> picker_;
  bool active_ = false;
};

TEST_F(PickerGui, AHeldPressOpensItADragPicksAndTheReleaseAnswers) {
  ShowWindow();
  const IPoint middle = ScreenAt(root_, 320, 240);
  x_.MoveTo(middle.x, middle.y);
  x_.Button(1, true);
  // The app must see the button down before the picker opens, since this test is about opening
  // under a held press.
  ASSERT_TRUE(PumpUntil([&] { return GetApp()->IsPrimaryDown() != 0; })) << "no press came";
  CColourValue start;
  start.SetHLS(0.1f, 0.4f, 0.6f);
  picker_ = std::make_unique<GuiPicker>();
  ASSERT_EQ(picker_->Create(&owner_, root_, 0), 0u);
  const int first = app_->ticks;
  IPoint onRing{};
  // Ticks are counted from the value taken just before Open. The ring's place is looked up on the
  // tick, once the pane has been laid out.
  app_->onTick = [&, first](int tick) {
    // The top of the ring, straight up from its centre: hue 0.5.
    if (tick == first + 10) {
      onRing = ScreenAt(picker_->GetRingWidget(), 120, 6);
      x_.MoveTo(onRing.x, onRing.y);
    }
    if (tick == first + 60) x_.Button(1, false);
  };
  ASSERT_EQ(picker_->Open(0, 1, reinterpret_cast<uint64_t>(&start), &owner_), 0u);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  app_->onTick = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return !owner_.heard.empty(); })) << "no answer";
  // The start hue was 0.1, so 0.5 can only come from the drag. Lightness must keep its start
  // value, because the ring changes the hue alone.
  EXPECT_NEAR(owner_.heard[0].hue, 0.5f, 0.02f);
  EXPECT_NEAR(owner_.heard[0].lightness, 0.4f, 1e-4f);
  EXPECT_EQ(picker_->GetTransformWidget()->IsVisible(), 0u);
}

}  // namespace
}  // namespace pickergui
