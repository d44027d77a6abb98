// The corner pop-ups from the packed resources in the real main window, pressed at the X
// server: a drag on the colour picker's inner ring moves the engine's colour, a drag on its dial
// the metallic value; a tool button of the tool picker selects its tool, and a drag on its
// preview sets the size.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/panes/gui/HeldDrive.h"
#include "ui/pods/CKV3PodColourPicker.h"
#include "ui/pods/CKV3PodToolPicker.h"
#include "ui/pods/PickerWorld.h"
#include "ui/pods/PodWorld.h"

namespace {

// Runs the real pop-up pods against an engine and a host that record what reaches them, with input
// sent through the X server instead of direct calls. SetUp builds the backend, resources, window
// and pod container; each test then makes its picker, turns a widget's local point into a screen
// point, sends pointer input and pumps messages until the expected result shows or time runs out.
// Input takes effect only while a pump runs, so the checks come after one. The lighting test needs
// PumpBeating, which also gives the application its turns.
constexpr int32_t kPickerWindowW = 900;
constexpr int32_t kPickerWindowH = 640;

class PickerGui : public testing::Test {
 protected:
  // A skip returns before the backend becomes the active one and leaves active_ false, so TearDown
  // then has nothing to undo.
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<HeldDriveApp>();
    InstallAppResourceHosts();
    // The decoder list outlives one test, so the codecs are installed only while it is empty; a
    // later test in the same process finds them there.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_TRUE(pickertest::UsePackedResources(file_, index_, strings_, pools_));
    SetUiHost(&host_);
    SetEngineCommandTarget(&engine_);
    window_ = new CAppWindow();
    ASSERT_EQ(
        window_->Create(kPickerWindowW, kPickerWindowH, gCString(u"Kolvane pickers test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF262C38u);
    root_->SetTrackPointer(1);
    container_ = new CWidget();
    container_->SetId(pod_id::kContainer);
    (void)container_->SetSize(root_->GetWidth(), root_->GetHeight(), 0);
    container_->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(container_, 0), 0u);
    // The pop-ups' presses pass through the pod container and the root to their widgets.
    container_->SetEventMask(0x50, 1);
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), 0u);
    root_->Invalidate(1);
    // Set before the wait below, so that a window that never shows still gets the whole teardown.
    active_ = true;
    // A capture can succeed before the window has its full size, so the width is checked as well.
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kPickerWindowW;
    })) << "the window never showed";
  }
  void TearDown() override {
    if (!active_) return;
    // The listener is a plain pointer to the colour pod and has to go before the pod does. Both
    // pods in turn go while the window, the host and the engine target they were opened with are
    // still in place.
    engine_.listener = nullptr;
    colour_.reset();
    tool_.reset();
    SetEngineCommandTarget(nullptr);
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    (void)ModalWidgets().RemoveAll();
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
    (void)file_.Close();  // read only
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  template <class F>
  bool PumpUntil(F done, uint64_t limitUs = 5'000'000) {
    // The condition is tested before each message, so the pump stops at the first message that
    // fulfils it and leaves the rest queued. A condition that is never true turns this into a
    // plain wait that keeps dispatching; such callers drop the false it returns.
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      // The limit is looked at only when the queue is empty, so messages already waiting are
      // dispatched even when the time is up.
      if (plat::MicroClock() - start > limitUs) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  // As PumpUntil, with the application's turn between messages, as the program's loop runs
  // it: the widget under the pointer found again, then the windows' heartbeat.
  template <class F>
  bool PumpBeating(F done, uint64_t limitUs = 5'000'000) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    app_->EnableIdleWork();
    while (!done()) {
      while (backend_->PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
      // A tick that returns anything but 0 ends the wait as a failure, just as running out of time
      // does.
      if (app_->TickOnce() != 0) return false;
      if (plat::MicroClock() - start > limitUs) return false;
      plat::SleepMs(5);
    }
    return true;
  }
  // A widget's pixels as the X server shows them.
  std::vector<uint32_t> CellPixels(CWidget* cell) {
    // The repaint is asked for and given 60 ms of pumping before the capture. The result is the
    // widget's rectangle row by row, cut at the window's right and bottom edges, and empty if the
    // capture fails, which is why a caller checks one image for emptiness before comparing.
    root_->Invalidate(1);
    (void)PumpUntil([] { return false; }, 60'000);
    std::vector<uint32_t> shot, out;
    int w = 0, h = 0;
    if (!Gtk().CaptureClient(window_->GetHandle(), shot, w, h)) return out;
    IPoint at{0, 0};
    cell->LocalToWindow(at);
    root_->WindowToLocal(at);
    for (int32_t y = at.y; y < at.y + cell->GetHeight() && y < h; ++y)
      for (int32_t x = at.x; x < at.x + cell->GetWidth() && x < w; ++x)
        out.push_back(
            shot[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    return out;
  }
  // The screen point of a widget's local point.
  IPoint Screen(CWidget* widget, IPoint at) {
    // The point goes from the widget's frame to the window's, then to the root's, and last has the
    // client area's screen origin added, since the X server takes screen coordinates.
    widget->LocalToWindow(at);
    root_->WindowToLocal(at);  // the main window's client frame
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  void Place(CKV3Pane& pane, IPoint at) {
    CXFormWidget* t = pane.GetTransformWidget();
    // SetCentre wants the middle, while the caller gives the top left corner: a widget 200 wide
    // placed at 60 gets its centre at 160.
    ASSERT_EQ(t->SetCentre({static_cast<float>(at.x + t->GetWidth() / 2),
                            static_cast<float>(at.y + t->GetHeight() / 2)},
                           1, 0),
              0u);
    root_->Invalidate(1);
    (void)PumpUntil([] { return false; }, 150'000);
  }
  // A press at a screen point, moved by the offsets in turn and released.
  void Drag(IPoint at, std::vector<IPoint> offsets) {
    // The pointer rests at the start before the button goes down, so the move there is handled on
    // its own and is no part of the drag.
    x_.MoveTo(at.x, at.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    // Press sends only the button down. The moves and the release come from the application's
    // ticks, which PumpUntil does not run itself: they run in the held-press loop entered when the
    // press is dispatched.
    app_->Press(&x_, at, std::move(offsets));
    ASSERT_TRUE(PumpUntil([&] { return app_->Released(); })) << "the drag never ran";
    // Released says that the button up was sent, not that the program has handled it, hence the
    // second wait.
    ASSERT_TRUE(PumpUntil([&] { return app_->IsPrimaryDown() == 0; }));
    (void)PumpUntil([] { return false; }, 100'000);
  }
  void MakeColourPicker(uint32_t mode) {
    // The mode is in the host before Create and Open, so the pod finds it whenever it asks during
    // either.
    host_.mode = mode;
    colour_ = std::make_unique<CKV3PodColourPicker>();
    ASSERT_EQ(colour_->Create(nullptr, container_, 0), 0u);
    ASSERT_EQ(colour_->Open(0, 1, 0, nullptr), 0u);
    engine_.listener = colour_.get();
    Place(*colour_, {60, 60});
  }
  // Unlike the colour picker, this pod is not made the engine's listener; a test that needs it to
  // learn of a new tool sends it the message itself.
  void MakeToolPicker() {
    tool_ = std::make_unique<CKV3PodToolPicker>();
    ASSERT_EQ(tool_->Create(nullptr, container_, 0), 0u);
    ASSERT_EQ(tool_->Open(0, 1, 0, nullptr), 0u);
    Place(*tool_, {60, 60});
  }

  // Declared first and so destroyed last, after the input connection, the application and the
  // pods.
  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<HeldDriveApp> app_;
  gCFile file_;
  ResourceIndex index_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  pickertest::PickerHost host_;
  pickertest::PickerEngine engine_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CWidget* container_ = nullptr;
  std::unique_ptr<CKV3PodColourPicker> colour_;
  std::unique_ptr<CKV3PodToolPicker> tool_;
  // True once the window has been set up; TearDown does nothing without it.
  bool active_ = false;
};

TEST_F(PickerGui, ADragOnTheInnerRingMovesTheEnginesColour) {
  engine_.state.first.SetHLS(0.5f, 0.5f, 1.0f);
  MakeColourPicker(0);
  CWidget* ring = colour_->GetInnerRing();
  const int32_t w = ring->GetWidth();
  // From the ring's inner edge along the bottom (hue 0, lightness 0) outwards to its rim.
  Drag(Screen(ring, {w - 1 - 100, w - 1}), {{-50, 0}, {-100, 0}});
  // The press and the moves after it should each count, so one value alone is not enough.
  ASSERT_GE(engine_.sent.size(), 2u);
  // The first value must belong to the press point: had only the moves sent colours, the lightness
  // here would already be well above 0.05.
  EXPECT_NEAR(engine_.sent.front().hue, 0.0f, 0.01f);
  EXPECT_LT(engine_.sent.front().lightness, 0.05f);
  EXPECT_GT(engine_.state.first.lightness, 0.9f) << "the colour followed the pointer out";
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // The echoed colour moved the inner marker along.
  CWidget* marker = colour_->GetInnerMarker();
  // In the ring's frame the pointer went from w - 101 to w - 201, so w - 150 is about halfway and
  // a marker that stayed near the start fails.
  EXPECT_LT(marker->GetPosition().x, ring->GetPosition().x + w - 150);
}

TEST_F(PickerGui, ADragOnTheDialSetsTheMetallicValue) {
  MakeColourPicker(2);
  CWidget* dial = colour_->GetMetallicWidget();
  const int32_t w = dial->GetWidth();
  // Along the dial's rim from its bottom edge up to its right edge.
  Drag(Screen(dial, {w - 1 - 60, w - 1}), {{30, -30}, {60, -60}});
  ASSERT_FALSE(engine_.metallicSent.empty());
  // The press at (w - 61, w - 1) gives 0 and the last move, to (w - 1, w - 61), gives 1, so the
  // two checks cover both ends of the range.
  EXPECT_NEAR(engine_.metallicSent.front(), 0.0f, 0.02f);
  EXPECT_NEAR(engine_.state.metallic, 1.0f, 0.02f);
  EXPECT_TRUE(engine_.sent.empty()) << "the colour stays";
}

TEST_F(PickerGui, AToolButtonSelectsItsTool) {
  // The engine starts with a tool other than the pencil, so the click asks for a change.
  engine_.toolId = 4900;
  MakeToolPicker();
  CWidget* pencil = tool_->GetRootWidget()->FindChildById(109266u);
  ASSERT_NE(pencil, nullptr);
  const IPoint at = Screen(pencil, {16, 16});
  x_.MoveTo(at.x, at.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return !host_.commands.empty(); })) << "the click ran nothing";
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA070u}));  // "Pencil"
}

TEST_F(PickerGui, ADragOnThePreviewSetsTheSize) {
  engine_.toolSize = 0.3f;
  MakeToolPicker();
  CWidget* preview = tool_->GetPreviewWidget();
  // 3 pixels of dead zone, then 40 pixels past the anchor: 20 percent more.
  Drag(Screen(preview, {100, 40}), {{2, 0}, {10, 0}, {43, 0}});
  // The move to 2 stays in the dead zone and the one to 10 leaves it. At 43 the distance that
  // counts is 43 - 3 = 40 pixels, which adds 0.2 to the starting 0.3.
  const std::vector<float> sent = engine_.Values(pod_msg::kToolProperty);
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent.back(), 0.5f, 1e-4f);
  EXPECT_EQ(ModalWidgets().Count(), 0) << "the preview left the modal stack";
  EXPECT_TRUE(host_.commands.empty()) << "a drag opens no prompt";
}

TEST_F(PickerGui, AHoveredCellLightsAndTheCellOfTheToolGivenUpGoesDark) {
  engine_.toolId = 4916;  // watercolour
  MakeToolPicker();
  CWidget* tree = tool_->GetRootWidget();
  CWidget* water = tree->FindChildById(109262u);
  CWidget* pencil = tree->FindChildById(109266u);
  ASSERT_NE(water, nullptr);
  ASSERT_NE(pencil, nullptr);
  const auto lit = [](CWidget* cell) { return cell->GetEffectFront(0)->GetOpacity(); };
  IPoint away{};
  window_->ClientToScreen(away);
  // With the 900 by 640 window this is (860, 600) in the client area, far from the picker's corner
  // at (60, 60), so no cell is hovered.
  away = {away.x + kPickerWindowW - 40, away.y + kPickerWindowH - 40};
  x_.MoveTo(away.x, away.y);
  ASSERT_TRUE(PumpBeating([&] { return lit(water) > 0 && lit(pencil) == 0; }));
  // Both pictures are taken in the starting state, current tool lit and pencil dark; the later
  // comparisons mean nothing if taken after the hover.
  const std::vector<uint32_t> pencilDark = CellPixels(pencil);
  const std::vector<uint32_t> waterLit = CellPixels(water);
  ASSERT_FALSE(pencilDark.empty());

  const IPoint over = Screen(pencil, {pencil->GetWidth() / 2, pencil->GetHeight() / 2});
  x_.MoveTo(over.x, over.y);
  EXPECT_TRUE(PumpBeating([&] { return lit(pencil) >= 170; })) << "the hovered cell stayed dark";
  // The opacity is only the widget's own state; the pixels show that the light was really drawn.
  EXPECT_NE(CellPixels(pencil), pencilDark) << "the hover shows nothing on the screen";

  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpBeating([&] { return !host_.commands.empty(); })) << "the click ran nothing";
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{0xB2DFA070u}));  // "Pencil"
  // The engine takes the command and tells the picker its new tool.
  (void)tool_->HandleMessage(0xFF000034u, 0, 4901, 1);
  // The pointer leaves first, so a pencil cell still lit afterwards is lit as the current tool and
  // not by the hover.
  x_.MoveTo(away.x, away.y);
  EXPECT_TRUE(PumpBeating([&] { return lit(water) == 0; })) << "the tool given up stays lit";
  EXPECT_GT(lit(pencil), 0u) << "the current tool's cell is dark";
  EXPECT_NE(CellPixels(water), waterLit) << "the old tool's cell looks as it did";
  const std::vector<uint32_t> pencilNow = CellPixels(pencil);
  EXPECT_NE(pencilNow, pencilDark) << "the new tool's cell shows dark";
}

}  // namespace
