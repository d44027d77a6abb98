// The custom colour frame in a real window: dragged by its frame over a patch of colour with
// the X test extension, confirmed with Enter, and the picture seen through its window saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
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
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/panes/CKV2CustomColour.h"
#include "ui/panes/gui/HeldDrive.h"

namespace customgui {
namespace {

namespace fs = std::filesystem;
namespace ids = custom_colour_ids;

// The hook runs before the base tick, so a move or release it sends to the X server goes out ahead
// of the program's own step in that tick.
class TickApp : public CApp {
 public:
  gCStatus TickOnce() override {
    ++ticks;
    // The pause keeps a held-press loop from spinning and leaves time for the X server to deliver
    // events between ticks.
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

// The UI manager's share: the category question is answered at once with a file of the test.
class AnsweringHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  uint32_t HandleCommand(uint32_t id, void* p, gCCmdTarget* sender) override {
    commands.push_back(id);
    // Only this command carries a setup record in p, so the cast belongs inside the check. The
    // answer goes back to the sender within the call, which means the pane gets its file before
    // its own HandleCommand call returns.
    if (id == kShowAddItemToCategory && sender != nullptr) {
      auto* setup = static_cast<CKV4AddToCategorySetup*>(p);
      // Each byte of the path is widened to one UTF-16 unit, which holds for ASCII paths only. The
      // path object is a local handed over by address, so the receiver may use it only while
      // HandleMessage runs.
      gCFPath item(gCString(std::u16string(file.begin(), file.end()).c_str()));
      (void)sender->HandleMessage(kMsgAddedToCategory, reinterpret_cast<uint64_t>(setup),
                                  reinterpret_cast<uint64_t>(&item), 1);
    }
    return 0;
  }
  std::vector<uint32_t> commands;
  std::string file;
};

// Builds the pane's two trees in code, so this test needs no packed resource file. Both widgets
// carry the ids the pane's loaders are asked for.
class GuiCustomColour : public CKV2CustomColour {
 protected:
  CWidget* LoadWidget(uint32_t id) override {
    // Just the pane's own tree is known here; a request for another id gets null.
    if (id != ids::kPane) return nullptr;
    auto* root = new CCoWidget();
    root->SetId(id);
    (void)root->SetSize(200, 160, 0);
    // Alpha 0 leaves the root clear, so it adds no colour of its own over the patch.
    const uint32_t clear = 0x00000000u;
    (void)root->SetColour(clear, 0);
    root->SetVisible(1, 0);
    return root;
  }
  // An opaque frame: the drag takes it anywhere; the capture reads what lies under it once
  // the pane is hidden.
  CImWidget* LoadFrameWidget() override {
    auto* frame = new CImWidget();
    frame->SetId(kPaneFrameId);
    const uint32_t grey = 0xFFD6D2CAu;
    (void)frame->SetColour(grey, 0);
    return frame;
  }
};

// Sets up the backend, the X test input, the application, the codecs and the window in that order,
// and takes them down again in TearDown. The test and the UI host share the file path: the host
// answers with it and the test waits for it to appear.
class CustomGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    // A skip here or on the next line comes before active_ is set, so TearDown leaves at once and
    // never touches the null window_.
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<TickApp>();
    InstallImageCodecs();
    // Emptied first so that the enumeration starts from nothing, whatever an earlier test in the
    // same process left in the tables.
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(640, 480, gCString(u"Kolvane custom colour test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    // The patch the frame is moved over.
    auto* patch = new CCoWidget();
    (void)patch->SetPosition(400, 260, 0);
    (void)patch->SetSize(220, 200, 0);
    // The test looks for this colour in the saved picture. The patch covers x 400 to 620 and y 260
    // to 460 of the 640 by 480 window, so the frame has to travel before it lies over it.
    const uint32_t orange = 0xFFE08020u;
    (void)patch->SetColour(orange, 0);
    patch->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(patch, 0), 0u);
    app_->EnableIdleWork();
    dir_ = fs::temp_directory_path() / "kolvane-custom-gui";
    fs::create_directories(dir_);
    host_.file = (dir_ / "patch.png").string();
    // A picture left by an earlier run would satisfy the wait for the file before anything had
    // been saved.
    fs::remove(host_.file);
    SetUiHost(&host_);
    active_ = true;
  }
  void TearDown() override {
    if (!active_) return;
    (void)ModalWidgets().RemoveAll();
    // The host is a member of the fixture, so the global pointer to it must go before the fixture
    // does.
    SetUiHost(nullptr);
    SetMainWindow(nullptr);
    window_->Destroy();
    plat::Message m;
    // Messages still queued for the destroyed window are thrown away without being dispatched,
    // since no window is left to take them.
    while (backend_->PeekMessage(m)) {
    }
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
    app_.reset();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    plat::SetActiveBackend(nullptr);
    std::error_code ignored;
    // The error_code overload does not throw, so a folder that can't be removed doesn't fail the
    // test.
    fs::remove_all(dir_, ignored);
  }
  template <class F>
  bool PumpUntil(F done) {
    // Looks at the condition before every message and sends the heartbeat only when the queue is
    // empty. The five-second limit is checked at that point too, so a condition that never comes
    // true ends in false instead of a hang.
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
  IPoint ScreenAt(CWidget* widget, int32_t x, int32_t y) {
    IPoint p{x, y};
    widget->LocalToWindow(p);
    return p;
  }

  // Declared first and so destroyed last, after the input and the application that were made while
  // it was active.
  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<TickApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  AnsweringHost host_;
  fs::path dir_;
  bool active_ = false;
};

TEST_F(CustomGui, MovedOverAPatchAndConfirmedWithEnter) {
  root_->SetReady();
  ASSERT_EQ(window_->Show(1), kStatusOk);
  root_->Invalidate(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    // Index 2 * w + 2 is the pixel in row 2, column 2. Once it has the background colour the
    // window has really been painted, not merely mapped.
    return static_cast<plat::GtkBackend&>(*backend_).CaptureClient(window_->GetHandle(), shot, w,
                                                                   h) &&
           w >= 640 && shot[static_cast<size_t>(2) * w + 2] == 0xFF3A4252u;
  })) << "the window never showed";
  // Keys from the X test extension go to the window with the focus, and the Return below has to
  // reach this one.
  backend_->FocusWindow(window_->GetHandle());
  GuiCustomColour pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  const IRect before = pane.CaptureRect();
  // Drag the frame by its top band down and right by (200, 130): the window then lies over
  // the patch.
  const IPoint grab = ScreenAt(pane.GetRootWidget(), 100, 20);
  x_.MoveTo(grab.x, grab.y);
  // The press must not go out until the program itself sees the pointer on the frame, or it could
  // land where the pointer was before.
  ASSERT_TRUE(PumpUntil([&] {
    IPoint p;
    GetApp()->GetPointerPosition(p);
    return p.x == grab.x && p.y == grab.y;
  }));
  HeldDrive drive;
  // The lambda refers to the local drive, so the hook has to be cleared before the test returns.
  app_->onTick = [&](int) { drive.OnTick(*app_); };
  // Offsets count from the grab point, not from each other: the pointer stops at (100, 60) and
  // then at (200, 130) from it.
  drive.Press(&x_, grab, {{100, 60}, {200, 130}});
  // The full path is 200 to the right; asking for 190 leaves ten pixels of slack.
  ASSERT_TRUE(PumpUntil([&] { return pane.CaptureRect().left >= before.left + 190; }))
      << "the frame never moved";
  // The release has to be seen before Enter is sent, so that the key does not arrive in the middle
  // of the drag.
  ASSERT_TRUE(PumpUntil([&] { return GetApp()->IsPrimaryDown() == 0; }));
  app_->onTick = nullptr;
  // Enter confirms: the category question is answered and the picture saved.
  x_.Key("Return", true);
  x_.Key("Return", false);
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(host_.file); })) << "nothing was saved";
  CImage saved;
  ASSERT_EQ(
      LoadImageFromFile(
          gCFRef(gCString(std::u16string(host_.file.begin(), host_.file.end()).c_str())), &saved),
      0u);
  EXPECT_EQ(saved.GetWidth(), 170);
  EXPECT_EQ(saved.GetHeight(), 100);
  const auto* p = reinterpret_cast<const uint32_t*>(saved.GetPixels());
  // The stride is in bytes, so a quarter of it is the number of pixels in a row. Row 50, column 85
  // is the middle of the 170 by 100 picture, and the mask drops alpha, leaving 0xE08020 of the
  // patch's 0xFFE08020.
  EXPECT_EQ(p[(saved.GetStride() / 4) * 50 + 85] & 0xFFFFFFu, 0xE08020u);
  EXPECT_EQ(pane.open, 0u);
}

}  // namespace
}  // namespace customgui
