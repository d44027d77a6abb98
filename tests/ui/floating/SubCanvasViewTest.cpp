// The canvas view pane over the real engine: opening on the painting, following its changed
// rectangles and replaced display image, its menu and records, and painting the painting
// through it with the painting's journal, layer checks and grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceTestTools.h"
#include "ReferenceWorld.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CSubCanvasReference.h"
#include "ui/floating/references/ReferenceRecords.h"
#include "ui/floating/references/ReferenceToolHooks.h"

namespace {

// Lays one cell under each sample and reports it, as the brushes do.
class ViewDabTool final : public CToolBase {
 public:
  ViewDabTool() { toolId_ = kToolOilPaint; }
  void SetToolId(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState* pen) override {
    points.push_back({pen->x, pen->y});
    externalAtDown = GetExternalSample();
    return kStatusOk;
  }
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    points.push_back({pen->x, pen->y});
    externalAtMove = GetExternalSample();
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    const IRect dab{x, y, x + 1, y + 1};
    const gCStatus saved = canvas->UndoSaveTilesInRect(static_cast<CLayer*>(target->layer), dab);
    if (saved != kStatusOk) return saved;
    target->cells->MoveTo(x, y);
    if (PaintCell* cell = target->cells->Step(true)) {
      cell->colour = 0xFF3060C0u;
      cell->amount = 200;
    }
    canvas->MarkDirtyRect(dab);
    IRect changed{x, y, x, y};
    return canvas->RefreshRect(&changed, 0);
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override {
    ++ups;
    return kStatusOk;
  }
  gCStatus Hover(CCanvas*, PenState*) override {
    ++hovers;
    return kStatusOk;
  }
  std::vector<FPoint> points;
  uint32_t externalAtDown = 9;
  uint32_t externalAtMove = 9;
  int ups = 0;
  int hovers = 0;
};

// The engine as the panes reach it: every message noted, then the real backbone's answer.
class ViewEngineTap final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back(id);
    return engine != nullptr ? engine->HandleMessage(id, a, b, flag) : 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (uint32_t h : heard) n += h == id ? 1 : 0;
    return n;
  }
  gCCmdTarget* engine = nullptr;
  std::vector<uint32_t> heard;
};

// The interface's side: the refusals a press may meet, answered with `answer`.
class ViewUiTap final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t, int32_t) override {
    heard.push_back(id);
    return id == kMsgLayerLocked || id == kMsgPaintRefusedHidden || id == kMsgPaintRefusedBarred
               ? answer
               : 0;
  }
  std::vector<uint32_t> heard;
  int64_t answer = 31;
};

class SubCanvasViewTest : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    reftools::StartBackbone(&backbone_, &canvasView_);
    tap_.engine = backbone_.get();
    SetEngineCommandTarget(&tap_);
    SetUICommandTarget(&uiTap_);
    CKV3ReferenceManager::SetKindMaker(&MakeReferenceKind);
    notices_.manager = manager_.get();
    SetCanvasReferenceNotices(&notices_);
  }
  void TearDown() override {
    SetCanvasReferenceNotices(DefaultCanvasReferenceNotices());
    manager_.reset();
    CKV3ReferenceManager::SetKindMaker(nullptr);
    SetUICommandTarget(nullptr);
    ReferenceWorld::TearDown();
    SetEngineCommandTarget(nullptr);
    backbone_.reset();
  }
  void NewPainting(uint32_t w, uint32_t h) {
    CProjectInfo painting(w, h, gCString(u"view test"), gCString(), nullptr);
    ASSERT_EQ(backbone_->HandleMessage(engine_msg::kNewPainting, 0,
                                       reinterpret_cast<uint64_t>(&painting), 1),
              0);
    Canvas()->SetCurrentTool(&tool_);
  }
  CCanvas* Canvas() const { return backbone_->GetCanvas(); }
  CSubCanvasReference* AddView() {
    EXPECT_EQ(manager_->NewSubCanvasReference(), kStatusOk);
    return dynamic_cast<CSubCanvasReference*>(manager_->At(manager_->Count() - 1));
  }
  uint32_t CellAt(int32_t x, int32_t y) {
    auto* layer = dynamic_cast<CLayer*>(Canvas()->GetCurrentLayer());
    const PaintCell* cell = layer != nullptr ? layer->Cells().PeekCell(x, y) : nullptr;
    return cell != nullptr && cell->amount != 0 ? cell->colour : 0u;
  }
  // The card point that shows the canvas point, at the view's zoom and pan.
  static IPoint CardPoint(CSubCanvasReference* view, FPoint canvas) {
    const FPoint f = view->MapImagePointToFrame(canvas);
    return {static_cast<int32_t>(std::lround(f.x)), static_cast<int32_t>(std::lround(f.y))};
  }
  static gCStatus Press(CSubCanvasReference* view, FPoint at) {
    CWidget* handled = nullptr;
    return CSubCanvasReference::OnViewImageLeftDown(static_cast<CKV2Reference*>(view),
                                                    view->GetCard(), handled, CardPoint(view, at));
  }
  static gCStatus Move(CSubCanvasReference* view, FPoint at) {
    CWidget* handled = nullptr;
    return CSubCanvasReference::OnViewImageMouseMove(static_cast<CKV2Reference*>(view),
                                                     view->GetCard(), handled, CardPoint(view, at));
  }
  static gCStatus Release(CSubCanvasReference* view, FPoint at) {
    CWidget* handled = nullptr;
    return CSubCanvasReference::OnViewImageLeftUp(static_cast<CKV2Reference*>(view),
                                                  view->GetCard(), handled, CardPoint(view, at));
  }
  int32_t CanUndo() {
    int32_t can = 0;
    (void)backbone_->HandleMessage(view_ids::kCanUndo, 0, reinterpret_cast<uint64_t>(&can), 0);
    return can;
  }

  std::unique_ptr<CDWXBackbone> backbone_;
  CWidget canvasView_;
  ViewEngineTap tap_;
  ViewUiTap uiTap_;
  reftools::ManagerNotices notices_;
  ViewDabTool tool_;
  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
};

