// An edit and a text-and-image widget in a real window: keys pressed at the X server reach the
// focused edit through the window and the backdrop, Enter reaches the edit's owner, a drag with
// the real button selects a word, and the window is read back from the display server and kept
// as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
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

namespace {

constexpr int32_t kWidth = 260;
constexpr int32_t kHeight = 84;

class EnterListener : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t, int32_t) override {
    if (id == kEditEnterMessage) enters.push_back(a);
    return 0;
  }
  std::vector<uint64_t> enters;
};

// Lets the button go, at the X server, a few ticks into a drag after moving the pointer: the
// edit's drag loop ticks the application while the button is held.
class DragApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (x != nullptr && ticks == 5) x->MoveTo(dragTo.x, dragTo.y);
    if (x != nullptr && ticks == 40) x->Button(1, false);
    return CApp::TickOnce();
  }
  // A release the display never reports ends the drag all the same.
  uint32_t IsPrimaryDown() override { return ticks > 2000 ? 0u : CApp::IsPrimaryDown(); }

  XTestInput* x = nullptr;
  IPoint dragTo;
  int ticks = 0;
};

class TextWidgetsGui : public testing::Test {
 protected:
  void SetUp() override {
    // The plain input method: what a key gives does not depend on the machine's.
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
    // Faces are kept in the font pool.
    AppResourceSet set;
    set.pools = pools_;
    SetAppResources(&set);
    app_ = std::make_unique<DragApp>();
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    // The application takes the font engine down with it: the pooled fonts go first.
    for (CResourcePool& pool : pools_) pool.RemoveAll();
    app_.reset();
    SetAppResources(nullptr);
    SetSystemFontSource(nullptr);
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
  }

  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }

  // Dispatches messages until `done` holds; false after five seconds.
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
  void Tap(const char* key) {
    x_.Key(key, true);
    x_.Key(key, false);
  }

  std::unique_ptr<plat::Backend> backend_;
  std::unique_ptr<SystemFontSource> fonts_;
  XTestInput x_;
  std::unique_ptr<DragApp> app_;
  CResourcePool pools_[kResourcePoolCount];
  bool active_ = false;
};

TEST_F(TextWidgetsGui, KeysReachTheFocusedEditAndEnterItsOwner) {
  auto* window = new CAppWindow();
  ASSERT_EQ(window->Create(kWidth, kHeight, gCString(u"Kolvane text widgets test"), -1), 1u);
  SetMainWindow(window);
  auto* root = dynamic_cast<CBackdrop*>(window->GetRootWidget());
  ASSERT_NE(root, nullptr);
  root->SetBackgroundColour(0xFFD8D4CCu);

  auto* caption = new CTxImWidget();
  caption->SetVisible(1, 0);
  ASSERT_EQ(root->AddChild(caption, 0), 0u);
  // The picture's own colour, under the label.
  ASSERT_EQ(caption->CCoWidget::SetColour(0xFF3060A0u, 0), 0u);
  ASSERT_EQ(caption->SetPosition(10, 8, 0), 0u);
  ASSERT_EQ(caption->SetSize(240, 28, 0), 0u);
  ASSERT_EQ(caption->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  ASSERT_EQ(caption->SetPixelSize(16, 0, 0), 0u);
  ASSERT_EQ(caption->SetColour(0xFFFFFFFFu, 0), 0u);
  ASSERT_EQ(caption->SetText(gCString(u"Brush name"), 1, 0), 0u);

  auto* edit = new CTxEdWidget();
  edit->SetVisible(1, 0);
  ASSERT_EQ(root->AddChild(edit, 0), 0u);
  ASSERT_EQ(edit->SetPosition(10, 48, 0), 0u);
  ASSERT_EQ(edit->SetSize(240, 26, 0), 0u);
  ASSERT_EQ(edit->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  ASSERT_EQ(edit->SetPixelSize(16, 0, 0), 0u);
  ASSERT_EQ(edit->SetText(gCString(u"Oil"), 1, 0), 0u);
  EnterListener owner;
  edit->notifyTarget = &owner;

  root->SetReady();
  EXPECT_EQ(kStatusOk, window->Show(1));
  root->Invalidate(1);
  const plat::WindowId handle = window->GetHandle();
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    return Gtk().CaptureClient(handle, shot, w, h) && w >= kWidth &&
           shot[static_cast<size_t>(20) * w + 12] == 0xFF3060A0u;
  })) << "the window never showed";

  // Focus in selects the whole text: the first key replaces it.
  edit->SetFocus(1);
  backend_->FocusWindow(handle);
  for (const char* key : {"w", "e", "t", "space", "p", "a", "i", "n", "t", "BackSpace", "t"}) {
    Tap(key);
  }
  ASSERT_TRUE(PumpUntil([&] {
    gCString text;
    return edit->GetText(text) == gCString(u"wet paint");
  })) << "the keys never arrived";
  Tap("Return");
  ASSERT_TRUE(PumpUntil([&] { return !owner.enters.empty(); })) << "Enter never arrived";
  EXPECT_EQ(owner.enters, (std::vector<uint64_t>{reinterpret_cast<uint64_t>(edit)}));

  // A drag from before "wet" to after it selects the word.
  const auto screenAt = [&](int32_t index) {
    IPoint p{edit->Label().GetPosition().x + edit->GetEdges()[index], 13};
    edit->LocalToWindow(p);
    return p;
  };
  const IPoint from = screenAt(0);
  app_->dragTo = screenAt(3);
  app_->dragTo.x += 1;
  app_->x = &x_;
  x_.MoveTo(from.x, from.y);
  plat::SleepMs(50);
  x_.Button(1, true);
  ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= 40 && edit->GetCaret() != 0; }))
      << "the drag never ended";
  EXPECT_LT(app_->ticks, 2000) << "the release never reached the drag";
  EXPECT_EQ(edit->GetAnchor(), 0);
  EXPECT_EQ(edit->GetCaret(), 3);
  app_->x = nullptr;

  // The caret after the text, shown once the picture reaches the screen.
  root->Invalidate(1);
  std::vector<uint32_t> shot;
  int shotWidth = 0;
  int shotHeight = 0;
  ASSERT_TRUE(PumpUntil([&] {
    plat::PixelView view;
    if (!root->GetWindowImage(view)) return false;
    if (!Gtk().CaptureClient(handle, shot, shotWidth, shotHeight)) return false;
    if (shotWidth < kWidth || shotHeight < kHeight) return false;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (shot[static_cast<size_t>(y) * shotWidth + x] !=
            (view.pixels[y * view.stride + x] | 0xFF000000u)) {
          return false;
        }
      }
    }
    return true;
  })) << "the display never showed the window image";

  CImage captured(kWidth, kHeight);
  auto* out = reinterpret_cast<uint32_t*>(captured.GetPixels());
  const int64_t stride = captured.GetStride() / 4;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      out[y * stride + x] = shot[static_cast<size_t>(y) * shotWidth + x];
    }
  }
  const std::string path = std::string(testpaths::kShotDir) + "/textwidgets-window.png";
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  gCString name;
  ASSERT_EQ(name.AssignUtf8(path.c_str()), 0u);
  EXPECT_EQ(SaveImageToFile(gCFRef(name), &captured, gCString(u"PNG"), DefaultImageSaveParams), 0u);

  SetMainWindow(nullptr);
  window->Destroy();
  plat::Message m;
  while (backend_->PeekMessage(m)) {
  }
}

}  // namespace
