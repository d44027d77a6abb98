/*
 * Paints small solid images through the layer manager's tracing call and checks the cells that
 * land in the layer. Most tests build a scene, expect status 0 from the paint call, then read
 * cells, paint bounds or the canvas's recorded calls. The images are plain colours, so a wrong
 * cell points to placement, scaling, blending or edge fading. The last test checks the sample
 * arithmetic directly, without a scene.
 */
#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "engine/layers/detail/TracingSample.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

CImage FilledImage(int32_t w, int32_t h, uint32_t colour) {
  CImage image(w, h);
  CImNav nav(&image);
  // Filled row by row, so nothing is assumed about how the rows lie in memory.
  for (int32_t y = 0; y < h; ++y) std::fill_n(nav.Row(y), w, colour);
  return image;
}

// A manager with one paint layer of the canvas's size, current.
struct TracingScene {
  TracingScene(int32_t w, int32_t h) : canvas(w, h) {
    m.SetCanvas(&canvas);
    BuildList(m, "p");
    layer = static_cast<CLayer*>(m.GetLayer(0));
  }
  // Copies the cells row by row. A cell the layer holds no storage for becomes a default one, so
  // two scenes compare equal whether an unpainted cell is absent or merely blank.
  std::vector<PaintCell> Cells() {
    std::vector<PaintCell> out;
    for (int32_t y = 0; y < canvas.height; ++y) {
      for (int32_t x = 0; x < canvas.width; ++x) {
        const PaintCell* c = layer->Cells().PeekCell(x, y);
        out.push_back(c ? *c : PaintCell{});
      }
    }
    return out;
  }
  // Declared before the manager, which is given its address: members are destroyed in reverse
  // order, so the canvas outlives the manager.
  FakeCanvasView canvas;
  CLayerManager m;
  CLayer* layer = nullptr;
};

std::vector<PaintCell> TracedAt(CImage& image, uint32_t mode, float scale, int32_t w, int32_t h) {
  TracingScene scene(w, h);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one.
  EXPECT_EQ(scene.m.PaintTracingImage(&image, mode, scale, nullptr), 0u);
  return scene.Cells();
}

TEST(TracingImage, FreeScalesAreHeldToATenthAndTen) {
  // At ten the 6 pixels span 60 of 90 cells and leave empty margins. An unlimited twenty would
  // span 120 and fill the canvas, so the comparison would fail.
  CImage small = FilledImage(6, 6, 0xFF204060u);
  EXPECT_EQ(TracedAt(small, 3, 20.0f, 90, 90), TracedAt(small, 3, 10.0f, 90, 90)) << "step 6554";
  // Guards against a vacuous match: nine spans 54 cells, so a scale within the limits must still
  // change the result.
  EXPECT_NE(TracedAt(small, 3, 9.0f, 90, 90), TracedAt(small, 3, 10.0f, 90, 90));
  CImage large = FilledImage(400, 400, 0xFF204060u);
  EXPECT_EQ(TracedAt(large, 3, 0.05f, 60, 60), TracedAt(large, 3, 0.1f, 60, 60)) << "step 655360";
  // At a tenth the 400-pixel image covers 40 cells, centred, with one fading cell each side.
  TracingScene scene(60, 60);
  ASSERT_EQ(scene.m.PaintTracingImage(&large, 3, 0.1f, nullptr), 0u);
  const IRect bounds = scene.layer->Cells().GetPaintBounds(nullptr);
  // Centring leaves (60 - 40) / 2 = 10 cells each side, so the image spans 10 to 50 and its fading
  // cells widen that to 9 to 51.
  EXPECT_GE(bounds.left, 9);
  EXPECT_LE(bounds.right, 51);
  EXPECT_EQ(scene.canvas.calls, (std::vector<std::string>{"begin 0", "save 60x60", "flush"}));
}

