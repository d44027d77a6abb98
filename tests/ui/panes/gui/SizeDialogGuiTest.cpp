// The painting size, new painting and drop dialogs in the real main window over the real
// engine, driven at the X server through the X test extension.
#include <gtest/gtest.h>

// The folder is one unity build: an earlier test's Xlib names a macro Status, which the engine's
// headers use as a member's name.
#ifdef Status
#undef Status
#endif

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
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
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3DropDialog.h"
#include "ui/panes/CKV3NewFile.h"
#include "ui/panes/gui/HeldDrive.h"

namespace sizegui {
namespace {

constexpr int32_t kWindowWidth = 800;
constexpr int32_t kWindowHeight = 640;

class TickedApp : public CApp {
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

// A menu manager of the case's own while it runs.
struct ScopedMenus {
  ScopedMenus() { GetUiDataManagers().SetMenus(&menus); }
  ~ScopedMenus() { GetUiDataManagers().SetMenus(nullptr); }
  CKV3MenuManager menus;
};

class SizeGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  gCString GetCommandText(uint32_t id) override {
    return id == 0xB2DFA0A7u ? gCString(u"Canvas Size..") : gCString(u"Painting Size..");
  }
  uint32_t HandleCommand(uint32_t id, void*, gCCmdTarget*) override {
    commands.push_back(id);
    return 0;
  }
  std::vector<uint32_t> commands;
};

class QuietEngineHost : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

class NoticeSink : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }
};

gCString Text(const std::string& s) { return gCString(std::u16string(s.begin(), s.end()).c_str()); }

