// The scrap pane as it draws from the packed resources: a stroke painted on it through the
// engine's own renderer, and its strip out with undo on and redo off.
#include <gtest/gtest.h>

#include <memory>

#include "ReferenceTestTools.h"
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

class ScrapGoldens : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    // The engine installs the renderer the scrap draws its canvas with.
    reftools::StartBackbone(&backbone_, nullptr);
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    panes_.clear();
    backbone_.reset();
    ReferenceWorld::TearDown();
  }
  std::unique_ptr<CDWXBackbone> backbone_;
  reftools::SquareDabTool tool_{0xFF1F4FA0u, 200, 0};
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
