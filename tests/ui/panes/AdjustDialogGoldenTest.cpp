// The adjustment dialogs as they draw over a test painting with the program's own trees, rows
// and skins, and the preview's region markers on light and dark parts of the thumbnail,
// compared with reviewed pictures.
#include <gtest/gtest.h>

#include <string>

#include "AdjustDialogSupport.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CShadWidget.h"
#include "support/GoldenImage.h"
#include "ui/panes/CBlurDlg.h"
#include "ui/panes/CContrastDlg.h"
#include "ui/panes/CSimpleNoiseDialog.h"

namespace adjdlg {
namespace {

// The noise dialog with a seed of its own instead of the clock's, so the picture stays put.
class SeededNoise : public CSimpleNoiseDialog {
 public:
  void BeforeOpeningChecks() override {
    CSimpleNoiseDialog::BeforeOpeningChecks();
    record_.noise.seed = 1234;
  }
};

class AdjustGoldens : public AdjustDialogWorld {
 protected:
  static constexpr int32_t kShotHeight = 600;
  void SetUp() override {
    AdjustDialogWorld::SetUp();
    // The colour adjustment's six rows need more height than the other dialogs' window.
    window_->SetSize(kWidth, kShotHeight);
  }
  // The dialog's tree is drawn again first: values set without a redraw show then.
  ::testing::AssertionResult Shot(CAdjustmentDlgBase& dialog, const char* file) {
    if (CWidget* tree = dialog.GetRootWidget()) tree->Invalidate(1);
    root_->Invalidate(0);
    if (root_->RenderInvalidArea() != 0) return ::testing::AssertionFailure() << "not drawn";
    root_->ClearInvalidRegion();
    plat::PixelView view;
    if (!root_->GetWindowImage(view)) return ::testing::AssertionFailure() << "no image";
    const int32_t w = std::min(view.width, kWidth), h = std::min(view.height, kShotHeight);
    CImage shot(w, h);
    auto* out = reinterpret_cast<uint32_t*>(shot.GetPixels());
    const int64_t stride = shot.GetStride() / 4;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) out[y * stride + x] = view.pixels[y * view.stride + x];
    return golden::MatchesGolden(shot, std::string(testpaths::kGoldenDir) + "/" + file);
  }
};

TEST_F(AdjustGoldens, TheBlurDialog) {
  auto dialog = Opened<CBlurDlg>();
  ASSERT_TRUE(dialog);
  ASSERT_NE(dialog->open, 0u);
  Change(*dialog, kBlurRadiusSlider, 0.12f);
  dialog->ApplyValuesToControls();
  EXPECT_TRUE(Shot(*dialog, "adjust-blur.png"));
  (void)dialog->Close(0, 1, 0);
}

TEST_F(AdjustGoldens, TheColourAdjustmentDialog) {
  auto dialog = Opened<CContrastDlg>();
  ASSERT_TRUE(dialog);
  ASSERT_NE(dialog->open, 0u);
  Change(*dialog, kColourHueSlider, 0.75f);
  Change(*dialog, kColourSaturationSlider, 0.2f);
  Change(*dialog, kColourFlattenToggle, 1.0f);
  dialog->ApplyValuesToControls();
  EXPECT_TRUE(Shot(*dialog, "adjust-colour.png"));
  (void)dialog->Close(0, 1, 0);
}

TEST_F(AdjustGoldens, TheNoiseDialog) {
  auto dialog = Opened<SeededNoise>();
  ASSERT_TRUE(dialog);
  ASSERT_NE(dialog->open, 0u);
  ASSERT_EQ(dialog->GetSeed(), 1234u);
  Change(*dialog, kNoiseAmountSlider, 0.5f);
  Change(*dialog, kNoiseGaussianToggle, 1.0f);
  dialog->ApplyValuesToControls();
  EXPECT_TRUE(Shot(*dialog, "adjust-noise.png"));
  (void)dialog->Close(0, 1, 0);
}

TEST_F(AdjustGoldens, RegionMarkersOnLightAndDarkParts) {
  // Left half white, right half black: the markers take the dark colour over light pixels.
  for (int32_t y = 0; y < kCanvasH; ++y)
    for (int32_t x = 0; x < kCanvasW; ++x)
      painting_->Fill(1, {x, y, x + 1, y + 1},
                      undotest::Cell(x < 120 ? 0xFFFFFFFFu : 0xFF000000u, 0, 0, 0));
  Render();
  auto dialog = Opened<CBlurDlg>();
  ASSERT_TRUE(dialog);
  dialog->SetPreviewRegion({20, 30, 160, 130});
  ASSERT_EQ(dialog->ShowThumbnailInPreview(), kStatusOk);
  // The top, left and bottom edges lie mostly over white, the right edge over black.
  uint32_t colours[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(dialog->GetRegionMarker(i), nullptr);
    (void)dialog->GetRegionMarker(i)->GetColour(colours[i]);
  }
  EXPECT_EQ(colours[0], 0xFF303060u);
  EXPECT_EQ(colours[1], 0xFF303060u);
  EXPECT_EQ(colours[2], 0xFF303060u);
  EXPECT_EQ(colours[3], 0xFFC0C0FFu);
  EXPECT_TRUE(Shot(*dialog, "adjust-markers.png"));
  ASSERT_EQ(dialog->HideRegionMarkers(1), kStatusOk);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(dialog->GetRegionMarker(i)->IsVisible(), 0u);
  (void)dialog->Close(0, 1, 0);
}

}  // namespace
}  // namespace adjdlg
