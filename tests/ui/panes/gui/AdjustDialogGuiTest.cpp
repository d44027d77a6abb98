// The three adjustment dialogs in a real window over a real painting, driven at the X server
// through the X test extension: a slider dragged, the preview region dragged on the thumbnail,
// OK; the layer's cells change, and undo gives them back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/backbone/UndoTestSupport.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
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
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panes/AdjustmentUndoPeers.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CSimpleNoiseDialog.h"
#include "ui/panes/gui/HeldDrive.h"

namespace adjustgui {
namespace {

// The canvas is smaller than the window. Shown also uses the window's width to tell a full capture
// from an early, smaller one.
constexpr int32_t kWindowW = 700;
constexpr int32_t kWindowH = 660;
constexpr int32_t kCanvasW = 400;
constexpr int32_t kCanvasH = 300;

class AdjustGuiApp : public CApp {
 public:
  // PumpUntil does not call this; it runs when the app's own loop ticks. Drag hangs its input on
  // onTick, which is called before the base tick. The short sleep keeps such a loop from spinning.
  gCStatus TickOnce() override {
    ++ticks;
    plat::SleepMs(2);
    if (onTick) onTick(ticks);
    return CApp::TickOnce();
  }
  std::function<void(int)> onTick;
  int ticks = 0;
};

// Transitions are off, so a dialog opens and closes without animation. ReleasePane reports success
// but deletes nothing, because the dialogs are locals of the tests.
class AdjustGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
};

// The adjustment target takes a plain function and no object, so the canvas is reached through
// this global. SetUp points it at the painting and TearDown clears it before the painting goes.
CCanvas* gCanvas = nullptr;
CCanvas* TheCanvas() { return gCanvas; }

// The engine: the canvas, the apply message handed to the dialog, the whole-canvas render.
class AdjustGuiEngine : public gCCmdTarget {
 public:
  // Stands between a dialog and the layer: the dialog's apply message arrives here, is counted,
  // and is handed back to the dialog to carry out. With no dialog set, an apply is neither counted
  // nor run.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgGetCanvas && b != 0) {
      *reinterpret_cast<CCanvas**>(b) = gCanvas;
      return 0;
    }
    if ((id == kMsgApplyColourAdjust || id == kMsgApplyBlur || id == kMsgApplyNoise) &&
        dialog != nullptr) {
      ++applied;
      (void)dialog->HandleMessage(id, a, b, flag);
    }
    return 0;
  }
  // Borrowed from the running test, which sets it before opening its dialog and clears it before
  // that dialog goes out of scope.
  gCCmdTarget* dialog = nullptr;
  int applied = 0;
};

class AdjustDialogGui : public testing::Test {
 protected:
  // Brings up the program from the bottom: display backend, app, codecs and fonts, resources,
  // window, and last the painting with its renderer and undo peers. A machine without a display or
  // the X test extension skips the test instead of failing it.
  void SetUp() override {
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
    InstallWidgetBackdrops();
    app_ = std::make_unique<AdjustGuiApp>();
    // Set only after both skips, so that TearDown, which also runs after a skip, leaves alone what
    // was never installed.
    active_ = true;
    // The codec registry outlives a single test, so the codecs are installed by the first one
    // only.
    if (DecoderTypes().Count() == 0) {
      InstallImageCodecs();
      ASSERT_EQ(EnumerateImageCodecs(), 0u);
    }
    ASSERT_EQ(InitFontEngine(), 0u);
    gCArray<gCString> paths;
    const std::string font = std::string(testpaths::kDejaVuDir) + "/DejaVuSans.ttf";
    // Each byte of the path becomes one UTF-16 unit, which is right for ASCII paths only.
    ASSERT_EQ(paths.Add(gCString(std::u16string(font.begin(), font.end()).c_str())), 0u);
    // The font comes from a named file, so the dialogs' texts do not depend on the fonts installed
    // on the machine.
    fonts_.reset(SystemFontSource::CreateFromFiles(paths));
    ASSERT_TRUE(fonts_);
    SetSystemFontSource(fonts_.get());
    InstallAppResourceHosts();
    (void)RegisterTxEdWidgetKind();
    gCString path;
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.brf").c_str()),
              0u);
    const gCFRef ref(path);
    ASSERT_EQ(file_.OpenExisting(&ref, FileAccessMode::kRead), 0u);
    ASSERT_EQ(LoadResourceIndex(&index_, &file_), 0u);
    ASSERT_EQ(path.AssignUtf8((std::string(testpaths::kBuiltResources) + "/system.bsf").c_str()),
              0u);
    // This file is needed only while the table loads, so it is a local. file_ is a member because
    // the resource set points at it until TearDown.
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
    SetEngineCommandTarget(&engine_);
    window_ = new CAppWindow();
    // Create reports success with 1, unlike the status calls around it, where 0 is success.
    ASSERT_EQ(window_->Create(kWindowW, kWindowH, gCString(u"Kolvane adjustment test"), -1), 1u);
    SetMainWindow(window_);
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    ASSERT_NE(root_, nullptr);
    root_->SetBackgroundColour(0xFF3A4252u);
    root_->SetTrackPointer(1);
    root_->SetReady();
    ASSERT_EQ(window_->Show(1), 0u);