TEST_F(SubCanvasViewTest, ANewViewShowsThePaintingFittedInto320AtItsTilt) {
  struct Case {
    uint32_t w, h;
    int32_t shownW, shownH;
  } cases[] = {{800, 600, 320, 240}, {300, 200, 300, 200}, {500, 1000, 160, 320}};
  for (const Case& c : cases) {
    NewPainting(c.w, c.h);
    CSubCanvasReference* view = AddView();
    ASSERT_NE(view, nullptr) << c.w;
    EXPECT_EQ(view->GetKind(), 2);
    EXPECT_EQ(view->GetKindId(), 100915);
    EXPECT_EQ(view->GetRecordTag(), 0xFF0035D0u);
    EXPECT_EQ(view->GetCanvas(), Canvas());
    EXPECT_EQ(view->GetImage(), Canvas()->GetDisplayImage()) << "never a copy";
    EXPECT_EQ(view->GetScrapCanvas(), nullptr);
    EXPECT_EQ(view->GetDisplaySize().x, c.shownW) << c.w;
    EXPECT_EQ(view->GetDisplaySize().y, c.shownH) << c.w;
    EXPECT_EQ(std::bit_cast<uint32_t>(view->GetRotation()), 0xBD365AC0u);
    EXPECT_NE(view->FindControl(view_ids::kMenuButton), nullptr);
    EXPECT_EQ(view->FindControl(scrap_ids::kUndoButton), nullptr);
    // The tools' questions: a view is kind 2 and paints on the painting's canvas.
    EXPECT_EQ(TheReferenceToolHooks()->ReferenceKind(view), 2);
    EXPECT_EQ(TheReferenceToolHooks()->ReferenceCanvas(view), Canvas());
    EXPECT_EQ(manager_->DeleteReference(view), kStatusOk);
  }
}

TEST_F(SubCanvasViewTest, WithoutAPaintingCanvasNoViewOpens) {
  SetEngineCommandTarget(&engine_);  // answers no canvas
  EXPECT_EQ(manager_->NewSubCanvasReference(), kStatusBadParameter);
  EXPECT_EQ(manager_->Count(), 0);
}

