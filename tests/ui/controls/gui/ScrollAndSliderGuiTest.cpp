// The scroll bar, the slider with its value field and the type control in a real window: the
// pointer, the wheel and keys come from the X server through the test extension and pass the
// GTK backend, the window and the backdrop; the owners hear what the user did and every held
// press ends at the release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../ControlTrees.h"
#include "../RowFakes.h"
#include "../SliderWorld.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TypeControl.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/ControlMessages.h"

namespace scrollslidergui {
namespace {

using namespace control_msg;

constexpr int32_t kWidth = 420;
constexpr int32_t kHeight = 260;

// Keeps what the controls report: every id, the values with their sender, and the scroll
// positions.
class Owner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    ids.push_back(id);
    // The first number is the sender's address, which lets ValuesOf tell two sliders with the same
    // owner apart.
    if (id == kValueChanged && b != 0) values.push_back({a, *reinterpret_cast<float*>(b)});
    // A scroll position is signed but travels in an unsigned 64-bit number. Casting through
    // int64_t brings a negative one back: 2^64 - 150 becomes -150.
    if (id == kScrolled) scrolls.push_back(static_cast<int32_t>(static_cast<int64_t>(b)));
    return 0;
  }
  std::vector<uint32_t> ids;
  std::vector<std::pair<uint64_t, float>> values;
  std::vector<int32_t> scrolls;
};

// Gives a test two places from which to act while a button is held: the app's tick, and the
// flushing of mouse messages for a press during which no tick runs. PumpUntil calls neither, so
// both counters move only through the program's own calls.
class TickApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  // The short sleep leaves the X server time to deliver the release that the hook may have sent on
  // an earlier round.
  void FlushMouseMessages() override {
    ++flushes;
    plat::SleepMs(1);
    if (onFlush) onFlush(flushes);
    CApp::FlushMouseMessages();
  }
  std::function<void(int)> onTick;
  std::function<void(int)> onFlush;
  int ticks = 0;
  int flushes = 0;
};