TEST(TracingImage, SamplesThinThePaintUnderThemAndMakeItWet) {
  TracingScene scene(40, 40);
  // The last row stays empty: a layer that is not wholly opaque gets no paint depth after.
  PaintRect(scene.layer, {0, 0, 40, 39}, PaintCell{0xFF00FF00u, 1000, 0x40, 0x80});
  // A 10 x 10 image, opaque but for a transparent left half, in the middle at scale 1.
  CImage image = FilledImage(10, 10, 0xFFFF0000u);
  {
    CImNav nav(&image);
    for (int32_t y = 0; y < 10; ++y) std::fill_n(nav.Row(y), 5, 0x00000000u);
  }
  ASSERT_EQ(scene.m.PaintTracingImage(&image, 3, 1.0f, nullptr), 0u);
  // The image spans 15 to 25 both ways, its opaque half starting at column 20. Column 22 is
  // therefore well inside the opaque half and column 16 inside the transparent one, both clear of
  // the blended seam.
  const PaintCell* opaque = scene.layer->Cells().PeekCell(22, 20);
  EXPECT_EQ(opaque->amount, 3) << "(1000 x 1) >> 8";
  EXPECT_EQ(opaque->surface & kPaintCellWet, kPaintCellWet);
  EXPECT_EQ(opaque->metallic, 0);
  EXPECT_EQ(opaque->colour >> 24, 0xFFu);
  EXPECT_GT((opaque->colour >> 16) & 255, 200u) << "red over green";
  const PaintCell* clear = scene.layer->Cells().PeekCell(16, 20);
  EXPECT_EQ(clear->amount, 1000) << "a transparent sample leaves the paint";
  EXPECT_EQ(clear->colour, 0xFF00FF00u);
  EXPECT_EQ(clear->surface, 0x41) << "but makes it wet";
  const PaintCell* far = scene.layer->Cells().PeekCell(2, 2);
  EXPECT_EQ(far->surface, 0x40) << "more than a pixel outside: untouched";
  EXPECT_EQ(far->amount, 1000);
}

TEST(TracingImage, TransparentSamplesMakeNoTilesAndTheEdgeFades) {
  TracingScene scene(300, 20);
  CImage image = FilledImage(4, 4, 0xFF808080u);
  ASSERT_EQ(scene.m.PaintTracingImage(&image, 3, 1.0f, nullptr), 0u);
  EXPECT_FALSE(scene.layer->Cells().HasTile(0)) << "far left: nothing painted";
  EXPECT_TRUE(scene.layer->Cells().HasTile(1));
  const IRect bounds = scene.layer->Cells().GetPaintBounds(nullptr);
  EXPECT_EQ(bounds.right - bounds.left, 5) << "four pixels and a fading border";
  uint32_t lowest = 255;
  for (int32_t x = bounds.left; x < bounds.right; ++x) {
    // The image is centred on rows 8 to 12, so row 10 meets its full height and any drop in alpha
    // comes from the left or right border.
    lowest = std::min(lowest, scene.layer->Cells().PeekCell(x, 10)->colour >> 24);
  }
  EXPECT_LT(lowest, 255u);
  EXPECT_EQ(scene.layer->GetFresh(), 0u);
}

TEST(TracingImage, ModeFourRepeatsWithoutAFadingBorder) {
  TracingScene scene(50, 30);
  CImage image = FilledImage(4, 3, 0xFF336699u);
  ASSERT_EQ(scene.m.PaintTracingImage(&image, 4, 1.0f, nullptr), 0u);
  for (const PaintCell& c : scene.Cells()) ASSERT_EQ(c.colour, 0xFF336699u);
  TracingScene offset(50, 30);
  // A negative shift and one far beyond the image's 3 rows: the repeat must wrap in both
  // directions and leave no gap.
  const IPoint shift{-7, 123456};
  ASSERT_EQ(offset.m.PaintTracingImage(&image, 4, 0.37f, &shift), 0u);
  for (const PaintCell& c : offset.Cells()) ASSERT_EQ(c.colour >> 24, 0xFFu);
}

