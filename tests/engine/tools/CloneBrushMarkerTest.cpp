#include <gtest/gtest.h>

#include <memory>

#include "CloneBrushTestSupport.h"
#include "PenProbe.h"
#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using clonetest::FakeReferenceHooks;
using clonetest::NewCloneBrush;
using toolbench::ToolBench;

// A main window whose root holds the marker's container at (50, 20), optionally with a 16 x 16
// marker in it, and a reference pane's widget at (180, 40).
class MarkerStand {
 public:
  explicit MarkerStand(bool withMarker) {
    plat::SetActiveBackend(&backend);
    app_ = std::make_unique<penprobe::CProbeApp>();
    window = new CWinWindow();
    EXPECT_EQ(window->Create(400, 300, gCString(u"main"), -1), 1u);
    auto* root = new CBackdrop();
    window->SetRootWidget(root, 1);
    SetMainWindow(window);
    container = Place(root, kCloneMarkerParentId, {50, 20}, {300, 200});
    pane = Place(root, 555u, {180, 40}, {100, 100});
    if (withMarker) {
      marker = new CImWidget();
      marker->SetId(kCloneMarkerId);
      EXPECT_EQ(marker->SetSize(16, 16, 0), kStatusOk);
      EXPECT_EQ(container->AddChild(marker, 0), kStatusOk);
      marker->SetVisible(0, 0);
    }
  }
  ~MarkerStand() {
    SetMainWindow(nullptr);
    window->Destroy();
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  MarkerStand(const MarkerStand&) = delete;
  MarkerStand& operator=(const MarkerStand&) = delete;

  IPoint MarkerAt() const { return marker->GetPosition(); }

  plat::HeadlessBackend backend;
  CWinWindow* window = nullptr;
  CWidget* container = nullptr;
  CWidget* pane = nullptr;
  CImWidget* marker = nullptr;

 private:
  static CWidget* Place(CWidget* parent, uint32_t id, IPoint at, IPoint size) {
    auto* w = new CWidget();
    w->SetId(id);
    EXPECT_EQ(w->SetSize(size.x, size.y, 0), kStatusOk);
    EXPECT_EQ(parent->AddChild(w, 0), kStatusOk);
    EXPECT_EQ(w->SetPositionPoint(at, 0), kStatusOk);
    return w;
  }
  std::unique_ptr<penprobe::CProbeApp> app_;
};

// The stand with a marker over a bench whose canvas the engine names, on the manual clock.
struct MarkerScene {
  ToolBench bench{64, 64};
  toolbench::ManualClockScope clock{5000000};
  clonetest::CurrentCanvasEngine engine{&bench.Canvas()};
  MarkerStand stand{true};
};

TEST(CloneBrushMarker, NoMainWindowOrContainerMeansNoMarker) {
  ToolBench bench(64, 64);
  clonetest::CurrentCanvasEngine engine(&bench.Canvas());
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  EXPECT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(brush->Marker(), nullptr);
  EXPECT_EQ(brush->Deactivate(), kStatusOk);
  {
    MarkerStand stand(false);
    stand.container->SetId(1);  // the container is not there
    EXPECT_EQ(brush->OnTick(), kStatusOk);
    EXPECT_EQ(brush->Marker(), nullptr);
  }
  {
    // The container without a marker, and no resource file to make one from.
    MarkerStand stand(false);
    EXPECT_EQ(brush->OnTick(), kStatusCreateFailed);
    EXPECT_EQ(brush->Marker(), nullptr);
    EXPECT_EQ(brush->OnTick(), kStatusCreateFailed) << "tried again at the next tick";
  }
}

// The marker belongs to the widget tree: once the tree is rebuilt, the brush finds the new one
// and never touches the old (the sanitizer build would catch it).
TEST(CloneBrushMarker, ARebuiltTreeGivesTheBrushItsNewMarker) {
  ToolBench bench(64, 64);
  clonetest::CurrentCanvasEngine engine(&bench.Canvas());
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  {
    MarkerStand first(true);
    ASSERT_EQ(brush->OnTick(), kStatusOk);
    ASSERT_EQ(brush->Marker(), first.marker);
  }
  EXPECT_EQ(brush->Deactivate(), kStatusOk) << "no main window: nothing to hide";
  EXPECT_EQ(brush->Marker(), nullptr) << "forgotten with its tree";
  MarkerStand second(true);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(brush->Marker(), second.marker);
  EXPECT_EQ(brush->Deactivate(), kStatusOk);
  EXPECT_EQ(second.marker->IsVisible(), 0u);
}

// Over a reference source the marker sits at the pane's mapped source point, shows at full
// strength after each move and is gone 3.5 seconds later; leaving the tool hides it.
TEST(CloneBrushMarker, PlacedAtTheMappedSourceAndFadedOut) {
  MarkerScene scene;
  MarkerStand& stand = scene.stand;
  FakeReferenceHooks hooks;
  CImage image(100, 100);
  CKV2Reference* pane = hooks.Add({0, &image, nullptr, stand.pane, 0.5f, {10.0f, 10.0f}});
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(brush->SetSource(pane, {40, 30}), kStatusOk);

  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(brush->Marker(), stand.marker);
  // (40, 30) halves to (20, 15), moved to (30, 25) in the pane, (210, 65) in the window,
  // (160, 45) in the container; less half the marker's width.
  EXPECT_EQ(stand.MarkerAt(), (IPoint{152, 37}));
  EXPECT_EQ(stand.marker->GetOpacity(), 255u);
  EXPECT_EQ(stand.marker->IsVisible(), 1u);

  scene.clock.Advance(2000000);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_GT(stand.marker->GetOpacity(), 0u) << "still fading";
  EXPECT_EQ(stand.marker->IsVisible(), 1u);
  scene.clock.Advance(1500000);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(stand.marker->GetOpacity(), 0u) << "3.5 seconds after the move";
  EXPECT_EQ(stand.marker->IsVisible(), 0u);

  // A new source point moves the marker and shows it again.
  ASSERT_EQ(brush->SetSource(pane, {60, 30}), kStatusOk);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(stand.MarkerAt(), (IPoint{162, 37}));
  EXPECT_EQ(stand.marker->GetOpacity(), 255u) << "a move shows it again";
  EXPECT_EQ(stand.marker->IsVisible(), 1u);

  // A symmetry clone leaves the marker alone.
  std::unique_ptr<CCloneBrush> clone = NewCloneBrush();
  clone->SetCloneIndex(1);
  ASSERT_EQ(clone->SetSource(pane, {0, 0}), kStatusOk);
  EXPECT_EQ(clone->OnTick(), kStatusOk);
  EXPECT_EQ(stand.MarkerAt(), (IPoint{162, 37}));

  EXPECT_EQ(brush->Deactivate(), kStatusOk);
  EXPECT_EQ(stand.marker->IsVisible(), 0u);
}

// Over a canvas source the marker shows the source point until a stroke anchored elsewhere is
// under way; then it shows where the pen reads: the source point plus the head's way from the
// target point.
TEST(CloneBrushMarker, OverACanvasSourceFollowsWhereThePenReads) {
  MarkerScene scene;
  ToolBench& bench = scene.bench;
  MarkerStand& stand = scene.stand;
  auto* view = new CWidget();
  ASSERT_EQ(view->SetSize(64, 64, 0), kStatusOk);
  ASSERT_EQ(stand.container->GetParent()->AddChild(view, 0), kStatusOk);
  ASSERT_EQ(view->SetPositionPoint({30, 10}, 0), kStatusOk);
  ASSERT_EQ(bench.Canvas().AttachView(view), kStatusOk);
  ASSERT_EQ(bench.Canvas().CanvasToView(FPoint{4.0f, 6.0f}), (FPoint{4.0f, 6.0f}));

  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(brush->SetSourceFromScript(nullptr, 40.0f, 30.0f, 10, 10), kStatusOk);
  PenState pen = stamptest::StylusSample(12.0f, 12.0f, 0.5f);
  ASSERT_EQ(brush->PenDown(&bench.Canvas(), &bench.Target(), &pen), kStatusOk);
  ASSERT_EQ(brush->TargetX(), 10) << "aligned: the offset stays";
  // The head as the stroke's steps leave it.
  brush->CurrentState().head.pen.x = 25.0f;
  brush->CurrentState().head.pen.y = 15.0f;

  ASSERT_EQ(brush->OnTick(), kStatusOk);
  // No stroke on the canvas, but aligned: where the pen reads, (40, 30) + (15, 5), in the view
  // at (30, 10), the container at (50, 20), less half the marker.
  EXPECT_EQ(stand.MarkerAt(), (IPoint{55 + 30 - 50 - 8, 35 + 10 - 20 - 8}));
  ASSERT_EQ(brush->SetProperty(kPropCloneAligned, 0.0f), kStatusOk);
  ASSERT_EQ(brush->SetSourceFromScript(nullptr, 40.0f, 30.0f, 10, 10), kStatusOk);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(stand.MarkerAt(), (IPoint{40 + 30 - 50 - 8, 30 + 10 - 20 - 8}))
      << "not aligned and no stroke under way: the source point itself";
  bench.Canvas().SetStrokeActive(1);
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(stand.MarkerAt(), (IPoint{55 + 30 - 50 - 8, 35 + 10 - 20 - 8}));
  bench.Canvas().SetStrokeActive(0);
}

// Without a source the marker follows the pointer (in screen pixels, the widget tree's window
// frame), in the container's frame.
TEST(CloneBrushMarker, FollowsThePointerWhileNoSourceIsSet) {
  MarkerScene scene;
  MarkerStand& stand = scene.stand;
  IPoint client{0, 0};
  stand.window->ClientToScreen(client);
  stand.backend.InjectPointerMove(client.x + 120, client.y + 90);
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  ASSERT_EQ(brush->OnTick(), kStatusOk);
  EXPECT_EQ(stand.MarkerAt(), (IPoint{120 - 50 - 8, 90 - 20 - 8}));
  EXPECT_EQ(stand.marker->GetOpacity(), 255u);
}

// The position the marker was put at is the engine's, not the brush's: a brush made anew at the
// same place leaves the faded marker alone, while under another engine it shows it afresh.
TEST(CloneBrushMarker, ThePlacedPositionIsSharedByTheBrushesOfAnEngine) {
  MarkerScene scene;
  ToolBench& bench = scene.bench;
  MarkerStand& stand = scene.stand;
  FakeReferenceHooks hooks;
  CImage image(100, 100);
  CKV2Reference* pane = hooks.Add({0, &image, nullptr, stand.pane});
  {
    std::unique_ptr<CCloneBrush> first = NewCloneBrush();
    ASSERT_EQ(first->SetSource(pane, {40, 30}), kStatusOk);
    ASSERT_EQ(first->OnTick(), kStatusOk);
    EXPECT_EQ(stand.marker->GetOpacity(), 255u);
    scene.clock.Advance(4000000);
    ASSERT_EQ(first->OnTick(), kStatusOk);
    ASSERT_EQ(stand.marker->GetOpacity(), 0u);
  }
  std::unique_ptr<CCloneBrush> second = NewCloneBrush();
  ASSERT_EQ(second->SetSource(pane, {40, 30}), kStatusOk);
  ASSERT_EQ(second->OnTick(), kStatusOk);
  EXPECT_LE(stand.marker->GetOpacity(), 1u) << "nothing moved: no refresh";

  tooltest::CFakeEngineHost otherEngine;
  SetToolEngineHost(&otherEngine);
  std::unique_ptr<CCloneBrush> third = NewCloneBrush();
  ASSERT_EQ(third->SetSource(pane, {40, 30}), kStatusOk);
  ASSERT_EQ(third->OnTick(), kStatusOk);
  EXPECT_EQ(stand.marker->GetOpacity(), 255u) << "another engine remembers nothing yet";
  SetToolEngineHost(&bench.Fakes().engine);
}

}  // namespace