class ScrollAndSliderGui : public testing::Test {
 protected:
  void SetUp() override {
    // Must come before the backend is created: GTK then uses its simple input method, and typed
    // keys reach the window without one from the desktop.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    // A fixed font file keeps text sizes the same on every machine. The byte by byte widening
    // suits ASCII paths.
    const std::string file = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(file.begin(), file.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    // Only the pools are given here. The test that needs packed trees adds a file and an index of
    // its own and removes them again.
    AppResourceSet set;
    set.pools = pools_;
    SetAppResources(&set);
    app_ = std::make_unique<TickApp>();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"Kolvane scroll and slider test"), -1),
              1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFFB8BCC4u);
    app_->EnableIdleWork();
    // Reached only when everything above worked; otherwise TearDown returns at once.
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    // The sliders and the scroll bar hold widgets of the window's tree, so they go before the
    // window is destroyed.
    sliders_.clear();
    bar_.reset();
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    while (backend_->PeekMessage(m)) {
    }
    // The pools are emptied while they are still the registered ones; the set that points at them
    // is withdrawn afterwards.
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
  void ShowWindow() {
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), kStatusOk);
    root_->Invalidate(1);
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      // The window counts as shown when pixel (2, 2) has the root's background colour. The width
      // is tested first, so an empty capture is never indexed.
      return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                     h) &&
             w >= kWidth && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
    })) << "the window never showed";
    backend_->FocusWindow(window_->GetHandle());
  }
  // Dispatches queued messages first and beats the root only when none is left. If a drag is
  // handled inside one dispatch, done() isn't asked again until that drag is over, and the time
  // limit isn't looked at either.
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
  // LocalToWindow changes the point in place. The result serves both for moving the pointer and
  // for comparing with the position the app reports.
  IPoint At(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }
  // A scroll bar 16 x 160 at (380, 20) over content 400 high in a view 100 high.
  void MakeScrollBar() {
    view_ = controltest::AddWidget(root_, 9100, 20, 20, 200, 100);
    content_ = controltest::AddWidget<CCoWidget>(view_, 9101, 0, 0, 200, 400);
    ASSERT_EQ(content_->SetColour(0xFFF0F0F0u, 0), 0u);
    auto* bar = controltest::AddWidget<CCoWidget>(root_, 130480, 380, 20, 16, 160);
    bar->SetClickThreshold(0);
    ASSERT_EQ(bar->SetColour(0xFF9CA2AAu, 0), 0u);
    // The two end buttons take 16 each from the bar's 160, which leaves the track its 128.
    controltest::AddWidget(bar, 130455, 0, 0, 16, 16)->SetClickThreshold(0);
    controltest::AddWidget(bar, 130457, 0, 144, 16, 16)->SetClickThreshold(0);
    auto* track = controltest::AddWidget<CImWidget>(bar, CKV3ScrollBar::kTrackId, 0, 16, 16, 128);
    ASSERT_EQ(track->CCoWidget::SetColour(0xFFB0B4BAu, 0), 0u);
    // The height of 20 is only a start: attaching the bar is expected to size the thumb to the
    // share of the content in view.
    auto* thumb = controltest::AddWidget<CImWidget>(track, CKV3ScrollBar::kThumbId, 0, 0, 16, 20);
    ASSERT_EQ(thumb->CCoWidget::SetColour(0xFF505860u, 0), 0u);
    bar_ = std::make_unique<CKV3ScrollBar>();
    bar_->SetWidget(bar);
    bar_->SetOwner(&owner_);
    CKV3ScrollBarConstruction record;
    record.view = view_;
    record.content = content_;
    ASSERT_EQ(bar_->Attach(&record), 0u);
  }
  // Builds a slider with its tree at height y and sets it to 0, so each test starts from a known
  // position. The trees and sliders are added in step, so trees_[0] belongs to the first slider
  // made.
  CKV4Slider* MakeSlider(int32_t y, uint32_t id) {
    trees_.push_back(controltest::slider_test::AddSliderTree(root_, y, id));
    auto slider = std::make_unique<CKV4Slider>();
    slider->SetWidget(trees_.back().root);
    slider->SetOwner(&owner_);
    slider->SetControlId(id);
    CKV4SliderCreator record(CKV4SliderCreator::kNoText, 0, 1, 0, 10);
    record.label = gCString(u"Size");
    EXPECT_EQ(slider->Attach(&record), 0u);
    float zero = 0.0f;
    EXPECT_EQ(slider->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&zero), 1), 0);
    sliders_.push_back(std::move(slider));
    // The pointer stays valid when the vector grows, since the slider itself is held by a
    // unique_ptr; it ends when TearDown clears the list.
    return sliders_.back().get();
  }
  // Gives the values one slider has sent, in order. The slider is first cast to gCCmdTarget,
  // because the address it sends is compared as that base's.
  std::vector<float> ValuesOf(const CKV4Slider* slider) const {
    std::vector<float> out;
    for (const auto& [from, v] : owner_.values)
      if (from == reinterpret_cast<uintptr_t>(static_cast<const gCCmdTarget*>(slider)))
        out.push_back(v);
    return out;
  }

  std::unique_ptr<plat::Backend> backend_;
  std::unique_ptr<SystemFontSource> fonts_;
  XTestInput x_;
  std::unique_ptr<TickApp> app_;
  CResourcePool pools_[kResourcePoolCount];
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  Owner owner_;
  CWidget* view_ = nullptr;
  CCoWidget* content_ = nullptr;
  std::unique_ptr<CKV3ScrollBar> bar_;
  std::vector<controltest::slider_test::SliderTree> trees_;
  std::vector<std::unique_ptr<CKV4Slider>> sliders_;
  bool active_ = false;
};

