// The font size control over the program's own packed tree in a real window: a press on its
// field, a size typed on the keyboard through the X test extension and Enter; then Escape
// puts the shown size back. The owner hears the committed size only.
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "ui/controls/CKV3FontSize.h"
#include "ui/controls/ControlMessages.h"

namespace fontsizegui {
namespace {

class SizeOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == control_msg::kValueChanged && b != 0) sizes.push_back(*reinterpret_cast<float*>(b));
    return 0;
  }
  std::vector<float> sizes;
};

class FontSizeGui : public testing::Test {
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
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    ASSERT_EQ(paths.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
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
    ASSERT_EQ(window_->Create(240, 80, gCString(u"Kolvane font size test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFFB8BCC4u);
    app_->EnableIdleWork();
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    control_.reset();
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
  void Tap(const char* key) {
    x_.Key(key, true);
    x_.Key(key, false);
  }
  std::u16string Shown() {
    gCString text;
    return control_->Field()->GetText(text).Text();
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
  SizeOwner owner_;
  std::unique_ptr<CKV3FontSize> control_;
  bool active_ = false;
};

TEST_F(FontSizeGui, ASizeTypedOnTheKeyboardIsCommittedByEnterAndEscapeRestores) {
  CWidget* widget = CWidget::Create(130560, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  ASSERT_EQ(widget->SetPosition(20, 20, 0), 0u);
  control_ = std::make_unique<CKV3FontSize>();
  control_->SetWidget(widget);
  control_->SetOwner(&owner_);
  control_->SetControlId(130560);
  ASSERT_EQ(control_->Attach(0), 0u);
  control_->SetValue(12.0f, 0);
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                   h) &&
           w >= 240 && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
  })) << "the window never showed";
  backend_->FocusWindow(window_->GetHandle());
  IPoint field{10, 8};
  control_->Field()->LocalToWindow(field);
  for (const char* keys : {"14", "30"}) {
    x_.MoveTo(field.x, field.y);
    ASSERT_TRUE(PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == field;
    }));
    x_.Button(1, true);
    x_.Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return control_->IsEditing(); })) << "no edit mode";
    // The press selected the whole text: the typed digits replace it.
    for (const char* k = keys; *k != '\0'; ++k) {
      const char digit[2] = {*k, '\0'};
      Tap(digit);
    }
    ASSERT_TRUE(PumpUntil([&] { return Shown() == std::u16string(keys, keys + 2); }))
        << "the keys never arrived";
    Tap(keys[0] == '1' ? "Return" : "Escape");
    ASSERT_TRUE(PumpUntil([&] { return !control_->IsEditing(); })) << "the edit never ended";
  }
  EXPECT_EQ(owner_.sizes, (std::vector<float>{14.0f}));
  EXPECT_EQ(Shown(), u"14");
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

}  // namespace
}  // namespace fontsizegui
