// Each visible control in a real window: the pointer and keys come from the X server through
// the test extension, pass the GTK backend, the window and the backdrop, and the control's
// owner hears what the user did. A pointer grab broken by another grab ends a held press.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../ControlTrees.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"

namespace controlsgui {
namespace {

using namespace control_msg;

constexpr int32_t kWidth = 360;
constexpr int32_t kHeight = 200;

class Owner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    if (id == kValueChanged && b != 0) values.push_back(*reinterpret_cast<float*>(b));
    return 0;
  }
  bool Heard(uint32_t id) const {
    for (uint32_t i : ids)
      if (i == id) return true;
    return false;
  }
  std::vector<uint32_t> ids;
  std::vector<float> values;
};

// Ticks of a held press: the test's action runs on each, and the X server's button goes up
// when the test says so.
class PressApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

class ControlsGui : public testing::Test {
 protected:
  void SetUp() override {
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    AppResourceSet set;
    set.pools = pools_;
    SetAppResources(&set);
    app_ = std::make_unique<PressApp>();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"Kolvane controls test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFFB8BCC4u);
    // No pointer tracking, as the program's windows run: the widget under the pointer is
    // found when a control asks.
    app_->EnableIdleWork();
    controltest::PoolSkin(pools_, 130001, 0xFFE8E8E4u, 30, 24);
    controltest::PoolSkin(pools_, 130504, 0xFFF8F8F4u, 30, 24);
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    controls_.clear();
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    while (backend_->PeekMessage(m)) {
    }
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    app_.reset();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  // Shows the window and waits until the display has it.
  void ShowWindow() {
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), kStatusOk);
    root_->Invalidate(1);
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                     h) &&
             w >= kWidth && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
    })) << "the window never showed";
    backend_->FocusWindow(window_->GetHandle());
  }
  // Dispatches messages and beats the tree until `done` holds; false after five seconds.
  template <class F>
  bool PumpUntil(F done) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      (void)root_->Heartbeat();  // a failed beat shows in what the test waits for
      if (plat::MicroClock() - start > 5'000'000) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  IPoint ScreenAt(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }
  // Moves over the widget, presses, and lets the button go a few ticks into the press's wait.
  void Click(CWidget* widget, int32_t x, int32_t y) {
    const IPoint at = ScreenAt(widget, x, y);
    x_.MoveTo(at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] { return root_->GetHoverWidget() == widget; }))
        << "the pointer never came over the widget";
    const int start = app_->ticks;
    app_->onTick = [&, start](int tick) {
      if (tick == start + 10) x_.Button(1, false);
    };
    x_.Button(1, true);
  }
  CImWidget* AddButtonWidget(uint32_t id, int32_t x, int32_t y, uint32_t opacity) {
    auto* widget = new CImWidget();
    widget->SetId(id);
    EXPECT_EQ(widget->SetPosition(x, y, 0), 0u);
    EXPECT_EQ(widget->SetSize(100, 24, 0), 0u);
    EXPECT_EQ(widget->CCoWidget::SetColour(0xFF6080B0u, 0), 0u);
    widget->SetOpacity(opacity, 0);
    widget->SetVisible(1, 0);
    widget->SetClickThreshold(1);
    widget->SetEventMask(widget_event::kLeftButton, 1);
    EXPECT_EQ(root_->AddChild(widget, 0), 0u);
    return widget;
  }

  // A button on the widget, heard by the owner and kept by the fixture; null when it fails to
  // attach.
  CKV2Button* AddButton(CImWidget* widget, uint32_t id) {
    auto button = std::make_unique<CKV2Button>();
    button->SetWidget(widget);
    button->SetOwner(&owner_);
    button->SetControlId(id);
    if (button->Attach(0) != 0u) return nullptr;
    controls_.push_back(std::move(button));
    return static_cast<CKV2Button*>(controls_.back().get());
  }

  std::unique_ptr<plat::Backend> backend_;
  std::unique_ptr<SystemFontSource> fonts_;
  XTestInput x_;
  std::unique_ptr<PressApp> app_;
  CResourcePool pools_[kResourcePoolCount];
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  Owner owner_;
  std::vector<std::unique_ptr<CKV2Control>> controls_;
  bool active_ = false;
};

