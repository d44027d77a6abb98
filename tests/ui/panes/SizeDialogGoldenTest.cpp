// The painting size, new painting and drop dialogs as they draw with the program's own trees,
// skins and texts, compared with reviewed pictures: the thumbnail is a painting the test's
// engine draws, the preview a stroke on the dialog's own canvas, the picture one our writer
// made.
#include <gtest/gtest.h>

#include "SizeDialogSupport.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3DropDialog.h"
#include "ui/panes/CKV3NewFile.h"

namespace sizedialogtest {
namespace {

gCString GoldenText(const std::string& s) {
  return gCString(std::u16string(s.begin(), s.end()).c_str());
}

class PictureNewFile : public CKV3NewFile {
 public:
  std::string path;

 protected:
  gCStatus ChoosePictureFile(gCFRef* out) override {
    *out = gCFRef(GoldenText(path));
    return 0;
  }
};

class SizeGoldens : public SizeDialogWorld {
 protected:
  void SetUp() override {
    SizeDialogWorld::SetUp();  // the program's own strings
    sizeHost_.tint = 0xFF5C9AD8u;
    sizeHost_.transitions = 0;
    sizeHost_.scaleText = gCString(u"Painting Size..");
    sizeHost_.canvasText = gCString(u"Canvas Size..");
    RegisterBrushTools();
    ASSERT_EQ(renderer_.SetUp(), 0u);
    SetCanvasRenderer(&renderer_);
  }
  void TearDown() override {
    SizeDialogWorld::TearDown();
    SetCanvasRenderer(nullptr);
  }
  CKV3Renderer renderer_;
  ScopedTempFolder temp_;
};

TEST_F(SizeGoldens, ThePaintingSizeDialog) {
  auto pane = Make<CKV2ResizePane>();
  ASSERT_TRUE(pane);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("resize-scale.png"));
  Key(27);
}

TEST_F(SizeGoldens, TheCanvasSizeDialogWithItsThumbnail) {
  auto pane = Make<CKV2ResizePane>();
  ASSERT_TRUE(pane);
  ASSERT_EQ(pane->Open(0, 1, 1, nullptr), 0u);
  // Taller than the test's window: shown at three quarters, as a user may scale a pane.
  (void)pane->GetTransformWidget()->SetScale(0.75f, 1, 1, 1);
  CKV2ResizePane::FindSizeControl(pane->Controls())->GetWidget()->TakeFocus(0);
  int32_t pair[2] = {380, 260};
  ASSERT_EQ(CKV2ResizePane::FindSizeControl(pane->Controls())->UpdateValues(1, pair, 0), 0u);
  EXPECT_EQ(pane->OnMenuCommand(resize_ids::kAnchorMenu, resize_ids::kFirstAnchor), 2);
  EXPECT_TRUE(Matches("resize-canvas.png"));
  Key(27);
}

TEST_F(SizeGoldens, TheNewPaintingDialogWithItsPreviewAndAPicture) {
  auto pane = Make<PictureNewFile>();
  ASSERT_TRUE(pane);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  (void)pane->GetTransformWidget()->SetScale(0.75f, 1, 1, 1);
  EXPECT_TRUE(Matches("new-painting.png"));
  // A picture of two colour bands, written by our PNG writer.
  CImage picture(240, 120);
  auto* p = reinterpret_cast<uint32_t*>(picture.GetPixels());
  const int64_t stride = picture.GetStride() / 4;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 240; ++x) p[y * stride + x] = y < 60 ? 0xFF3A78C8u : 0xFFE8A030u;
  pane->path = temp_.Path() + "/bands.png";
  ASSERT_EQ(SaveImageToFile(gCFRef(GoldenText(pane->path)), &picture, GoldenText("PNG"),
                            DefaultImageSaveParams),
            0u);
  pane->ChoosePicture();
  ASSERT_NE(pane->GetPicture(), nullptr);
  EXPECT_TRUE(Matches("new-painting-picture.png"));
  Key(27);
}

TEST_F(SizeGoldens, TheDropDialog) {
  auto dialog = Make<CKV3DropDialog>();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("drop.png"));
  Key(27);
}

}  // namespace
}  // namespace sizedialogtest
