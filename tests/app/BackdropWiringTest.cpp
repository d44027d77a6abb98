// The application backdrop wired to the real engine: after window creation the transform
// overlay draws its handles into widget 100912 and takes presses there, the symmetry guides
// draw into 100913, the clone brush's marker lives in 100912, and once the backdrop goes the
// engine runs on without its widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "platform/headless/HeadlessBackend.h"

namespace bdwiringtest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

constexpr uint32_t kMsgTransformLayer = 0xFF001020;
constexpr uint32_t kMsgPlaceImageAsLayer = 0xFF00101A;
constexpr uint32_t kMsgSymmetryActive = 0xFF00116A;
constexpr uint32_t kMsgSymmetryType = 0xFF00116B;
constexpr uint32_t kMsgSymmetrySegments = 0xFF00116C;

class BackdropWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    InstallHooks();
    SetMessageBoxHost(&boxes);
    ASSERT_EQ(app->InitInstance(), 0u);
    ASSERT_EQ(app->StartUp(), kStatusOk);
    engine = app->GetEngine();
    ASSERT_NE(engine, nullptr);
    backdrop = CDWXBackdrop::CreateMain();
    ASSERT_NE(backdrop, nullptr);
    const gCString title(u"wiring");
    ASSERT_EQ(app->CreateMainWindow(backdrop, -1, 640, 480, &title, 0), 0u);
    window = dynamic_cast<CWinWindow*>(GetMainWindow());
    ASSERT_NE(window, nullptr);
    // The UI manager offers its messages to the backdrop, as the application stores it there.
    app->GetUiManager()->SetBackdrop(backdrop);
    // The view is found in the main window's tree, as the application's first painting finds it.
    ASSERT_EQ(engine->GetCanvas()->AttachView(nullptr), kStatusOk);
    CProjectInfo painting(400, 300, gCString(u"wired"), gCString(), nullptr);
    ASSERT_EQ(engine->HandleMessage(engine_msg::kNewPainting, 0, Ptr(&painting), 1), 0);
    xform = dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay());
    symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
    ASSERT_NE(xform, nullptr);
    ASSERT_NE(symmetry, nullptr);
    overlay = backdrop->FindChildById(kBackdropOverlayWidget);
    guides = backdrop->FindChildById(kBackdropGuideWidget);
  }
  void TearDown() override {
    CloseWindow();
    app->ShutDownEngine();
    SetBackdropFactory(nullptr);
    SetWidgetBackdropFn(nullptr);
    SetKeyTakenFn(nullptr);
    app.reset();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
  }
  void CloseWindow() {
    if (window == nullptr) return;
    SetMainWindow(nullptr);
    window->Destroy();  // the backdrop goes with it
    window = nullptr;
    backdrop = nullptr;
  }
  // The window image as the next update draws it.
  uint32_t Drawn(IPoint at) {
    EXPECT_EQ(backdrop->RenderInvalidArea(), kStatusOk);
    backdrop->ClearInvalidRegion();
    return backdrop->GetPixel(at);
  }
  IPoint Corner(int i) const {
    const FPoint c = xform->GetViewCorners()[i];
    IPoint p{static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)};
    overlay->LocalToRoot(p);
    return p;
  }

  plat::HeadlessBackend backend;
  gCHeadlessMessageBoxes boxes;
  std::unique_ptr<CDWXApp> app;
  CDWXBackbone* engine = nullptr;
  CDWXBackdrop* backdrop = nullptr;
  CWinWindow* window = nullptr;
  CXFormOverlayManager* xform = nullptr;
  CPaintSymmetryManager* symmetry = nullptr;
  CWidget* overlay = nullptr;
  CWidget* guides = nullptr;
};

