// Sampling the canvas's colour through the tile renderer: the point held inside the canvas, the
// display and the canvas's pending dirty areas left as they were by every kind of sample, the
// current layer's own cell, and the lit current layer alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/CanvasColourSampling.h"
#include "framework/image/CImNav.h"

namespace {

// The canvas's whole dirty state, for comparing before and after.
struct SampledDirtyState {
  std::vector<int32_t> minimum, maximum;
  int32_t firstRow, lastRow, firstColumn, lastColumn;
  bool operator==(const SampledDirtyState&) const = default;
};

SampledDirtyState DirtyStateOf(CCanvas& canvas) {
  const CanvasDirtyRows& d = canvas.GetDirtyRows();
  const auto n = static_cast<size_t>(d.rowMinimum.GetSize());
  return {std::vector<int32_t>(d.rowMinimum.GetData(), d.rowMinimum.GetData() + n),
          std::vector<int32_t>(d.rowMaximum.GetData(), d.rowMaximum.GetData() + n),
          d.firstRow,
          d.lastRow,
          d.firstColumn,
          d.lastColumn};
}

// A painting whose cells differ everywhere: a gradient of opaque paint with relief on layer 0
// and a half-transparent layer 1 over its middle.
class SamplingPainting {
 public:
  SamplingPainting() : painting(48, 40, "pp") {
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 48; ++x) {
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(x * 5) << 16 |
                                static_cast<uint32_t>(y * 6) << 8 | 0x40u;
        painting.Fill(0, IRect{x, y, x + 1, y + 1},
                      Cell(colour, static_cast<uint16_t>(100 + x * 20), static_cast<uint8_t>(2 * y),
                           static_cast<uint8_t>(x + y)));
      }
    }
    painting.Fill(1, IRect{10, 8, 38, 32}, Cell(0x802040E0u, 300, 40, 10));
    renderer.SetLighting(1);
    EXPECT_EQ(renderer.InstallDefaultLights(), kStatusOk);
    EXPECT_EQ(painting.canvas.GetLayerManager().SetCurrentLayer(1), kStatusOk);
    Canvas().ResetDirtyRows();
    // The display as the screen shows it, then marked so any pixel written shows.
    EXPECT_EQ(renderer.RenderTiles(Canvas().GetDisplayImage(), &Canvas(), 1, 0, -1, nullptr, 0),
              kStatusOk);
  }
  CCanvas& Canvas() { return painting.canvas; }
  PaintCell Sample(FPoint p, uint32_t layerOnly, uint32_t lit) {
    PaintCell out{0xDEADBEEFu, 7, 7, 7};
    SampleCanvasColour(&renderer, &out, Canvas().GetDisplayImage(), &Canvas(), p, layerOnly, lit);
    return out;
  }
  // Pixel (x, y) of a whole render into an image of its own.
  uint32_t Rendered(int32_t x, int32_t y, uint32_t lit, int32_t limit) {
    CImage image;
    const uint32_t saved = renderer.GetLighting();
    renderer.SetLighting(lit);
    EXPECT_EQ(renderer.RenderTiles(&image, &Canvas(), 1, 0, limit, nullptr, 0), kStatusOk);
    renderer.SetLighting(saved);
    return CImNav(&image).Row(y)[x];
  }

  TestPainting painting;
  CKV3Renderer renderer;
};

TEST(CanvasColourSampling, PointsOutsideTheCanvasTakeTheNearestEdge) {
  SamplingPainting s;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    FPoint point;
    IPoint at;
  };
  const Case cases[] = {{{-5.0f, 3.2f}, {0, 3}},      {{12.5f, -0.4f}, {13, 0}},
                        {{500.0f, 500.0f}, {47, 39}}, {{47.4f, 39.6f}, {47, 39}},
                        {{nan, 20.0f}, {0, 20}},      {{6.49f, 7.5f}, {6, 8}}};
  CLayer* layer = s.painting.Paint(1);
  for (const Case& c : cases) {
    PaintCell expected{0, 0, 0, 0};
    {
      const IRect one{c.at.x, c.at.y, c.at.x + 1, c.at.y + 1};
      CPaintCellNav nav(&layer->Cells(), &one);
      nav.MoveTo(0, 0);
      if (const PaintCell* cell = nav.Step(false)) expected = *cell;
    }
    EXPECT_EQ(s.Sample(c.point, 1, 0), expected) << c.at.x << ", " << c.at.y;
    const PaintCell whole = s.Sample(c.point, 0, 0);
    EXPECT_EQ(whole.colour, s.Rendered(c.at.x, c.at.y, 0, -2)) << c.at.x << ", " << c.at.y;
    EXPECT_EQ(whole.amount, 0u) << "only the layer's own cell carries the amount";
  }
}

