#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "content/stencils/StencilToolHooks.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/widgets/CBackdrop.h"
#include "support/ScopedAllocFailure.h"

namespace frisket_manager_test {

// Notes what reaches the engine or the UI, in order; hands out the canvas when asked.
class RecordingTarget : public gCCmdTarget {
 public:
  struct Sent {
    uint32_t id;
    uint64_t a, b;
  };
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    sent.push_back({id, a, b});
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    // A get only: with the flag set the engine would take the value as the new resolution.
    if (id == kMsgFrisketResolution && flag == 0 && resolution > 0 && b != 0) {
      *reinterpret_cast<float*>(b) = resolution;
      return 1;
    }
    return 0;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const Sent& s : sent) ids.push_back(s.id);
    return ids;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Sent& s : sent) n += s.id == id ? 1 : 0;
    return n;
  }
  CCanvas* canvas = nullptr;
  float resolution = 0;  // unanswered
  std::vector<Sent> sent;
};

// A 1200 x 800 window: the canvas view and the stencil container both cover it.
class FrisketManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    root = std::make_unique<CBackdrop>();
    ASSERT_EQ(root->SetSize(1200, 800, 0), kStatusOk);
    view = new CWidget();
    ASSERT_EQ(view->SetSize(1200, 800, 0), kStatusOk);
    ASSERT_EQ(root->AddChild(view, 0), kStatusOk);
    container = new CWidget();
    container->SetId(7);
    ASSERT_EQ(container->SetSize(1200, 800, 0), kStatusOk);
    ASSERT_EQ(root->AddChild(container, 0), kStatusOk);
    canvas = std::make_unique<CCanvas>();
    ASSERT_EQ(canvas->Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 1000;
    painting.height = 600;
    ASSERT_EQ(canvas->SetUp(&painting), kStatusOk);
    ASSERT_EQ(canvas->AttachView(view), kStatusOk);
    canvas->SetZoom(1.0f);
    canvas->SetRotation(0.0f);
    canvas->SetViewRect({100, 100, 1100, 700});
    engine.canvas = canvas.get();
    CFrisketWidget::ResetIdCounter();
    manager = std::make_unique<CKV3FrisketManager>();
    ASSERT_EQ(manager->Init(root.get()), kStatusOk);
    manager->GetRandom() = FrisketRandom{1u, 2u};
  }
  void TearDown() override {
    manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    manager.reset();
    canvas.reset();
    root.reset();
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
  }
  CFrisketWidget* AddKind(int32_t kind, IPoint at = {600, 400}) {
    return manager->AddFrisket(nullptr, kind, kind != 0 ? 1u : 0u, at, gCString());
  }
  int64_t Set(uint32_t id, CFrisketWidget* s, float number, uint32_t value = 0) {
    FrisketPair pair{s, value, number};
    return manager->HandleMessage(id, 0, reinterpret_cast<uint64_t>(&pair), 1);
  }

  RecordingTarget engine;
  RecordingTarget ui;
  std::unique_ptr<CBackdrop> root;
  CWidget* view = nullptr;
  CWidget* container = nullptr;
  std::unique_ptr<CCanvas> canvas;
  std::unique_ptr<CKV3FrisketManager> manager;
};

TEST_F(FrisketManagerTest, InitFindsTheCanvasAndTheContainer) {
  EXPECT_EQ(manager->GetCanvas(), canvas.get());
  EXPECT_EQ(manager->GetContainer(), container);
}

// The rulers' graduations ask the manager for the document's resolution: the engine's answer,
// or 0 (which the rulers take as 75) when it gives none.
TEST_F(FrisketManagerTest, TheDocumentResolutionIsTheEnginesAnswer) {
  for (const float ppi : {0.0f, 72.0f, 300.0f}) {
    engine.resolution = ppi;
    const int asked = engine.Count(kMsgFrisketResolution);
    EXPECT_DOUBLE_EQ(manager->GetDocumentResolution(), ppi);
    EXPECT_EQ(engine.Count(kMsgFrisketResolution), asked + 1) << "asked at every drawing";
  }
  SetEngineCommandTarget(nullptr);
  EXPECT_DOUBLE_EQ(manager->GetDocumentResolution(), 0.0);
}