TEST_F(SubCanvasViewTest, ReportsCollectIntoOneUnionDrawnAtAFlush) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  // Another canvas's reports (a scrap's, a preview's) never reach the view.
  CCanvas other;
  EXPECT_EQ(view->OnCanvasDirty(&other, {1, 1, 5, 5}, 0), kStatusOk);
  EXPECT_EQ(view->GetPending().right, 0);
  struct Step {
    IRect rect;
    uint32_t flag;
    IRect pending;
  } steps[] = {
      {{10, 20, 30, 40}, 0, {10, 20, 30, 40}},
      {{5, 25, 12, 60}, 0, {5, 20, 30, 60}},
      {{100, 0, 101, 1}, 1, {0, 0, 0, 0}},
      {{7, 8, 9, 10}, 0, {7, 8, 9, 10}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(view->OnCanvasDirty(Canvas(), s.rect, s.flag), kStatusOk);
    const IRect& p = view->GetPending();
    EXPECT_EQ(p.left, s.pending.left);
    EXPECT_EQ(p.top, s.pending.top);
    EXPECT_EQ(p.right, s.pending.right);
    EXPECT_EQ(p.bottom, s.pending.bottom);
  }
  // The end of a stroke on the canvas (its notice carries -1) flushes and tells the listeners.
  const int told = tap_.Count(reference_messages::kViewChanged);
  (void)view->HandleMessage(kMsgLayerChanged, static_cast<uint64_t>(-1), 0, 0);
  EXPECT_EQ(view->GetPending().right, 0);
  EXPECT_EQ(tap_.Count(reference_messages::kViewChanged), told + 1);
  // An applied journal step flushes; a full redraw draws the whole canvas and tells again.
  (void)view->OnCanvasDirty(Canvas(), {1, 2, 3, 4}, 0);
  (void)view->HandleMessage(view_ids::kJournalStepApplied, 0, 0, 0);
  EXPECT_EQ(view->GetPending().right, 0);
  (void)view->HandleMessage(view_ids::kFullRedraw, 0, 0, 0);
  EXPECT_EQ(view->GetPending().right, 0);
  EXPECT_EQ(tap_.Count(reference_messages::kViewChanged), told + 2);
}

TEST_F(SubCanvasViewTest, AReplacedDisplayImageRefitsTheViewAndResetsZoomAndPan) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  view->SetZoomAndPan(2.0f, {30.0f, 12.0f});
  ASSERT_EQ(Canvas()->SetSize(1000, 500), kStatusOk);
  const int told = tap_.Count(reference_messages::kViewChanged);
  EXPECT_EQ(manager_->NotifyCanvasChanged(Canvas()), kStatusOk);
  EXPECT_EQ(view->GetImage(), Canvas()->GetDisplayImage());
  EXPECT_EQ(view->GetDisplaySize().x, 320);
  EXPECT_EQ(view->GetDisplaySize().y, 160);
  EXPECT_FLOAT_EQ(view->GetZoom(), 1.0f);
  EXPECT_FLOAT_EQ(view->GetPanOffset().x, 0.0f);
  EXPECT_EQ(tap_.Count(reference_messages::kViewChanged), told + 1);
  // Another canvas's change is not the view's.
  CCanvas other;
  EXPECT_EQ(view->OnCanvasChanged(&other), kStatusOk);
  EXPECT_EQ(view->GetImage(), Canvas()->GetDisplayImage());
}

TEST_F(SubCanvasViewTest, AStrokeThroughTheViewIsOnePaintingStepUndoneByUndo) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(CanUndo(), 0);
  const int32_t depth = CBackdrop::GetCaptureDepth();
  ASSERT_EQ(Press(view, {100.0f, 80.0f}), kStatusOk);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth + 1);
  EXPECT_TRUE(view->HoldsCapture());
  EXPECT_EQ(Move(view, {140.0f, 80.0f}), kStatusOk);
  // The stroke's unflagged reports wait in one rectangle; the view's own release draws it.
  EXPECT_LT(view->GetPending().left, view->GetPending().right);
  EXPECT_EQ(Release(view, {140.0f, 80.0f}), kStatusOk);
  EXPECT_EQ(view->GetPending().right, 0);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth);
  EXPECT_FALSE(view->HoldsCapture());
  EXPECT_EQ(tool_.ups, 1);
  // The tool read no samples of its own while the view fed them, and has its flag back.
  EXPECT_EQ(tool_.externalAtDown, 1u);
  EXPECT_EQ(tool_.externalAtMove, 1u);
  EXPECT_EQ(tool_.GetExternalSample(), 0u);
  // Picture pixels are canvas pixels (within the view's scale's rounding).
  EXPECT_NE(CellAt(static_cast<int32_t>(tool_.points.back().x),
                   static_cast<int32_t>(tool_.points.back().y)),
            0u);
  EXPECT_NEAR(tool_.points.back().x, 140.0f, 1.5f);
  EXPECT_NEAR(tool_.points.back().y, 80.0f, 1.5f);
  EXPECT_EQ(CanUndo(), 1);
  EXPECT_EQ(uiTap_.heard.front() == kMsgStrokeBegins ||
                std::count(uiTap_.heard.begin(), uiTap_.heard.end(), kMsgStrokeBegins) == 1,
            true);
  ASSERT_EQ(backbone_->HandleMessage(0xFF000007u, 0, 0, 1), 0);
  EXPECT_EQ(CellAt(static_cast<int32_t>(tool_.points.back().x),
                   static_cast<int32_t>(tool_.points.back().y)),
            0u);
  EXPECT_EQ(CanUndo(), 0) << "the whole stroke was one step";
}