class SizeDialogGui : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<TickedApp>();
    active_ = true;
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    ASSERT_EQ(paths.Add(Text(std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf")), 0u);
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    (void)RegisterTxEdWidgetKind();
    const gCFRef ref(Text(std::string(testpaths::kBuiltResources) + "/system.brf"));
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    gCFile strings;
    const gCFRef stringRef(Text(std::string(testpaths::kBuiltResources) + "/system.bsf"));
    ASSERT_EQ(strings.OpenExisting(&stringRef, FileAccessMode::kRead), 0u);
    ASSERT_EQ(strings_.Load(&strings, 1), 0u);
    AppResourceSet set;
    set.systemFile = &file_;
    set.systemIndex = &index_;
    set.pools = pools_;
    set.strings = &strings_;
    SetAppResources(&set);
    SetUiHost(&host_);
    SetUICommandTarget(&notices_);
    window_ = new CAppWindow();
    ASSERT_EQ(window_->Create(kWindowWidth, kWindowHeight, gCString(u"Kolvane size test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    root_->SetTrackPointer(1);
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), 0u);
  }
  // The engine with a painting of 300 x 200 whose cells name their places.
  void StartEngine() {
    RegisterBrushTools();
    SetEngineHost(&engineHost_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(300, 200, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    CPaintCellMap& cells = Layer()->Cells();
    for (int32_t y = 10; y < 190; y += 4)
      for (int32_t x = 10; x < 290; x += 4) {
        CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 0);
        ASSERT_NE(tile, nullptr);
        tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] =
            PaintCell{0xFF000000u | static_cast<uint32_t>(x << 12 | y), 20, 0, 0};
      }
  }
  void TearDown() override {
    if (!active_) return;
    (void)ModalWidgets().RemoveAll();
    CBackdrop::PopCaptureTo(0);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SetUICommandTarget(nullptr);
    SetUiHost(nullptr);
    if (window_ != nullptr) {
      SetMainWindow(nullptr);
      window_->Destroy();
    }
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
  CLayer* Layer() {
    return dynamic_cast<CLayer*>(engine_->GetCanvas()->GetLayerManager().GetLayer(0));
  }
  uint64_t CellAt(int32_t x, int32_t y) {
    const PaintCell* cell = Layer()->Cells().PeekCell(x, y);
    return cell ? PaintCellBits(*cell) : 0;
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }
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
  void Settle() {
    (void)PumpUntil([] { return false; }, 80'000);
  }
  bool Shown(CKV3Pane& pane) {
    root_->Invalidate(1);
    return PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return pane.GetTransformWidget()->IsVisible() != 0 &&
             Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kWindowWidth;
    });
  }
  IPoint ScreenPoint(CKV3Pane& pane, CWidget* widget) {
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane.GetRootWidget()) break;
    }
    CXFormWidget* transform = pane.GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  // The window's frame moved to `at` on the screen, and its client origin seen to follow.
  void MoveWindowTo(IPoint at) {
    ASSERT_EQ(window_->SetPosition(at.x, at.y, 1), 0u);
    ASSERT_TRUE(PumpUntil([&] {
      IPoint origin{};
      window_->ClientToScreen(origin);
      return origin.x >= at.x && origin.y >= at.y;
    })) << "the window stayed where it was";
    Settle();
  }
  // A press at `from` held while the pointer goes to `to` in a few steps, then let go; the
  // held-press loops run on the application's ticks, so the moves come from there.
  void Drag(IPoint from, IPoint to) {
    x_.MoveTo(from.x, from.y);
    Settle();
    HeldDrive drive;
    app_->onTick = [this, &drive](int) { drive.OnTick(*app_); };
    drive.Press(&x_, from, HeldDrive::Line({to.x - from.x, to.y - from.y}, 8));
    EXPECT_TRUE(PumpUntil([&] { return drive.Released(); })) << "the drag never ran";
    (void)PumpUntil([this] { return app_->IsPrimaryDown() == 0; });
    Settle();
    app_->onTick = nullptr;
  }

  void Click(IPoint at) {
    x_.MoveTo(at.x, at.y);
    Settle();
    x_.Button(1, true);
    x_.Button(1, false);
    Settle();
  }
  // The canvas size dialog (mode 1) shown, a new width typed into its focused field, then Tab.
  void OpenCanvasSize(CKV2ResizePane& pane, std::initializer_list<const char*> width) {
    ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane.Open(0, 1, 1, nullptr), 0u);
    ASSERT_EQ(pane.OnOpened(), 0u);
    ASSERT_TRUE(Shown(pane));
    for (const char* key : width) Press(key);
    Press("Tab");
  }
  // Two pictures written by our PNG writer, dropped on the drop dialog, which is then shown.
  struct Dropped {
    gCArray<gCFRef*> list;
    std::vector<std::unique_ptr<gCFRef>> owned;
  };
  void OpenDrop(CKV3DropDialog& dialog, Dropped& dropped) {
    for (const char* name : {"a.png", "b.png"}) {
      const std::string path = temp_.Path() + "/" + name;
      CImage image(16, 16);
      ASSERT_EQ(SaveImageToFile(gCFRef(Text(path)), &image, Text("PNG"), DefaultImageSaveParams),
                0u);
      dropped.owned.push_back(std::make_unique<gCFRef>(Text(path)));
      ASSERT_EQ(dropped.list.Add(dropped.owned.back().get()), 0u);
    }
    ASSERT_EQ(dialog.Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(dialog.Open(0, 1, reinterpret_cast<uint64_t>(&dropped.list), nullptr), 0u);
    ASSERT_TRUE(Shown(dialog));
  }
  // The canvas is `size` and the picture moved by `moved`: the cell painted at (10, 10) is
  // there now, and nothing where it was when it moved.
  void ExpectCanvas(IPoint size, IPoint moved, uint64_t painted) {
    ASSERT_EQ(engine_->GetCanvas()->GetWidth(), size.x);
    ASSERT_EQ(engine_->GetCanvas()->GetHeight(), size.y);
    EXPECT_EQ(CellAt(10 + moved.x, 10 + moved.y), painted);
    if (moved.x != 0 || moved.y != 0) {
      EXPECT_EQ(CellAt(10, 10), 0u);
    }
  }
  void Press(const char* key) {
    backend_->FocusWindow(window_->GetHandle());
    x_.Key(key, true);
    x_.Key(key, false);
    Settle();
  }
  // The anchor menu opened by a real click on its button, its last entry (bottom right) reached
  // with the keys in the real pop-up menu and chosen with Return.
  void ChooseLastAnchor(CKV2ResizePane& pane, CKV3MenuManager& menus) {
    CWidget* button = pane.GetRootWidget()->FindChildById(resize_ids::kAnchorButton);
    ASSERT_NE(button, nullptr);
    Click(ScreenPoint(pane, button));
    ASSERT_TRUE(PumpUntil([&] { return Gtk().PopupMenuOpen(); })) << "the click opened no menu";
    ASSERT_NE(menus.CurrentMenu(), nullptr);
    ASSERT_EQ(menus.CurrentMenu()->items.size(), 9u);
    Settle();
    // The first Down reaches the first entry; eight more reach the ninth.
    for (int i = 0; i < 9; ++i) {
      x_.Key("Down", true);
      x_.Key("Down", false);
      plat::SleepMs(20);
    }
    Settle();
    x_.Key("Return", true);
    x_.Key("Return", false);
    // The window's menu messages go to the menu manager, as the UI manager hands them on.
    const uint64_t start = plat::MicroClock();
    bool chosen = false;
    plat::Message m;
    while (!chosen && plat::MicroClock() - start < 5'000'000) {
      if (!backend_->PeekMessage(m)) {
        plat::SleepMs(2);
        continue;
      }
      if (m.id == plat::msg::MenuCommand) {
        (void)menus.HandleMenuMessage(m);
        chosen = true;
      } else {
        CWinWindow::DispatchWindowMessage(m);
      }
    }
    ASSERT_TRUE(chosen) << "no choice came back";
    ASSERT_TRUE(PumpUntil([&] { return !Gtk().PopupMenuOpen(); }));
  }
  // The window's client as the display server shows it, kept beside the test program.
  void SaveWindowShot(const char* file) {
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(Gtk().CaptureClient(window_->GetHandle(), shot, w, h));
    CImage image(w, h);
    CImNav out(&image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) out.Row(y)[x] = shot[static_cast<size_t>(y * w + x)];
    out.Release();
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kShotDir) + "/" + file).c_str()), 0u);
    EXPECT_EQ(SaveImageToFile(gCFRef(path), &image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
  }
  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<TickedApp> app_;
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  gCFile file_;
  ResourceIndex index_;
  SizeGuiHost host_;
  NoticeSink notices_;
  QuietEngineHost engineHost_;
  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  bool active_ = false;
};

