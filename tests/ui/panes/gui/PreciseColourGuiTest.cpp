// The precise colour pane in a real window: its field dragged through the X test extension,
// then a press in the main window dragged out over a second window of a known colour, whose
// colour the pane samples from the screen.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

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
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/CKV3FloatingPreciseColourPane.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace precisegui {
namespace {

namespace ids = precise_ids;

// Tests the precise colour panes in a real window, with trees built in code in place of the packed
// ones. The fixture owns the backend, app and main window, and PumpUntil keeps messages and
// heartbeats going until a condition holds. Pointer input goes through the X server, and results
// are read from the pane's working colour or from captured pixels. One test drags the colour field
// and then samples a second window, one samples a window made over its own X connection, and one
// checks that the floating pane repaints when a colour message arrives.
class TickApp : public CApp {
 public:
  // The hook runs before the base tick and gets the new count. With at least 2 ms a tick, a
  // distance of 35 ticks between two actions is 70 ms or more.
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

class QuietHost : public UiHost {
 public:
  // With no transitions, a pane stands at its full place and colour at once, so pixel and position
  // checks need not wait for an animation.
  uint32_t GetTransitions() const override { return 0; }
};

// Makes a visible, plainly coloured widget that takes presses itself. The position is relative to
// whatever parent it is added to.
CCoWidget* Box(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
  auto* widget = new CCoWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  (void)widget->SetColour(colour, 0);
  widget->SetVisible(1, 0);
  widget->SetEventMask(0x50, 0);
  return widget;
}

// Like Box, but with an opaque black image of exactly the widget's size, so the field, the strip
// and their markers each have pixels from the start.
CImWidget* Picture(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto* widget = new CImWidget();
  widget->SetId(id);
  (void)widget->SetPosition(x, y, 0);
  (void)widget->SetSize(w, h, 0);
  widget->SetVisible(1, 0);
  widget->SetClickThreshold(1);
  widget->SetEventMask(0x50, 0);
  auto* image = new CImage(w, h);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  // Fills the image as one run of w * h pixels, which relies on rows following each other without
  // padding.
  for (int32_t i = 0; i < w * h; ++i) p[i] = 0xFF000000u;
  (void)widget->SetImage(image, 0, 0);
  return widget;
}

// The pane with the frame, bar and content made here.
template <typename Base>
class GuiPane : public Base {
 protected:
  // One switch serves both pane types: each asks for its own pane id and gets the same tree. An id
  // not listed here gives null.
  CWidget* LoadWidget(uint32_t id) override {
    switch (id) {
      case kControlPaneFrameId: {
        CCoWidget* frame = Box(id, 0, 0, 260, 40, 0xFFD8D8D8u);
        CCoWidget* handle = Box(kControlPaneHandleId, 0, 0, 260, 20, 0xFF506070u);
        // The handle is present so that it can be found by its id, but it starts hidden.
        handle->SetVisible(0, 0);
        (void)frame->AddChild(handle, 0);
        return frame;
      }
      case kControlPaneBarId: {
        CCoWidget* bar = Box(id, 0, 0, 260, 30, 0xFFB0B0B0u);
        (void)bar->AddChild(Box(kControlPaneOkId, 0, 0, 80, 24, 0xFF40A040u), 0);
        (void)bar->AddChild(Box(kControlPaneCancelId, 120, 0, 80, 24, 0xFFA04040u), 0);
        return bar;
      }
      case ids::kPane:
      case floating_precise_ids::kPane: {
        CCoWidget* tree = Box(id, 0, 0, 260, 200, 0xFFE8E4DCu);
        // The field is 101 pixels on a side, so offsets run from 0 to 100 and one pixel is one
        // hundredth of a component. The drag test's expected values rest on this.
        CImWidget* field = Picture(ids::kField, 20, 20, 101, 101);
        (void)field->AddChild(Picture(1, 0, 0, 6, 6), 0);
        (void)tree->AddChild(field, 0);
        // The strip has the same 101 steps from top to bottom. Its child is as wide as the strip
        // and four pixels high.
        CImWidget* strip = Picture(ids::kStrip, 140, 20, 12, 101);
        (void)strip->AddChild(Picture(2, 0, 0, 12, 4), 0);
        (void)tree->AddChild(strip, 0);
        (void)tree->AddChild(Box(ids::kSwatch, 170, 20, 30, 30, 0xFF000000u), 0);
        return tree;
      }
      default:
        return nullptr;
    }
  }
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    return frame;
  }
};

using GuiPrecisePane = GuiPane<CKV3PreciseColourPane>;
using GuiFloatingPane = GuiPane<CKV3FloatingPreciseColourPane>;

class PreciseGui : public testing::Test {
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
    ASSERT_EQ(window_->Create(640, 480, gCString(u"Kolvane precise colour test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    app_->EnableIdleWork();
    SetUiHost(&host_);
    active_ = true;
  }
  // Returns at once after a skipped SetUp. Otherwise the pane goes before the root it was created
  // in, and the second window goes while the backend is still active.
  void TearDown() override {
    if (!active_) return;
    pane_.reset();
    (void)ModalWidgets().RemoveAll();
    if (other_ != 0) backend_->DestroyWindow(other_);
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    // Empties the queue without dispatching, because the windows those messages were meant for are
    // gone.
    while (backend_->PeekMessage(m)) {
    }
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    // Clears the global pointer while backend_ still owns the backend; the fixture's destructor
    // frees it afterwards.
    plat::SetActiveBackend(nullptr);
  }
  // Messages come first: the heartbeat, the time limit and the sleep are reached only when none is
  // waiting. The condition is asked again after every message, so it may have side effects that
  // bear repeating, such as presenting a window.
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
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  // The result is handed to the X server unchanged, so it counts from the screen's corner. For the
  // root's point (0, 0) it gives the place of the main window's client area.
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
  std::unique_ptr<GuiPrecisePane> pane_;
  // Zero stands for no window, and TearDown then has nothing to destroy.
  plat::WindowId other_ = 0;
  bool active_ = false;
};

TEST_F(PreciseGui, FieldDragThenSamplingASecondWindow) {
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= 640 &&
           shot[static_cast<size_t>(2) * w + 2] == 0xFF3A4252u;
  })) << "the main window never showed";
  // A second window of a known colour beside the main one.
  IPoint mainAt = ScreenAt(root_, 0, 0);
  plat::WindowDesc desc;
  desc.title = "paint";
  // Without a frame, the outer rectangle is also the painted area. It starts 700 pixels from the
  // main window's left edge, 60 beyond its 640-pixel width, so the two do not overlap.
  desc.decorated = false;
  desc.outer = {mainAt.x + 700, mainAt.y + 40, 120, 120};
  other_ = backend_->CreateWindow(desc);
  ASSERT_NE(other_, 0u);
  ASSERT_TRUE(backend_->ShowWindow(other_, true));
  std::vector<uint32_t> paint(120 * 120, 0xFF20A040u);
  const plat::PixelView view{paint.data(), 120, 120, 120};
  // Presents again on every turn, as the window may not be on the screen yet at the first one. The
  // point read, (760, 100), is the middle of the window: 700 + 60 across and 40 + 60 down.
  ASSERT_TRUE(PumpUntil([&] {
    (void)backend_->Present(other_, view, {0, 0, 120, 120});
    uint32_t seen = 0;
    GetApp()->GetScreenColour(seen, mainAt.x + 760, mainAt.y + 100);
    return seen == 0xFF20A040u;
  })) << "the second window never showed its colour";
  backend_->FocusWindow(window_->GetHandle());

  CColourValue start;
  start.SetRGB(0.5f, 0.25f, 0.75f);
  pane_ = std::make_unique<GuiPrecisePane>();
  // The unique_ptr owns the pane, so closing must not delete it as well.
  pane_->destroyWhenClosed = 0;
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(&start), nullptr), 0u);
  ASSERT_EQ(pane_->GetTransformWidget()->SetCentre({200, 200}, 1, 1), 0u);
  ASSERT_EQ(pane_->SetMode(3), 0u);

  // The field: red across, green up.
  CImWidget* field = pane_->GetFieldWidget();
  // On the 101-pixel field, moving from (50, 50) to (80, 20) should take red to 80 / 100 = 0.8 and
  // green, which grows upwards, to (100 - 20) / 100 = 0.8.
  const IPoint from = ScreenAt(field, 50, 50);
  const IPoint to = ScreenAt(field, 80, 20);
  x_.MoveTo(from.x, from.y);
  // Waits until the app reads the pointer at the start point, so that the press lands there and
  // not where the pointer was before.
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    GetApp()->GetPointerPosition(p);
    return p.x == from.x && p.y == from.y;
  }));
  const int first = app_->ticks;
  // Set before the press is sent, so that its ticks are covered. The move comes 15 ticks on and
  // the release 35 ticks after that.
  app_->onTick = [&, first](int tick) {
    if (tick == first + 15) x_.MoveTo(to.x, to.y);
    if (tick == first + 50) x_.Button(1, false);
  };
  x_.Button(1, true);
  CKV2Control* control = pane_->FindControl(ids::kField);
  ASSERT_NE(control, nullptr);
  // Red begins at 0.5, and the press at offset 50 also stands for 0.5, so only the move can carry
  // it past 0.75.
  ASSERT_TRUE(PumpUntil([&] { return pane_->GetWorkingColour().red > 0.75f; }))
      << "the field drag never reached the pane";
  app_->onTick = nullptr;
  EXPECT_NEAR(pane_->GetWorkingColour().red, 0.8f, 0.02f);
  EXPECT_NEAR(pane_->GetWorkingColour().green, 0.8f, 0.02f);
  // The sampling below needs a fresh press, so the button has to be up first.
  ASSERT_TRUE(PumpUntil([&] { return GetApp()->IsPrimaryDown() == 0; }));

  // A press in the main window outside the pane, dragged out over the second window.
  const IPoint inMain = ScreenAt(root_, 560, 420);
  x_.MoveTo(inMain.x, inMain.y);
  x_.Button(1, true);
  x_.MoveTo(mainAt.x + 760, mainAt.y + 100);
  // The colour is awaited while the button is still down, as sampling belongs to the held press.
  const bool took = PumpUntil([&] { return PackColour(pane_->GetWorkingColour()) == 0xFF20A040u; });
  // The release comes before the check, so a failure does not leave the button held at the X
  // server for the next test.
  x_.Button(1, false);
  EXPECT_TRUE(took) << "the working colour never took the second window's colour";
}

