// The scrap pane as it draws from the packed resources: a stroke painted on it through the
// engine's own renderer, and its strip out with undo on and redo off.
#include <gtest/gtest.h>

#include <memory>

#include "ReferenceWorld.h"
#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/floating/references/CScrapReference.h"

namespace {

// A square dab of five by five cells under each sample.
class ScrapGoldenTool final : public CToolBase {
 public:
  ScrapGoldenTool() { toolId_ = kToolOilPaint; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    const IRect dab{x - 2, y - 2, x + 3, y + 3};
    const gCStatus saved = canvas->UndoSaveTilesInRect(static_cast<CLayer*>(target->layer), dab);
    if (saved != kStatusOk) return saved;
    for (int32_t yy = dab.top; yy < dab.bottom; ++yy)
      for (int32_t xx = dab.left; xx < dab.right; ++xx) {
        target->cells->MoveTo(xx, yy);
        if (PaintCell* cell = target->cells->Step(true)) {
          cell->colour = 0xFF1F4FA0u;
          cell->amount = 200;
        }
      }
    canvas->MarkDirtyRect(dab);
    IRect changed = dab;
    return canvas->RefreshRect(&changed, 0);
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
};

class ScrapGoldens : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    // The engine installs the renderer the scrap draws its canvas with.
    backbone_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(backbone_.get());
    ASSERT_EQ(backbone_->Initialise(), kStatusOk);
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    panes_.clear();
    backbone_.reset();
    ReferenceWorld::TearDown();
  }
  std::unique_ptr<CDWXBackbone> backbone_;
  ScrapGoldenTool tool_;
};

TEST_F(ScrapGoldens, AStrokeAndTheStripWithUndoOn) {
  Grow(720, 560);
  auto pane = std::make_unique<CScrapReference>();
  ASSERT_EQ(pane->Create(&owner_, root_, 0), kStatusOk);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), kStatusOk);
  CScrapReference* scrap = pane.get();
  panes_.push_back(std::move(pane));
  ASSERT_EQ(scrap->GetTransformWidget()->SetCentre({360, 250}, 1, 0), 0u);
  CScrapCanvas* canvas = scrap->GetScrapCanvas();
  canvas->SetCurrentTool(&tool_);
  ASSERT_EQ(canvas->PenDown({60.0f, 80.0f}), kStatusOk);
  for (int32_t i = 1; i <= 60; ++i) {
    const float t = static_cast<float>(i) / 60.0f;
    ASSERT_EQ(canvas->PenMove({60.0f + 260.0f * t, 80.0f + 220.0f * t * t}), kStatusOk);
  }
  ASSERT_EQ(canvas->PenUp({320.0f, 300.0f}), kStatusOk);
  scrap->UpdateUndoButtons(1);
  scrap->GetStripStep()->SetNow(400.0f);
  ASSERT_EQ(scrap->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("scrap-stroke-undo-on.png"));
}

}  // namespace