TEST_F(SizeDialogGui, ACanvasWidenedByATypedWidthAroundThePicture) {
  StartEngine();
  CKV2ResizePane pane;
  // The width field has the focus with its text selected: a new width typed, then Tab.
  ASSERT_NO_FATAL_FAILURE(OpenCanvasSize(pane, {"4", "2", "0"}));
  CKV4XYMeasure* size = CKV2ResizePane::FindSizeControl(pane.Controls());
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return size->GetPixelSize().x == 420; })) << size->GetPixelSize().x;
  const IPoint wanted = size->GetPixelSize();
  EXPECT_EQ(wanted.y, 280) << "the proportions kept";

  // The anchor at the centre, where the dialog starts it.
  EXPECT_EQ(pane.GetAnchor().x, 0.5f);
  EXPECT_EQ(pane.GetThumbnailWidget()->IsVisible(), 1u);
  const uint64_t painted = CellAt(10, 10);
  ASSERT_NE(painted, 0u);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "Enter never closed it";
  // Centred: the picture moved by half the growth.
  ExpectCanvas({420, 280}, {60, 40}, painted);
  EXPECT_TRUE(engineHost_.shown.empty());
}

TEST_F(SizeDialogGui, ANewPaintingOfATypedSize) {
  StartEngine();
  CKV3NewFile pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  ASSERT_EQ(pane.OnOpened(), 0u);
  ASSERT_TRUE(Shown(pane));
  for (const char* key : {"6", "4", "0"}) Press(key);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "Enter never closed it";
  EXPECT_EQ(engine_->GetCanvas()->GetWidth(), 640);
  EXPECT_EQ(engine_->GetCanvas()->GetHeight(), 200) << "no proportions in this dialog";
  EXPECT_EQ(CellAt(10, 10), 0u) << "a new, empty painting";
}

// Escape at the X server closes the dialog with no use.
TEST_F(SizeDialogGui, DroppedPicturesAskedForAndEscapeDoesNothing) {
  CKV3DropDialog dialog;
  Dropped dropped;
  ASSERT_NO_FATAL_FAILURE(OpenDrop(dialog, dropped));
  EXPECT_EQ(dialog.Pictures().Count(), 2);
  Press("Escape");
  ASSERT_TRUE(PumpUntil([&] { return dialog.open == 0; })) << "Escape never closed it";
  EXPECT_EQ(dialog.GetChosenResult(), 0u);
  EXPECT_TRUE(host_.commands.empty());
}

}  // namespace
}  // namespace sizegui

