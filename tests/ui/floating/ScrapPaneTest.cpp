#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceWorld.h"
#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CScrapReference.h"

namespace {

// Lays one cell under each sample, saving its tile first as the brushes do.
class ScrapPaneDabTool final : public CToolBase {
 public:
  ScrapPaneDabTool() { toolId_ = kToolOilPaint; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override {
    calls.push_back("down");
    return kStatusOk;
  }
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    calls.push_back("move");
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    const gCStatus saved =
        canvas->UndoSaveTilesInRect(static_cast<CLayer*>(target->layer), IRect{x, y, x + 1, y + 1});
    if (saved != kStatusOk) return saved;
    target->cells->MoveTo(x, y);
    if (PaintCell* cell = target->cells->Step(true)) cell->colour = 0xFFC02040u;
    return kStatusOk;
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override {
    calls.push_back("up");
    return kStatusOk;
  }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  std::vector<std::string> calls;
};

class ScrapPaneTest : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    CKV3ReferenceManager::SetKindMaker(&MakeScrapReferenceKind);
  }
  void TearDown() override {
    manager_.reset();
    CKV3ReferenceManager::SetKindMaker(nullptr);
    ReferenceWorld::TearDown();
  }
  CScrapReference* AddScrap() {
    EXPECT_EQ(manager_->NewScrapReference(), kStatusOk);
    auto* scrap = dynamic_cast<CScrapReference*>(manager_->At(manager_->Count() - 1));
    if (scrap != nullptr && scrap->GetScrapCanvas() != nullptr)
      scrap->GetScrapCanvas()->SetCurrentTool(&tool_);
    return scrap;
  }
  static uint32_t ColourAt(CScrapReference* scrap, int32_t x, int32_t y) {
    auto* layer = static_cast<CLayer*>(scrap->GetScrapCanvas()->GetLayer(0));
    const PaintCell* cell = layer->Cells().PeekCell(x, y);
    return cell != nullptr ? cell->colour : 0u;
  }
  static uint32_t OpacityOf(CScrapReference* scrap, uint32_t id) {
    CKV2Control* control = scrap->FindControl(id);
    return control != nullptr && control->GetWidget() != nullptr
               ? control->GetWidget()->GetOpacity()
               : 0u;
  }
  // A press on the card at the picture's (x, y), at the pane's zoom 1 and pan 0.
  static gCStatus Press(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    return CScrapReference::OnImageLeftDown(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                            handled, IPoint{x + 10, y + 10});
  }
  static gCStatus Move(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    return CScrapReference::OnImageMouseMove(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                             handled, IPoint{x + 10, y + 10});
  }
  static gCStatus Release(CScrapReference* scrap, int32_t x, int32_t y) {
    CWidget* handled = nullptr;
    return CScrapReference::OnImageLeftUp(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                          handled, IPoint{x + 10, y + 10});
  }

  ScrapPaneDabTool tool_;
  std::unique_ptr<CKV3ReferenceManager> manager_ = std::make_unique<CKV3ReferenceManager>();
};

TEST_F(ScrapPaneTest, ANewScrapIsA400SquareCanvasAtItsTilt) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_NE(scrap->GetScrapCanvas(), nullptr);
  EXPECT_EQ(scrap->GetKind(), 1);
  EXPECT_EQ(scrap->GetKindId(), 100914);
  EXPECT_EQ(scrap->GetRecordTag(), 0xFF003580u);
  EXPECT_TRUE(scrap->GetText().IsEmpty());
  EXPECT_EQ(scrap->GetScrapCanvas()->GetCanvasKind(), kCanvasScrap);
  EXPECT_EQ(scrap->GetImage(), scrap->GetScrapCanvas()->GetDisplayImage());
  EXPECT_EQ(scrap->GetDisplaySize().x, 400);
  EXPECT_EQ(scrap->GetDisplaySize().y, 400);
  EXPECT_EQ(std::bit_cast<uint32_t>(scrap->GetRotation()), 0xBD365AC0u);
  EXPECT_FLOAT_EQ(scrap->GetRotation(), -0.04452014f);
  ASSERT_NE(scrap->FindControl(scrap_ids::kUndoButton), nullptr);
  ASSERT_NE(scrap->FindControl(scrap_ids::kRedoButton), nullptr);
  ASSERT_NE(scrap->FindControl(scrap_ids::kMenuButton), nullptr);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 60u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);
}