TEST_F(ControlsGui, AButtonHearsTheHoverThePressAndTheClick) {
  CImWidget* widget = AddButtonWidget(11, 20, 20, 160);
  CKV2Button* self = AddButton(widget, 11);
  ASSERT_NE(self, nullptr);
  ShowWindow();
  Click(widget, 30, 12);
  ASSERT_TRUE(PumpUntil([&] { return owner_.Heard(kClick); })) << "no click";
  EXPECT_TRUE(owner_.Heard(kPointerEntered));
  EXPECT_TRUE(owner_.Heard(kPress));
  // The look followed the pointer: brighter than at rest.
  EXPECT_GT(widget->GetOpacity(), 160u);
  EXPECT_EQ(self->GetState(), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

// A tap (press and release with nothing between) is a click, whether the pointer rested on the
// button first or arrived with the tap, as a pen or a touchpad's tap does; with the widget under
// the pointer tracked, as the program's windows do, or found when a control asks.
TEST_F(ControlsGui, ATapIsAClickWhereverThePointerWasBefore) {
  CImWidget* widget = AddButtonWidget(11, 20, 20, 160);
  ASSERT_NE(AddButton(widget, 11), nullptr);
  ShowWindow();
  const IPoint on = ScreenAt(widget, 30, 12);
  const IPoint away = ScreenAt(widget, 30, 80);
  struct Case {
    const char* what;
    bool tracked;
    bool rested;
  };
  for (const Case c : {Case{"tracked, rested", true, true}, Case{"tracked, arriving", true, false},
                       Case{"asked, rested", false, true}, Case{"asked, arriving", false, false}}) {
    SCOPED_TRACE(c.what);
    root_->SetTrackPointer(c.tracked ? 1 : 0);
    x_.MoveTo(away.x, away.y);
    ASSERT_TRUE(PumpUntil([&] { return root_->GetHoverWidget() != widget; }));
    // Ticks over the window's own place for the pointer that is away.
    for (int i = 0; i < 5; ++i) (void)app_->TickOnce();
    owner_.ids.clear();
    x_.MoveTo(on.x, on.y);
    if (c.rested) {
      ASSERT_TRUE(PumpUntil([&] {
        (void)app_->TickOnce();
        return root_->GetHoverWidget() == widget;
      }));
    }
    x_.Button(1, true);
    x_.Button(1, false);
    EXPECT_TRUE(PumpUntil([&] { return owner_.Heard(kClick); })) << "the tap made no click";
    EXPECT_TRUE(owner_.Heard(kPress));
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  }
  root_->SetTrackPointer(0);
}

TEST_F(ControlsGui, APushButtonHearsThePressAndTheClickAndStampsTheApplication) {
  const controltest::ButtonTree tree = controltest::AddButtonTree(root_, 12, 20, 60, 120, 24);
  auto button = std::make_unique<CKV3PushButton>();
  button->SetWidget(tree.button);
  button->SetOwner(&owner_);
  button->SetControlId(12);
  ASSERT_EQ(button->Attach(0), 0u);
  controls_.push_back(std::move(button));
  ShowWindow();
  const uint32_t before = app_->GetPushButtonTimeStamp();
  Click(tree.button, 60, 12);
  ASSERT_TRUE(PumpUntil([&] { return owner_.Heard(kClick); })) << "no click";
  EXPECT_TRUE(owner_.Heard(kPress));
  EXPECT_TRUE(owner_.Heard(kPointerEntered));
  EXPECT_NE(app_->GetPushButtonTimeStamp(), before);
}

TEST_F(ControlsGui, ATextEditTakesTheTypedText) {
  auto* widget = new CImWidget();
  widget->SetId(13);
  ASSERT_EQ(widget->SetPosition(20, 100, 0), 0u);
  ASSERT_EQ(widget->SetSize(200, 24, 0), 0u);
  widget->SetVisible(1, 0);
  // Keys reach the focused field through its parent.
  widget->SetEventMask(widget_event::kKeys | widget_event::kLeftButton, 1);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  auto* field = new CTxEdWidget();
  field->SetId(CKV3TextEdit::kFieldId);
  ASSERT_EQ(field->SetPosition(6, 3, 0), 0u);
  ASSERT_EQ(field->SetSize(188, 18, 0), 0u);
  ASSERT_EQ(field->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  ASSERT_EQ(field->SetPixelSize(14, 0, 0), 0u);
  field->SetVisible(1, 0);
  ASSERT_EQ(field->SetText(gCString(u"Ink"), 1, 0), 0u);
  ASSERT_EQ(widget->AddChild(field, 0), 0u);
  auto edit = std::make_unique<CKV3TextEdit>();
  edit->SetWidget(widget);
  edit->SetOwner(&owner_);
  ASSERT_EQ(edit->Attach(0), 0u);
  CKV3TextEdit* self = edit.get();
  controls_.push_back(std::move(edit));
  ShowWindow();
  // Focus selects the whole text: the first key replaces it.
  field->SetFocus(1);
  for (const char* key : {"o", "i", "l", "space", "w", "a", "s", "h"}) {
    x_.Key(key, true);
    x_.Key(key, false);
  }
  ASSERT_TRUE(PumpUntil([&] {
    gCString text;
    return self->GetText(text) == gCString(u"oil wash");
  })) << "the keys never arrived";
}

TEST_F(ControlsGui, AToggleFlipsOnAClickAndTellsItsOwner) {
  auto* widget = new CCoWidget();
  widget->SetId(14);
  ASSERT_EQ(widget->SetPosition(20, 140, 0), 0u);
  ASSERT_EQ(widget->SetSize(220, 30, 0), 0u);
  ASSERT_EQ(widget->SetColour(0xFFD8DCE2u, 0), 0u);
  widget->SetVisible(1, 0);
  widget->SetClickThreshold(1);
  widget->SetEventMask(widget_event::kLeftButton, 1);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  // A decoration: the toggle's widget stays the one under the pointer.
  controltest::AddLabel(widget, CKV4ToggleControl::kLabelId, 34, 6, 14.0f, u"Snap to grid")
      ->SetActive(0);
  auto toggle = std::make_unique<CKV4ToggleControl>();
  toggle->SetWidget(widget);
  toggle->SetOwner(&owner_);
  toggle->SetControlId(14);
  ASSERT_EQ(toggle->Attach(0), 0u);
  CKV4ToggleControl* self = toggle.get();
  controls_.push_back(std::move(toggle));
  ShowWindow();
  Click(widget, 150, 15);
  ASSERT_TRUE(PumpUntil([&] { return !owner_.values.empty(); })) << "no toggle";
  EXPECT_EQ(owner_.values, (std::vector<float>{1.0f}));
  EXPECT_EQ(self->IsChecked(), 1u);
}

// A held press whose grab another program breaks ends: its release will never come. A window of the
// program's own that takes the pointer over carries the press on instead, as the system keeps a
// button held when capture moves between a program's windows (the colour picker that a press held
// on a well opens goes on picking until the release).
TEST_F(ControlsGui, ABrokenGrabEndsAHeldPress) {
  const controltest::ButtonTree tree = controltest::AddButtonTree(root_, 15, 20, 60, 120, 24);
  auto button = std::make_unique<CKV3PushButton>();
  button->SetWidget(tree.button);
  button->SetOwner(&owner_);
  button->SetControlId(15);
  ASSERT_EQ(button->Attach(0), 0u);
  controls_.push_back(std::move(button));
  ShowWindow();
  auto* other = new CPaletteWindow();
  IRect rect{kWidth + 40, 40, kWidth + 120, 100};
  ASSERT_NE(other->CreatePaletteWindow(rect, 0), 0u);
  ASSERT_EQ(other->Show(1), kStatusOk);
  const IPoint at = ScreenAt(tree.button, 60, 12);
  x_.MoveTo(at.x, at.y);
  ASSERT_TRUE(PumpUntil([&] { return root_->GetHoverWidget() == tree.button; }));
  struct Case {
    const char* what;
    bool ends;
  };
  for (const Case c :
       {Case{"taken over by a window of ours", false}, Case{"broken by another program", true}}) {
    SCOPED_TRACE(c.what);
    owner_.ids.clear();
    bool acted = false;
    int endedAt = 0;
    const int start = app_->ticks;
    app_->onTick = [&, start](int now) {
      const int tick = now - start;
      if (tick == 5 && c.ends) {
        static_cast<plat::GtkBackend&>(*backend_).BreakGrabFromElsewhere(window_->GetHandle());
        acted = true;
      }
      if (tick == 5 && !c.ends) acted = backend_->CapturePointer(other->GetHandle());
      // The new grab shows at the next pointer event.
      if (tick == 6) x_.MoveTo(at.x + 2, at.y);
      // The release itself; a press that a broken grab ended is over long before.
      if (tick == 300) x_.Button(1, false);
      endedAt = tick;
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] {
      return owner_.Heard(kPress) && CBackdrop::GetCaptureDepth() == 0;
    })) << "the press never ended";
    EXPECT_TRUE(acted);
    if (c.ends) {
      EXPECT_LT(endedAt, 300) << "the broken grab did not end the wait";
    } else {
      EXPECT_GE(endedAt, 300) << "the press ended before its release";
    }
    app_->onTick = nullptr;
    x_.Button(1, false);
    backend_->ReleasePointer();
    x_.MoveTo(at.x, at.y);
    ASSERT_TRUE(PumpUntil([&] { return root_->GetHoverWidget() == tree.button; }));
  }
  other->Destroy();
}

}  // namespace
}  // namespace controlsgui