namespace sizegui {
namespace {

// The window away from the screen's corner: the thumbnail dragged to the frame's far corner
// with the pointer, OK clicked; the canvas grows up and to the left of the picture.
TEST_F(SizeDialogGui, TheThumbnailDraggedAndOkClickedInAWindowAwayFromTheCorner) {
  MoveWindowTo({310, 170});
  StartEngine();
  CKV2ResizePane pane;
  ASSERT_NO_FATAL_FAILURE(OpenCanvasSize(pane, {"4", "2", "0"}));
  CKV4XYMeasure* size = CKV2ResizePane::FindSizeControl(pane.Controls());
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return size->GetPixelSize().x == 420; })) << size->GetPixelSize().x;
  ASSERT_EQ(size->GetPixelSize().y, 280);
  Settle();

  CImWidget* thumb = pane.GetThumbnailWidget();
  ASSERT_EQ(thumb->IsVisible(), 1u);
  const IPoint limit{pane.GetFrame()->GetWidth() - thumb->GetWidth(),
                     pane.GetFrame()->GetHeight() - thumb->GetHeight()};
  ASSERT_GT(limit.x, 0);
  ASSERT_GT(limit.y, 0);
  ASSERT_NE(thumb->GetPosition().x, limit.x) << "centred first";
  const IPoint from = ScreenPoint(pane, thumb);
  Drag(from, {from.x + 2 * limit.x, from.y + 2 * limit.y});
  EXPECT_EQ(thumb->GetPosition().x, limit.x);
  EXPECT_EQ(thumb->GetPosition().y, limit.y);
  EXPECT_EQ(pane.GetAnchor().x, 1.0f);
  EXPECT_EQ(pane.GetAnchor().y, 1.0f);

  const uint64_t painted = CellAt(10, 10);
  ASSERT_NE(painted, 0u);
  CWidget* ok = pane.GetRootWidget()->FindChildById(resize_ids::kOk);
  ASSERT_NE(ok, nullptr);
  Click(ScreenPoint(pane, ok));
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "the click on OK never closed it";
  // Anchored at the bottom right: the whole growth lies above and to the left.
  ExpectCanvas({420, 280}, {120, 80}, painted);
  EXPECT_TRUE(engineHost_.shown.empty());
}

// Cancel clicked after a drag: nothing changes.
TEST_F(SizeDialogGui, CancelClickedInAWindowAwayFromTheCornerChangesNothing) {
  MoveWindowTo({520, 300});
  StartEngine();
  CKV2ResizePane pane;
  ASSERT_NO_FATAL_FAILURE(OpenCanvasSize(pane, {"5", "0", "0"}));
  CImWidget* thumb = pane.GetThumbnailWidget();
  const IPoint from = ScreenPoint(pane, thumb);
  Drag(from, {from.x - 400, from.y - 400});
  EXPECT_EQ(thumb->GetPosition().x, 0);
  EXPECT_EQ(thumb->GetPosition().y, 0);
  EXPECT_EQ(pane.GetAnchor().x, 0.0f);
  const uint64_t painted = CellAt(10, 10);
  CWidget* cancel = pane.GetRootWidget()->FindChildById(resize_ids::kCancel);
  ASSERT_NE(cancel, nullptr);
  Click(ScreenPoint(pane, cancel));
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "the click on Cancel never closed it";
  ExpectCanvas({300, 200}, {0, 0}, painted);
}

}  // namespace
}  // namespace sizegui

namespace sizegui {
namespace {

// A real click on a use's button in a window away from the screen's corner runs it with each
// picture in drop order.
TEST_F(SizeDialogGui, LayersClickedForDroppedPicturesInAWindowAwayFromTheCorner) {
  MoveWindowTo({400, 240});
  CKV3DropDialog dialog;
  Dropped dropped;
  ASSERT_NO_FATAL_FAILURE(OpenDrop(dialog, dropped));
  CWidget* layers = dialog.GetRootWidget()->FindChildById(drop_ids::kImportLayers);
  ASSERT_NE(layers, nullptr);
  Click(ScreenPoint(dialog, layers));
  ASSERT_TRUE(PumpUntil([&] { return dialog.open == 0; })) << "the click never closed it";
  EXPECT_EQ(dialog.GetChosenResult(), drop_ids::kImportLayers);
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{drop_ids::kLayerImportFromStream,
                                                   drop_ids::kLayerImportFromStream}));
}

// OK clicked in the new painting dialog in a window away from the screen's corner.
TEST_F(SizeDialogGui, ANewPaintingByAClickOnOkInAWindowAwayFromTheCorner) {
  MoveWindowTo({360, 200});
  StartEngine();
  CKV3NewFile pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
  ASSERT_EQ(pane.OnOpened(), 0u);
  ASSERT_TRUE(Shown(pane));
  for (const char* key : {"5", "1", "2"}) Press(key);
  Press("Tab");
  CWidget* ok = pane.GetRootWidget()->FindChildById(resize_ids::kOk);
  ASSERT_NE(ok, nullptr);
  Click(ScreenPoint(pane, ok));
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "the click on OK never closed it";
  EXPECT_EQ(engine_->GetCanvas()->GetWidth(), 512);
  EXPECT_EQ(engine_->GetCanvas()->GetHeight(), 200);
  EXPECT_EQ(CellAt(10, 10), 0u) << "a new, empty painting";
}

}  // namespace
}  // namespace sizegui