TEST_F(FrisketManagerTest, RulerLengthAndImageScaleFollowTheView) {
  struct Row {
    float zoom;
    float length;
  };
  const Row rows[] = {{1.0f, 406.0f}, {0.25f, 1000.0f}, {4.0f, 101.0f}};
  for (const Row& row : rows) {
    canvas->SetZoom(row.zoom);
    CFrisketWidget* ruler = AddKind(1);
    ASSERT_NE(ruler, nullptr) << row.zoom;
    EXPECT_EQ(ruler->GetKind(), FrisketKind::kRuler);
    EXPECT_EQ(ruler->GetRulerLength(), row.length) << row.zoom;
    EXPECT_FLOAT_EQ(ruler->GetScale(), 1.0f / row.zoom);
  }
  canvas->SetZoom(1.0f);
  IPoint at{600, 400};
  CFrisketWidget* image =
      manager->AddFrisket(MakeMask(400, 200, [](int, int) { return 255; }), 0, 0, at, gCString());
  ASSERT_NE(image, nullptr);
  EXPECT_NEAR(image->GetScale(), 2000.0f / 6.0f / 400.0f, 1e-4f);
  EXPECT_EQ(manager->GetFrisketCount(), 4);
}

TEST_F(FrisketManagerTest, ARulerFromAScriptTakesTheWiderClamp) {
  canvas->SetZoom(0.25f);
  ASSERT_EQ(manager->AddFrisketFromScript(42, 1, 1, {0, 0}, 4.0f, 0.0f, {0, 0}, nullptr),
            kStatusOk);
  CFrisketWidget* ruler = manager->GetFrisket(42);
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->GetRulerLength(), 1625.0f);
  EXPECT_EQ(engine.Count(kMsgFrisketAdded), 1);
  EXPECT_EQ(engine.Count(kMsgFrisketListed), 1);
}

TEST_F(FrisketManagerTest, AScriptIsRefusedBeforeAnythingIsMade) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    int32_t kind;
    FPoint location;
    float scale, rotation;
    FPoint pin;
  };
  const Row rows[] = {
      {0, {0, 0}, 1, 0, {0, 0}},     // a bitmap without its data
      {1, {nan, 0}, 1, 0, {0, 0}},   // a location that is no number
      {1, {0, 0}, inf, 0, {0, 0}},   // an infinite scale
      {1, {0, 0}, 1, nan, {0, 0}},   // a rotation that is no number
      {1, {0, 0}, 1, 0, {0, -inf}},  // an infinite pin offset
  };
  for (const Row& row : rows) {
    EXPECT_EQ(manager->AddFrisketFromScript(1, row.kind, 1, row.location, row.scale, row.rotation,
                                            row.pin, nullptr),
              kStatusBadParameter);
  }
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  EXPECT_EQ(container->GetChildCount(), 0);
}

TEST_F(FrisketManagerTest, AddKindMakesARulerAtARandomPlaceOrAnEmptyStencil) {
  ASSERT_EQ(manager->HandleMessage(kMsgFrisketAddKind, 0, 1, 1), 0);
  ASSERT_EQ(manager->GetFrisketCount(), 1);
  CFrisketWidget* ruler = manager->GetFrisketAt(0);
  EXPECT_EQ(ruler->GetKind(), FrisketKind::kRuler);
  EXPECT_EQ(ruler->GetMode(), 1u);
  // The place lies in the right-hand part of the view, between half and four fifths down.
  FPoint place;
  const FPoint l = ruler->GetLocation();
  manager->CanvasToView(place, {l.x + 500.0f, l.y + 300.0f});
  EXPECT_GE(place.x, 1200.0f * 0.7f - 0.5f);
  EXPECT_LE(place.x, 1200.0f * 0.9f + 0.5f);
  EXPECT_GE(place.y, 800.0f * 0.5f - 0.5f);
  EXPECT_LE(place.y, 800.0f * 0.8f + 0.5f);

  ASSERT_EQ(manager->HandleMessage(kMsgFrisketAddKind, 0, 0, 1), 0);
  ASSERT_EQ(manager->GetFrisketCount(), 2);
  CFrisketWidget* empty = manager->GetFrisketAt(1);
  EXPECT_EQ(empty->GetKind(), FrisketKind::kNone);
  EXPECT_EQ(empty->GetMode(), 0u);
}

// The three draws of a random place in their order: the first gives the height, the second a
// width that the third replaces, since the view lies in a backdrop.
TEST_F(FrisketManagerTest, ARandomPlaceTakesItsHeightFirstAndItsWidthLast) {
  for (const FrisketRandom seed : {FrisketRandom{1u, 2u}, FrisketRandom{0x12345678u, 99u}}) {
    SCOPED_TRACE(testing::Message() << std::hex << seed.s0 << " " << seed.s1);
    manager->GetRandom() = seed;
    FrisketRandom draws = seed;
    const float first = draws.Next();
    const float second = draws.Next();
    const float third = draws.Next();
    ASSERT_NE(first, second);
    ASSERT_NE(first, third);
    ASSERT_EQ(manager->HandleMessage(kMsgFrisketAddKind, 0, 1, 1), 0);
    CFrisketWidget* ruler = manager->GetFrisketAt(manager->GetFrisketCount() - 1);
    FPoint place;
    const FPoint l = ruler->GetLocation();
    manager->CanvasToView(place, {l.x + 500.0f, l.y + 300.0f});
    EXPECT_NEAR(place.y, 800.0f * (0.5f + 0.3f * first), 0.01f);
    EXPECT_NEAR(place.x, 1200.0f * (0.7f + 0.2f * third), 0.01f);
  }
}