TEST(TracingImage, StretchFitAndFillPlaceTheImage) {
  CImage image = FilledImage(20, 10, 0xFF000000u);
  struct Case {
    uint32_t mode;
    IRect inside;   // cells certainly painted
    IRect outside;  // a cell certainly not
  };
  // Inside: where both neighbours of a sample lie in the image (the last image row and column
  // fade out over the cells after them).
  const Case cases[] = {{0, {0, 0, 38, 36}, {-1, -1, -1, -1}},
                        {1, {0, 10, 38, 28}, {20, 2, 21, 3}},
                        {2, {0, 0, 40, 36}, {-1, -1, -1, -1}}};
  for (const Case& c : cases) {
    TracingScene scene(40, 40);
    ASSERT_EQ(scene.m.PaintTracingImage(&image, c.mode, 1.0f, nullptr), 0u);
    for (int32_t y = c.inside.top; y < c.inside.bottom; ++y) {
      for (int32_t x = c.inside.left; x < c.inside.right; ++x) {
        const PaintCell* cell = scene.layer->Cells().PeekCell(x, y);
        ASSERT_NE(cell, nullptr) << c.mode << " " << x << "," << y;
        ASSERT_EQ(cell->colour >> 24, 0xFFu) << c.mode << " " << x << "," << y;
      }
    }
    if (c.outside.left >= 0) {
      const PaintCell* cell = scene.layer->Cells().PeekCell(c.outside.left, c.outside.top);
      EXPECT_TRUE(cell == nullptr || (cell->colour >> 24) == 0) << c.mode;
    }
  }
}

TEST(TracingImage, AWideLayerAtATenthStaysInSixtyFourBits) {
  // At step 655360, half the width alone gives 16000 x 655360, about 10.5 billion, which overflows
  // 32 bits. The 4 painted cells belong around column 16000.
  TracingScene scene(32000, 2);
  CImage image = FilledImage(40, 2, 0xFF112233u);
  ASSERT_EQ(scene.m.PaintTracingImage(&image, 3, 0.1f, nullptr), 0u);
  const IRect bounds = scene.layer->Cells().GetPaintBounds(nullptr);
  EXPECT_GE(bounds.left, 15990);
  EXPECT_LE(bounds.right, 16010);
  // An empty span within the limits would pass the two checks above.
  EXPECT_GT(bounds.right, bounds.left);
}

TEST(TracingImage, AnUnknownFitModeIsRefusedBeforeAnythingIsSaved) {
  TracingScene scene(10, 10);
  CImage image = FilledImage(3, 3, 0xFFFFFFFFu);
  EXPECT_EQ(scene.m.PaintTracingImage(&image, 6, 1.0f, nullptr), kStatusBadParameter);
  EXPECT_TRUE(scene.canvas.calls.empty());
  EXPECT_TRUE(scene.layer->IsEmpty());
  CImage none;
  // An empty image and a null one count as success with nothing to do, and leave the canvas
  // uncalled.
  EXPECT_EQ(scene.m.PaintTracingImage(&none, 0, 1.0f, nullptr), 0u);
  EXPECT_EQ(scene.m.PaintTracingImage(nullptr, 0, 1.0f, nullptr), 0u);
  EXPECT_TRUE(scene.canvas.calls.empty());
}

TEST(TracingImage, TheSampleArithmetic) {
  // Pairs: a transparent side takes the other's colour at a share of its alpha.
  EXPECT_EQ(TracingSource::Pair(0x00000000u, 0xFF102030u, 255), 0xFF102030u);
  // The colour survives at zero alpha, so the black of a transparent pixel cannot darken an edge.
  EXPECT_EQ(TracingSource::Pair(0x00000000u, 0xFF102030u, 0), 0x00102030u);
  EXPECT_EQ(TracingSource::Pair(0xFF102030u, 0x00000000u, 0), 0xFF102030u);
  EXPECT_EQ(TracingSource::Pair(0x80102030u, 0xFF102030u, 128), 0xC0102030u);
  // 255 x 129 >> 8 is 128, or 0x80; a weight of 128 would give 0x7F.
  EXPECT_EQ(TracingSource::Pair(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u) << "t = 129";
  // Fading takes the top byte of v x (colour >> 8).
  EXPECT_EQ(TracingSource::Fade(0xFF123456u, 256), 0xFF123456u);
  EXPECT_EQ(TracingSource::Fade(0xFF123456u, 128), 0x7F123456u);
  EXPECT_EQ(TracingSource::Fade(0xFF123456u, 1), 0x00123456u);
}

}  // namespace