// Another program's window, made straight through Xlib in one colour: presses on it reach no
// window of ours.
class ForeignWindow {
 public:
  // Opens a connection of its own, so the X server treats the window as belonging to a separate
  // client. If no display opens, nothing is made and Ok gives false.
  ForeignWindow(int x, int y, unsigned long rgb) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    // The server paints the background itself, so the window needs no drawing code or event loop.
    // The RGB value is used directly as a pixel, which fits a TrueColor screen with eight bits a
    // component.
    attributes.background_pixel = rgb;
    // Keeps the window manager from framing or moving the window, so it stands exactly at the x
    // and y given.
    attributes.override_redirect = True;
    window_ =
        XCreateWindow(display_, RootWindow(display_, screen), x, y, 120, 120, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    // Asks for the button events here. X passes a press that a window has not selected on to its
    // ancestors.
    XSelectInput(display_, window_, ButtonPressMask | ButtonReleaseMask);
    XMapRaised(display_, window_);
    // Sends the requests and waits until the server has worked through them, so the window exists
    // when the constructor returns.
    XSync(display_, False);
  }
  // Destroys the window before closing the connection it was made on, and does nothing if there
  // was no connection.
  ~ForeignWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool Ok() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST_F(PreciseGui, APressOnAnotherProgramsWindowIsSampledToo) {
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= 640 &&
           shot[static_cast<size_t>(2) * w + 2] == 0xFF3A4252u;
  })) << "the main window never showed";
  const IPoint mainAt = ScreenAt(root_, 0, 0);
  ForeignWindow other(mainAt.x + 700, mainAt.y + 40, 0xC03070u);
  ASSERT_TRUE(other.Ok());
  // The screen reading carries full alpha, so the window's 0xC03070 is expected as 0xFFC03070.
  // Waiting for it proves the window is up before the press.
  ASSERT_TRUE(PumpUntil([&] {
    uint32_t seen = 0;
    GetApp()->GetScreenColour(seen, mainAt.x + 760, mainAt.y + 100);
    return seen == 0xFFC03070u;
  })) << "the other window never showed";
  CColourValue start;
  start.SetRGB(0.5f, 0.25f, 0.75f);
  pane_ = std::make_unique<GuiPrecisePane>();
  pane_->destroyWhenClosed = 0;
  ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane_->Open(0, 1, reinterpret_cast<uint64_t>(&start), nullptr), 0u);
  // The press starts on the other window and moves over it.
  x_.MoveTo(mainAt.x + 740, mainAt.y + 80);
  x_.Button(1, true);
  // Both points lie inside the 120-pixel window, at (40, 40) and (60, 60) from its corner, so the
  // pointer stays on it for the whole press.
  x_.MoveTo(mainAt.x + 760, mainAt.y + 100);
  const bool took = PumpUntil([&] { return PackColour(pane_->GetWorkingColour()) == 0xFFC03070u; });
  x_.Button(1, false);
  EXPECT_TRUE(took) << "a press outside our windows was not sampled";
}