TEST(CanvasColourSampling, TheCurrentLayerGivesItsWholeCellAndAGroupMarkerNothing) {
  SamplingPainting s;
  const PaintCell cell = s.Sample(FPoint{20.0f, 20.0f}, 1, 0);
  EXPECT_EQ(cell, Cell(0x802040E0u, 300, 40, 10));
  // Layer 0 is opaque paint with metal: its metallic value comes with the painting's colour.
  ASSERT_EQ(s.Canvas().GetLayerManager().SetCurrentLayer(0), kStatusOk);
  EXPECT_EQ(s.Sample(FPoint{3.0f, 2.0f}, 0, 0).metallic, 5u);

  TestPainting grouped(16, 16, "peo");
  CKV3Renderer renderer;
  ASSERT_EQ(grouped.Layers().SetCurrentLayer(2), kStatusOk);
  PaintCell out{1, 2, 3, 4};
  SampleCanvasColour(&renderer, &out, grouped.canvas.GetDisplayImage(), &grouped.canvas,
                     FPoint{4.0f, 4.0f}, 1, 0);
  EXPECT_EQ(out, (PaintCell{0, 0, 0, 0}));

  // A display image of another size than the canvas: nothing.
  CImage other;
  ASSERT_EQ(other.Create(8, 8), kStatusOk);
  out = PaintCell{1, 2, 3, 4};
  SampleCanvasColour(&s.renderer, &out, &other, &s.Canvas(), FPoint{2.0f, 2.0f}, 0, 0);
  EXPECT_EQ(out, (PaintCell{0, 0, 0, 0}));
}

// Every kind of sample, with the renderer's lighting on or off: the display, the lighting and
// the pending dirty areas (one crossing the sampled rows) are all as they were.
TEST(CanvasColourSampling, SamplesLeaveTheDisplayLightingAndPendingAreasAsTheyWere) {
  struct Case {
    uint32_t rendererLit, layerOnly, lit;
  };
  const Case cases[] = {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SamplingPainting s;
    s.renderer.SetLighting(c.rendererLit);
    s.painting.MarkDirty(IRect{2, 18, 9, 24});    // crosses the sampled rows
    s.painting.MarkDirty(IRect{30, 35, 40, 38});  // elsewhere
    const SampledDirtyState dirty = DirtyStateOf(s.Canvas());
    const std::vector<uint32_t> before = PixelsOf(*s.Canvas().GetDisplayImage());
    (void)s.Sample(FPoint{24.0f, 20.0f}, c.layerOnly, c.lit);
    (void)s.Sample(FPoint{1.0f, 1.0f}, c.layerOnly, c.lit);  // a block cut by the edges
    EXPECT_EQ(PixelsOf(*s.Canvas().GetDisplayImage()), before)
        << c.rendererLit << c.layerOnly << c.lit;
    EXPECT_EQ(DirtyStateOf(s.Canvas()), dirty) << c.rendererLit << c.layerOnly << c.lit;
    EXPECT_EQ(s.renderer.GetLighting(), c.rendererLit);
  }
}

TEST(CanvasColourSampling, TheLitSampleIsThePaintingOrTheCurrentLayerAloneAsRendered) {
  SamplingPainting s;
  const PaintCell whole = s.Sample(FPoint{20.0f, 15.0f}, 0, 1);
  EXPECT_EQ(whole.colour, s.Rendered(20, 15, 1, -2));
  EXPECT_EQ(whole.amount, 0u);
  const PaintCell alone = s.Sample(FPoint{20.0f, 15.0f}, 1, 1);
  EXPECT_EQ(alone.colour, s.Rendered(20, 15, 1, 1)) << "layer 1 alone";
  EXPECT_NE(alone.colour, whole.colour);

  // Nothing stays in single-layer mode: a render of the pending areas shows the painting.
  s.painting.MarkDirty(IRect{18, 13, 23, 18});
  ASSERT_EQ(s.renderer.RenderTiles(s.Canvas().GetDisplayImage(), &s.Canvas(), 0, 0, -1, nullptr, 0),
            kStatusOk);
  EXPECT_EQ(CImNav(s.Canvas().GetDisplayImage()).Row(15)[20], s.Rendered(20, 15, 1, -1));
}

TEST(CanvasColourSampling, TheInstalledSamplerAnswersForTheCanvas) {
  SamplingPainting s;
  CKV3ColourSampler sampler(&s.renderer);
  SetCanvasColourSampler(&sampler);
  PaintCell out{0, 0, 0, 0};
  GetCanvasColourSampler()->Sample(&s.Canvas(), FPoint{20.0f, 20.0f}, 1, 0, &out);
  EXPECT_EQ(out.colour, 0x802040E0u);
  EXPECT_TRUE(GetCanvasColourSampler()->LightingOn());
  s.renderer.SetLighting(0);
  EXPECT_FALSE(GetCanvasColourSampler()->LightingOn());
  SetCanvasColourSampler(nullptr);
  EXPECT_EQ(GetCanvasColourSampler(), DefaultCanvasColourSampler());
}

}  // namespace