// Every stencil gets its shadow with the manager's settings, resting and lifted.
TEST_F(FrisketManagerTest, ANewStencilsShadowHasTheManagersSettings) {
  for (const int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    CFrisketWidget* s = AddKind(kind);
    ASSERT_NE(s, nullptr);
    auto* shadow = dynamic_cast<CWidgetEffectFrisketShadow*>(s->GetEffectBehind(0));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetRestingRadius(), 1.5f);
    EXPECT_EQ(shadow->GetLiftedRadius(), 4.0f);
    EXPECT_EQ(shadow->GetRestingOffset(), (IPoint{1, 1}));
    EXPECT_EQ(shadow->GetLiftedOffset(), (IPoint{3, 3}));
    EXPECT_EQ(shadow->GetOpacity(), 148u);
  }
}

TEST_F(FrisketManagerTest, InsertionPutsTheStencilAndItsPinInTheContainer) {
  CFrisketWidget* ruler = AddKind(1);
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->GetParent(), container);
  EXPECT_EQ(ruler->GetClickThreshold(), 10u);
  EXPECT_EQ(manager->IndexOfFrisket(ruler), 0);
  EXPECT_EQ(manager->IndexOfFrisket(nullptr), -1);
  const std::vector<uint32_t> ids = engine.Ids();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], kMsgFrisketListed);
  EXPECT_EQ(ids.back(), kMsgFrisketModified);
}

TEST_F(FrisketManagerTest, SetRequestsClampWrapAndNoticeOnce) {
  CFrisketWidget* s = AddKind(1);
  ASSERT_NE(s, nullptr);
  struct Row {
    uint32_t id;
    float in;
    float want;
    float (CFrisketWidget::*get)() const;
  };
  const Row rows[] = {
      {kMsgFrisketRotation, -0.25f, 0.75f, &CFrisketWidget::GetRotation},
      {kMsgFrisketRotation, 2.5f, 0.5f, &CFrisketWidget::GetRotation},
      {kMsgFrisketScale, 1000.0f, 100.0f, &CFrisketWidget::GetScale},
      {kMsgFrisketScale, 0.0001f, 0.005f, &CFrisketWidget::GetScale},
      {kMsgFrisketAspect, 0.01f, 0.1f, &CFrisketWidget::GetAspect},
      {kMsgFrisketAspect, 50.0f, 10.0f, &CFrisketWidget::GetAspect},
  };
  for (const Row& row : rows) {
    engine.sent.clear();
    EXPECT_EQ(Set(row.id, s, row.in), 0);
    EXPECT_FLOAT_EQ((s->*row.get)(), row.want) << std::hex << row.id;
    EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1) << std::hex << row.id;
    // The same value again changes nothing and tells nobody.
    engine.sent.clear();
    EXPECT_EQ(Set(row.id, s, row.in), 0);
    EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 0);
  }
  // Reset puts scale and aspect back to 1.
  engine.sent.clear();
  EXPECT_EQ(Set(kMsgFrisketScaleReset, s, 0), 0);
  EXPECT_FLOAT_EQ(s->GetScale(), 1.0f);
  EXPECT_FLOAT_EQ(s->GetAspect(), 1.0f);
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
  // These need a stencil.
  EXPECT_EQ(Set(kMsgFrisketScale, nullptr, 3.0f), 0);
  EXPECT_FLOAT_EQ(s->GetScale(), 1.0f);
}

TEST_F(FrisketManagerTest, ANullSetChangesEveryStencilAndANullGetAnswersNothing) {
  CFrisketWidget* a = AddKind(1);
  CFrisketWidget* b = AddKind(1, {300, 300});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Set(kMsgFrisketMode, nullptr, 0, 2), 0);
  EXPECT_EQ(a->GetMode(), 2u);
  EXPECT_EQ(b->GetMode(), 2u);
  FrisketPair get{nullptr, 77, 0};
  manager->HandleMessage(kMsgFrisketMode, 0, reinterpret_cast<uint64_t>(&get), 0);
  EXPECT_EQ(get.value, 77u);
  FrisketPair one{a, 77, 0};
  manager->HandleMessage(kMsgFrisketMode, 0, reinterpret_cast<uint64_t>(&one), 0);
  EXPECT_EQ(one.value, 2u);
  EXPECT_EQ(Set(kMsgFrisketMirrorH, nullptr, 0, 1), 0);
  EXPECT_EQ(a->GetMirrorH(), 1u);
  EXPECT_EQ(b->GetMirrorH(), 1u);
  EXPECT_EQ(Set(kMsgFrisketInvert, b, 0, 1), 0);
  EXPECT_EQ(a->GetInverted(), 0u);
  EXPECT_EQ(b->GetInverted(), 1u);
}

