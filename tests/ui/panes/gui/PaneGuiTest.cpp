// A modal control pane in the real main window: a press on its drag handle at the X server,
// moved past the handle's threshold, drags the pane with the pointer, and Enter closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/gui/HeldDrive.h"

namespace {

constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 360;

// Moves the pointer at the X server while the press is held, then lets the button go.
class DragApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    drive.OnTick(*this);
    return CApp::TickOnce();
  }
  uint32_t IsPrimaryDown() override { return ticks > 3000 ? 0u : CApp::IsPrimaryDown(); }
  HeldDrive drive;
  int ticks = 0;
};

// The frame's handle and the content are made here, as in the headless tests.
class GuiControlPane : public CKV3ControlPane {
 public:
  GuiControlPane() {
    contentId = 7100;
    modal = 1;
  }
  gCStatus Dismiss(uint32_t result) override {
    dismissed = static_cast<int64_t>(result);
    return CKV3ControlPane::Dismiss(result);
  }
  using CKV3Pane::ReleaseContents;
  int64_t dismissed = -1;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    auto box = [](uint32_t wid, int32_t w, int32_t h, uint32_t colour) {
      auto* widget = new CCoWidget();
      widget->SetId(wid);
      (void)widget->SetSize(w, h, 0);
      (void)widget->SetColour(colour, 0);
      widget->SetVisible(1, 0);
      widget->SetEventMask(0x50, 0);
      return widget;
    };
    if (id == kControlPaneFrameId) {
      CCoWidget* frame = box(id, 240, 40, 0xFFD8D8D8u);
      (void)frame->AddChild(box(kControlPaneHandleId, 240, 24, 0xFF506070u), 0);
      return frame;
    }
    if (id == 7100) return box(id, 240, 140, 0xFFF0ECE0u);
    return nullptr;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

class PaneGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<DragApp>();
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    (void)ModalWidgets().RemoveAll();
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  // The main window with a backdrop that tracks the pointer.
  void MakeMainWindow(CAppWindow*& window, CBackdrop*& root) {
    window = new CAppWindow();
    ASSERT_EQ(window->Create(kWidth, kHeight, gCString(u"Kolvane pane test"), -1), 1u);
    SetMainWindow(window);
    root = dynamic_cast<CBackdrop*>(window->GetRootWidget());
    ASSERT_NE(root, nullptr);
    root->SetBackgroundColour(0xFF3A4252u);
    root->SetTrackPointer(1);
  }
  template <class F>
  bool PumpUntil(F done) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      if (plat::MicroClock() - start > 5'000'000) return false;
      plat::SleepMs(2);
    }
    return true;
  }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<DragApp> app_;
  bool active_ = false;
};

TEST_F(PaneGui, AControlPaneDraggedByItsHandleAndClosedWithEnter) {
  CAppWindow* window = nullptr;
  CBackdrop* root = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeMainWindow(window, root));
  GuiControlPane pane;
  ASSERT_EQ(pane.Create(nullptr, root, 0), 0u);
  ASSERT_EQ(pane.GetTransformWidget()->SetCentre({160.0f, 140.0f}, 1, 0), 0u);
  root->SetReady();
  ASSERT_EQ(window->Show(1), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  root->Invalidate(1);
  const plat::WindowId handle = window->GetHandle();
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(handle, shot, w, h) && w >= kWidth &&
           shot[static_cast<size_t>(140) * w + 160] == 0xFFF0ECE0u;
  })) << "the pane never showed";

  // A press in the middle of the handle, in screen pixels.
  IPoint at{120, 12};
  pane.GetHandleWidget()->LocalToWindow(at);
  root->WindowToLocal(at);  // the main window's client frame
  IPoint origin{};
  window->ClientToScreen(origin);
  const IPoint from{origin.x + at.x, origin.y + at.y};
  const FPoint before = pane.GetTransformWidget()->GetCentre();
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  app_->drive.Press(&x_, from, {{20, 15}, {40, 30}});
  const bool ran = PumpUntil([&] { return app_->drive.Released(); });
  ASSERT_TRUE(ran) << "the drag never ran";
  ASSERT_TRUE(PumpUntil([&] { return app_->IsPrimaryDown() == 0; }));
  const FPoint after = pane.GetTransformWidget()->GetCentre();
  // The drag starts where the pointer left the handle's 6-pixel box (20, 15 from the press)
  // and follows it from there.
  EXPECT_NEAR(after.x - before.x, 20.0f, 1.0f);
  EXPECT_NEAR(after.y - before.y, 15.0f, 1.0f);
  EXPECT_EQ(pane.GetTransformWidget()->IsVisible(), 1u);

  // Enter at the keyboard closes the modal pane with OK.
  backend_->FocusWindow(handle);
  x_.Key("Return", true);
  x_.Key("Return", false);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetTransformWidget()->IsVisible() == 0; }))
      << "Enter never closed the pane";
  EXPECT_EQ(pane.dismissed, int64_t{kControlPaneOkId});
  EXPECT_EQ(GetModalPaneCount(), 0);
  pane.ReleaseContents();
  SetMainWindow(nullptr);
  window->Destroy();
}

// Panes open at once: the pop-up's test needs no heartbeat.
class NoTransitionsHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
};

// A plain pane whose tree and frame are made here.
class GuiPopupPane : public CKV3Pane {
 public:
  GuiPopupPane() { paneId = 7200; }
  // Presses on the contents reach the frame beneath them, which drags the pane.
  bool contentsTakePresses = true;
  using CKV3Pane::ReleaseContents;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != paneId) return nullptr;
    auto* tree = new CCoWidget();
    tree->SetId(id);
    (void)tree->SetSize(160, 100, 0);
    const uint32_t colour = 0xFFE8D0A0u;
    (void)tree->SetColour(colour, 0);
    tree->SetVisible(1, 0);
    if (contentsTakePresses) tree->SetEventMask(0x50, 0);
    return tree;
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