    painting_ = std::make_unique<undotest::Painting>(kCanvasW, kCanvasH, "pp");
    gCanvas = &painting_->canvas;
    renderer_.SetLighting(0);
    SetCanvasRenderer(&renderer_);
    target_ = std::make_unique<CanvasAdjustmentTarget>(&TheCanvas);
    peers_ = std::make_unique<AdjustmentUndoPeers>(target_.get());
    for (int32_t y = 0; y < kCanvasH; ++y)
      for (int32_t x = 0; x < kCanvasW; ++x) {
        // Red rises with x, green with y, and blue switches between two levels in squares of 20
        // cells. Cell (200, 150) gets red 127 and green 127, and since 10 + 7 is odd, blue 0xC0.
        // The edges matter: a flat layer would come out of a blur unchanged.
        const uint32_t colour = 0xFF000000u | (uint32_t(x * 255 / kCanvasW) << 16) |
                                (uint32_t(y * 255 / kCanvasH) << 8) |
                                ((x / 20 + y / 20) % 2 ? 0xC0u : 0x30u);
        painting_->Fill(1, {x, y, x + 1, y + 1}, undotest::Cell(colour, 0, 0, 0));
      }
    // The marks left by the fill are dropped because the call below renders the whole canvas. The
    // display image then matches the layers before a dialog opens.
    painting_->canvas.ResetDirtyRows();
    ASSERT_EQ(renderer_.RenderTiles(painting_->canvas.GetDisplayImage(), &painting_->canvas, 1, 0,
                                    kRenderAllLayers, nullptr, 0),
              kStatusOk);
  }
  // Undoes SetUp from the top down, so that nothing is taken away while something built on it
  // remains. The peers go before the target they were given, and the canvas pointer is cleared
  // before the painting is freed.
  void TearDown() override {
    if (!active_) return;
    app_->onTick = nullptr;
    peers_.reset();
    target_.reset();
    SetCanvasRenderer(nullptr);
    gCanvas = nullptr;
    painting_.reset();
    SetEngineCommandTarget(nullptr);
    (void)ModalWidgets().RemoveAll();
    CBackdrop::PopCaptureTo(0);
    SetUiHost(nullptr);
    // The window is null when an ASSERT in SetUp failed before it was made; TearDown still runs
    // then.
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
    // The backend object itself is freed later, with the fixture's members, so the global pointer
    // to it is cleared first.
    plat::SetActiveBackend(nullptr);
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
  // The condition never holds, so this pumps messages for the whole time given and the false it
  // returns means nothing.
  void Settle(uint64_t micros = 150'000) {
    (void)PumpUntil([] { return false; }, micros);
  }
  // A visible widget is not enough: the window also has to give a picture at least kWindowW wide,
  // which shows that it is really on the screen before the pointer goes to it.
  bool Shown(CKV3Pane& pane) {
    root_->Invalidate(1);
    return PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, h = 0;
      return pane.GetTransformWidget()->IsVisible() != 0 &&
             Gtk().CaptureClient(window_->GetHandle(), shot, w, h) && w >= kWindowW;
    });
  }
  // The screen point of `local` inside a widget of the pane.
  IPoint ScreenPoint(CKV3Pane& pane, CWidget* widget, IPoint local) {
    IPoint p = local;
    // Climbs from the widget to the pane's root, turning the point into each parent's coordinates.
    // The break comes after the conversion, so the root's own offset is counted too.
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane.GetRootWidget()) break;
    }
    CXFormWidget* transform = pane.GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    // The transform may give fractions. They are rounded to the nearest pixel, since a plain cast
    // would turn 99.6 into 99.
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    IPoint origin{};
    window_->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  IPoint Middle(CKV3Pane& pane, CWidget* widget) {
    return ScreenPoint(pane, widget, {widget->GetWidth() / 2, widget->GetHeight() / 2});
  }
  // A press at `from`, moved to `to` in a few steps while the press is held, then released.
  void Drag(IPoint from, IPoint to) {
    // The pointer rests at the start before the press, so the widget under it has had its move
    // events by then.
    x_.MoveTo(from.x, from.y);
    Settle();
    HeldDrive drive;
    // A widget that holds the press may run the app's own loop, where PumpUntil gets no turn, so
    // the moves and the release are fed from the tick. The callback refers to the local drive and
    // has to be cleared before this method returns.
    app_->onTick = [this, &drive](int) { drive.OnTick(*app_); };
    drive.Press(&x_, from, HeldDrive::Line({to.x - from.x, to.y - from.y}, 8));
    EXPECT_TRUE(PumpUntil([&] { return drive.Released(); })) << "the drag never ran";
    (void)PumpUntil([this] { return app_->IsPrimaryDown() == 0; });
    Settle();
    app_->onTick = nullptr;
  }

  // Sends the press and the release without pumping afterwards. The caller's next PumpUntil
  // delivers them.
  void Click(IPoint at) {
    x_.MoveTo(at.x, at.y);
    Settle();
    x_.Button(1, true);
    x_.Button(1, false);
  }

  // The whole run of one dialog: the thumb of its first slider dragged to the right, the
  // preview region dragged, OK clicked.
  void RunDialog(CAdjustmentDlgBase& dialog, uint32_t sliderId) {
    engine_.dialog = &dialog;
    ASSERT_EQ(dialog.Create(nullptr, root_, 0), 0u);
    // The third argument is the layer to adjust: 1 is the one SetUp painted.
    ASSERT_EQ(dialog.Open(0, 1, 1, nullptr), 0u);
    ASSERT_TRUE(Shown(dialog));
    const auto before = painting_->State();
    // The dialog's values before any input, kept to show that the drag changes them.
    const AdjustmentRecord neutral = dialog.Record();

    auto* slider = dynamic_cast<CKV4Slider*>(dialog.FindControl(sliderId));
    ASSERT_NE(slider, nullptr);
    CWidget* thumb = slider->GetWidget()->FindChildById(CKV4Slider::kThumbId);
    CWidget* bar = slider->GetWidget()->FindChildById(CKV4Slider::kBarId);
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(bar, nullptr);
    const float position = slider->GetPosition();
    const IPoint from = Middle(dialog, thumb);
    // The drag covers a third of the bar, so a bar of 150 would give 50 pixels. The check asks for
    // a gain of just over 0.1, which leaves room for rounding and for where the thumb was caught.
    Drag(from, {from.x + bar->GetWidth() / 3, from.y});
    EXPECT_GT(slider->GetPosition(), position + 0.1f) << "the thumb moved right";
    // The records are compared in their written form. Both buffers start zeroed and only the bytes
    // the first write reports are compared.
    uint8_t was[kAdjustmentRecordMax] = {}, now[kAdjustmentRecordMax] = {};
    const uint32_t size = WriteAdjustmentRecord(neutral, was);
    (void)WriteAdjustmentRecord(dialog.Record(), now);
    EXPECT_NE(std::memcmp(was, now, size), 0) << "the dialog took the slider's value";
    EXPECT_EQ(painting_->State(), before) << "the preview leaves the layer";

    CImWidget* preview = dialog.GetPreviewWidget();
    ASSERT_NE(preview, nullptr);
    const IRect region = dialog.GetPreviewRegion();
    const IPoint middle = Middle(dialog, preview);
    // The test asks that the region move and stay inside the 400 by 300 canvas, not how far it
    // moves or which way.
    Drag(middle, {middle.x + 60, middle.y + 40});
    EXPECT_NE(dialog.GetPreviewRegion(), region) << "the region followed the pointer";
    const IRect moved = dialog.GetPreviewRegion();
    EXPECT_GE(moved.left, 0);
    EXPECT_GE(moved.top, 0);
    EXPECT_LE(moved.right, kCanvasW);
    EXPECT_LE(moved.bottom, kCanvasH);
    EXPECT_EQ(painting_->State(), before);

    Click(Middle(dialog, dialog.GetRootWidget()->FindChildById(adjust_ids::kOk)));
    ASSERT_TRUE(PumpUntil([&] { return dialog.open == 0; })) << "OK never closed it";
    // Exactly one apply message may reach the engine: the drags before it must not have sent one.
    EXPECT_EQ(engine_.applied, 1);
    const auto after = painting_->State();
    EXPECT_NE(after, before) << "OK changed the layer";
    ASSERT_EQ(painting_->journal.CanUndo(), 1u);
    // A single step has to restore every cell, so the whole adjustment must have been recorded as
    // one undo entry.
    painting_->journal.Step(1);
    EXPECT_EQ(painting_->State(), before) << "undo gave the cells back";
    engine_.dialog = nullptr;
  }

  // The first slider dragged, then Cancel clicked: the layer and the journal stay as they were.
  void CancelDialog(CAdjustmentDlgBase& dialog, uint32_t sliderId) {
    engine_.dialog = &dialog;
    ASSERT_EQ(dialog.Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(dialog.Open(0, 1, 1, nullptr), 0u);
    ASSERT_TRUE(Shown(dialog));
    const auto before = painting_->State();
    auto* slider = dynamic_cast<CKV4Slider*>(dialog.FindControl(sliderId));
    ASSERT_NE(slider, nullptr);
    CWidget* thumb = slider->GetWidget()->FindChildById(CKV4Slider::kThumbId);
    CWidget* bar = slider->GetWidget()->FindChildById(CKV4Slider::kBarId);
    ASSERT_NE(thumb, nullptr);
    ASSERT_NE(bar, nullptr);
    // The slider has to move first, or the later checks would pass for a Cancel that had nothing
    // to discard.
    const float position = slider->GetPosition();
    const IPoint from = Middle(dialog, thumb);
    Drag(from, {from.x + bar->GetWidth() / 4, from.y});
    EXPECT_GT(slider->GetPosition(), position + 0.05f) << "the thumb moved right";
    Click(Middle(dialog, dialog.GetRootWidget()->FindChildById(adjust_ids::kCancel)));
    ASSERT_TRUE(PumpUntil([&] { return dialog.open == 0; })) << "Cancel never closed it";
    EXPECT_EQ(engine_.applied, 0);
    EXPECT_EQ(painting_->State(), before) << "Cancel left the layer";
    // An empty journal shows that the layer was never changed, rather than changed and then put
    // back.
    EXPECT_EQ(painting_->journal.CanUndo(), 0u);
    engine_.dialog = nullptr;
  }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
  std::unique_ptr<AdjustGuiApp> app_;
  std::unique_ptr<SystemFontSource> fonts_;
  CResourcePool pools_[kResourcePoolCount];
  gCStringTable strings_;
  gCFile file_;
  ResourceIndex index_;
  AdjustGuiHost host_;
  AdjustGuiEngine engine_;
  // A bare pointer: TearDown ends the window through Destroy and does not delete it.
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  // True once SetUp has passed its skips and there is something for TearDown to undo.
  bool active_ = false;
  std::unique_ptr<undotest::Painting> painting_;
  CKV3Renderer renderer_;
  std::unique_ptr<CanvasAdjustmentTarget> target_;
  std::unique_ptr<AdjustmentUndoPeers> peers_;
};