TEST_F(ScrollAndSliderGui, TheThumbDragsTheContentAndTheWheelScrollsIt) {
  MakeScrollBar();
  ShowWindow();
  CWidget* thumb = bar_->GetThumb();
  ASSERT_EQ(thumb->GetHeight(), 32);  // 128 x 100 / 400
  const IPoint grip = At(thumb, 8, 10);
  x_.MoveTo(grip.x, grip.y);
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    app_->GetPointerPosition(p);
    return p == grip;
  }));
  app_->onTick = [&](int tick) {
    // The thumb of 32 leaves 96 of the 128 track free. Moving it 48 is half of that, so the
    // content moves half of its hidden 300: to -150.
    if (tick == 5) x_.MoveTo(grip.x, grip.y + 48);  // half the free track of 96
    if (tick == 40) x_.Button(1, false);
  };
  // Starts the count anew, so the steps 5 and 40 above are measured from the press. It has to
  // stand before the button goes down.
  app_->ticks = 0;
  x_.Button(1, true);
  // Asks for the tick of the release as well, as a first scroll alone would not show that the drag
  // had run to its end.
  ASSERT_TRUE(PumpUntil([&] { return !owner_.scrolls.empty() && app_->ticks >= 40; }))
      << "the drag never moved the content";
  app_->onTick = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return CBackdrop::GetCaptureDepth() == 0; }));
  EXPECT_EQ(owner_.scrolls.back(), -150);
  EXPECT_EQ(content_->GetPosition().y, -150);
  // One notch towards the user moves the content 24 up.
  const IPoint over = At(content_, 50, 200);
  x_.MoveTo(over.x, over.y);
  owner_.scrolls.clear();
  // Button 5 is the wheel turned towards the user in X. One notch takes the position from -150 to
  // -174.
  x_.Button(5, true);
  x_.Button(5, false);
  ASSERT_TRUE(PumpUntil([&] { return !owner_.scrolls.empty(); })) << "the wheel never arrived";
  EXPECT_EQ(owner_.scrolls, (std::vector<int32_t>{-174}));
}

TEST_F(ScrollAndSliderGui, TheSliderDragsPressesAndTakesATypedValueThenTabsOn) {
  CKV4Slider* first = MakeSlider(20, 150350);
  CKV4Slider* second = MakeSlider(80, 150351);
  // The links are set in both directions by hand; the test uses the forward one when Tab leaves
  // the first field.
  first->SetNextSlider(second);
  second->SetPreviousSlider(first);
  ShowWindow();
  // The thumb, grabbed 6 into it, dragged to the track's middle.
  const IPoint grab = At(trees_[0].thumb, 6, 10);
  x_.MoveTo(grab.x, grab.y);
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    app_->GetPointerPosition(p);
    return p == grab;
  }));
  app_->ticks = 0;
  app_->onTick = [&](int tick) {
    // Moving 94 pixels from position 0 is to give 0.5, so the whole range takes 188 pixels of
    // travel.
    if (tick == 5) x_.MoveTo(grab.x + 94, grab.y);
    if (tick == 40) x_.Button(1, false);
  };
  x_.Button(1, true);
  // Both parts are needed: before the press is dispatched the capture depth is also 0, and the
  // tick count shows that the release has been sent.
  ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= 40 && CBackdrop::GetCaptureDepth() == 0; }))
      << "the drag never ended";
  app_->onTick = nullptr;
  EXPECT_FLOAT_EQ(first->GetPosition(), 0.5f);
  ASSERT_FALSE(ValuesOf(first).empty());
  EXPECT_FLOAT_EQ(ValuesOf(first).back(), 0.5f);
  // A press on the bar near its end: the thumb's centre jumps there; no tick runs meanwhile.
  owner_.values.clear();
  // 194 is the grab offset of 6 plus the 188 of travel, so the position comes out at the full 1.0.
  const IPoint end = At(trees_[0].bar, 194, 10);
  x_.MoveTo(end.x, end.y);
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    app_->GetPointerPosition(p);
    return p == end;
  }));
  app_->flushes = 0;
  // The release is sent from the flush hook here, on the twentieth flush, because a tick hook
  // would not be called during this press.
  app_->onFlush = [&](int n) {
    if (n == 20) x_.Button(1, false);
  };
  x_.Button(1, true);
  // The values were cleared before the press, so one from this slider shows that the press was
  // handled, and the capture depth shows that it has ended.
  ASSERT_TRUE(PumpUntil([&] {
    return !ValuesOf(first).empty() && CBackdrop::GetCaptureDepth() == 0;
  })) << "the bar press never ended";
  app_->onFlush = nullptr;
  EXPECT_FLOAT_EQ(first->GetPosition(), 1.0f);
  // The value field: typed 7 and Tab: the next field opens.
  owner_.values.clear();
  const IPoint field = At(trees_[0].press, 20, 10);
  x_.MoveTo(field.x, field.y);
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    app_->GetPointerPosition(p);
    return p == field;
  }));
  // Press and release go out together: a plain click on the field is to open the entry, with no
  // hold or drag.
  x_.Button(1, true);
  x_.Button(1, false);
  ASSERT_TRUE(PumpUntil([&] { return first->IsInValueEntry(); })) << "no entry mode";
  for (const char* key : {"7", "Tab"}) {
    x_.Key(key, true);
    x_.Key(key, false);
  }
  ASSERT_TRUE(PumpUntil([&] { return second->IsInValueEntry(); })) << "Tab did not move on";
  // Exactly one value is expected: the digit alone tells the owner nothing, and Tab commits it.
  // The typed 7 arrives as 0.7, so the field counts in tenths of the 0 to 1 range.
  EXPECT_EQ(ValuesOf(first), (std::vector<float>{0.7f}));
  // Leaves the second field without committing, which is why no value from that slider may be
  // heard below.
  x_.Key("Escape", true);
  x_.Key("Escape", false);
  ASSERT_TRUE(PumpUntil([&] { return CBackdrop::GetCaptureDepth() == 0; }));
  EXPECT_TRUE(ValuesOf(second).empty());
}