TEST_F(PaneGui, APopupClosesAtAClickOutside) {
  NoTransitionsHost host;
  SetUiHost(&host);
  CAppWindow* window = nullptr;
  CBackdrop* root = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeMainWindow(window, root));
  GuiPopupPane pane;
  ASSERT_EQ(pane.Create(nullptr, root, 0), 0u);
  root->SetReady();
  ASSERT_EQ(window->Show(1), 0u);
  ASSERT_EQ(pane.OpenAsPopup({300, 160}, 0), 0u);
  root->Invalidate(1);
  const plat::WindowId handle = window->GetHandle();
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(handle, shot, w, h) && w >= kWidth &&
           shot[static_cast<size_t>(160) * w + 300] == 0xFFE8D0A0u;
  })) << "the pop-up never showed";
  EXPECT_EQ(pane.popup, 1u);
  // A click at the window's far corner, away from the pop-up.
  IPoint origin{};
  window->ClientToScreen(origin);
  x_.MoveTo(origin.x + 30, origin.y + 300);
  plat::SleepMs(50);
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetTransformWidget()->IsVisible() == 0; }))
      << "the click outside never closed the pop-up";
  EXPECT_EQ(pane.popup, 0u);
  EXPECT_EQ(GetOpenPopupPane(), nullptr);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  pane.ReleaseContents();
  SetMainWindow(nullptr);
  window->Destroy();
  SetUiHost(nullptr);
}

// Answers every message with 0: a dock host that takes every pane.
class AcceptingHost : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    if (id == kMsgPaneDocked) ++docked;
    return 0;
  }
  int docked = 0;
};

TEST_F(PaneGui, APaneFloatsIsDraggedKeptOnScreenAndDocksAgain) {
  NoTransitionsHost host;
  SetUiHost(&host);
  CAppWindow* window = nullptr;
  CBackdrop* root = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeMainWindow(window, root));
  GuiPopupPane pane;
  pane.contentsTakePresses = false;
  ASSERT_EQ(pane.Create(nullptr, root, 0), 0u);
  root->SetReady();
  ASSERT_EQ(window->Show(1), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  // The title-bar menu's float item.
  EXPECT_EQ(pane.HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000398u, 1), 2);
  CPaletteWindow* palette = pane.GetPaletteWindow();
  ASSERT_NE(palette, nullptr);
  // The application's tick presents a layered window; here the test does.
  if (auto* proot = dynamic_cast<CBackdrop*>(palette->GetRootWidget())) {
    proot->SetReady();
    proot->Invalidate(1);
  }
  uint32_t seen = 0;
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    palette->OnTick();
    if (!Gtk().CaptureClient(palette->GetHandle(), shot, w, h) || w == 0) return false;
    seen = shot[static_cast<size_t>(h / 2) * w + w / 2];
    // The layered window shows the pane's colour, premultiplied or not.
    return (seen & 0x00FFFFFFu) == 0x00E8D0A0u;
  })) << "the floating pane never showed: "
      << std::hex << seen;

  // A press in its middle at the X server drags the window with the pointer.
  IRect before;
  palette->GetClientRect(before);
  const IPoint from{(before.left + before.right) / 2, (before.top + before.bottom) / 2};
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  app_->drive.Press(&x_, from, {{20, 15}, {40, 30}});
  ASSERT_TRUE(PumpUntil([&] { return app_->drive.Released(); })) << "the drag never ran";
  IRect dragged;
  ASSERT_TRUE(PumpUntil([&] {
    palette->GetClientRect(dragged);
    return dragged.left == before.left + 40 && dragged.top == before.top + 30;
  })) << "the window stands at "
      << dragged.left << ", " << dragged.top << " from " << before.left << ", " << before.top;

  // Pushed half off the bottom right corner of Xvfb's one 1920 x 1080 screen, it comes back.
  ASSERT_EQ(palette->SetPosition(1850, 1030, 1), 0u);
  ASSERT_EQ(pane.KeepOnScreen(1), 0u);
  IRect kept;
  // The whole window, its shadow's margin around the pane included, ends at the work area's
  // far edges: no part of what the pane draws is off the screen.
  const IRect whole = pane.GetTransformWidget()->GetRequestedWindowBounds();
  ASSERT_GT(whole.right - whole.left, pane.GetTransformWidget()->GetWidth());
  ASSERT_TRUE(PumpUntil([&] {
    palette->GetClientRect(kept);
    return kept.left == 1920 - (whole.right - whole.left) &&
           kept.top == 1080 - (whole.bottom - whole.top);
  })) << "the window stands at "
      << kept.left << ", " << kept.top;

  // Docked into the main window again.
  AcceptingHost dock;
  EXPECT_EQ(pane.AttachToOwner(&dock, root, 1), 0u);
  EXPECT_EQ(dock.docked, 1);
  EXPECT_EQ(pane.GetPaletteWindow(), nullptr);
  EXPECT_EQ(pane.GetDockHost(), &dock);
  EXPECT_EQ(pane.GetTransformWidget()->GetParent(), root);
  EXPECT_EQ(pane.GetTransformWidget()->GetWindowMode(), 0u);
  pane.ReleaseContents();
  SetMainWindow(nullptr);
  window->Destroy();
  SetUiHost(nullptr);
}

}  // namespace
