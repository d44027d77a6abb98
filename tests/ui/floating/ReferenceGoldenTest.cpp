// The reference pane as it draws from the packed resources, in the main window's backdrop:
// the card with its strip in and out, turned, and zoomed and panned with its grid, compared with
// reviewed pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReferenceWorld.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "support/GoldenImage.h"

namespace {

class ReferenceGoldens : public refworld::ReferenceWorld {
 protected:
  // A pane in the backdrop, on a picture of soft bands, untilted, centred at (x, y).
  CKV2Reference* OpenInBackdrop(float x, float y, float rotation = 0.0f) {
    auto pane = std::make_unique<CKV2Reference>(gCString(u"Harbour study.png"));
    EXPECT_EQ(pane->Create(&owner_, root_, 0), kStatusOk);
    auto picture = std::make_unique<CImage>(240, 160);
    {
      CImNav nav(picture.get());
      for (int32_t yy = 0; yy < 160; ++yy)
        for (int32_t xx = 0; xx < 240; ++xx) {
          const uint32_t r = static_cast<uint32_t>(60 + xx * 180 / 240);
          const uint32_t g = static_cast<uint32_t>(90 + yy * 120 / 160);
          const uint32_t b = ((xx / 20 + yy / 20) % 2) != 0 ? 200u : 140u;
          nav.Row(yy)[xx] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    (void)pane->SetImage(picture.release());
    refrec::StoredPlacement stored;
    stored.rotation = rotation;
    stored.display = {240, 160};
    pane->SetStored(stored);
    EXPECT_EQ(pane->Open(0, 1, 0, nullptr), kStatusOk);
    EXPECT_EQ(pane->GetTransformWidget()->SetCentre({x, y}, 1, 0), 0u);
    panes_.push_back(std::move(pane));
    return panes_.back().get();
  }
};

TEST_F(ReferenceGoldens, CardWithItsStripInAndOut) {
  CKV2Reference* pane = OpenInBackdrop(320, 190);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("reference-strip-in.png"));
  pane->GetStripStep()->SetNow(400.0f);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("reference-strip-out.png"));
}

TEST_F(ReferenceGoldens, ATurnedCard) {
  CKV2Reference* pane = OpenInBackdrop(320, 190, 0.3f);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("reference-turned.png"));
}

TEST_F(ReferenceGoldens, AZoomedAndPannedPictureWithItsGrid) {
  CKV2Reference* pane = OpenInBackdrop(320, 190);
  pane->GetGrid()->visible = 1;
  pane->GetGrid()->cellSize = 15;
  pane->GetGrid()->opacity = 1.0f;
  pane->SetZoomAndPan(2.5f, {150.0f, -10.0f});
  ASSERT_EQ(pane->DrawWholeImage(pane->GetImageWidget()->GetImage(), pane->GetImage()), kStatusOk);
  pane->GetImageWidget()->Invalidate(0);
  ASSERT_EQ(pane->StepStrip(), kStatusOk);
  EXPECT_TRUE(Matches("reference-zoomed-grid.png"));
}

}  // namespace

namespace {

// The drag handle pops up at the top centre of the card, in front of it, and follows the card
// when it is resized: a wide card and a narrow, tall one.
TEST_F(ReferenceGoldens, TheHandleStandsAtTheTopCentreOfEveryCardSize) {
  const struct {
    IPoint card;
    const char* file;
  } cases[] = {{{300, 200}, "reference-handle-wide.png"},
               {{150, 300}, "reference-handle-tall.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CKV2Reference* pane = OpenInBackdrop(320, 200);
    ASSERT_EQ(pane->ResizeCard(c.card), kStatusOk);
    ASSERT_EQ(pane->UpdateLayout(0), kStatusOk);
    EXPECT_EQ(pane->GetTransformWidget()->SetCentre({320.0f, 200.0f}, 1, 0), 0u);
    ASSERT_EQ(pane->StepStrip(), kStatusOk);
    CWidget* handle = pane->GetHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->IsVisible(), 1u);
    EXPECT_EQ(handle->GetLayout()->y, 4.0f);
    EXPECT_TRUE(Matches(c.file));
    panes_.clear();
  }
}

}  // namespace
