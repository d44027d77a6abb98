/*
 * Brings up a real window on the GTK backend, with one fixed font and the packed resource file,
 * and feeds it mouse and keyboard input through the X server. A test places controls under root_,
 * calls ShowWindow, sends input through x_ and then runs PumpUntil, which dispatches messages
 * until a condition holds. Input that has been sent has no effect on the window until something
 * pumps. The global registrations made in SetUp point at members of the fixture, so TearDown takes
 * them back in a set order, starting with the controls in DropControls.
 */
#pragma once
// A real GTK window under a display server with the program's packed resources, driven through
// the X test extension: what the controls' window tests share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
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
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetFactory.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/ControlMessages.h"

namespace controlgui {

class PackedGuiWorld : public testing::Test {
 protected:
  static constexpr int32_t kWidth = 380;
  static constexpr int32_t kHeight = 210;
  // The test's controls go before the window and its tree.
  virtual void DropControls() {}
  // Shows the window and waits until its first picture is on the screen.
  void ShowWindow() {
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), kStatusOk);
    root_->Invalidate(1);
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      // Pixel (2, 2) must show the root's background, so controls have to leave that corner free.
      // The width test guards the index: at a width of 380 it is 762.
      return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                     h) &&
             w >= kWidth && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
    })) << "the window never showed";
    backend_->FocusWindow(window_->GetHandle());
  }
  void SetUp() override {
    // Set before the backend is created, so that GTK picks its simple input method and typed keys
    // don't pass through one from the desktop.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    // One named font file makes text measure the same whatever fonts the machine has. Widening the
    // path byte by byte is right for ASCII paths.
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    // TearDown doesn't empty the codec and widget registries, so a later test in the same process
    // finds them filled and must not register again.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    InstallAppResourceHosts();
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed resources missing";
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    SetAppResources(&set);
    app_ = std::make_unique<CApp>();
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWidth, kHeight, gCString(u"Kolvane controls test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFFB8BCC4u);
    app_->EnableIdleWork();
    // Set last, so that TearDown does nothing after a skip or a failed assertion.
    active_ = true;
  }
  // Controls go before the window whose widgets they use, and the pools are emptied before the
  // resource set is withdrawn. The file is closed only after that, and the backend is the last to
  // be deactivated.
  void TearDown() override {
    if (!active_) return;
    DropControls();
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    while (backend_->PeekMessage(m)) {
    }
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    app_.reset();
    SetAppResources(nullptr);
    (void)file_.Close();  // read only
    UninstallAppResourceHosts();
    SetSystemFontSource(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  // A queued message is dispatched before any heartbeat, and the time limit counts only once the
  // queue is empty. Returns false on timeout, so callers must test the result.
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
  // Sends press and release without pumping; the caller has to pump before the key shows any
  // effect.
  void Tap(const char* key) {
    x_.Key(key, true);
    x_.Key(key, false);
  }
  // The pointer to a point of the widget, then a click there.
  void ClickAt(CWidget* widget, IPoint local, int button = 1) {
    widget->LocalToWindow(local);
    x_.MoveTo(local.x, local.y);
    ASSERT_TRUE(PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == local;
    }));
    x_.Button(button, true);
    x_.Button(button, false);
  }
  // Each character is passed as its own key name, which fits digits and plain letters; other keys
  // need Tap with their name.
  void Type(const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) {
      const char digit[2] = {*k, '\0'};
      Tap(digit);
    }
  }

  std::unique_ptr<plat::Backend> backend_;
  std::unique_ptr<SystemFontSource> fonts_;
  XTestInput x_;
  std::unique_ptr<CApp> app_;
  CResourcePool pools_[kResourcePoolCount];
  gCFile file_;
  ResourceIndex index_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  bool active_ = false;
};

}  // namespace controlgui