TEST_F(FrisketManagerTest, RemovingSendsItsNoticesInOrder) {
  CFrisketWidget* s = AddKind(1);
  ASSERT_NE(s, nullptr);
  const uint32_t id = s->GetId();
  engine.sent.clear();
  ui.sent.clear();
  manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(s), 1);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  EXPECT_EQ(container->GetChildCount(), 0);
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{kMsgFrisketBeforeRemove, kMsgFrisketModified}));
  ASSERT_EQ(ui.sent.size(), 1u);
  EXPECT_EQ(ui.sent[0].id, kMsgFrisketRemoved);
  EXPECT_EQ(ui.sent[0].b, id);
  EXPECT_EQ(manager->GetFrisket(id), nullptr);
  // A stencil not in the list: only the notices around the removal.
  CFrisketWidget* other = AddKind(1);
  CFrisketWidget stray;
  engine.sent.clear();
  ui.sent.clear();
  manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(&stray), 1);
  EXPECT_EQ(engine.Ids(), (std::vector<uint32_t>{kMsgFrisketBeforeRemove}));
  EXPECT_EQ(ui.Count(kMsgFrisketRemoved), 1);
  EXPECT_EQ(manager->GetFrisketAt(0), other);
}

TEST_F(FrisketManagerTest, IdsCountAgainFromZeroAfterANewPainting) {
  AddKind(1);
  AddKind(2);
  manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  manager->HandleMessage(kMsgFrisketNewPainting, 0, 0, 1);
  CFrisketWidget* s = AddKind(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetId(), 0u);
  FrisketLookup byId{0, nullptr};
  manager->HandleMessage(kMsgFrisketById, 0, reinterpret_cast<uint64_t>(&byId), 0);
  EXPECT_EQ(byId.stencil, s);
  FrisketLookup at{5, s};
  manager->HandleMessage(kMsgFrisketAt, 0, reinterpret_cast<uint64_t>(&at), 0);
  EXPECT_EQ(at.stencil, nullptr);
  uint32_t count = 0;
  manager->HandleMessage(kMsgFrisketCount, 0, reinterpret_cast<uint64_t>(&count), 0);
  EXPECT_EQ(count, 1u);
}

TEST_F(FrisketManagerTest, HideAllThenShowAllRestoresExactlyTheVisibleOnes) {
  CFrisketWidget* a = AddKind(1);
  CFrisketWidget* b = AddKind(1, {300, 300});
  ASSERT_TRUE(a && b);
  b->SetVisible(0, 0);
  ui.sent.clear();
  manager->HandleMessage(kMsgFrisketShowHideAll, 0, 0, 1);
  EXPECT_EQ(a->IsVisible(), 0u);
  EXPECT_EQ(b->IsVisible(), 0u);
  manager->HandleMessage(kMsgFrisketShowHideAll, 0, 1, 1);
  EXPECT_EQ(a->IsVisible(), 1u);
  EXPECT_EQ(b->IsVisible(), 0u);
  ASSERT_EQ(ui.sent.size(), 2u);
  EXPECT_EQ(ui.sent[0].b, 0u);
  EXPECT_EQ(ui.sent[1].b, 1u);
}

TEST_F(FrisketManagerTest, ADeletedStencilAlwaysLeavesTheList) {
  CFrisketWidget* a = AddKind(1);
  CFrisketWidget* b = AddKind(2, {300, 300});
  ASSERT_TRUE(a && b);
  a->DetachFromParent();
  ASSERT_EQ(manager->GetFrisketCount(), 1);
  EXPECT_EQ(manager->GetFrisketAt(0), b);
  // The messages after it read only live stencils.
  uint32_t count = 0;
  manager->HandleMessage(kMsgFrisketCount, 0, reinterpret_cast<uint64_t>(&count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketWindowResized, 0, 0, 1), 0);
}