// Entries and tabs of our own, as the resource file gives them.
constexpr char kEntry[] = R"({"kind":"wdgt","id":130412,"name":"gui entry",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"opct","u32":1},{"tag":"lbdn","u32":1},
  {"tag":"xsiz","f32":30},{"tag":"ysiz","f32":30}]})";
// The tab is 30 by 28, so the clicks at (10, 10) in the test below fall inside it.
constexpr char kTab[] = R"({"kind":"imwg","id":150817,"name":"gui tab",
 "chunks":[{"tag":"vsbl","u32":1},{"tag":"lbdn","u32":1},{"tag":"xsiz","f32":30},
  {"tag":"ysiz","f32":28}]})";

// Three controls share one text list and one owner. Each reports the index of the chosen row,
// while the menu answers with the row's own value, so the test can tell the two kinds of number
// apart.
TEST_F(ScrollAndSliderGui, ChoicesFromThePopupListTheTypeRowAndTheTabStrip) {
  // The file and index are locals that the global resource set will point at, so the set is
  // cleared of them at the end of the test.
  gCMemFile file;
  ResourceIndex index;
  controltest::rowfake::InstallPackedTrees({kEntry, kTab}, file, index);
  // The rows have the indices 0, 1 and 2 and the menu values 10, 20 and 30.
  controltest::rowfake::PoolTextList(pools_, 151432,
                                     {{u"Lines", 10}, {u"Squares", 20}, {u"Dots", 30}});
  controltest::rowfake::RecordingMenus menus;
  SetControlMenuShower(&menus);
  // The popup list at (20, 20), the type row at (20, 80), the tab strip at (20, 140).
  auto* popupWidget = controltest::AddWidget<CImWidget>(root_, 9400, 20, 20, 200, 24);
  popupWidget->SetEventMask(widget_event::kLeftButton, 1);
  controltest::AddLabel(popupWidget, CKV3PopupListControl::kCaptionId, 4, 3, 14.0f, u"")
      ->SetActive(0);
  // The popup, the type row and the tabs are locals as well: they go when the test body ends,
  // before TearDown destroys the window with their widgets.
  CKV3PopupListControl popup;
  popup.SetWidget(popupWidget);
  popup.SetOwner(&owner_);
  ASSERT_EQ(popup.Attach(151432), 0u);
  auto* typeWidget = controltest::AddWidget<CCoWidget>(root_, 9401, 20, 80, 200, 30);
  typeWidget->SetClickThreshold(0);
  controltest::AddWidget<CImWidget>(typeWidget, CKV3TypeControl::kRowId, 0, 0, 200, 30);
  CKV3TypeControl type;
  type.SetWidget(typeWidget);
  type.SetOwner(&owner_);
  CKV3TypeControlData typeData;
  typeData.textListId = 151432;
  ASSERT_EQ(type.Attach(&typeData), 0u);
  auto* tabWidget = controltest::AddWidget<CCoWidget>(root_, 9402, 20, 140, 200, 30);
  tabWidget->SetClickThreshold(0);
  CKV4TabControl tabs;
  tabs.SetWidget(tabWidget);
  tabs.SetOwner(&owner_);
  CKV4TabControlData tabData;
  tabData.textListId = 151432;
  ASSERT_EQ(tabs.Attach(&tabData), 0u);
  ASSERT_EQ(type.GetEntryCount(), 3);
  ASSERT_EQ(tabs.GetTabCount(), 3);
  ShowWindow();
  // Presses at a point and holds the button for eight ticks before the release, so a control that
  // tracks a held press gets its release while it does so. It returns once a new value was heard
  // and no capture is left.
  auto click = [&](CWidget* widget, int32_t x, int32_t y, unsigned button) {
    const IPoint at = At(widget, x, y);
    x_.MoveTo(at.x, at.y);
    EXPECT_TRUE(PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == at;
    }));
    const int start = app_->ticks;
    app_->onTick = [&, start, button](int tick) {
      if (tick == start + 8) x_.Button(button, false);
    };
    // Counted before the press, so that the wait ends on a new value and not on one left by an
    // earlier click.
    const size_t heard = owner_.values.size();
    x_.Button(button, true);
    EXPECT_TRUE(PumpUntil([&] { return owner_.values.size() > heard; })) << "no choice heard";
    app_->onTick = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return CBackdrop::GetCaptureDepth() == 0; }));
  };
  // The menu value 30 belongs to the third row, so the popup has to report index 2.
  menus.answer = 30;
  click(popupWidget, 60, 12, 1);
  ASSERT_EQ(menus.requests.size(), 1u);
  EXPECT_FLOAT_EQ(owner_.values.back().second, 2.0f);
  click(type.FindEntryButton(1)->GetWidget(), 10, 10, 1);
  EXPECT_FLOAT_EQ(owner_.values.back().second, 1.0f);
  click(tabs.FindTab(2)->GetWidget(), 10, 10, 1);
  EXPECT_FLOAT_EQ(owner_.values.back().second, 2.0f);
  // The value 10 is row 0, although the pointer is on tab 1. A result of 0 shows that the menu's
  // choice was taken and not the tab under the pointer.
  menus.answer = 10;
  click(tabs.FindTab(1)->GetWidget(), 10, 10, 3);  // the right button: the tab menu
  // The second request is the tab menu; the plain clicks on the type row and on the tab asked for
  // none.
  EXPECT_EQ(menus.requests.size(), 2u);
  EXPECT_FLOAT_EQ(owner_.values.back().second, 0.0f);
  EXPECT_EQ(tabs.GetValue(), 0);
  SetControlMenuShower(nullptr);
  // The packed file goes with this test.
  AppResourceSet set = GetAppResources();
  set.systemFile = nullptr;
  set.systemIndex = nullptr;
  SetAppResources(&set);
}

}  // namespace
}  // namespace scrollslidergui
