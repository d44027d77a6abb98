// The band compositor's own numbers, worked by hand: the surface of paint in transit, the
// selection's feathered mix, the dissolve's seed and the paper under a canvas image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "LayerTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/CColourValue.h"

namespace {

// An engine painting in opaque red, with the metallic value given.
class RedEngine : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue* colour) override { *colour = red; }
  float GetMetallicValue() override { return metallic; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint*) override { return false; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  CColourValue red{1.0f, 0.0f, 0.0f, 0, 0, 0, 1.0f};
  float metallic = 0.0f;
};

std::vector<uint32_t> RenderWhole(CKV3Renderer& renderer, TestPainting& p, int32_t layerLimit = -1,
                                  uint32_t* sample = nullptr) {
  CImage image(p.canvas.GetWidth(), p.canvas.GetHeight());
  EXPECT_EQ(renderer.RenderTiles(&image, &p.canvas, 1, 0, layerLimit, sample, 0), kStatusOk);
  return PixelsOf(image);
}

// Lighting on with a grain of ridges and a light map of a bright spot, so that the surface and
// metallic values show in every pixel.
void LightUp(TestPainting& p, CKV3Renderer& renderer, CImage8& grain, CImage8& map) {
  ASSERT_EQ(grain.Resize(16, 16), kStatusOk);
  CImNav8 g(&grain);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) g.Row(y)[x] = static_cast<uint8_t>((x * 37 + y * 11) % 200);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.grainImage = &grain;
  paper.depth = 0.8f;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  ASSERT_EQ(map.Resize(32, 32), kStatusOk);
  CImNav8 m(&map);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      m.Row(y)[x] = static_cast<uint8_t>(std::max(0, 250 - ((x - 12) * (x - 12) + y * y) * 2));
  renderer.SetLightMap(&map);
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  renderer.SetLighting(1);
}

// Paint under a stroke in transit at full coverage and stroke opacity takes the current colour
// with the fresh paint's surface: 150 + (m x 105) / 256, lowest bit cleared, for the metallic
// value m = round(metallic x 254): 150 at 0, 254 at 1. Lit, it must look as paint that holds
// those values already.
TEST(BandValues, PaintInTransitHasTheFreshSurface) {
  const struct {
    float metallic;
    uint8_t surface, metallicByte;
  } rows[] = {{0.0f, 150, 0}, {1.0f, 254, 254}, {0.5f, 202, 127}};
  for (const auto& row : rows) {
    RedEngine engine;
    engine.metallic = row.metallic;
    ScopedLayerEngine host(&engine);
    CImage8 grain, map;
    TestPainting stroked(24, 16), laid(24, 16);
    stroked.Fill(0, {0, 0, 24, 16}, Cell(0xFF2040C0u, 4000, 40, 30));
    CPaintCellMap& cells = stroked.Paint(0)->Cells();
    cells.Stroke().strokeOpacity = 1.0f;
    CTransitTile* tile = cells.GetTransitTile(0, 0);
    ASSERT_NE(tile, nullptr);
    for (uint16_t& t : tile->coverage) t = 0xFFFF;
    laid.Fill(0, {0, 0, 24, 16}, Cell(0xFFFF0000u, 4000, row.surface, row.metallicByte));
    CKV3Renderer a, b;
    LightUp(stroked, a, grain, map);
    LightUp(laid, b, grain, map);
    EXPECT_EQ(RenderWhole(a, stroked), RenderWhole(b, laid)) << row.metallic;
  }
}

// The selection mask's value m = 255 - (255 - high) x (255 - low) / 255 mixes the current
// layer's cell toward the scratch layer's: colour by (m x 0x810101) >> 23 (truncating), the
// metallic byte by m + 1 (rounding). Black toward grey 200, metallic 0 toward 200.
TEST(BandValues, TheSelectionFeathersByItsWorkedWeights) {
  const struct {
    uint16_t mask;
    uint32_t colour;
    uint32_t metallic;
  } rows[] = {
      {0x0080, 0xFF646464u, 101},  // m 128, w 129: 200 x 129 / 256 = 100; (200 x 129 + 127) / 256
      {0x0001, 0xFF000000u, 2},    // m 1, w 1: 0; weight 2: (400 + 127) / 256 = 2
      {0x6432, 0xFF676767u, 103},  // 155 x 205 / 255 = 124, m 131, w 132: 103; weight 132
      {0xFE00, 0xFFC7C7C7u, 199},  // m 254, w 255: 199; weight 255: (200 x 255 + 127) / 256
      {0x00FF, 0xFF000000u, 0},    // m 255: nothing is selected there, the cell stays
      {0x0000, 0xFF000000u, 0},    // m 0: the cell stays
  };
  for (const auto& row : rows) {
    TestPainting p(8, 4);
    p.Fill(0, {0, 0, 8, 4}, Cell(0xFF000000u, 100, 0, 0));
    CLayer* scratch = p.Layers().GetScratchLayer();
    ASSERT_NE(scratch, nullptr);
    const IRect all{0, 0, 8, 4};
    const PaintCell grey = Cell(0xFFC8C8C8u, 100, 0, 200);
    CPaintCellNav nav(&scratch->Cells(), &all);
    nav.Fill(&grey);
    CImage16* mask = p.canvas.GetSelectionMask();
    ASSERT_NE(mask, nullptr);
    CImNav16 m(mask);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) m.Row(y)[x] = row.mask;
    p.canvas.SetSelectionOn(1);
    CKV3Renderer renderer;
    renderer.SetLighting(0);
    uint32_t sample[2] = {0, 0};
    const std::vector<uint32_t> pixels = RenderWhole(renderer, p, -2, sample);
    EXPECT_EQ(pixels[0], row.colour) << std::hex << row.mask;
    EXPECT_EQ(pixels[31], row.colour) << std::hex << row.mask;
    EXPECT_EQ(sample[1] >> 24, row.metallic) << std::hex << row.mask;
  }
}

