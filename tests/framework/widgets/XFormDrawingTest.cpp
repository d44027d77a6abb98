// The transform widget's drawing: the container image, the copy at 1:1, the pyramid mix below
// it, reviewed pictures, and drawings that must not depend on how they were split.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XFormTestSupport.h"
#include "framework/core/WorkerJob.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/detail/TransformedDraw.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

// A name such as xform-double-quarter becomes <golden dir>/xform-double-quarter.png. The directory
// is a string literal macro that the build has to define.
std::string XFormGolden(const char* name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/" + name + ".png";
}

// Rows are appended one by one, so the vector holds width * height pixels without row padding, and
// two drawings can be compared with ==.
std::vector<uint32_t> PixelsOf(CImage* image) {
  std::vector<uint32_t> out;
  CImNav nav(image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  }
  return out;
}

// A little scene: a panel, a translucent bar, a checker image and a ring.
void FillScene(CXFormWidget* widget, int32_t w, int32_t h) {
  // The reviewed pictures show this scene at 120 x 80, so a change to a shape, colour or position
  // here makes them out of date. At that size the bar covers (15, 13) to (105, 29) and the ring
  // sits at (90, 52).
  AddColoured(widget, {0, 0, w, h}, 0xFFE8E0D0u);
  AddColoured(widget, {w / 8, h / 6, w - w / 8, h / 6 + h / 5}, 0x802060C0u);
  auto* picture = Add<CImWidget>(&widget->GetContainer(), w / 10, h / 2, w / 3, h / 3);
  // A failed ASSERT in this helper leaves only the helper; the calling test goes on with a scene
  // that is partly filled.
  ASSERT_EQ(picture->SetImage(new TestImage(w / 3, h / 3, Checker), 0, 0), 0u);
  auto* ring = Add<CImWidget>(&widget->GetContainer(), w - 30, h - 28, 21, 21);
  ASSERT_EQ(ring->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
}

class XFormDrawing : public ::testing::Test {
 protected:
  // Declared before root_, so it is already the UI command target when the root is built and
  // remains so until the root has been destroyed.
  AnnouncementLog log_;
  RecordingRoot root_{800, 800};
};

TEST_F(XFormDrawing, ChildrenAreDrawnOverTransparencyKeepingTheirAlpha) {
  CXFormWidget* widget = AddXForm(&root_, 40, 30, {100.0f, 100.0f});
  AddColoured(widget, {5, 5, 15, 15}, 0x80FF0000u);
  ASSERT_EQ(widget->RenderContent(), 0u);
  CImage* content = widget->GetContainer().GetImage();
  // The colour comes back unmultiplied: red is still FF beside an alpha of 80. Blending onto an
  // opaque ground or premultiplying would change this value.
  EXPECT_EQ(PixelOf(content, 10, 10), 0x80FF0000u);
  EXPECT_EQ(PixelOf(content, 30, 20), 0u) << "nothing drawn there: transparent";
  EXPECT_EQ(widget->GetPyramid().GetLevelCount(), 0) << "no pyramid is made for 1:1";
}

TEST_F(XFormDrawing, ThePyramidIsMadeBelowOneAndTakesWhatWasDrawnSince) {
  CXFormWidget* widget = AddXForm(&root_, 64, 64, {200.0f, 200.0f});
  AddColoured(widget, {0, 0, 64, 64}, 0xFF000000u);
  ASSERT_EQ(widget->RenderContent(), 0u);
  ASSERT_EQ(widget->SetScale(0.5f, 0, 1, 0), 0u);
  EXPECT_GT(widget->GetPyramid().GetLevelCount(), 0);
  // The middle of the container shows at the widget's centre. The point is computed at scale 0.5
  // and used again for the second check, which is valid because the scale is 0.5 there too.
  const FPoint middle = widget->ContainerToLocal({32.0f, 32.0f});
  const IPoint at{static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y)};
  EXPECT_EQ(PixelOf(widget->GetImage(), at.x, at.y), 0xFF000000u);
  // Drawn at 1:1 and shown again below it: the level shows the new part, not the old.
  ASSERT_EQ(widget->SetScale(1.0f, 0, 1, 0), 0u);
  // The white child covers the black one completely, so a level left over from the first drawing
  // would show up as black in the last check.
  AddColoured(widget, {0, 0, 64, 64}, 0xFFFFFFFFu);
  ASSERT_EQ(widget->RenderContent(), 0u);
  ASSERT_EQ(widget->SetScale(0.5f, 0, 1, 0), 0u);
  EXPECT_EQ(PixelOf(widget->GetImage(), at.x, at.y), 0xFFFFFFFFu);
}