TEST_F(ScrapPaneTest, AStrokeOnThePictureUndoesWithTheStripAndRedoesFromTheMenu) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 100, 50), kStatusOk);
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(Move(scrap, 101, 50), kStatusOk);
  EXPECT_EQ(Release(scrap, 101, 50), kStatusOk);
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
  EXPECT_EQ(ColourAt(scrap, 101, 50), 0xFFC02040u);
  // The notice after the stroke reaches the pane as the engine passes it on.
  (void)scrap->OnWidgetEvent(reference_messages::kViewChanged, scrap->NoticeParam(), 0, 0);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 160u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);

  ASSERT_EQ(scrap->OnControlEvent(scrap->FindControl(scrap_ids::kUndoButton), 0), kStatusOk);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 60u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 160u);

  EXPECT_EQ(scrap->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kRedo), 0);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kUndoButton), 160u);
  EXPECT_EQ(OpacityOf(scrap, scrap_ids::kRedoButton), 60u);
  // Another menu's command of the same number is not the scrap's.
  EXPECT_EQ(scrap->OnMenuCommand(100905, scrap_ids::kUndo), 0);
  EXPECT_EQ(ColourAt(scrap, 100, 50), 0xFFC02040u);
}

TEST_F(ScrapPaneTest, APressOutsideThePictureDoesNotPaint) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  CWidget* handled = nullptr;
  (void)CScrapReference::OnImageLeftDown(static_cast<CKV2Reference*>(scrap), scrap->GetCard(),
                                         handled, IPoint{3, 3});
  EXPECT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 0u);
  EXPECT_TRUE(tool_.calls.empty());
  EXPECT_FALSE(scrap->GetScrapCanvas()->CanUndo());
}

TEST_F(ScrapPaneTest, ANewPaintingDuringAStrokeEndsTheStrokeBeforeTheScrapGoes) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  const int32_t depth = CBackdrop::GetCaptureDepth();
  ASSERT_EQ(Press(scrap, 20, 20), kStatusOk);
  ASSERT_EQ(scrap->GetScrapCanvas()->GetStrokeActive(), 1u);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kClear, 0, 0, 1), 0);
  EXPECT_EQ(manager_->Count(), 0);
  EXPECT_EQ(tool_.calls.back(), "up");
  EXPECT_LT(CBackdrop::GetCaptureDepth(), depth + 1) << "the stroke's capture went with it";
}

TEST_F(ScrapPaneTest, DeletingAScrapMidStrokeEndsTheStroke) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 30, 30), kStatusOk);
  EXPECT_EQ(manager_->DeleteReference(scrap), kStatusOk);
  EXPECT_EQ(manager_->Count(), 0);
  // The pane goes at the UI host's next clean-up; its stroke ended already.
  EXPECT_EQ(tool_.calls.back(), "up");
}

TEST_F(ScrapPaneTest, APaintedScrapSavedAndReadKeepsItsPixelsAndPlacementWithAnEmptyJournal) {
  CScrapReference* scrap = AddScrap();
  ASSERT_NE(scrap, nullptr);
  ASSERT_EQ(Press(scrap, 120, 80), kStatusOk);
  ASSERT_EQ(Release(scrap, 120, 80), kStatusOk);
  ASSERT_EQ(ColourAt(scrap, 120, 80), 0xFFC02040u);
  scrap->SetZoomAndPan(1.5f, FPoint{12.0f, -7.0f});

  // The painting document's writer and reader belong to the engine.
  auto engine = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(engine.get());
  gCMemFile file;
  ASSERT_EQ(scrap->WriteContainer(&file), kStatusOk);
  uint64_t end = 0;
  ASSERT_EQ(file.GetPosition(&end), kStatusOk);
  ASSERT_GT(end, 12u);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  uint32_t tag = 0;
  ASSERT_EQ(file.ReadUInt32(&tag), kStatusOk);
  EXPECT_EQ(tag, 0xFF003580u);
  ASSERT_EQ(file.Seek(12), kStatusOk);
  EXPECT_EQ(manager_->HandleMessage(reference_manager_messages::kLoadScrap,
                                    reinterpret_cast<uint64_t>(&file), end - 12, 1),
            0);
  SetEngineCommandTarget(&engine_);
  ASSERT_EQ(manager_->Count(), 2);
  auto* read = dynamic_cast<CScrapReference*>(manager_->At(1));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetScrapCanvas(), nullptr);
  EXPECT_EQ(read->GetScrapCanvas()->GetWidth(), 400);
  EXPECT_EQ(read->GetScrapCanvas()->GetHeight(), 400);
  EXPECT_EQ(ColourAt(read, 120, 80), 0xFFC02040u);
  EXPECT_EQ(ColourAt(read, 121, 80), 0u);
  EXPECT_FLOAT_EQ(read->GetRotation(), scrap->GetRotation());
  EXPECT_FLOAT_EQ(read->GetZoom(), 1.5f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().x, 12.0f);
  EXPECT_FLOAT_EQ(read->GetPanOffset().y, -7.0f);
  EXPECT_FALSE(read->GetScrapCanvas()->CanUndo());
  EXPECT_FALSE(read->GetScrapCanvas()->CanRedo());
  manager_.reset();
}

}  // namespace
