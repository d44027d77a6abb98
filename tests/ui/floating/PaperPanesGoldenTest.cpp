// The paper panes' pictures over the packed trees and strings: the canvas controls on both of
// their pages with the preview stroke on the paper, and the layer canvas controls with the grain
// on and off.
#include <gtest/gtest.h>

#include <memory>

#include "PaperPaneSupport.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperIds.h"

namespace papergolden {
namespace {

namespace pid = paper_ids;
using paperpanes::PaperWorld;

class PaperPanesGolden : public PaperWorld {
 public:
  void SetUp() override {
    PaperWorld::SetUp();
    grain_ = paperpanes::StripedGrain(24, 24, 3);
    pattern_ = std::make_unique<CImage>(16, 16);
    auto* p = reinterpret_cast<uint32_t*>(pattern_->GetPixels());
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        p[y * pattern_->GetStride() / 4 + x] = (x < 8) == (y < 8) ? 0xFF3050A0u : 0xFFF0E0C0u;
    PaperSettings& paper = paperEngine_.canvas;
    paper.colour = 0xFFF4ECD8u;
    paper.opacity = 200;
    paper.scale = 0.5f;
    paper.depth = 0.6f;
    paper.reflect = 0.1f;
    (void)paper.name.AssignUtf8("/papers/Cold Press.cpr");
    paperEngine_.canvasGrain = grain_.get();
    paperEngine_.pattern.image = pattern_.get();
    paperEngine_.pattern.opacity = 0.75f;
    paperEngine_.pattern.scaleSlider = 0.5f;
    paperEngine_.layers = {{0.5f, 0.5f, grain_.get()}, {0.5f, 0.5f, nullptr}};
  }
  void TearDown() override {
    paperEngine_.pattern.image = nullptr;
    PaperWorld::TearDown();
  }
  std::unique_ptr<CImage8> grain_;
  std::unique_ptr<CImage> pattern_;
};

TEST_F(PaperPanesGolden, TheCanvasControlsOnBothPages) {
  CKV4CanvasControls pane;
  pane.destroyWhenClosed = 0;
  ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
  EXPECT_TRUE(Matches("canvas-controls-grain.png"));
  float pattern = 1.0f;
  // As a click on the second tab: the strip shows it, then tells the pane.
  (void)pane.FindControl(pid::kTabs)
      ->HandleMessage(0xFF001042u, 0, reinterpret_cast<uint64_t>(&pattern), 1);
  (void)pane.HandleMessage(0xFF001041u, reinterpret_cast<uint64_t>(pane.FindControl(pid::kTabs)),
                           reinterpret_cast<uint64_t>(&pattern), 1);
  EXPECT_TRUE(Matches("canvas-controls-pattern.png"));
  (void)pane.Close(0, 0, 0);
}

TEST_F(PaperPanesGolden, TheLayerCanvasControlsWithTheGrainOnAndOff) {
  const struct {
    int32_t layer;
    const char* file;
  } shots[] = {{0, "layer-canvas-controls-grain-on.png"},
               {1, "layer-canvas-controls-grain-off.png"}};
  for (const auto& s : shots) {
    CKV4LayerCanvasControls pane;
    pane.destroyWhenClosed = 0;
    ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
    pane.SetLayerIndex(s.layer);
    ASSERT_EQ(pane.Open(0, 1, 0, &owner_), 0u);
    EXPECT_TRUE(Matches(s.file)) << s.file;
    (void)pane.Close(0, 0, 0);
  }
}

}  // namespace
}  // namespace papergolden
