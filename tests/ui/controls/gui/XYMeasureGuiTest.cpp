// The XY measure over the program's own packed tree in a real window: a width typed on the
// keyboard through the X test extension, Tab to the height, a height and Enter, then a press on
// the print tab; the owner hears each size as it is taken and the page slides in.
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
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/controls/ControlMessages.h"

namespace xymeasuregui {
namespace {

class SizeOwner : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == CKV4XYMeasure::kSizeChanged && b != 0) {
      const auto* pair = reinterpret_cast<const int32_t*>(b);
      sizes.push_back({pair[0], pair[1]});
    }
    return 0;
  }
  std::vector<IPoint> sizes;
};

class XYMeasureGui : public testing::Test {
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
    ASSERT_EQ(window_->Create(380, 210, gCString(u"Kolvane XY measure test"), -1), 1u);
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
  std::u16string Shown(uint32_t fieldId) {
    gCString text;
    control_->FieldEdit(fieldId)->GetText(text);
    return text.Text();
  }
  // The pointer to a point of the widget, then a click there.
  void ClickAt(CWidget* widget, IPoint local) {
    widget->LocalToWindow(local);
    x_.MoveTo(local.x, local.y);
    ASSERT_TRUE(PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == local;
    }));
    x_.Button(1, true);
    x_.Button(1, false);
  }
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
  SizeOwner owner_;
  std::unique_ptr<CKV4XYMeasure> control_;
  bool active_ = false;
};

TEST_F(XYMeasureGui, AWidthTabAHeightAndThePrintTab) {
  CWidget* widget = CWidget::Create(150700, nullptr, nullptr);
  ASSERT_NE(widget, nullptr);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  ASSERT_EQ(widget->SetPosition(20, 20, 0), 0u);
  control_ = std::make_unique<CKV4XYMeasure>();
  control_->SetWidget(widget);
  control_->SetOwner(&owner_);
  control_->SetControlId(150700);
  CKV4XYMeasureSetup setup;
  setup.width = 1000;
  setup.height = 500;
  setup.resolution = 72.0f;
  setup.proportionsOn = 0;
  ASSERT_EQ(control_->Attach(&setup), 0u);
  owner_.sizes.clear();
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                   h) &&
           w >= 380 && shot[static_cast<size_t>(2) * w + 2] == 0xFFB8BCC4u;
  })) << "the window never showed";
  backend_->FocusWindow(window_->GetHandle());
  CTxEdWidget* width = control_->FieldEdit(CKV4XYMeasure::kWidthPixels);
  CTxEdWidget* height = control_->FieldEdit(CKV4XYMeasure::kHeightPixels);
  ClickAt(width, {10, 8});
  ASSERT_TRUE(PumpUntil([&] { return width->HasFocus() != 0; })) << "the field took no focus";
  Type("800");
  ASSERT_TRUE(PumpUntil([&] { return Shown(CKV4XYMeasure::kWidthPixels) == u"800"; }))
      << "the keys never arrived";
  Tap("Tab");
  ASSERT_TRUE(PumpUntil([&] { return height->HasFocus() != 0; })) << "Tab moved nowhere";
  Type("300");
  ASSERT_TRUE(PumpUntil([&] { return Shown(CKV4XYMeasure::kHeightPixels) == u"300"; }));
  Tap("Return");
  ASSERT_TRUE(PumpUntil([&] { return height->HasFocus() == 0; }));
  ASSERT_GE(owner_.sizes.size(), 2u);
  EXPECT_EQ(owner_.sizes[0], (IPoint{800, 500}));
  EXPECT_EQ(owner_.sizes.back(), (IPoint{800, 300}));
  auto* tabs = dynamic_cast<CKV4TabControl*>(control_->FindField(CKV4XYMeasure::kTabWidget));
  ASSERT_NE(tabs, nullptr);
  CKV2Button* printTab = tabs->FindTab(1);
  ASSERT_NE(printTab, nullptr);
  CWidget* printTop = widget->FindChildById(CKV4XYMeasure::kPrintTop);
  CWidget* pixelTop = widget->FindChildById(CKV4XYMeasure::kPixelTop);
  ClickAt(printTab->GetWidget(), {20, 10});
  // The slide runs its ticks inside the press's handling: it has ended when the page is set.
  ASSERT_TRUE(PumpUntil([&] { return control_->GetPage() == 0; })) << "no slide";
  EXPECT_EQ(printTop->GetPosition().x, 0);
  EXPECT_EQ(pixelTop->GetPosition().x, -pixelTop->GetWidth());
  EXPECT_EQ(Shown(CKV4XYMeasure::kWidthLength), u"11.11");
  EXPECT_EQ(Shown(CKV4XYMeasure::kHeightLength), u"4.17");
}

}  // namespace
}  // namespace xymeasuregui