TEST_F(SubCanvasViewTest, StrokePointsSnapToThePaintingsGrid) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  CanvasGridSettings& grid = Canvas()->GetGridSettings();
  grid.visible = 1;
  grid.snap = 1;
  grid.cellSize = 50;
  ASSERT_EQ(Press(view, {104.0f, 93.0f}), kStatusOk);
  ASSERT_EQ(Release(view, {104.0f, 93.0f}), kStatusOk);
  ASSERT_FALSE(tool_.points.empty());
  for (const FPoint& p : tool_.points) {
    FPoint snapped = p;
    SnapPointToGrid(grid, &snapped);
    EXPECT_FLOAT_EQ(p.x, snapped.x);
    EXPECT_FLOAT_EQ(p.y, snapped.y);
  }
  EXPECT_NE(tool_.points.front().x, 104.0f) << "the press itself was moved onto the grid";
}

TEST_F(SubCanvasViewTest, TheLayerChecksRefuseAsAPressOnTheCanvasDoes) {
  struct Case {
    const char* what;
    uint32_t message;
  } cases[] = {{"locked", kMsgLayerLocked},
               {"hidden", kMsgPaintRefusedHidden},
               {"barred", kMsgPaintRefusedBarred}};
  for (const Case& c : cases) {
    NewPainting(400, 300);
    CSubCanvasReference* view = AddView();
    ASSERT_NE(view, nullptr);
    CLayerBase* layer = Canvas()->GetCurrentLayer();
    ASSERT_NE(layer, nullptr);
    // A layer painted on before: a fresh one records its first stroke's type at any press.
    layer->SetFresh(0);
    if (c.message == kMsgLayerLocked) layer->SetPaintLocked(1);
    if (c.message == kMsgPaintRefusedHidden) layer->effectiveVisible = 0;
    if (c.message == kMsgPaintRefusedBarred) Canvas()->SetPaintingBarred(1);
    uiTap_.heard.clear();
    EXPECT_EQ(view->PenDown({50.0f, 50.0f}), 31u) << c.what;
    EXPECT_EQ(std::count(uiTap_.heard.begin(), uiTap_.heard.end(), c.message), 1) << c.what;
    EXPECT_EQ(Canvas()->GetStrokeActive(), 0u) << c.what;
    EXPECT_EQ(CanUndo(), 0) << c.what << ": nothing recorded";
    EXPECT_TRUE(tool_.points.empty()) << c.what;
    Canvas()->SetPaintingBarred(0);
    EXPECT_EQ(manager_->DeleteReference(view), kStatusOk);
  }
}

TEST_F(SubCanvasViewTest, APressWhileTheCanvasStrokesIsSwallowed) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  Canvas()->SetStrokeActive(1);
  EXPECT_EQ(view->PenDown({50.0f, 50.0f}), kStatusOk);
  EXPECT_TRUE(tool_.points.empty());
  EXPECT_FALSE(view->HoldsCapture());
  // Nor does the view end or hover someone else's stroke.
  EXPECT_EQ(view->PenUp({50.0f, 50.0f}), kStatusOk);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 1u);
  Canvas()->SetStrokeActive(0);
}

TEST_F(SubCanvasViewTest, DeletingAViewMidStrokeEndsTheStrokeFirst) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Press(view, {60.0f, 60.0f}), kStatusOk);
  ASSERT_EQ(Canvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(manager_->DeleteReference(view), kStatusOk);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
  EXPECT_EQ(Canvas()->GetStrokeTool(), nullptr);
  EXPECT_EQ(tool_.ups, 1);
}

TEST_F(SubCanvasViewTest, TheMenusUndoAndRedoRunOnlyWhenAStepIsThere) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ui_.commands.clear();
  EXPECT_EQ(view->OnMenuCommand(view_ids::kMenu, scrap_ids::kUndo), 0);
  EXPECT_EQ(view->OnMenuCommand(view_ids::kMenu, scrap_ids::kRedo), 0);
  EXPECT_TRUE(ui_.commands.empty());
  ASSERT_EQ(Press(view, {30.0f, 30.0f}), kStatusOk);
  ASSERT_EQ(Release(view, {31.0f, 30.0f}), kStatusOk);
  EXPECT_EQ(view->OnMenuCommand(view_ids::kMenu, scrap_ids::kUndo), 0);
  EXPECT_EQ(view->OnMenuCommand(view_ids::kMenu, scrap_ids::kRedo), 0);
  EXPECT_EQ(ui_.commands, std::vector<uint32_t>{view_ids::kUndoCommand});
  // Another menu's command of the same number is not the view's.
  EXPECT_EQ(view->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kUndo), 0);
  EXPECT_EQ(ui_.commands.size(), 1u);
}