// The stencil map at zoom 0.5 is rendered from the masks; hidden and ruler-only stencils add
// nothing.
TEST_F(FrisketManagerTest, OnlyVisibleMaskStencilsFeedTheStencilMap) {
  canvas->SetZoom(0.5f);
  CImage16* map = canvas->GetSelectionMask();
  ASSERT_NE(map, nullptr);
  IPoint at{600, 400};
  CFrisketWidget* s =
      manager->AddFrisket(MakeMask(100, 100, [](int, int) { return 255; }), 0, 0, at, gCString());
  ASSERT_NE(s, nullptr);
  auto low = [&](int32_t x, int32_t y) {
    CImNav16 nav(map);
    return nav.IsLocked() ? nav.Row(y)[x] & 0xFF : -1;
  };
  IRect bounds;
  s->GetCanvasBounds(bounds);
  ASSERT_TRUE(RectHasArea(bounds));
  const int32_t cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
  EXPECT_GT(low(cx, cy), 200);
  EXPECT_EQ(canvas->GetStencilMaskOn(), 1u);
  ASSERT_EQ(s->Show(0, 0, 0), kStatusOk);
  EXPECT_EQ(low(cx, cy), 0);
  EXPECT_EQ(canvas->GetStencilMaskOn(), 0u);
  ASSERT_EQ(s->Show(1, 0, 0), kStatusOk);
  EXPECT_GT(low(cx, cy), 200);
  EXPECT_EQ(Set(kMsgFrisketMode, s, 0, 2), 0);
  EXPECT_EQ(low(cx, cy), 0);
}

// A horizontal band of window rows [top, top + 65) written into the ruler map.
void PaintBand(CImage8* map, int32_t top) {
  CImNav8 nav(map);
  ASSERT_TRUE(nav.IsLocked());
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = y >= top && y < top + 65 ? 255 : 0;
}

TEST_F(FrisketManagerTest, APenDownInsideABandGoesToItsNearerEdge) {
  ASSERT_EQ(manager->UpdateRulerMap({}, {}), kStatusOk);
  ASSERT_NE(manager->GetRulerMap(), nullptr);
  PaintBand(manager->GetRulerMap(), 300);
  // Window (400.5, 310.5): the view rectangle starts at (100, 100), zoom 1.
  FPoint p{300.0f, 210.0f};
  manager->SnapToRuler(p, 0);
  // Row 299 is the nearest outside row, not 365: its fraction with 255 below is
  // 1 - (255 - 128) / 256, so the edge lies at window 299.50390625, canvas 199.00390625.
  EXPECT_NEAR(p.x, 300.0f, 1e-3f);
  EXPECT_NEAR(p.y, 199.00390625f, 1e-3f);
  EXPECT_NEAR(manager->GetRulerPoints()[0].y, 299.50390625f, 1e-3f);
  ASSERT_EQ(manager->GetRulerPoints().Count(), 1);
  // Outside every band: nothing moves.
  FPoint free{300.0f, 100.0f};
  manager->SnapToRuler(free, 2);
  EXPECT_EQ(free, (FPoint{300.0f, 100.0f}));
  EXPECT_EQ(manager->GetRulerPoints().Count(), 3);
  // Following needs a copy that snapped first.
  gCArray<FPoint> out;
  EXPECT_EQ(manager->FollowRuler(p, out, 7), kStatusBadParameter);
}

TEST_F(FrisketManagerTest, FollowingSlidesAlongTheEdgeAndReleasesWhenPulledAway) {
  ASSERT_EQ(manager->UpdateRulerMap({}, {}), kStatusOk);
  PaintBand(manager->GetRulerMap(), 300);
  FPoint p{300.0f, 210.0f};
  manager->SnapToRuler(p, 0);
  // Along the edge by 10 pixels: one point a pixel.
  gCArray<FPoint> out;
  ASSERT_EQ(manager->FollowRuler({p.x + 10.0f, p.y}, out, 0), kStatusOk);
  EXPECT_EQ(out.Count(), 10);
  for (const FPoint& q : out) EXPECT_NEAR(q.y, p.y, 0.01f);
  EXPECT_NEAR(out[out.Count() - 1].x, p.x + 10.0f, 0.01f);
  // Pulled 40 pixels up, away from the band: released within two moves.
  int released = -1;
  for (int move = 0; move < 2 && released < 0; ++move) {
    gCArray<FPoint> step;
    const FPoint away{p.x + 10.0f, p.y - 40.0f - static_cast<float>(move)};
    ASSERT_EQ(manager->FollowRuler(away, step, 0), kStatusOk);
    ASSERT_GE(step.Count(), 1);
    if (step[step.Count() - 1] == away) released = move;
  }
  EXPECT_GE(released, 0);
}

