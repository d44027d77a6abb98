// The paper panes against the real engine: a painting's canvas paper and its layer's paper as
// the backbone, the canvas and its layer manager keep them.
#include <gtest/gtest.h>

#include <memory>

#include "PaperPaneSupport.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperIds.h"

namespace paperengine {
namespace {

namespace pid = paper_ids;
using paperpanes::PaperWorld;

// Keeps the codes of the errors the engine reports, so a test can assert that a whole exchange
// raised none.
class PaperEngineErrors final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

// Swaps the base world's recording engine for a real backbone with a 300 x 200 painting, so values
// sent by a pane are read back from the canvas and layer that store them. A test creates the pane
// it needs in one of the two pointers, and tear-down releases it.
class PaperPanesOnTheEngine : public PaperWorld {
 public:
  void SetUp() override {
    PaperWorld::SetUp();
    // Set before the backbone exists, so errors raised while it initialises are recorded too.
    SetEngineHost(&errors_);
    backbone_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(backbone_.get());
    ASSERT_EQ(backbone_->Initialise(), kStatusOk);
    view_ = new CWidget();
    view_->SetId(kCanvasViewWidgetId);
    (void)view_->SetSize(300, 200, 0);
    view_->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(view_, 0), 0u);
    ASSERT_EQ(backbone_->GetCanvas()->AttachView(view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"paper"), gCString(), nullptr);
    ASSERT_EQ(backbone_->HandleMessage(engine_msg::kNewPainting, 0,
                                       reinterpret_cast<uint64_t>(&painting), 1),
              0);
  }
  void TearDown() override {
    // The panes go while the backbone is still the command target. The target then returns to the
    // recording engine before the backbone is destroyed, so it never points at a dead object.
    canvasPane_.reset();
    layerPane_.reset();
    SetEngineCommandTarget(&paperEngine_);
    backbone_.reset();
    SetEngineHost(nullptr);
    PaperWorld::TearDown();
  }
  PaperSettings CanvasPaper() {
    // Flag 0 reads the paper. The result is ignored, so a failed read would show as default
    // settings.
    PaperSettings paper;
    (void)backbone_->GetCanvas()->GetLayerManager().AccessPaperSettings(&paper, 0);
    return paper;
  }
  // Null when there is no layer 0 or it is not a CLayer, hence the check before its first use.
  CLayer* Layer0() { return dynamic_cast<CLayer*>(backbone_->GetCanvas()->GetLayer(0)); }

  PaperEngineErrors errors_;
  std::unique_ptr<CDWXBackbone> backbone_;
  CWidget* view_ = nullptr;
  std::unique_ptr<CKV4CanvasControls> canvasPane_;
  std::unique_ptr<CKV4LayerCanvasControls> layerPane_;
};

TEST_F(PaperPanesOnTheEngine, TheReleasedGrainOpacityBecomesThePaintingsPaper) {
  const PaperSettings before = CanvasPaper();
  canvasPane_ = std::make_unique<CKV4CanvasControls>();
  // The test's pointer owns the pane, so closing must not delete it as well.
  canvasPane_->destroyWhenClosed = 0;
  ASSERT_EQ(canvasPane_->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(canvasPane_->Open(0, 1, 0, &owner_), 0u);
  auto* opacity = dynamic_cast<CKV4Slider*>(canvasPane_->FindControl(pid::kOpacity));
  ASSERT_NE(opacity, nullptr);
  // The paper stores opacity as 0 to 255 and the slider as 0 to 1.
  EXPECT_NEAR(opacity->GetPosition(), static_cast<float>(before.opacity) / 255.0f, 1e-6f);
  Tell(*canvasPane_, opacity, 0.2f, false);
  EXPECT_EQ(CanvasPaper().opacity, before.opacity) << "a drag moves only the preview";
  Tell(*canvasPane_, opacity, 0.2f, true);
  // The release commits the value: 0.2 x 255 = 51.
  EXPECT_EQ(CanvasPaper().opacity, 51u);
  auto* depth = dynamic_cast<CKV4Slider*>(canvasPane_->FindControl(pid::kDepth));
  // Depth is signed and shown in hundredths: the display value -40 is turned into the slider's own
  // value, sent as a release, and arrives in the paper as -0.4.
  Tell(*canvasPane_, depth, depth->SetDisplayValue(-40.0f), true);
  EXPECT_NEAR(CanvasPaper().depth, -0.4f, 1e-5f);
  // Committing opacity and depth leaves the paper's other settings, here the colour, as they were.
  EXPECT_EQ(CanvasPaper().colour, before.colour);
}

TEST_F(PaperPanesOnTheEngine, TheLayerDialogGivesTheLayerItsGrainAndTakesItAway) {
  ASSERT_NE(Layer0(), nullptr);
  std::unique_ptr<CImage8> grain = paperpanes::StripedGrain(9, 9, 3);
  // The layer starts with a grain, and with a scale and depth chosen to be recognisable when read
  // back.
  PaperSettings own;
  own.scale = 0.3f;
  own.depth = -0.2f;
  own.grainImage = grain.get();
  ASSERT_EQ(Layer0()->SetPaperSettings(&own), 0u);
  layerPane_ = std::make_unique<CKV4LayerCanvasControls>();
  layerPane_->destroyWhenClosed = 0;
  ASSERT_EQ(layerPane_->Create(&owner_, root_, 0), 0u);
  // An index past the end: the painting has one layer, so 5 has to come back as 0 once the pane is
  // open.
  layerPane_->SetLayerIndex(5);
  ASSERT_EQ(layerPane_->Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(layerPane_->GetLayerIndex(), 0) << "clamped to the only layer";
  EXPECT_EQ(layerPane_->IsGrainOn(), 1u);
  EXPECT_NEAR(layerPane_->GetScale(), 0.3f, 1e-6f);
  // The grain off and OK: the layer keeps its scale and depth and has no grain.
  Tell(*layerPane_, layerPane_->FindControl(pid::kNoGrain), 1.0f, true);
  // OK both applies the settings and closes the pane, which is still alive for the check that
  // follows.
  ASSERT_EQ(layerPane_->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(layerPane_->open, 0u);
  PaperSettings after;
  // Reads into a fresh record from the layer itself, not from the pane, to prove what was stored.
  ASSERT_EQ(Layer0()->AccessPaperSettings(&after, 0), 0u);
  EXPECT_EQ(after.grainImage, nullptr);
  EXPECT_NEAR(after.scale, 0.3f, 1e-6f);
  EXPECT_NEAR(after.depth, -0.2f, 1e-6f);
  EXPECT_TRUE(errors_.shown.empty());
}

}  // namespace
}  // namespace paperengine