TEST_F(AdjustDialogGui, TheBlurDialogDraggedAndAccepted) {
  CBlurDlg dialog;
  RunDialog(dialog, kBlurRadiusSlider);
}

TEST_F(AdjustDialogGui, TheColourAdjustmentDraggedAndAccepted) {
  CContrastDlg dialog;
  RunDialog(dialog, kColourBrightnessSlider);
}

TEST_F(AdjustDialogGui, TheNoiseDialogDraggedAndAccepted) {
  CSimpleNoiseDialog dialog;
  RunDialog(dialog, kNoiseAmountSlider);
}

// Over a layer with no paint the noise dialog stays closed, and the window made with it leaves
// the screen rather than standing there unseen; over paint it opens in that window again.
TEST_F(AdjustDialogGui, TheNoiseDialogRefusedOverNoPaintLeavesNoWindowOnScreen) {
  CSimpleNoiseDialog dialog;
  engine_.dialog = &dialog;
  // No parent is given, unlike in the other tests, so the dialog gets a palette window of its own.
  ASSERT_EQ(dialog.Create(nullptr, nullptr, 0), 0u);
  CPaletteWindow* window = dialog.GetPaletteWindow();
  ASSERT_NE(window, nullptr);
  // The window's id on the X server lets the test ask the server itself whether the window is
  // mapped, without relying on what the dialog reports.
  const uint32_t id = backend_->SystemWindowId(window->GetHandle());
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(PumpUntil([&] { return x_.IsMapped(id); })) << "made, the window is mapped";
  // The refusal still returns 0, so the open flag and the hidden widget are what tell it from a
  // success.
  EXPECT_EQ(dialog.Open(0, 1, 0, nullptr), 0u);  // layer 0 holds no paint
  EXPECT_EQ(dialog.open, 0u);
  EXPECT_EQ(dialog.GetTransformWidget()->IsVisible(), 0u);
  EXPECT_TRUE(PumpUntil([&] { return !x_.IsMapped(id); }))
      << "the refused dialog's window stayed on the screen";
  ASSERT_EQ(dialog.Open(0, 1, 1, nullptr), 0u);
  EXPECT_EQ(dialog.open, 1u);
  // The second opening has to reuse the window made by Create, since the id watched below belongs
  // to that one.
  EXPECT_EQ(dialog.GetPaletteWindow(), window);
  EXPECT_TRUE(PumpUntil([&] { return x_.IsMapped(id); })) << "opened, its window is shown";
  EXPECT_EQ(dialog.Close(0, 1, adjust_ids::kCancel), 0u);
  engine_.dialog = nullptr;
}

// The three dialogs share one painting and one engine, so the checks for no apply and an empty
// journal cover the earlier dialogs as well. Each block destroys its dialog before the next is
// made.
TEST_F(AdjustDialogGui, EachDialogDraggedAndCancelled) {
  {
    SCOPED_TRACE("blur");
    CBlurDlg dialog;
    CancelDialog(dialog, kBlurRadiusSlider);
  }
  {
    SCOPED_TRACE("colour");
    CContrastDlg dialog;
    CancelDialog(dialog, kColourContrastSlider);
  }
  {
    SCOPED_TRACE("noise");
    CSimpleNoiseDialog dialog;
    CancelDialog(dialog, kNoiseAmountSlider);
  }
}

}  // namespace
}  // namespace adjustgui
