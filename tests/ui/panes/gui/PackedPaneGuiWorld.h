/*
 * Brings up a window over the built resource files and gives tests the means to wait, click, type
 * and find a widget on the screen. SetUp goes from the bottom up: backend and test input,
 * application, codecs, fonts, resource index and strings, then the derived fixture's hooks, and
 * the window last. A test sends input to the X server and pumps messages until the program's state
 * shows that it arrived. Input that must go on inside a held-press loop comes from the
 * application's tick hook instead. TearDown removes the hooks before the window and the backend
 * after everything else.
 */
#pragma once
// A real GTK main window with the program's packed trees, skins and texts in DejaVu Sans, driven
// at the X server through the X test extension: what the dialogs' and panes' window tests share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CPaletteWindow.h"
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
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"

namespace panegui {

// Also the least width a capture must have before Shown accepts it.
inline constexpr int32_t kPaneGuiWidth = 640;
inline constexpr int32_t kPaneGuiHeight = 420;

// Ticks run the test's step, so a held press can move the pointer at the X server.
class GuiApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    // Called before the base tick, so input sent from here precedes that tick's own work.
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

// Derived fixtures override the two target hooks and leave SetUp and TearDown alone, since the
// order of steps in those matters.
class PackedPaneGui : public testing::Test {
 protected:
  // The test's UI host, UI manager, engine and other hooks, set before the window is made and
  // taken away before it goes.
  virtual void InstallTargets() {}
  virtual void RemoveTargets() {}
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<GuiApp>();
    // Set ahead of the first assertion, so TearDown also clears up after a SetUp that failed
    // halfway. That is why it checks window_ for null.
    active_ = true;
    // The codec tables outlast a single test, so they are filled only when they are still empty.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    // The font engine gets a bare pointer while fonts_ keeps the ownership, so TearDown has to
    // take the source back before the fixture is destroyed.
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    (void)RegisterTxEdWidgetKind();
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    // Stays open for the whole test, because the resource set below points at this file and its
    // index.
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    // A local is enough here: the resource set points at the loaded table, not at this file.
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
    // Comes before the window is made, so that whatever the window sets off already finds the
    // test's hooks in place.
    InstallTargets();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kPaneGuiWidth, kPaneGuiHeight, gCString(u"Kolvane pane test"), -1),
              1u);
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
    // A test that failed in the middle of a press may leave a capture behind, which must not
    // outlive the widgets.
    CBackdrop::PopCaptureTo(0);
    RemoveTargets();
    if (window_ != nullptr) {
      SetMainWindow(nullptr);
      window_->Destroy();
    }
    // The pools are emptied while the resource set is still published and its file still open.
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    SetAppResources(nullptr);
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    (void)file_.Close();  // read only
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
  template <class F>
  bool PumpUntil(F done, uint64_t micros = 5'000'000) {
    // The condition is tried before every message, and the heartbeat and the time limit have their
    // turn only when the queue is empty. With a condition that is always false this is a plain
    // timed wait that keeps the window alive, and callers then ignore the result.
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
  // Waits until the window shows the pane's tree at the widget's middle.
  bool Shown(CKV3Pane& pane) {
    root_->Invalidate(1);
    return PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      // Asks for a visible transform widget and a successful capture of full width. The captured
      // pixels are not compared with anything.
      return pane.GetTransformWidget()->IsVisible() != 0 &&
             Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kPaneGuiWidth;
    });
  }
  // The screen point of a widget's middle inside a pane.
  IPoint ScreenPoint(CKV3Pane& pane, CWidget* widget) {
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    // Climbs from the widget to the pane's root, adding each parent's offset. The break comes
    // after the conversion, so the root's own position is counted too; from there on the transform
    // widget takes over.
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane.GetRootWidget()) break;
    }
    CXFormWidget* transform = pane.GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    // Rounds to the nearest pixel, since a cast alone would turn 99.6 into 99.
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    // Turns the client area's corner into screen coordinates. With the corner at (50, 40), a point
    // at (120, 80) in the window is (170, 120) on the screen.
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  void Press(const char* key) {
    // The X server sends keys to the focused window, so the focus is asked for before each press.
    backend_->FocusWindow(window_->GetHandle());
    x_.Key(key, true);
    x_.Key(key, false);
  }
  void Click(IPoint at) {
    x_.MoveTo(at.x, at.y);
    // The pause lets the motion reach the program and the pumping lets it be handled, so the
    // widget under the pointer is known before the button goes down.
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    x_.Button(1, true);
    // Press and release are both sent before anything is pumped. The click has therefore not been
    // handled on return, and the caller has to wait for its effect.
    x_.Button(1, false);
  }

  // Declared first and so destroyed last, after the members that were set up on top of it.
  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<GuiApp> app_;
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  gCFile file_;
  ResourceIndex index_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  bool active_ = false;
};

}  // namespace panegui