TEST_F(FrisketManagerTest, HeldBackPaintReturnsByTheCoverage) {
  auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
  ASSERT_NE(layer, nullptr);
  CPaintCellMap saved(canvas->GetWidth(), canvas->GetHeight());
  ASSERT_TRUE(saved.IsSized());
  CPaintCellMap::CPaintCellTile* now = layer->Cells().GetTile(0, 0);
  CPaintCellMap::CPaintCellTile* before = saved.GetTile(0, 0);
  ASSERT_TRUE(now && before);
  const PaintCell painted{0xFFFF0000u, 400, 0, 0};
  const PaintCell old{0xFF0000FFu, 0, 0, 0};
  struct Row {
    int32_t x;
    uint16_t map;
    uint32_t wantAlphaRed;  // the red byte after the mix
  };
  // Red over blue: the red byte falls by the weight 255 - keep.
  const Row rows[] = {{1, 0x0000, 255}, {2, 0x00FF, 0}, {3, 0xFF00, 0}, {4, 0x0080, 127}};
  {
    CImNav16 nav(canvas->GetSelectionMask());
    ASSERT_TRUE(nav.IsLocked());
    for (const Row& row : rows) {
      now->cells[row.x] = painted;
      before->cells[row.x] = old;
      nav.Row(0)[row.x] = row.map;
    }
  }
  canvas->SetStencilMaskOn(1);
  canvas->SetSavedCells(&saved);
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketSettlePaint, 0, 0, 1), 0);
  for (const Row& row : rows) {
    const uint32_t red = (now->cells[row.x].colour >> 16) & 0xFF;
    EXPECT_NEAR(static_cast<double>(red), static_cast<double>(row.wantAlphaRed), 1.0) << row.x;
  }
  EXPECT_EQ(now->cells[2], old);  // a full stencil restores the old cell exactly
  EXPECT_EQ(now->cells[3], old);  // so does a fully masked selection
  EXPECT_EQ(now->cells[1], painted);
  EXPECT_FALSE(saved.HasTile(0));  // the saved cells are released
  canvas->SetSavedCells(nullptr);
}

TEST_F(FrisketManagerTest, StencilsFollowACanvasResize) {
  CFrisketWidget* s = AddKind(1);
  ASSERT_NE(s, nullptr);
  s->SetLocation({40.0f, -20.0f});
  s->SetPinOffset({5.0f, 6.0f});
  const float scale = s->GetScale();
  // Extended by 100 on the right only: 50 to the left, over the same pixels.
  CanvasResizeRequest extend;
  extend.width = 1100;
  extend.height = 600;
  manager->HandleMessage(kMsgFrisketCanvasResized, 0, reinterpret_cast<uint64_t>(&extend), 1);
  EXPECT_EQ(s->GetLocation(), (FPoint{-10.0f, -20.0f}));
  EXPECT_FLOAT_EQ(s->GetScale(), scale);
  // Doubled by resampling: scale, pin offset and location double.
  CanvasResizeRequest doubled;
  doubled.width = 2000;
  doubled.height = 1200;
  doubled.mode = 1;
  manager->HandleMessage(kMsgFrisketCanvasResized, 0, reinterpret_cast<uint64_t>(&doubled), 1);
  EXPECT_EQ(s->GetLocation(), (FPoint{-20.0f, -40.0f}));
  EXPECT_EQ(s->GetPinOffset(), (FPoint{10.0f, 12.0f}));
  EXPECT_FLOAT_EQ(s->GetScale(), scale * 2.0f);
}

// Resampled to twice the width and three times the height: the location follows each axis,
// while the stencil and its pin offset scale by the width's factor alone, as the stencil keeps
// its own proportions.
TEST_F(FrisketManagerTest, AResampleOfTwoFactorsScalesThePinByTheWidthsOnBothAxes) {
  CFrisketWidget* s = AddKind(1);
  ASSERT_NE(s, nullptr);
  s->SetLocation({40.0f, -20.0f});
  s->SetPinOffset({5.0f, 6.0f});
  const float scale = s->GetScale();
  CanvasResizeRequest resampled;
  resampled.width = 2000;
  resampled.height = 1800;
  resampled.mode = 1;
  manager->HandleMessage(kMsgFrisketCanvasResized, 0, reinterpret_cast<uint64_t>(&resampled), 1);
  EXPECT_EQ(s->GetLocation(), (FPoint{80.0f, -60.0f}));
  EXPECT_EQ(s->GetPinOffset(), (FPoint{10.0f, 12.0f}));
  EXPECT_FLOAT_EQ(s->GetScale(), scale * 2.0f);
}