// A dissolving layer decides each pixel with the seed layer width x y + index x 0x9E3779B9 +
// column (wrapping at 32 bits): half-clear red over the paper wins or shows the paper.
TEST(BandValues, DissolveSeedsEachPixelByRowIndexAndColumn) {
  constexpr int32_t kW = 24, kH = 6;
  const uint32_t paper = 0xFFFFFFFAu, red = 0x80FF0000u;
  for (const int32_t index : {1, 2}) {
    TestPainting p(kW, kH, "ppp");
    p.Fill(index, {0, 0, kW, kH}, Cell(red, 100));
    p.Layer(index)->SetBlendMode(kLayerBlendDissolve);
    CKV3Renderer renderer;
    renderer.SetLighting(0);
    const std::vector<uint32_t> pixels = RenderWhole(renderer, p, -2);
    int32_t wins = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        PaintBlendPass pass;
        (void)GetPaintBlendFunction(kLayerBlendDissolve, 2, &pass);
        pass.dissolveSeed = static_cast<uint32_t>(kW * y) +
                            static_cast<uint32_t>(index) * 0x9E3779B9u + static_cast<uint32_t>(x);
        uint32_t want = paper;
        (void)BlendDissolve(&want, &paper, &red, &pass);
        wins += want != paper;
        ASSERT_EQ(pixels[static_cast<size_t>(y * kW + x)], want)
            << "layer " << index << " at " << x << "," << y;
      }
    EXPECT_GT(wins, kW * kH / 4) << "red wins about half the pixels";
    EXPECT_LT(wins, kW * kH * 3 / 4);
  }
}

// Paper at opacity 128 has alpha 128 (0xFFFFFFFA's alpha scaled by 129). A canvas image over it
// is scaled once with it: where the image is clear the paper keeps alpha 128, as without an
// image, and an opaque image pixel takes the same alpha. Scaling the paper before the image as
// well would leave 65 under the clear pixels: a barely visible image would halve the paper.
TEST(BandValues, PaperOpacityIsAppliedOnceUnderACanvasImage) {
  TestPainting p(8, 4);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.opacity = 128;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  for (const uint32_t v : RenderWhole(renderer, p, -2)) ASSERT_EQ(v, 0x80FFFFFAu) << "no image";

  CImage picture(8, 4);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = x < 4 ? 0x00000000u : 0xFF102030u;
  }
  CanvasImageRecord image{&picture, 0.5f, 0.0f, 0.0f, 1.0f};  // pixel for pixel, in place
  ASSERT_EQ(p.Layers().AccessCanvasImage(&image, 1, 1), 0u);
  const std::vector<uint32_t> pixels = RenderWhole(renderer, p, -2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(pixels[static_cast<size_t>(y * 8 + x)], x < 4 ? 0x80FFFFFAu : 0x80102030u)
          << x << "," << y;
}

}  // namespace

// Under a mask the current layer moves toward the scratch layer only where a kept tile waits to
// be held back: without one, the paint there was laid before the mask or has been settled, and
// shows as it is, under a selection or a stencil alike.
TEST(BandValues, AMaskWithoutAKeptTileShowsTheCurrentLayerAsItIs) {
  const struct {
    uint16_t mask;
    bool stencil;
  } rows[] = {{0x0080, false}, {0x6432, false}, {0xFE00, false}, {0x0080, true}, {0x0001, true}};
  for (const auto& row : rows) {
    TestPainting p(8, 4);
    p.Fill(0, {0, 0, 8, 4}, Cell(0xFF646464u, 100, 0, 150));
    CKV3Renderer renderer;
    renderer.SetLighting(0);
    uint32_t plain[2] = {0, 0};
    const std::vector<uint32_t> want = RenderWhole(renderer, p, -2, plain);
    {
      CImNav16 m(p.canvas.GetSelectionMask());
      ASSERT_TRUE(m.IsLocked());
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) m.Row(y)[x] = row.mask;
    }
    if (row.stencil)
      p.canvas.SetStencilMaskOn(1);
    else
      p.canvas.SetSelectionOn(1);
    ASSERT_FALSE(p.Layers().GetScratchLayer()->Cells().HasTile(0));
    uint32_t masked[2] = {0, 0};
    EXPECT_EQ(RenderWhole(renderer, p, -2, masked), want) << std::hex << row.mask;
    EXPECT_EQ(masked[1], plain[1]) << std::hex << row.mask;
  }
}
