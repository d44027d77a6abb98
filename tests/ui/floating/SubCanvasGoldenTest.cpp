// The canvas view as it draws from the packed resources over a painting rendered by the
// engine's own renderer: zoomed in twice and panned, with the painting's grid shown.
#include <gtest/gtest.h>

#include <memory>

#include "ReferenceTestTools.h"
#include "ReferenceWorld.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"
#include "ui/floating/references/CSubCanvasReference.h"

namespace {

class SubCanvasGoldens : public refworld::ReferenceWorld {
 protected:
  void SetUp() override {
    ReferenceWorld::SetUp();
    reftools::StartBackbone(&backbone_, &canvasView_);
  }
  void TearDown() override {
    panes_.clear();
    ReferenceWorld::TearDown();
    SetEngineCommandTarget(nullptr);
    backbone_.reset();
  }
  // Bands of three paints crossing on the paper, rendered whole.
  void PaintTestPainting() {
    CProjectInfo painting(360, 240, gCString(u"golden view"), gCString(), nullptr);
    ASSERT_EQ(backbone_->HandleMessage(engine_msg::kNewPainting, 0,
                                       reinterpret_cast<uint64_t>(&painting), 1),
              0);
    CCanvas* canvas = backbone_->GetCanvas();
    auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
    ASSERT_NE(layer, nullptr);
    CPaintCellNav cells(&layer->Cells(), nullptr);
    ASSERT_EQ(cells.GetStatus(), kStatusOk);
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 360; ++x) {
        uint32_t colour = 0;
        if ((x / 30) % 3 == 0) colour = 0xFFB03020u;
        if ((y / 40) % 2 == 1) colour = (x / 30) % 3 == 0 ? 0xFF702080u : 0xFF2060B0u;
        if (colour == 0) continue;
        cells.MoveTo(x, y);
        if (PaintCell* cell = cells.Step(true)) {
          cell->colour = colour;
          cell->amount = static_cast<uint8_t>(120 + (x + y) % 100);
        }
      }
    CanvasRenderer* renderer = GetCanvasRenderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->RenderTiles(canvas->GetDisplayImage(), canvas, 1, -1, -1, nullptr, 0),
              kStatusOk);
  }
  std::unique_ptr<CDWXBackbone> backbone_;
  CWidget canvasView_;
};

TEST_F(SubCanvasGoldens, AViewAtZoomTwoWithThePaintingsGrid) {
  Grow(720, 520);
  PaintTestPainting();
  CCanvas* canvas = backbone_->GetCanvas();
  CanvasGridSettings& grid = canvas->GetGridSettings();
  grid.visible = 1;
  grid.cellSize = 20;
  grid.opacity = 1.0f;
  auto pane = std::make_unique<CSubCanvasReference>();
  ASSERT_EQ(pane->Create(&owner_, root_, 0), kStatusOk);
  ASSERT_EQ(pane->Open(0, 1, reinterpret_cast<uint64_t>(canvas), nullptr), kStatusOk);
  CSubCanvasReference* view = pane.get();
  panes_.push_back(std::move(pane));
  EXPECT_EQ(view->GetDisplaySize().x, 320);
  EXPECT_EQ(view->GetDisplaySize().y, 213);
  ASSERT_EQ(view->GetTransformWidget()->SetCentre({360, 250}, 1, 0), 0u);
  view->SetZoomAndPan(2.0f, {90.0f, 60.0f});
  ASSERT_EQ(view->DrawWholeImage(view->GetImageWidget()->GetImage(), view->GetImage()), kStatusOk);
  view->GetImageWidget()->Invalidate(0);
  view->GetStripStep()->SetNow(400.0f);
  ASSERT_EQ(view->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("canvas-view-zoom2-grid.png"));
}

}  // namespace