TEST_F(XFormDrawing, AtScaleOneAndNoTurnTheImageIsACopyOddSizesToo) {
  // Even and odd sizes are paired with whole and half centres, since half a side plus the centre
  // decides whether the container's corner falls on a whole pixel or between two.
  const struct {
    int32_t w, h;
    FPoint centre;
  } cases[] = {{40, 30, {100.0f, 100.0f}},
               {41, 31, {100.0f, 100.0f}},
               {41, 30, {100.5f, 100.5f}},
               {40, 31, {100.5f, 99.5f}},
               {17, 9, {60.5f, 80.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    CXFormWidget* widget = AddXForm(&root_, c.w, c.h, c.centre);
    auto* picture = Add<CImWidget>(&widget->GetContainer(), 0, 0, c.w, c.h);
    ASSERT_EQ(picture->SetImage(new TestImage(c.w, c.h,
                                              [](int32_t x, int32_t y) {
                                                // Blue holds x * 5 and green y * 7. The largest
                                                // case, 41 x 31, reaches 200 and 210, so neither
                                                // overflows its byte, every pixel has its own
                                                // colour, and a copy shifted by one pixel cannot
                                                // pass.
                                                return 0xFF000000u |
                                                       static_cast<uint32_t>(x * 5 + (y * 7 << 8));
                                              }),
                                0, 0),
              0u);
    ASSERT_EQ(widget->ApplyPlacement(0), 0u);
    CImage* content = widget->GetContainer().GetImage();
    CImage* image = widget->GetImage();
    // Somewhere near where the transform puts the container's corner, every pixel is copied.
    const FPoint corner = widget->ContainerToLocal({0.0f, 0.0f});
    bool found = false;
    for (int32_t dy = -2; dy <= 2 && !found; ++dy) {
      for (int32_t dx = -2; dx <= 2 && !found; ++dx) {
        const int32_t ox = static_cast<int32_t>(corner.x) + dx;
        const int32_t oy = static_cast<int32_t>(corner.y) + dy;
        // Offsets that would put part of the container outside the widget's image are skipped, so
        // the reads below stay within the rows.
        if (ox < 0 || oy < 0 || ox + c.w > image->GetWidth() || oy + c.h > image->GetHeight()) {
          continue;
        }
        bool all = true;
        for (int32_t y = 0; y < c.h && all; ++y) {
          for (int32_t x = 0; x < c.w && all; ++x) {
            all = PixelOf(image, ox + x, oy + y) == PixelOf(content, x, y);
          }
        }
        found = all;
      }
    }
    EXPECT_TRUE(found) << "no offset gives a pixel copy";
    // The widget is removed so that the next case starts with an empty root.
    ASSERT_EQ(root_.DeleteChild(widget, 0), 0u);
  }
}

TEST_F(XFormDrawing, BelowOneTheContainerAndTheFirstLevelAreMixedByTheLevelWeight) {
  CXFormWidget* widget = AddXForm(&root_, 64, 64, {200.0f, 200.0f});
  AddColoured(widget, {0, 0, 64, 64}, 0xFF000000u);
  ASSERT_EQ(widget->RenderContent(), 0u);
  // Drawn below 1:1 once, the pyramid holds black levels; the container image then turns white
  // behind its back, so each source can be told apart in the mix.
  ASSERT_EQ(widget->SetScale(0.8f, 0, 1, 0), 0u);
  // Writing straight into the container's image goes around RenderContent, so the pyramid is not
  // told and keeps its black levels.
  CImNav nav(widget->GetContainer().GetImage());
  const uint32_t white = 0xFFFFFFFFu;
  nav.Fill(&white);
  // Released by hand, because the nav is still in scope while the SetScale below draws from this
  // same image.
  nav.Release();
  ASSERT_EQ(widget->SetScale(0.75f, 0, 1, 0), 0u);
  // Both sources have one flat colour around the middle, so cutting the coordinates to whole
  // numbers cannot change the result. Each channel ends at 255 - 105 = 150, which is 0x96, and the
  // alpha stays FF as both sources are opaque.
  const FPoint middle = widget->ContainerToLocal({32.0f, 32.0f});
  // w = round(255 log2(4/3)) = 106, 0..256 as (106 * 0x810101) >> 23 = 106; white moved
  // towards black by (255 * 106) >> 8 = 105.
  EXPECT_EQ(
      PixelOf(widget->GetImage(), static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y)),
      0xFF969696u);
}

// The weight runs from 0 to 256, not 255, so that 0 gives exactly a and 256 exactly b. Alpha is
// rounded to the nearest: from 0x80 to 0xFF at 100 it is (128 * 156 + 255 * 100) / 256 = 177.6,
// stored as 178 = 0xB2. For opaque colours it is the step that is rounded down: 255 * 106 / 256
// gives 105, so black rises to 0x69 and white falls to 0x96.
TEST(XFormLevelMix, TransparentSamplesLendNoColourAndAlphasRound) {
  const struct {
    uint32_t a, b, w, mixed;
  } cases[] = {
      {0x00000000u, 0x00000000u, 128, 0x00000000u},
      {0x00000000u, 0x80FF0000u, 128, 0x40FF0000u},  // b's colour, its alpha scaled by w
      {0x80FF0000u, 0x00000000u, 64, 0x60FF0000u},   // a's colour, by 256 - w
      {0x80102030u, 0xFF102030u, 100, 0xB2102030u},  // one colour: the alpha moves, rounded
      {0xFF000000u, 0xFFFFFFFFu, 106, 0xFF696969u},  // each channel, rounded down
      {0xFFFFFFFFu, 0xFF000000u, 106, 0xFF969696u},
      {0xFF204060u, 0x80A0C0E0u, 256, 0x80A0C0E0u},
      {0xFF204060u, 0x80A0C0E0u, 0, 0xFF204060u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xform_detail::MixLevels(c.a, c.b, c.w), c.mixed) << std::hex << c.a << " " << c.b;
  }
}

TEST_F(XFormDrawing, TurnedAndScaledPicturesMatchTheReviewedOnes) {
  const struct {
    const char* name;
    float scale, turns;
  } cases[] = {{"xform-half-tenth", 0.5f, 0.1f},
               {"xform-double-quarter", 2.0f, 0.25f},
               {"xform-small-turned", 0.3f, 0.6f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CXFormWidget* widget = AddXForm(&root_, 120, 80, {400.0f, 400.0f});
    FillScene(widget, 120, 80);
    // The third argument is 0 here and 1 in the rotation call, so the placement is applied once,
    // with both values already set.
    ASSERT_EQ(widget->SetScale(c.scale, 0, 0, 0), 0u);
    ASSERT_EQ(widget->SetRotation(c.turns, 0, 1, 0), 0u);
    ASSERT_EQ(widget->RenderContent(), 0u);
    EXPECT_TRUE(golden::MatchesGolden(*widget->GetImage(), XFormGolden(c.name)));
    ASSERT_EQ(root_.DeleteChild(widget, 0), 0u);
  }
}

TEST_F(XFormDrawing, NeitherBandsNorWorkersNorPartialRedrawsChangeAPixel) {
  // Two scales lie below 1, where the pyramid is mixed in, and one above it, where the image is
  // enlarged.
  for (const float scale : {0.8f, 1.3f, 0.4f}) {
    SCOPED_TRACE(scale);
    CXFormWidget* widget = AddXForm(&root_, 400, 300, {400.0f, 400.0f});
    FillScene(widget, 400, 300);
    ASSERT_EQ(widget->SetScale(scale, 0, 0, 0), 0u);
    ASSERT_EQ(widget->SetRotation(0.1f, 0, 1, 0), 0u);
    ASSERT_EQ(widget->ApplyPlacement(0), 0u);
    // This drawing is the reference for both comparisons below.
    const std::vector<uint32_t> alone = PixelsOf(widget->GetImage());
    WorkerJob::SetWorkerCount(4);
    // With a single band the second drawing would be made the same way as the first, and the
    // comparison would prove nothing.
    ASSERT_GT(WorkerJob::BandCount(), 1u);
    ASSERT_EQ(widget->ApplyPlacement(0), 0u);
    // Set back to one worker before the partial redraws, and for the reference drawing of the next
    // scale.
    WorkerJob::SetWorkerCount(1);
    EXPECT_TRUE(PixelsOf(widget->GetImage()) == alone) << "bands on workers";
    // Two halves redrawn one after the other.
    widget->GetContainer().InvalidateRect({0, 0, 170, 300}, 1);
    // The two rectangles meet at x = 170 and together cover the container's 400 x 300. As the
    // widget is turned by a tenth, the seam runs slanted through its image, where a pixel blended
    // twice or left out would show.
    widget->GetContainer().InvalidateRect({170, 0, 400, 300}, 1);
    EXPECT_TRUE(PixelsOf(widget->GetImage()) == alone) << "partial redraws";
    ASSERT_EQ(root_.DeleteChild(widget, 0), 0u);
  }
}

}  // namespace
}  // namespace widgettest