TEST_F(FrisketManagerTest, TheToolHooksSnapOnTheManagersCanvasOnly) {
  StencilToolHooks* hooks = TheStencilToolHooks();
  EXPECT_EQ(hooks->GetManager(), manager.get());
  ASSERT_EQ(manager->UpdateRulerMap({}, {}), kStatusOk);
  PaintBand(manager->GetRulerMap(), 300);
  PenState pen;
  pen.x = 300.0f;
  pen.y = 210.0f;
  hooks->SnapToRuler(canvas.get(), &pen, 0);
  EXPECT_NEAR(pen.y, 199.00390625f, 1e-3f);
  gCArray<FPoint> walk;
  PenState along = pen;
  along.x += 5.0f;
  ASSERT_EQ(hooks->SnapToStencilEdge(canvas.get(), along, 0, &walk), kStatusOk);
  EXPECT_EQ(walk.Count(), 5);
  // Another canvas is not the manager's: the sample stays.
  CCanvas other;
  PenState still = pen;
  still.y = 210.0f;
  hooks->SnapToRuler(&other, &still, 0);
  EXPECT_EQ(still.y, 210.0f);
  manager.reset();
  EXPECT_EQ(hooks->GetManager(), nullptr);
  manager = std::make_unique<CKV3FrisketManager>();
}

// Every allocation of an addition failing in turn: a stencil either lands on the list and in
// the container, or in neither, and the container never keeps a deleted child.
TEST_F(FrisketManagerTest, AFailedAdditionLeavesListAndContainerAlike) {
  int failures = 0;
  for (uint64_t nth = 1; nth < 2000; ++nth) {
    CFrisketWidget* s = nullptr;
    uint64_t attempts = 0;
    {
      ScopedAllocFailure fail(nth);
      s = AddKind(1);
      attempts = fail.Attempts();
    }
    failures += s == nullptr ? 1 : 0;
    ASSERT_EQ(container->GetChildCount(), manager->GetFrisketCount()) << nth;
    for (int32_t i = 0; i < manager->GetFrisketCount(); ++i)
      ASSERT_EQ(manager->GetFrisketAt(i)->GetParent(), container) << nth;
    if (attempts < nth) break;  // the addition no longer reaches the failing allocation
  }
  EXPECT_GT(failures, 0);
  // What is left still answers the messages that read every stencil.
  EXPECT_EQ(manager->HandleMessage(kMsgFrisketWindowResized, 0, 0, 1), 0);
  manager->HandleMessage(kMsgFrisketRemove, 0, 0, 1);
  EXPECT_EQ(container->GetChildCount(), 0);
}

// Three stencils written as the painting file stores them (tag, then body) and read back one
// block at a time: a bitmap, a hidden bitmap and a ruler.
TEST_F(FrisketManagerTest, StencilBlocksComeBackThroughTheRecordsMessage) {
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
  IPoint at{500, 300};
  CFrisketWidget* a = manager->AddFrisket(MakeMask(64, 32, [](int x, int) { return x * 4; }), 0, 0,
                                          at, gCString(u"Leaf"));
  CFrisketWidget* b =
      manager->AddFrisket(MakeMask(40, 40, [](int, int) { return 200; }), 0, 1, at, gCString());
  CFrisketWidget* c = AddKind(1);
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(b->Show(0, 0, 0), kStatusOk);
  ASSERT_EQ(Set(kMsgFrisketRotation, c, 0.3f), 0);
  std::vector<std::unique_ptr<gCMemFile>> blocks;
  uint32_t count = 0;
  manager->HandleMessage(kMsgFrisketCount, 0, reinterpret_cast<uint64_t>(&count), 0);
  ASSERT_EQ(count, 3u);
  for (int32_t i = 0; i < 3; ++i) {
    FrisketLookup lookup{i, nullptr};
    manager->HandleMessage(kMsgFrisketAt, 0, reinterpret_cast<uint64_t>(&lookup), 0);
    ASSERT_NE(lookup.stencil, nullptr);
    auto file = std::make_unique<gCMemFile>();
    ASSERT_EQ(file->WriteUInt32(0xFF003800u), 0);
    ASSERT_EQ(lookup.stencil->Write(*file, 1), 0);
    blocks.push_back(std::move(file));
  }
  const float rotation = c->GetRotation();
  const FPoint location = a->GetLocation();
  manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
  ASSERT_EQ(manager->GetFrisketCount(), 0);
  for (auto& file : blocks) {
    ASSERT_EQ(file->Rewind(), 0);
    EXPECT_EQ(manager->HandleMessage(kMsgFrisketLoadRecords, reinterpret_cast<uint64_t>(file.get()),
                                     static_cast<uint64_t>(file->GetLength()), 1),
              0);
  }
  ASSERT_EQ(manager->GetFrisketCount(), 3);
  CFrisketWidget* a2 = manager->GetFrisketAt(0);
  CFrisketWidget* b2 = manager->GetFrisketAt(1);
  CFrisketWidget* c2 = manager->GetFrisketAt(2);
  EXPECT_EQ(a2->GetKind(), FrisketKind::kBitmap);
  EXPECT_EQ(a2->GetName(), gCString(u"Leaf"));
  EXPECT_EQ(a2->GetLocation(), location);
  EXPECT_EQ(a2->IsVisible(), 1u);
  EXPECT_EQ(b2->IsVisible(), 0u);
  EXPECT_EQ(b2->GetMode(), 1u);
  EXPECT_EQ(c2->GetKind(), FrisketKind::kRuler);
  EXPECT_FLOAT_EQ(c2->GetRotation(), rotation);
  EXPECT_EQ(container->GetChildCount(), 3);
  // A damaged block is refused and leaves nothing behind.
  gCMemFile damaged;
  ASSERT_EQ(damaged.WriteUInt32(0xFF003800u), 0);
  ASSERT_EQ(damaged.WriteUInt32(0xFF003801u), 0);
  ASSERT_EQ(damaged.Rewind(), 0);
  EXPECT_NE(manager->HandleMessage(kMsgFrisketLoadRecords, reinterpret_cast<uint64_t>(&damaged),
                                   static_cast<uint64_t>(damaged.GetLength()), 1),
            0);
  EXPECT_EQ(manager->GetFrisketCount(), 3);
  EXPECT_EQ(container->GetChildCount(), 3);
}

