// The precise colour pane over the program's packed tree in a real window, its hue slider's
// thumb dragged at the X server: the slider row is the program's slider, the press reaches it
// through the pane's frame and tree, and the working colour follows the thumb.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace pickertreesgui {
namespace {

// Runs the precise colour pane over the built resource files and drags its hue slider with the X
// server's pointer. SetUp works in layers: backend, image codecs, fonts, resource file with its
// index and strings, panel states, then the window. TearDown takes them away so that global
// pointers are cleared before their objects go. The test finds the slider's thumb on the screen,
// and a hook on the app's ticks moves and releases the pointer. It then checks both the slider's
// position and the pane's working colour.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 600;

// Runs the test's pointer moves on the held press's ticks.
class MoveApp : public CApp {
 public:
  // Counts before calling the hook, so after the test sets the count to 0 the hook first sees 1.
  // Each tick lasts at least 2 ms.
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

class PickerTreesGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<MoveApp>();
    // Set before the resources are loaded, so that an assertion failing further down still gets
    // the full TearDown. That is why TearDown checks window_ for null.
    active_ = true;
    // The codec registry outlives a single test, so it is filled only when it is empty.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    // The font comes from a named file, so the pane's text does not depend on what the machine has
    // installed. The path is widened character by character, which holds for plain ASCII paths.
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    (void)RegisterTxEdWidgetKind();  // a second registration is refused and changes nothing
    const std::string built = testpaths::kBuiltResources;
    gCString path;
    ASSERT_EQ(path.AssignUtf8((built + "/system.brf").c_str()), 0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    ASSERT_EQ(path.AssignUtf8((built + "/system.bsf").c_str()), 0u);
    // A local file, unlike file_: the resource set points at file_, which must stay open while
    // resources are in use, but of the strings it takes only the loaded table.
    gCFile strings;
    const gCFRef stringRef(path);
    ASSERT_EQ(strings.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&strings, 1), 0u);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    SetUiHost(&host_);
    states_ = std::make_unique<CKV3PanelStateManager>();
    GetUiDataManagers().SetPanelStates(states_.get());
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"Kolvane picker test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    root_->SetTrackPointer(1);
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), 0u);
  }
  void TearDown() override {
    if (!active_) return;
    (void)ModalWidgets().RemoveAll();
    // Drops pointer captures that a drag cut short by a failure may have left, so the next test
    // starts at depth 0.
    CBackdrop::PopCaptureTo(0);
    // The managers let go of the panel states before states_ frees them.
    GetUiDataManagers().Clear();
    states_.reset();
    SetUiHost(nullptr);
    if (window_ != nullptr) {
      SetMainWindow(nullptr);
      window_->Destroy();
    }
    // The pools are emptied while the resource set and its file are still in place.
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    // The global font source is cleared here, while fonts_ still owns the object; the fixture's
    // destructor frees it later.
    SetSystemFontSource(nullptr);
    (void)file_.Close();  // read only
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  // Returns true as soon as done holds, or false once the limit has passed with the queue empty. A
  // condition that is never true turns it into a plain wait that keeps messages and heartbeats
  // going, as the test does for 100 ms.
  template <class F>
  bool PumpUntil(F done, uint64_t micros = 5'000'000) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      (void)root_->HandleHeartbeat();
      if (plat::MicroClock() - start > micros) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  // The screen point of a point of a widget inside a pane.
  IPoint ScreenPoint(CKV3Pane& pane, CWidget* widget, IPoint p) {
    // Climbs from the widget to the pane's root, turning the point into each parent's space. The
    // root's own step is taken before the loop ends, because the transform maps from the space
    // around the root.
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane.GetRootWidget()) break;
    }
    CXFormWidget* transform = pane.GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    // Rounds to the nearest pixel instead of cutting off the fraction: 99.6 becomes 100. The
    // transform's own position and the client area's screen origin are then added.
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<MoveApp> app_;
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  gCFile file_;
  ResourceIndex index_;
  UiHost host_;
  std::unique_ptr<CKV3PanelStateManager> states_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  bool active_ = false;
};

TEST_F(PickerTreesGui, TheHueThumbDraggedToTheTracksStartTakesTheHueToNought) {
  CColourValue colour;
  colour.SetHLS(0.58f, 0.45f, 0.7f);
  CKV3PreciseColourPane pane;
  // The pane lives on the stack, so closing it must not delete it.
  pane.destroyWhenClosed = 0;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&colour), nullptr), 0u);
  ASSERT_EQ(pane.GetTransformWidget()->SetCentre({kWidth / 2.0f, kHeight / 2.0f}, 1, 0), 0u);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kWidth;
  })) << "the window never showed";
  auto* hue = dynamic_cast<CKV4Slider*>(pane.FindControl(precise_ids::kHue));
  ASSERT_NE(hue, nullptr);
  // Shows that the slider took the colour given to Open. Without this, an end position of 0 could
  // simply be where it started.
  ASSERT_NEAR(hue->GetPosition(), 0.58f, 0.01f);
  CWidget* thumb = hue->GetWidget()->FindChildById(CKV4Slider::kThumbId);
  ASSERT_NE(thumb, nullptr);
  const IPoint from = ScreenPoint(pane, thumb, {thumb->GetWidth() / 2, thumb->GetHeight() / 2});
  // Well past the track's start: the slider holds the thumb there.
  const IPoint to{from.x - 400, from.y};
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  // Goes halfway, 200 pixels to the left, then the full 400, then lets go. The gaps between these
  // ticks give every move time to arrive before the next.
  app_->onTick = [&](int tick) {
    if (tick == 8) x_.MoveTo((from.x + to.x) / 2, from.y);
    if (tick == 16) x_.MoveTo(to.x, to.y);
    if (tick == 30) x_.Button(1, false);
  };
  // Reset just before the press, so that ticks 8, 16 and 30 count from the press and not from the
  // app's start.
  app_->ticks = 0;
  x_.Button(1, true);
  // Both parts are needed: the tick count shows that the hook sent the release, and the button
  // state shows that the app has seen it.
  ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= 30 && app_->IsPrimaryDown() == 0; }))
      << "the drag never ran";
  app_->onTick = nullptr;
  EXPECT_NEAR(hue->GetPosition(), 0.0f, 1e-4f);
  EXPECT_NEAR(pane.GetWorkingColour().hue, 0.0f, 1e-4f);
  // The press captured the pointer; the release must have given it back.
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  (void)pane.Close(0, 0, 0);
}

}  // namespace
}  // namespace pickertreesgui