TEST_F(PreciseGui, TheFloatingFormFollowsTheEngineOnScreen) {
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= 640 &&
           shot[static_cast<size_t>(2) * w + 2] == 0xFF3A4252u;
  })) << "the main window never showed";
  GuiFloatingPane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  CColourValue first;
  first.SetRGB(0.1f, 0.2f, 0.3f);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&first), nullptr), 0u);
  ASSERT_EQ(pane.GetTransformWidget()->SetCentre({200, 200}, 1, 1), 0u);
  // The swatch as the window shows it, before and after the engine says its colour changed.
  auto swatchOnScreen = [&] {
    // Takes the middle of the 30-pixel swatch and subtracts the client area's screen origin,
    // because the capture counts from the client's corner. A failed capture gives 0, which cannot
    // equal an expected colour with its alpha bits set, so PumpUntil simply tries again.
    const IPoint at = ScreenAt(pane.GetSwatchWidget(), 15, 15);
    const IPoint origin = ScreenAt(root_, 0, 0);
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    if (!Gtk().CaptureClient(window_->GetHandle(), shot, w, h)) return 0u;
    return shot[static_cast<size_t>(at.y - origin.y) * w + (at.x - origin.x)];
  };
  // The first colour must be on the screen before the message is sent, so that the later match
  // shows a real change.
  ASSERT_TRUE(PumpUntil([&] { return swatchOnScreen() == (PackColour(first) | 0xFF000000u); }));
  CColourValue next;
  next.SetRGB(0.9f, 0.6f, 0.1f);
  // A bare target that serves only as the sender's address in the message; the new colour travels
  // as the address of next.
  gCCmdTarget engine;
  (void)pane.HandleMessage(kMsgEngineColourChanged, reinterpret_cast<uint64_t>(&engine),
                           reinterpret_cast<uint64_t>(&next), 1);
  // An expectation and not an assertion, so the pane is still closed below if the colour never
  // shows.
  EXPECT_TRUE(PumpUntil([&] { return swatchOnScreen() == (PackColour(next) | 0xFF000000u); }))
      << "the window never showed the engine's new colour";
  (void)pane.Close(0, 0, 0);
}

}  // namespace
}  // namespace precisegui