TEST_F(SubCanvasViewTest, ASavedViewReopensInPlaceOnTheReopenedPainting) {
  NewPainting(600, 400);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->SetTransform({240, 160}, 1.75f, 0.2f, {22.0f, -9.0f}), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(view->WriteContainer(&file), kStatusOk);
  uint64_t end = 0;
  ASSERT_EQ(file.GetPosition(&end), kStatusOk);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  uint32_t tag = 0;
  ASSERT_EQ(file.ReadUInt32(&tag), kStatusOk);
  EXPECT_EQ(tag, 0xFF0035D0u);
  // A painting opened again: a new canvas size, the view bound to it.
  NewPainting(500, 500);
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadView,
                                    reinterpret_cast<uint64_t>(&file), end - 12, 1),
            0);
  auto* read = dynamic_cast<CSubCanvasReference*>(manager_->At(manager_->Count() - 1));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read, view);
  EXPECT_EQ(read->GetCanvas(), Canvas());
  EXPECT_EQ(read->GetImage(), Canvas()->GetDisplayImage());
  EXPECT_FLOAT_EQ(read->GetZoom(), 1.75f);
  EXPECT_FLOAT_EQ(read->GetRotation(), 0.2f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().x, 22.0f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().y, -9.0f);
}

}  // namespace

namespace {

// The symmetry routers and the tracing image as a view's stroke meets them, in order.
class ViewRouteLog final : public CanvasPenHost, public CanvasTracingHost {
 public:
  bool SymmetryOn() override { return symmetry; }
  void RoutePenDown(CCanvas*, StrokeTarget*, PenState* pen) override {
    calls.push_back({'D', pen->x, pen->y});
  }
  void RoutePenMove(CCanvas*, StrokeTarget*, PenState* pen) override {
    calls.push_back({'M', pen->x, pen->y});
  }
  gCStatus RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                      PenState* pen) override {
    calls.push_back({'U', pen->x, pen->y});
    return tool->PenUp(canvas, target, pen);
  }
  void RouteHover(CCanvas*, PenState*) override {}
  void RebuildClones(uint32_t) override {}
  void ShowStraightLine(const FPoint&, const FPoint&, uint32_t) override {}
  gCStatus AnimateTextCaret(CLayerBase*) override { return kStatusOk; }
  void UpdateSelectionOutline() override {}
  uint32_t GetScriptState() override { return 0; }
  void TakePenPress(const FPoint&, const PenState&, uint32_t) override {}
  void TakePenSample(const PenState&, uint32_t, uint32_t) override {}
  int64_t OfferMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }
  gCStatus PickColour(const FPoint& point) override {
    calls.push_back({'T', point.x, point.y});
    return pickAnswer;
  }
  bool HasTracingImage() override { return true; }
  void DrawOverlay(const IRect&, const CImNav&) override {}
  void DrawOverlayTransformed(const IRect&, const CImNav&) override {}
  struct Call {
    char what;
    float x, y;
  };
  std::vector<Call> calls;
  bool symmetry = true;
  gCStatus pickAnswer = kStatusOk;
};

class SubCanvasRoutesTest : public SubCanvasViewTest {
 protected:
  void SetUp() override {
    SubCanvasViewTest::SetUp();
    penBefore_ = GetCanvasPenHost();
    tracingBefore_ = GetCanvasTracingHost();
    SetCanvasPenHost(&log_);
    SetCanvasTracingHost(&log_);
  }
  void TearDown() override {
    SetCanvasPenHost(penBefore_ == DefaultCanvasPenHost() ? nullptr : penBefore_);
    SetCanvasTracingHost(tracingBefore_);
    SubCanvasViewTest::TearDown();
  }
  std::string Order() const {
    std::string s;
    for (const ViewRouteLog::Call& c : log_.calls) s += c.what;
    return s;
  }
  ViewRouteLog log_;
  CanvasPenHost* penBefore_ = nullptr;
  CanvasTracingHost* tracingBefore_ = nullptr;
};