// The ruler map from real stencils as drawn: a mode-1 bitmap feeds it and attracts a pen
// pressed on it to its nearest outside pixel; a mode-0 one neither.
TEST_F(FrisketManagerTest, ABitmapInModeOneAttractsAndModeZeroDoesNot) {
  IPoint at{600, 400};
  CFrisketWidget* s =
      manager->AddFrisket(MakeMask(120, 120, [](int, int) { return 255; }), 0, 1, at, gCString());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Set(kMsgFrisketScale, s, 1.0f), 0);
  ASSERT_NE(manager->GetRulerMap(), nullptr);
  const IRect w = s->GetContentBounds();
  ASSERT_TRUE(RectHasArea(w));
  auto value = [&](int32_t x, int32_t y) {
    CImNav8 nav(manager->GetRulerMap());
    return nav.IsLocked() ? nav.Row(y)[x] : -1;
  };
  const int32_t cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2;
  EXPECT_GE(value(cx, cy), 128);
  EXPECT_EQ(manager->GetRulerEdgePresent(), 1u);
  // Pressed 10 pixels inside its left edge: out to the left, on the same row.
  FPoint pen =
      canvas->ViewToCanvas(FPoint{static_cast<float>(w.left + 10), static_cast<float>(cy)});
  const FPoint pressed = pen;
  manager->SnapToRuler(pen, 0);
  EXPECT_LT(pen.x, pressed.x - 5.0f);
  EXPECT_NEAR(pen.y, pressed.y, 1.0f);
  // Mode 0: the map empties there and nothing snaps.
  ASSERT_EQ(Set(kMsgFrisketMode, s, 0, 0), 0);
  EXPECT_EQ(value(cx, cy), 0);
  EXPECT_EQ(manager->GetRulerEdgePresent(), 0u);
  FPoint still = pressed;
  manager->SnapToRuler(still, 0);
  EXPECT_EQ(still, pressed);
}

// A stencil whose map update fails as it goes still leaves the list: nothing afterwards reads
// the deleted stencil.
TEST_F(FrisketManagerTest, ARemovalWhoseMapUpdateFailsStillTakesTheStencilOff) {
  canvas->SetZoom(0.5f);
  IPoint at{600, 400};
  CFrisketWidget* a =
      manager->AddFrisket(MakeMask(50, 50, [](int, int) { return 255; }), 0, 0, at, gCString());
  CFrisketWidget* b = AddKind(1, {300, 300});
  ASSERT_TRUE(a && b);
  // The stencil map without pixels: every rebuild of it fails.
  canvas->GetSelectionMask()->Free();
  EXPECT_NE(manager->UpdateStencilMap({0, 0, 10, 10}, {0, 0, 10, 10}), kStatusOk);
  a->DetachFromParent();
  EXPECT_EQ(manager->GetRemovalMapFailures(), 1u);
  ASSERT_EQ(manager->GetFrisketCount(), 1);
  EXPECT_EQ(manager->GetFrisketAt(0), b);
  EXPECT_EQ(manager->IndexOfFrisket(a), -1);
  uint32_t count = 0;
  manager->HandleMessage(kMsgFrisketCount, 0, reinterpret_cast<uint64_t>(&count), 0);
  EXPECT_EQ(count, 1u);
  (void)manager->HandleMessage(kMsgFrisketWindowResized, 0, 0, 1);
  FPoint p{10.0f, 10.0f};
  manager->SnapToRuler(p, 0);
}

}  // namespace frisket_manager_test