TEST_F(BackdropWiring, WindowCreationHandsTheWidgetsAndHandlesToTheEngine) {
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(guides, nullptr);
  EXPECT_EQ(xform->GetWidget(), overlay);
  EXPECT_EQ(symmetry->GetGuideWidget(), guides);
  ASSERT_NE(xform->GetCornerImage(), nullptr);
  ASSERT_NE(xform->GetEdgeImage(), nullptr);
  EXPECT_EQ(xform->GetCornerImage()->GetWidth(), 11);
  EXPECT_EQ(xform->GetEdgeImage()->GetWidth(), 9);
  EXPECT_EQ(engine->GetCanvas()->GetViewWidget(), backdrop->GetCanvasView());
  EXPECT_EQ(backdrop->GetBackgroundColour(), 0xFF535353u) << "no colour in the settings";
  // The new painting's notice retitled the window with the painting's name.
  CProjectInfo* painting = nullptr;
  ASSERT_EQ(engine->HandleMessage(engine_msg::kPaintingInfo, 0, Ptr(&painting), 0), 0);
  ASSERT_NE(painting, nullptr);
  gCString title;
  window->GetTitle(title);
  const std::u16string text(title.Text(), static_cast<size_t>(title.GetLength()));
  const std::u16string tail =
      u" - " +
      std::u16string(painting->name.Text(), static_cast<size_t>(painting->name.GetLength()));
  ASSERT_GE(text.size(), tail.size()) << title.ToUtf8().CStr();
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(BackdropWiring, ALayerTransformDrawsItsHandlesAndTakesPressesOnThem) {
  ASSERT_FALSE(xform->IsActive());
  ASSERT_EQ(backdrop->SetSize(640, 480, 0), kStatusOk);
  // An image placed as a layer: the new layer's transform starts at once.
  auto* image = new CImage(120, 90);
  {
    CImNav nav(image);
    const uint32_t red = 0xFFC03020u;
    nav.Fill(&red);
    nav.Release();
  }
  ASSERT_EQ(engine->ForwardToEngine(kMsgPlaceImageAsLayer, 0, Ptr(image)), 0);  // handed over
  ASSERT_TRUE(xform->IsActive()) << "the layer's transform started by message";
  const IPoint corner = Corner(0);
  ASSERT_EQ(overlay->GetWidth(), 640);
  backdrop->InvalidateRect({0, 0, 640, 480}, 0);
  const uint32_t face = Drawn(corner);
  const uint32_t rim = Drawn({corner.x - 4, corner.y - 4});
  // The corner handle's light face on the corner, its dark rim four pixels out.
  EXPECT_EQ(face & 0xFFFFFFu, 0xFAFAFAu);
  EXPECT_LT(rim & 0xFFu, 0x60u);
  // Hidden, the overlay draws nothing there.
  xform->SetShown(0, 0);
  backdrop->InvalidateRect({0, 0, 640, 480}, 0);
  EXPECT_NE(Drawn(corner), face);
  xform->SetShown(1, 0);
  backdrop->InvalidateRect({0, 0, 640, 480}, 0);
  EXPECT_EQ(Drawn(corner), face);

  // A press on the corner handle is the overlay's; it grabs the corner.
  CWidget* handled = nullptr;
  ASSERT_EQ(backdrop->HandleLeftButtonDown(handled, corner), kStatusOk);
  EXPECT_EQ(handled, overlay);
  EXPECT_TRUE(xform->IsActive());
  // A drag of that corner changes the record the layer is shown with.
  const CXFormParams start = xform->GetRecord();
  CWidget* dragged = nullptr;
  ASSERT_EQ(xform->DragPart(overlay, dragged, corner, 0), kStatusOk);
  ASSERT_EQ(xform->DragPart(overlay, dragged, {corner.x - 40, corner.y - 30}, 1), kStatusOk);
  ASSERT_EQ(xform->DragPart(overlay, dragged, {corner.x - 40, corner.y - 30}, 2), kStatusOk);
  EXPECT_EQ(dragged, overlay);
  const CXFormParams& now = xform->GetRecord();
  EXPECT_FALSE(now.scaleX == start.scaleX && now.scaleY == start.scaleY &&
               now.offset.x == start.offset.x && now.offset.y == start.offset.y)
      << "the corner moved";
}

// While a transform shows, the view's keys go to the overlay first: Enter applies it and is
// used up there.
TEST_F(BackdropWiring, KeysReachTheOverlayWhileATransformShows) {
  auto* image = new CImage(60, 40);
  {
    CImNav nav(image);
    const uint32_t green = 0xFF30A040u;
    nav.Fill(&green);
    nav.Release();
  }
  ASSERT_EQ(engine->ForwardToEngine(kMsgPlaceImageAsLayer, 0, Ptr(image)), 0);  // handed over
  ASSERT_TRUE(xform->IsActive());
  CWidget* handled = nullptr;
  ASSERT_EQ(backdrop->OnKeyDown(handled, 13), kStatusOk);
  EXPECT_FALSE(xform->IsActive()) << "Enter applied the transform";
  EXPECT_EQ(handled, backdrop) << "the key is used up";
  // Without a transform the overlay takes nothing: a letter is nobody's.
  handled = nullptr;
  ASSERT_EQ(backdrop->OnKeyDown(handled, 'Q'), kStatusOk);
  EXPECT_EQ(handled, nullptr);
}

TEST_F(BackdropWiring, SymmetryGuidesDrawIntoTheirWidget) {
  ASSERT_EQ(engine->HandleMessage(engine_msg::kSelectTool, 0, 4900, 1), 0);
  CCanvas* canvas = engine->GetCanvas();
  const FPoint c = canvas->CanvasToView(
      FPoint{symmetry->GetCentre().x * 400.0f, symmetry->GetCentre().y * 300.0f});
  IPoint centre{static_cast<int32_t>(c.x), static_cast<int32_t>(c.y)};
  canvas->GetViewWidget()->LocalToRoot(centre);
  // The column below the centre, where the mirror's ray runs.
  const auto column = [&] {
    backdrop->InvalidateRect({0, 0, 640, 480}, 0);
    std::vector<uint32_t> pixels;
    for (int32_t y = centre.y + 20; y < centre.y + 80; ++y) pixels.push_back(Drawn({centre.x, y}));
    return pixels;
  };
  const std::vector<uint32_t> plain = column();
  uint32_t on = 1;
  uint32_t type = kSymmetryMirrorH;
  int32_t segments = 2;
  ASSERT_EQ(symmetry->HandleMessage(kMsgSymmetryActive, 0, Ptr(&on), 1), 0);
  ASSERT_EQ(symmetry->HandleMessage(kMsgSymmetryType, 0, Ptr(&type), 1), 0);
  ASSERT_EQ(symmetry->HandleMessage(kMsgSymmetrySegments, 0, Ptr(&segments), 1), 0);
  EXPECT_NE(column(), plain) << "the mirror's ray down from the centre";
}

TEST_F(BackdropWiring, TheCloneBrushMarkerLivesInTheOverlayWidget) {
  ASSERT_EQ(engine->HandleMessage(engine_msg::kSelectTool, 0, 4923, 1), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(app->OnIdle(), kStatusOk);
  CWidget* marker = overlay->FindChildById(150600);
  ASSERT_NE(marker, nullptr) << "made from its resource in container 100912";
  EXPECT_EQ(marker->GetWidth(), 31);
  EXPECT_EQ(marker->IsVisible(), 1u) << "shown while the source is being picked";
}

TEST_F(BackdropWiring, TheEngineRunsOnOnceTheBackdropIsGone) {
  ASSERT_EQ(engine->HandleMessage(kMsgTransformLayer, 0, 0, 1), kStatusOk);
  CloseWindow();
  EXPECT_EQ(xform->GetWidget(), nullptr);
  EXPECT_EQ(symmetry->GetGuideWidget(), nullptr);
  // Transforms still begin and end, symmetry still switches, ticks still run.
  xform->Cancel();
  EXPECT_EQ(engine->HandleMessage(kMsgTransformLayer, 0, 0, 1), kStatusOk);
  xform->Cancel();
  uint32_t on = 1;
  EXPECT_EQ(symmetry->HandleMessage(kMsgSymmetryActive, 0, Ptr(&on), 1), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app->OnIdle(), kStatusOk);
}

}  // namespace bdwiringtest