TEST_F(SubCanvasRoutesTest, TheTracingColourComesFirstThenSymmetryBeforeTheToolAtEverySample) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->PenDown({40.4f, 50.6f}), kStatusOk);
  ASSERT_EQ(view->PenMove({60.0f, 52.0f}), kStatusOk);
  ASSERT_EQ(view->PenUp({61.0f, 52.0f}), kStatusOk);
  // The colour under the rounded press, then the mirrored press, the first move at once, the
  // move, and the release that ends the clones and the tool.
  EXPECT_EQ(Order(), "TDMMU");
  EXPECT_FLOAT_EQ(log_.calls[0].x, 40.0f);
  EXPECT_FLOAT_EQ(log_.calls[0].y, 51.0f);
  EXPECT_EQ(tool_.points.size(), 3u) << "the tool's own down and two moves";
  EXPECT_EQ(tool_.ups, 1);
  // Without symmetry the tool alone paints; the release still goes through the router, which
  // ends the tool.
  log_.calls.clear();
  log_.symmetry = false;
  ASSERT_EQ(view->PenDown({80.0f, 80.0f}), kStatusOk);
  ASSERT_EQ(view->PenUp({80.0f, 80.0f}), kStatusOk);
  EXPECT_EQ(Order(), "TU");
  // A colour pick that answers ends the press before anything is painted or recorded.
  log_.calls.clear();
  log_.pickAnswer = 44;
  const int32_t before = CanUndo();
  const size_t points = tool_.points.size();
  EXPECT_EQ(view->PenDown({90.0f, 90.0f}), 44u);
  EXPECT_EQ(Order(), "T");
  EXPECT_EQ(tool_.points.size(), points);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
  EXPECT_EQ(CanUndo(), before);
}

TEST_F(SubCanvasRoutesTest, APressDuringTheTemporaryDisplayOnlyEndsIt) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  MainBackdropViewValues().toggledMode = 1;
  EXPECT_EQ(view->PenDown({50.0f, 50.0f}), kStatusOk);
  EXPECT_EQ(MainBackdropViewValues().toggledMode, 0u);
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_TRUE(tool_.points.empty());
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
}

TEST_F(SubCanvasRoutesTest, HeartbeatSamplesComeMoreThan20MillisecondsApart) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->PenDown({50.0f, 50.0f}), kStatusOk);
  ASSERT_TRUE(view->HoldsCapture());
  const size_t atPress = tool_.points.size();
  struct Beat {
    uint32_t advanceMs;
    size_t samples;  // taken since the press
  } beats[] = {{25, 1}, {5, 1}, {10, 1}, {6, 2}, {20, 2}, {1, 3}};
  for (const Beat& b : beats) {
    plat::AdvanceManualClock(uint64_t{b.advanceMs} * 1000);
    ASSERT_EQ(CSubCanvasReference::OnViewImageHeartbeat(static_cast<CKV2Reference*>(view),
                                                        view->GetCard()),
              kStatusOk);
    EXPECT_EQ(tool_.points.size() - atPress, b.samples) << "after " << b.advanceMs << " ms";
  }
  ASSERT_EQ(view->PenUp({50.0f, 50.0f}), kStatusOk);
}

}  // namespace

namespace {

TEST_F(SubCanvasViewTest, AltWithTheCloneBrushSetsTheSourceOnTheViewAtThePoint) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  CCloneBrush clone;
  Canvas()->SetCurrentTool(&clone);
  backend_.InjectKey(plat::vk::Menu, true);
  plat::Message m;
  while (backend_.PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
  ASSERT_NE(GetApp()->IsAltDown(), 0u);
  ASSERT_EQ(view->PenDown({120.4f, 70.6f}), kStatusOk);
  EXPECT_EQ(view->PenUp({130.4f, 75.6f}), kStatusOk);
  backend_.InjectKey(plat::vk::Menu, false);
  while (backend_.PeekMessage(m)) CWinWindow::DispatchWindowMessage(m);
  EXPECT_EQ(clone.SourcePane(), static_cast<CKV2Reference*>(view));
  EXPECT_EQ(clone.GetSourcePoint().x, 130);
  EXPECT_EQ(clone.GetSourcePoint().y, 76);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
  Canvas()->SetCurrentTool(&tool_);
}

}  // namespace

namespace {

TEST_F(SubCanvasViewTest, APictureRecordInAViewsContainerIsSteppedOver) {
  NewPainting(300, 200);
  // A view container that also carries a picture, as a damaged or made-up file might.
  auto picture = refworld::MakePicture(40, 30);
  refrec::PlacementRecord placement;
  placement.id = 3;
  placement.display = {150, 100};
  placement.location = {0.3f, 0.3f};
  placement.zoom = 1.0f;
  gCMemFile file;
  ASSERT_EQ(refrec::WriteContainer(
                &file, refrec::kViewContainer, placement,
                [](void* p, gCStream* s) {
                  return refrec::WritePictureRecord(s, static_cast<CImage*>(p));
                },
                picture.get()),
            kStatusOk);
  uint64_t end = 0;
  ASSERT_EQ(file.GetPosition(&end), kStatusOk);
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadView,
                                    reinterpret_cast<uint64_t>(&file), end - 12, 1),
            0);
  auto* read = dynamic_cast<CSubCanvasReference*>(manager_->At(manager_->Count() - 1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetImage(), Canvas()->GetDisplayImage());
  EXPECT_EQ(read->GetDisplaySize().x, 150);
}

}  // namespace