namespace sizegui {
namespace {

// The anchor menu opened by a real click on its button and its last entry chosen with the
// keys in the real pop-up menu: the thumbnail goes to the frame's far corner, and Enter grows the
// canvas up and to the left of the picture.
TEST_F(SizeDialogGui, TheAnchorMenusLastEntryChosenInARealMenu) {
  MoveWindowTo({280, 220});
  StartEngine();
  ScopedMenus scoped;
  CKV3MenuManager& menus = scoped.menus;
  CKV2ResizePane pane;
  ASSERT_NO_FATAL_FAILURE(OpenCanvasSize(pane, {"4", "2", "0"}));
  ASSERT_TRUE(PumpUntil(
      [&] { return CKV2ResizePane::FindSizeControl(pane.Controls())->GetPixelSize().x == 420; }));
  Settle();
  ASSERT_NO_FATAL_FAILURE(ChooseLastAnchor(pane, menus));
  CImWidget* thumb = pane.GetThumbnailWidget();
  EXPECT_EQ(thumb->GetPosition().x, pane.GetFrame()->GetWidth() - thumb->GetWidth());
  EXPECT_EQ(thumb->GetPosition().y, pane.GetFrame()->GetHeight() - thumb->GetHeight());
  EXPECT_EQ(pane.GetAnchor().x, 1.0f);
  EXPECT_EQ(pane.GetAnchor().y, 1.0f);
  ASSERT_TRUE(PumpUntil([&] { return !Gtk().PopupMenuOpen(); }));
  const uint64_t painted = CellAt(10, 10);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "Enter never closed it";
  ExpectCanvas({420, 280}, {120, 80}, painted);
}

}  // namespace
}  // namespace sizegui

namespace sizegui {
namespace {

// The anchor chosen first, at the painting's own size, and the new width typed after it: the
// preview shows the picture in the corner the anchor names, where Enter then puts it.
TEST_F(SizeDialogGui, AnAnchorChosenBeforeTheSizeIsWhereThePreviewShowsThePicture) {
  MoveWindowTo({280, 220});
  StartEngine();
  ScopedMenus scoped;
  CKV3MenuManager& menus = scoped.menus;
  CKV2ResizePane pane;
  ASSERT_EQ(pane.Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 1, nullptr), 0u);
  ASSERT_EQ(pane.OnOpened(), 0u);
  ASSERT_TRUE(Shown(pane));
  Settle();
  ASSERT_NO_FATAL_FAILURE(ChooseLastAnchor(pane, menus));
  EXPECT_EQ(pane.GetAnchor().x, 1.0f);
  EXPECT_EQ(pane.GetAnchor().y, 1.0f);

  // A click in the width field, its old number rubbed out, the new one typed, then Tab.
  CKV4XYMeasure* size = CKV2ResizePane::FindSizeControl(pane.Controls());
  ASSERT_NE(size, nullptr);
  CTxEdWidget* width = size->FieldEdit(CKV4XYMeasure::kWidthPixels);
  ASSERT_NE(width, nullptr);
  Click(ScreenPoint(pane, width));
  Press("End");
  for (int i = 0; i < 5; ++i) Press("BackSpace");
  for (const char* key : {"4", "5", "0", "Tab"}) Press(key);
  ASSERT_TRUE(PumpUntil([&] { return size->GetPixelSize().x == 450; })) << size->GetPixelSize().x;
  ASSERT_EQ(size->GetPixelSize().y, 300);
  Settle();
  CImWidget* thumb = pane.GetThumbnailWidget();
  ASSERT_EQ(thumb->IsVisible(), 1u);
  ASSERT_LT(thumb->GetWidth(), pane.GetFrame()->GetWidth());
  EXPECT_EQ(thumb->GetPosition().x, pane.GetFrame()->GetWidth() - thumb->GetWidth());
  EXPECT_EQ(thumb->GetPosition().y, pane.GetFrame()->GetHeight() - thumb->GetHeight());
  ASSERT_NO_FATAL_FAILURE(SaveWindowShot("canvas-size-anchor-bottom-right.png"));

  const uint64_t painted = CellAt(10, 10);
  Press("Return");
  ASSERT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "Enter never closed it";
  ExpectCanvas({450, 300}, {150, 100}, painted);
}

}  // namespace
}  // namespace sizegui