namespace {

// Tools that have no place on the current layer (the palette knife on text or stickers, the
// eraser on text) are refused through a view with the canvas's own notice, and a press on the
// canvas itself is refused the same way; no stroke starts and the layer is not converted.
TEST_F(SubCanvasViewTest, AToolWithoutAPlaceOnTheLayerIsRefusedAsOnTheCanvas) {
  // The sticker and text code join the engine's hosts as the program installs them at start;
  // every host goes back to the one before at the end, since the one they keep as before is
  // this test's engine's, gone with it.
  struct RestoreHosts {
    LayerContentHost* content = GetLayerContentHost();
    CanvasContentHost* canvasContent = GetCanvasContentHost();
    CanvasPenHost* pen = GetCanvasPenHost();
    CanvasViewOverlayHost* overlays = GetCanvasViewOverlayHost();
    TextLayerFileHost* files = GetTextLayerFileHost();
    ~RestoreHosts() {
      SetLayerContentHost(content);
      SetCanvasContentHost(canvasContent);
      SetCanvasPenHost(pen);
      SetCanvasViewOverlayHost(overlays);
      SetTextLayerFileHost(files);
    }
  } restore;
  InstallStickerHooks();
  InstallTextLayerHooks();
  const struct {
    const char* what;
    uint32_t tool;
    int32_t layerType;
  } cases[] = {{"palette knife on a text layer", kToolPaletteKnife, kLayerText},
               {"eraser on a text layer", kToolEraser, kLayerText},
               {"palette knife on a sticker layer", kToolPaletteKnife, kLayerSticker}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewPainting(400, 300);
    ASSERT_EQ(backbone_->HandleMessage(kMsgAddLayer, 0, static_cast<uint64_t>(c.layerType), 1), 0);
    ASSERT_NE(Canvas()->GetCurrentLayer(), nullptr);
    ASSERT_EQ(Canvas()->GetCurrentLayer()->GetType(), c.layerType);
    tool_.SetToolId(c.tool);
    CSubCanvasReference* view = AddView();
    ASSERT_NE(view, nullptr);
    const auto refusals = [this] {
      return std::count(uiTap_.heard.begin(), uiTap_.heard.end(), kMsgPaintRefusedForLayer);
    };
    uiTap_.heard.clear();
    EXPECT_EQ(Press(view, {50.0f, 50.0f}), kStatusOk);
    EXPECT_EQ(refusals(), 1) << "through the view";
    EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
    EXPECT_FALSE(view->HoldsCapture());
    EXPECT_EQ(Canvas()->GetCurrentLayer()->GetType(), c.layerType) << "the layer stays as it was";
    CWidget* handled = nullptr;
    EXPECT_EQ(CCanvas::OnViewLeftDown(Canvas(), &canvasView_, handled, IPoint{50, 50}), kStatusOk);
    EXPECT_EQ(refusals(), 2) << "on the canvas itself";
    EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
    EXPECT_EQ(std::count(uiTap_.heard.begin(), uiTap_.heard.end(), kMsgStrokeBegins), 0)
        << "no stroke began";
    EXPECT_TRUE(tool_.points.empty());
    EXPECT_EQ(manager_->DeleteReference(view), kStatusOk);
  }
  tool_.SetToolId(kToolOilPaint);
}

}  // namespace

namespace {

// A tablet pen over a view's picture starts a stroke on the painting at the canvas point under
// it, though the view floats in a window of its own away from the main window's corner.
TEST_F(SubCanvasViewTest, APenOverTheViewPaintsThePaintingWhereThePenIs) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  view->SetRotation(0.0f);
  ASSERT_EQ(view->UpdateLayout(0), kStatusOk);
  ASSERT_NE(view->GetPaletteWindow(), nullptr);
  ASSERT_EQ(view->GetPaletteWindow()->SetPosition(260, 180, 0), kStatusOk);
  reftools::FakePenTablet pen(backend_);
  ASSERT_TRUE(pen.Open());
  app_->UseTablet(&pen.Manager());
  struct PutTabletBack {
    controltest::TickingApp* app;
    ~PutTabletBack() { app->UseTablet(nullptr); }
  } putBack{app_.get()};
  IPoint screen = CardPoint(view, {120.0f, 90.0f});
  view->GetCard()->LocalToWindow(screen);
  backend_.InjectPointerMove(screen.x, screen.y);
  ASSERT_TRUE(pen.TipDown());
  EXPECT_EQ(view->HandleMessage(kMsgTabletPen, 0, 0, 0), 2);
  EXPECT_EQ(Canvas()->GetStrokeActive(), 1u);
  ASSERT_FALSE(tool_.points.empty());
  EXPECT_NEAR(tool_.points.front().x, 120.0f, 1.5f);
  EXPECT_NEAR(tool_.points.front().y, 90.0f, 1.5f);
  EXPECT_EQ(Release(view, {120.0f, 90.0f}), kStatusOk);
  pen.Lift();
  EXPECT_EQ(Canvas()->GetStrokeActive(), 0u);
  EXPECT_EQ(CanUndo(), 1) << "one painting step";
}

}  // namespace

namespace {

// A selection edit held on the painting (as script playback holds one) is finished by the
// view's next pen call on the painting, even a hover; the edit's own end then finds it gone
// and neither restores nor frees it a second time.
TEST_F(SubCanvasViewTest, TheViewFinishesTheHeldSelectionEditAndItsEndFindsNothingLeft) {
  NewPainting(400, 300);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  CSelectionTool selection;
  ASSERT_EQ(selection.Initialise(), kStatusOk);
  ASSERT_EQ(selection.ResetToDefaults(), kStatusOk);
  selection.SetHomeCanvas(Canvas());
  selection.SetCombineMode(kCombineAdd);
  CanvasContentHost* content = TheSelectionToolContent();
  content->BeginSelectionEdit(&selection);
  ASSERT_NE(Canvas()->GetPendingEdit(), nullptr);
  EXPECT_EQ(selection.GetCombineMode(), kCombineSubtract);
  EXPECT_EQ(view->PenMove({50.0f, 50.0f}), kStatusOk);
  EXPECT_EQ(Canvas()->GetPendingEdit(), nullptr);
  EXPECT_EQ(selection.GetCombineMode(), kCombineAdd);
  selection.SetCombineMode(kCombineIntersect);
  content->FinishSelectionEdit(&selection);
  EXPECT_EQ(selection.GetCombineMode(), kCombineIntersect) << "nothing put back a second time";
}

// A reference, a scrap and a view opened in turn each find a spot of their own; a view read
// back from a painting stands where its record puts it, even on another's spot.
TEST_F(SubCanvasViewTest, AReferenceAScrapAndAViewOpenedInTurnDoNotPile) {
  NewPainting(800, 600);
  CKV2Reference* reference = refworld::LoadThroughManager(*manager_, 340, 255);
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(manager_->NewScrapReference(), kStatusOk);
  CSubCanvasReference* view = AddView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(manager_->Count(), 3);
  std::vector<IRect> windows;
  for (int32_t i = 0; i < manager_->Count(); ++i) {
    CPaletteWindow* window = manager_->At(i)->GetPaletteWindow();
    ASSERT_NE(window, nullptr);
    IRect r;
    window->GetClientRect(r);
    for (size_t j = 0; j < windows.size(); ++j) {
      const IRect& o = windows[j];
      SCOPED_TRACE(testing::Message() << "pane " << i << " against " << j);
      EXPECT_FALSE(std::abs(r.left - o.left) <= 6 && std::abs(r.top - o.top) <= 6);
      EXPECT_GT(std::abs((r.left + r.right) / 2 - (o.left + o.right) / 2) +
                    std::abs((r.top + r.bottom) / 2 - (o.top + o.bottom) / 2),
                24);
    }
    windows.push_back(r);
  }
  // The record names no place: the view opens at the default location, the one the new
  // scrap stepped away from.
  gCMemFile container;
  ASSERT_EQ(container.WriteUInt32(0xFF0035D1u), kStatusOk);
  ASSERT_EQ(container.WriteUInt64(4), kStatusOk);
  ASSERT_EQ(container.WriteUInt32(0), kStatusOk);
  ASSERT_EQ(container.Rewind(), kStatusOk);
  ASSERT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadView,
                                    reinterpret_cast<uint64_t>(&container), 16, 1),
            0);
  ASSERT_EQ(manager_->Count(), 4);
  CKV2Reference* restored = manager_->At(3);
  IRect r;
  restored->GetPaletteWindow()->GetClientRect(r);
  IRect main;
  GetMainWindow()->GetClientRect(main);
  auto* root = dynamic_cast<CWidget*>(GetMainWindow()->GetRootWidget());
  ASSERT_NE(root, nullptr);
  EXPECT_NEAR((r.left + r.right) / 2, main.left + root->GetWidth() / 4, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, main.top + root->GetHeight() / 4, 1);
}

}  // namespace
