#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "LayerTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/detail/BandRowShare.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "framework/core/CColourValue.h"
#include "platform/WorkerPool.h"
#include "support/ScopedAllocFailure.h"

namespace {

// An engine answering a colour and a metallic value of its own.
class PaintingEngine : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue* colour) override { *colour = current; }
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
  CColourValue current{0.1f, 0.6f, 0.9f, 0, 0, 0, 1.0f};
  float metallic = 0.0f;
};

// A grain of soft ridges and a light map of a bright spot in a dark field, our own.
void GiveGrainAndLightMap(TestPainting& p, CKV3Renderer& renderer, CImage8& grain, CImage8& map,
                          int32_t grainSide = 16) {
  ASSERT_EQ(grain.Resize(grainSide, grainSide), kStatusOk);
  CImNav8 g(&grain);
  for (int32_t y = 0; y < grainSide; ++y)
    for (int32_t x = 0; x < grainSide; ++x)
      g.Row(y)[x] = static_cast<uint8_t>((x * 37 + y * 11) % 200);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.grainImage = &grain;
  paper.depth = 0.8f;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  ASSERT_EQ(map.Resize(32, 32), kStatusOk);
  CImNav8 m(&map);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      m.Row(y)[x] =
          static_cast<uint8_t>(std::max(0, 250 - ((x - 12) * (x - 12) + (y - 10) * (y - 10)) * 2));
  renderer.SetLightMap(&map);
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
}

// A painting that reaches every stage: a multiply layer, an isolated and a pass-through group
// at half opacity, metallic shiny paint that sparkles, thick paint, a stroke in transit.
void BuildRichPainting(TestPainting& p) {
  p.Fill(0, {0, 0, 61, 45}, Cell(0xFFC08040u, 3000, 120, 0));
  p.Fill(2, {5, 3, 40, 30}, Cell(0xC02060A0u, 9000, 200, 0));
  p.Fill(3, {20, 10, 55, 44}, Cell(0xFFFFFFFFu, 20000, 254, 255));
  p.Fill(4, {0, 20, 30, 44}, Cell(0x80FF2020u, 12000, 60, 40));
  p.Fill(7, {10, 0, 50, 25}, Cell(0xFF40FF40u, 500, 150, 0));
  p.Layer(5)->SetOpacity(0.5f);
  p.Layer(5)->SetBlendMode(kLayerBlendScreen);
  p.Layer(8)->SetOpacity(0.5f);  // pass-through by default
  p.Paint(7)->SetBlendMode(kLayerBlendMultiply);
  p.Paint(3)->SetBumpBlend(kLayerBumpAdd);
  p.Layers().UpdateGroups();
  // A stroke in transit on layer 7.
  CPaintCellMap& map = p.Paint(7)->Cells();
  map.Stroke().strokeOpacity = 0.8f;
  CTransitTile* tile = map.GetTransitTile(0, 0);
  ASSERT_NE(tile, nullptr);
  for (int32_t i = 0; i < kPaintTileCells; i += 3) tile->coverage[i] = static_cast<uint16_t>(i * 5);
}

constexpr const char* kRichTypes = "pepppoepo";

std::vector<uint32_t> Render(CKV3Renderer& renderer, TestPainting& p, uint32_t whole,
                             int32_t layerLimit = -1) {
  CImage image(p.canvas.GetWidth(), p.canvas.GetHeight());
  EXPECT_EQ(renderer.RenderTiles(&image, &p.canvas, whole, 0, layerLimit, nullptr, 0), kStatusOk);
  return PixelsOf(image);
}

TEST(TileRenderer, SetUpGivesTheTwoLightsAndWorksWithoutTheLightMap) {
  CKV3Renderer renderer;
  EXPECT_EQ(renderer.GetLighting(), 1u);
  EXPECT_EQ(renderer.GetRenderHold(), 0u);
  EXPECT_EQ(renderer.GetLiveLayerIndex(), kNoLiveTransform);
  ASSERT_EQ(renderer.SetUp(), kStatusOk);
  ASSERT_EQ(renderer.GetLights().Count(), 2);
  EXPECT_EQ(renderer.GetLights()[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(renderer.GetLights()[1].strengthInt, 88u);
  EXPECT_EQ(renderer.GetLightMap(), nullptr) << "no resource file in the test";
  TestPainting p(12, 9);
  p.Fill(0, {2, 2, 9, 7}, Cell(0xFF8080FFu, 30000, 200, 255));
  EXPECT_EQ(Render(renderer, p, 1).size(), 108u);
}

TEST(TileRenderer, BandTable) {
  struct Case {
    int32_t first, last, bands, minimum;
    std::vector<IPoint> rows;
  };
  const Case cases[] = {
      // 20 rows in 8 bands: bands of the minimum 8 rows, so only three run.
      {0, 19, 8, 8, {{0, 7}, {8, 15}, {16, 19}}},
      // 100 rows and 8 bands: 13 rows each, made even so every band starts even, and all 8
      // bands run.
      {0,
       99,
       8,
       8,
       {{0, 13}, {14, 27}, {28, 41}, {42, 55}, {56, 69}, {70, 83}, {84, 97}, {98, 99}}},
      // An odd first row: the first band ends a row later so the next starts even.
      {3, 40, 3, 8, {{3, 17}, {18, 31}, {32, 40}}},
      // 1080 rows on 8 workers: none longer than 136.
      {0,
       1079,
       8,
       8,
       {{0, 135},
        {136, 271},
        {272, 407},
        {408, 543},
        {544, 679},
        {680, 815},
        {816, 951},
        {952, 1079}}},
      {0, 8, 8, 4, {{0, 3}, {4, 7}, {8, 8}}},
  };
  for (const Case& c : cases) {
    IPoint out[8];
    const int32_t n = CKV3Renderer::SplitBandRows(c.first, c.last, c.bands, c.minimum, out);
    ASSERT_EQ(n, static_cast<int32_t>(c.rows.size())) << c.first << ".." << c.last;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].x, c.rows[static_cast<size_t>(i)].x) << c.last << " band " << i;
      EXPECT_EQ(out[i].y, c.rows[static_cast<size_t>(i)].y) << c.last << " band " << i;
      if (i > 0) {
        EXPECT_EQ(out[i].x % 2, 0);
      }
    }
  }
}

TEST(TileRenderer, SmallOrSingleWorkerRendersRunAsOneBand) {
  struct Case {
    uint32_t threading;
    int32_t workers;
    int32_t rows;
    int32_t scratch;
  };
  const Case cases[] = {{1, 4, 8, 1}, {1, 4, 9, 8}, {1, 1, 40, 1}, {0, 8, 40, 1}, {1, 2, 40, 5}};
  for (const Case& c : cases) {
    ScopedWorkers workers(c.threading, c.workers);
    CKV3Renderer renderer;
    TestPainting p(10, c.rows);
    (void)Render(renderer, p, 1);
    EXPECT_EQ(renderer.GetBandScratchCount(), c.scratch)
        << c.threading << " " << c.workers << " " << c.rows;
  }
}

TEST(TileRenderer, BandedEqualsOneBandBitForBit) {
  PaintingEngine engine;
  engine.metallic = 1.0f;
  ScopedLayerEngine host(&engine);
  CImage8 grain, map;
  for (uint32_t lighting : {0u, 1u}) {
    TestPainting p(61, 45, kRichTypes);
    BuildRichPainting(p);
    std::vector<uint32_t> reference, referenceDirty;
    {
      ScopedWorkers one(0, 1);
      CKV3Renderer renderer;
      GiveGrainAndLightMap(p, renderer, grain, map);
      renderer.SetLighting(lighting);
      reference = Render(renderer, p, 1);
      p.MarkDirty({7, 5, 50, 40});
      referenceDirty = Render(renderer, p, 0);
    }
    struct Case {
      uint32_t threading;
      int32_t workers;
    };
    for (const Case c : {Case{0, 8}, Case{1, 1}, Case{1, 2}, Case{1, 3}, Case{1, 8}}) {
      ScopedWorkers workers(c.threading, c.workers);
      CKV3Renderer renderer;
      GiveGrainAndLightMap(p, renderer, grain, map);
      renderer.SetLighting(lighting);
      EXPECT_EQ(Render(renderer, p, 1), reference) << lighting << " " << c.workers;
      EXPECT_EQ(Render(renderer, p, 0), referenceDirty) << lighting << " " << c.workers;
    }
  }
}

// Rows of one colour of paint over flat paper are blended once a row; every painting renders
// as the per-pixel way does, whether its rows are flat, break off at a run's first, last or
// tail cell, show nothing in differing ways, see through the paper, or go through groups.
TEST(TileRenderer, RowsBlendedOnceARowEqualThePerPixelWay) {
  ScopedWorkers one(0, 1);
  constexpr int32_t kW = 300, kH = 40;  // three tile runs a row, the last with a short tail
  struct Case {
    const char* name;
    const char* types;
    void (*build)(TestPainting&);
  };
  const Case cases[] = {
      {"flat layers", "pppp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0x90203050u, 1000));
         p.Fill(1, {0, 0, kW, kH}, Cell(0xC0A06020u, 2000));
         p.Fill(3, {0, 0, kW, kH}, Cell(0x40FFFFFFu));  // layer 2 holds no tiles
         p.Paint(1)->SetBlendMode(kLayerBlendMultiply);
         p.Paint(1)->SetOpacity(0.8f);
         p.Paint(3)->SetBlendMode(kLayerBlendScreen);
       }},
      {"a colour a row", "pp",
       [](TestPainting& p) {
         // The lower layer's colour changes from row to row over the same paper; the upper
         // one's stays and is laid over a colour that changes.
         for (int32_t y = 0; y < kH; ++y)
           p.Fill(0, {0, y, kW, y + 1},
                  Cell(0x80000000u | static_cast<uint32_t>(y % 7) * 0x152535u));
         p.Fill(1, {0, 0, kW, kH}, Cell(0x60C08020u));
         p.Paint(1)->SetBlendMode(kLayerBlendOverlay);
       }},
      {"one cell off", "pp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF806040u));
         p.Fill(1, {0, 0, kW, kH}, Cell(0x80102030u));
         const int32_t columns[] = {0, 1, 7, 8, 127, 128, 255, 256, 290, 299};
         for (int32_t i = 0; i < 10; ++i)
           p.Fill(1, {columns[i], 2 * i, columns[i] + 1, 2 * i + 1}, Cell(0x80102031u));
         // Only the amount differs: the colours still blend alike.
         p.Fill(1, {50, 30, 51, 31}, Cell(0x80102030u, 900));
       }},
      {"nothing shown in other ways", "ppp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF3070B0u));
         p.Fill(1, {0, 0, 128, kH}, Cell(0x00112233u));  // the other runs have no tile
         p.Fill(1, {0, 5, 128, 6}, Cell(0x00000000u));
         p.Fill(1, {0, 9, kW, 10}, Cell(0x00445566u));
         p.Fill(2, {0, 0, kW, kH}, Cell(0x00000000u));
         p.Fill(2, {200, 12, 201, 13}, Cell(0x00000001u));
         p.Fill(2, {0, 20, kW, 21}, Cell(0x70204060u));
       }},
      {"see-through paper", "pp",
       [](TestPainting& p) {
         PaperSettings paper;
         ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
         paper.opacity = 90;
         ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
         p.Fill(0, {0, 0, kW, 20}, Cell(0x60A0A0A0u));
         p.Fill(1, {0, 10, kW, 30}, Cell(0xFF102030u));
       }},
      {"dissolve and groups", kRichTypes,
       [](TestPainting& p) {
         BuildRichPainting(p);
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFFC08040u, 3000));
         p.Fill(4, {0, 0, kW, kH}, Cell(0x80204080u));
         p.Paint(4)->SetBlendMode(kLayerBlendDissolve);
       }},
  };
  for (const Case& c : cases) {
    TestPainting p(kW, kH, c.types);
    c.build(p);
    p.Layers().UpdateGroups();
    std::vector<uint32_t> got[2][3];
    for (uint32_t flatRows : {0u, 1u}) {
      CKV3Renderer renderer;
      renderer.SetLighting(0);
      renderer.SetFlatRows(flatRows);
      auto& out = got[flatRows];
      out[0] = Render(renderer, p, 1);
      out[1] = Render(renderer, p, 1, -2);  // without the checkerboard
      p.MarkDirty({3, 1, 290, 33});
      out[2] = Render(renderer, p, 0);
    }
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(got[1][k], got[0][k]) << c.name << " " << k;
  }
}

// Lit rows of even paint are composed once a row as one colour, surface word and height; every
// painting lights as the per-pixel way does, wherever a row's cells differ in colour, surface,
// metallic value or amount alone, at a run's first, last or tail cell, with several layers at
// opacity under other modes and bump blends, through groups, with and without the light map.
TEST(TileRenderer, LitRowsComposedOnceARowEqualThePerPixelWay) {
  ScopedWorkers one(0, 1);
  PaintingEngine engine;
  engine.metallic = 1.0f;
  ScopedLayerEngine host(&engine);
  constexpr int32_t kW = 300, kH = 40;
  struct Case {
    const char* name;
    const char* types;
    void (*build)(TestPainting&);
  };
  const Case cases[] = {
      {"one even layer", "p",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF806040u, 3000, 200, 90));
       }},
      {"even sparkling paint", "p",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFFE0E0E0u, 3000, 254, 255));
       }},
      {"a stripe of sparkling paint", "p",
       [](TestPainting& p) {
         // Few enough sparkles that the lighting keeps remembering slopes.
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF806040u, 3000, 200, 90));
         p.Fill(0, {0, 20, kW, 23}, Cell(0xFFE0E0E0u, 3000, 254, 255));
       }},
      {"even layers at opacity", "pppp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0x90203050u, 1000, 120, 0));
         p.Fill(1, {0, 0, kW, kH}, Cell(0xC0A06020u, 2000, 254, 255));
         p.Fill(3, {0, 0, kW, kH}, Cell(0x40FFFFFFu, 5000, 30, 10));  // layer 2 holds no tiles
         p.Paint(1)->SetBlendMode(kLayerBlendMultiply);
         p.Paint(1)->SetOpacity(0.8f);
         p.Paint(1)->SetBumpBlend(kLayerBumpAdd);
         p.Paint(3)->SetBlendMode(kLayerBlendScreen);
         p.Paint(3)->SetOpacity(0.6f);
         p.Paint(3)->SetBumpBlend(kLayerBumpLerp);
       }},
      {"one byte off", "pp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF806040u, 4000, 100, 20));
         p.Fill(1, {0, 0, kW, kH}, Cell(0x80102030u, 2000, 160, 60));
         const int32_t columns[] = {0, 1, 7, 8, 127, 128, 255, 256, 290, 299};
         const PaintCell off[] = {
             Cell(0x80102031u, 2000, 160, 60), Cell(0x80102030u, 2001, 160, 60),
             Cell(0x80102030u, 2000, 162, 60), Cell(0x80102030u, 2000, 160, 61),
             Cell(0x80102030u, 2000, 161, 60)};  // the wet bit alone
         for (int32_t i = 0; i < 10; ++i)
           p.Fill(1, {columns[i], 3 * i, columns[i] + 1, 3 * i + 1}, off[i % 5]);
         // The lower layer thicker on a row's right half only.
         p.Fill(0, {150, 35, kW, 36}, Cell(0xFF806040u, 6000, 100, 20));
       }},
      {"a paint a row", "pp",
       [](TestPainting& p) {
         for (int32_t y = 0; y < kH; ++y)
           p.Fill(0, {0, y, kW, y + 1},
                  Cell(0x80000000u | static_cast<uint32_t>(y % 7) * 0x152535u,
                       static_cast<uint16_t>(500 * (y % 5)), static_cast<uint8_t>(40 * (y % 3)),
                       static_cast<uint8_t>(y % 2 ? 255 : 0)));
         p.Fill(1, {0, 0, kW, kH}, Cell(0x60C08020u, 1500, 80, 0));
         p.Paint(1)->SetBlendMode(kLayerBlendOverlay);
       }},
      {"nothing shown in other ways", "ppp",
       [](TestPainting& p) {
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFF3070B0u, 2500, 90, 0));
         p.Fill(1, {0, 0, 128, kH}, Cell(0x00112233u, 7000, 200, 200));  // other runs: no tile
         p.Fill(1, {0, 9, kW, 10}, Cell(0x00445566u, 9000));
         p.Fill(2, {0, 0, kW, kH}, Cell(0x00000000u));
         p.Fill(2, {200, 12, 201, 13}, Cell(0x00000001u, 3000));
         p.Fill(2, {0, 20, kW, 21}, Cell(0x70204060u, 800, 254, 255));
       }},
      {"groups and a stroke in transit", kRichTypes,
       [](TestPainting& p) {
         BuildRichPainting(p);
         p.Fill(0, {0, 0, kW, kH}, Cell(0xFFC08040u, 3000, 120, 0));
         p.Fill(4, {0, 0, kW, kH}, Cell(0x80204080u, 6000, 200, 100));
       }},
      {"even heights summed past 32-bit differences", "pppppppppppppppppp",
       [](TestPainting& p) {
         // Eighteen thick layers added up: rows 0 .. 9 are too tall to take their grain in
         // 32 bits, the rows below hold fewer layers and are not.
         for (int32_t i = 0; i < 18; ++i) {
           p.Fill(i, {0, 0, kW, i < 9 ? kH : 10}, Cell(0xFF000000u | 0x0A0B0Cu * i, 65535, 90, 0));
           p.Paint(i)->SetBumpBlend(kLayerBumpAdd);
         }
       }},
  };
  CImage8 grain, map;
  for (const Case& c : cases) {
    TestPainting p(kW, kH, c.types);
    c.build(p);
    p.Layers().UpdateGroups();
    // A grain 64 columns wide repeats every 64: rows of even paint repeat with it.
    for (const int32_t grainSide : {16, 64})
      for (const bool lightMap : {true, false}) {
        // Each render's pixels and the glow its sparkles left.
        std::vector<uint32_t> got[2][4];
        for (uint32_t flatRows : {0u, 1u}) {
          CKV3Renderer renderer;
          GiveGrainAndLightMap(p, renderer, grain, map, grainSide);
          if (!lightMap) renderer.SetLightMap(nullptr);
          renderer.SetFlatRows(flatRows);
          auto& out = got[flatRows];
          ASSERT_NE(p.canvas.GetHalfImageA(), nullptr);
          out[0] = Render(renderer, p, 1);
          out[1] = PixelsOf(*p.canvas.GetHalfImageA());
          p.MarkDirty({3, 1, 290, 33});
          out[2] = Render(renderer, p, 0);
          out[3] = PixelsOf(*p.canvas.GetHalfImageA());
        }
        for (int32_t k = 0; k < 4; ++k)
          EXPECT_EQ(got[1][k], got[0][k])
              << c.name << " grain " << grainSide << " map " << lightMap << " " << k;
      }
  }
}

// at their own opacity, and the pass-through group's opacity reaches them once, through the
// isolated group, whatever the bands.
TEST(TileRenderer, AnIsolatedGroupInsideAPassThroughGroupTakesItsOpacityOnce) {
  struct Case {
    float outer, inner, layer;
  };
  const Case cases[] = {
      {0.5f, 1, 1}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}, {0.5f, 1, 0.5f}, {0.25f, 1, 1}};
  constexpr uint32_t kColour = 0xFF183060u;
  for (const Case& c : cases) {
    for (const int32_t workers : {1, 3}) {
      ScopedWorkers scope(1, workers);
      CKV3Renderer renderer;
      renderer.SetLighting(0);
      // Bottom up: the base layer, the two end markers, the layer, the two begin markers.
      TestPainting p(9, 48, "peepoo");
      ASSERT_EQ(p.Layer(2)->groupBeginIndex, 4);
      ASSERT_EQ(p.Layer(1)->groupBeginIndex, 5);
      p.Layer(5)->SetBlendMode(kLayerBlendPassThrough);
      p.Layer(5)->SetOpacity(c.outer);
      p.Layer(4)->SetBlendMode(kLayerBlendNormal);
      p.Layer(4)->SetOpacity(c.inner);
      p.Layer(3)->SetOpacity(c.layer);
      p.Fill(3, {0, 0, 9, 48}, Cell(kColour));
      p.Layer(3)->SetVisible(0);
      p.Layers().UpdateGroups();
      const std::vector<uint32_t> paper = Render(renderer, p, 1);
      p.Layer(3)->SetVisible(1);
      p.Layers().UpdateGroups();
      const std::vector<uint32_t> shown = Render(renderer, p, 1);
      // The layer's colour over the paper once, at the three opacities' product, in linear
      // light as every normal layer is laid.
      const float a = c.outer * c.inner * c.layer;
      const uint32_t alpha = (255u * static_cast<uint32_t>(std::lround(a * 256.0f))) >> 8;
      const uint32_t source = (kColour & 0xFFFFFFu) | alpha << 24;
      PaintBlendPass pass;
      pass.gamma = &GetGammaTables();
      for (size_t i = 0; i < shown.size(); i += 13) {
        uint32_t expect = 0;
        CompositeOver(&expect, &paper[i], &source, &pass);
        for (int s = 0; s < 32; s += 8) {
          const int got = static_cast<int>((shown[i] >> s) & 255u);
          const int want = static_cast<int>((expect >> s) & 255u);
          ASSERT_NEAR(got, want, 1) << c.outer << " " << c.inner << " " << c.layer << " x"
                                    << workers << " pixel " << i << " shift " << s;
        }
      }
    }
  }
}

TEST(TileRenderer, ADirtySpanRenderAfterRandomEditsEqualsAFullRender) {
  ScopedWorkers workers(1, 3);
  PaintingEngine engine;
  ScopedLayerEngine host(&engine);
  CImage8 grain, map;
  TestPainting p(70, 50, kRichTypes);
  BuildRichPainting(p);
  CKV3Renderer renderer;
  GiveGrainAndLightMap(p, renderer, grain, map);
  CImage image(70, 50);
  ASSERT_EQ(renderer.RenderTiles(&image, &p.canvas, 1, 0, -1, nullptr, 0), kStatusOk);
  std::mt19937 random(42);
  const int32_t paintLayers[] = {0, 2, 3, 4, 7};
  for (int round = 0; round < 25; ++round) {
    p.canvas.ResetDirtyRows();
    for (int edit = 0; edit < 3; ++edit) {
      const int32_t x = static_cast<int32_t>(random() % 60),
                    y = static_cast<int32_t>(random() % 40);
      const IRect r{x, y, x + 1 + static_cast<int32_t>(random() % 10),
                    y + 1 + static_cast<int32_t>(random() % 10)};
      p.Fill(paintLayers[random() % 5], r,
             Cell(0xFF000000u | (random() & 0xFFFFFFu), static_cast<uint16_t>(random()),
                  static_cast<uint8_t>(random() % 2 ? 255 : random()), random() % 2 ? 255 : 0));
      // Shading reaches one pixel beyond an edit (the canvas marks that much); the glow of
      // sparkles there reaches further, which the renderer's glow margin covers.
      p.MarkDirty({std::max(r.left - 1, 0), std::max(r.top - 1, 0), std::min(r.right + 1, 70),
                   std::min(r.bottom + 1, 50)});
    }
    ASSERT_EQ(renderer.RenderTiles(&image, &p.canvas, 0, 0, -1, nullptr, 0), kStatusOk);
    CImage full(70, 50);
    ASSERT_EQ(renderer.RenderTiles(&full, &p.canvas, 1, 0, -1, nullptr, 0), kStatusOk);
    const std::vector<uint32_t> a = PixelsOf(image), b = PixelsOf(full);
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(a[i], b[i]) << "round " << round << " at " << i % 70 << ", " << i / 70;
  }
}

TEST(TileRenderer, RenderHoldLeavesEverythingAsItWas) {
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  TestPainting p(10, 10);
  p.Fill(0, {0, 0, 10, 10}, Cell(0xFF123456u));
  CImage image(3, 3);
  const uint32_t before = 0x11223344u;
  CImNav(&image).Fill(&before);
  renderer.SetRenderHold(1);
  p.MarkDirty({0, 0, 10, 10});
  EXPECT_EQ(renderer.RenderTiles(&image, &p.canvas, 0, 0, -1, nullptr, 0), kStatusOk);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(PixelsOf(image), std::vector<uint32_t>(9, 0x11223344u));
  EXPECT_EQ(p.canvas.GetDirtyRows().lastRow, 9);
  renderer.SetRenderHold(0);
  EXPECT_EQ(renderer.RenderTiles(&image, &p.canvas, 0, 0, -1, nullptr, 0), kStatusOk);
  EXPECT_EQ(image.GetWidth(), 10) << "resized to the canvas";
  EXPECT_EQ(PixelsOf(image)[55] & 0xFFFFFFu, 0x123456u & 0xFFFFFFu);
}

TEST(TileRenderer, PaperOpacityZeroShowsTheCheckerboardCountedFromTheCentre) {
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  TestPainting p(24, 20);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.opacity = 0;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  const std::vector<uint32_t> pixels = Render(renderer, p, 1);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const uint32_t expect = (((y + 10) ^ (x + 12)) & 8) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
      ASSERT_EQ(pixels[static_cast<size_t>(y * 24 + x)], expect) << x << ", " << y;
    }
  // Without the checkerboard the pixels stay transparent.
  for (uint32_t v : Render(renderer, p, 1, -2)) ASSERT_EQ(v >> 24, 0u);
}

TEST(TileRenderer, SingleLayerModeCopiesTheLayerAndSamplesTheFirstPixel) {
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  TestPainting p(8, 4, "pp");
  p.Fill(0, {0, 0, 8, 4}, Cell(0xFF0000FFu));
  p.Fill(1, {0, 0, 8, 4}, Cell(0x80FF0000u, 0, 0, 77));
  p.Paint(1)->SetOpacity(0.5f);
  p.Layers().UpdateGroups();
  const std::vector<uint32_t> single = Render(renderer, p, 1, 1);
  EXPECT_EQ(single[0], 0x40FF0000u) << "alpha 0x80 x 128 / 256, no paper, no blend";
  uint32_t sample[2] = {0, 0};
  CImage image(8, 4);
  p.canvas.ResetDirtyRows();
  p.MarkDirty({3, 2, 4, 3});
  ASSERT_EQ(renderer.RenderTiles(&image, &p.canvas, 0, 0, -2, sample, 0), kStatusOk);
  // The surface word moves toward 77 by (128 x 257 + 64) x 128 >> 16 = 64 of 256.
  EXPECT_EQ(sample[1] >> 24, 19u);
  EXPECT_EQ(sample[0], PixelsOf(image)[2 * 8 + 3]);
}

TEST(TileRenderer, SmoothRowStopsOnAllDarkAndSmoothsEveryColumn) {
  CImage a(8, 5), b(8, 5);
  CImNav na(&a), nb(&b);
  const uint32_t black = 0xFF000000u;
  na.Fill(&black);
  EXPECT_EQ(CKV3Renderer::SmoothRow(nb, na, 1), 0u);
  na.Row(2)[7] = 0xFFFFFFFFu;  // the last column
  EXPECT_EQ(CKV3Renderer::SmoothRow(nb, na, 1), 1u);
  EXPECT_EQ(CKV3Renderer::SmoothRow(nb, nb, 0), 1u);
  // First pass: across, the edge pixel is (0 + 2 x 255 + 255) / 4 = 191; down, it has dark
  // pixels above and below and turns black, while its neighbours above and below take
  // 191 / 4 = 47. Second pass: across, (0 + 2 x 47 + 47) / 4 = 35 in rows 1 and 3; down, the
  // edge pixel takes (35 + 0 + 35) / 4 = 17, in the last column too.
  EXPECT_EQ(nb.Row(2)[7], 0xFF111111u);
  EXPECT_EQ(nb.Row(1)[7] >> 24, 255u);
}

TEST(TileRenderer, GlowLeavesWhiteAndAlphaAndBrightensOthers) {
  TestPainting p(8, 8);
  CImage display(8, 8);
  CImNav nav(&display);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = x < 4 ? 0x80FFFFFFu : 0x40102030u;
  CImNav half(p.canvas.GetHalfImageB());
  const uint32_t glow = 0xFF808080u;
  half.Fill(&glow);
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.ApplyGlow(&p.canvas, &nav, 0, 7, 1), kStatusOk);
  // 128 x 2200 / 256 = 1100, held to 270: 255 more in each channel, then spilled.
  EXPECT_EQ(nav.Row(3)[1], 0x80FFFFFFu);
  EXPECT_EQ(nav.Row(3)[6], 0x40FFFFFFu);
}

}  // namespace

namespace {

// A grain of 16 x 16 and a paper scale of 0.5: the grain repeats every 8 canvas pixels.
void GiveFineGrain(TestPainting& p, CImage8& grain) {
  ASSERT_EQ(grain.Resize(16, 16), kStatusOk);
  CImNav8 g(&grain);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) g.Row(y)[x] = static_cast<uint8_t>((x * 29 + y * 7) % 256);
  PaperSettings paper;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.grainImage = &grain;
  paper.scale = 0.0f;  // factor 0.5: a step of 131072
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
}

TEST(TileRenderer, GrainPositionsFarAlongAWideCanvasKeepRepeating) {
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  TestPainting p(32000, 3);
  CImage8 grain;
  GiveFineGrain(p, grain);
  const std::vector<uint32_t> pixels = Render(renderer, p, 1);
  // Row 1, where the x position times the step passes 2^31 from about x = 16384 on.
  const uint32_t* row = pixels.data() + 32000;
  int32_t differing = 0;
  // Column 0 stands in for its own missing neighbour, so the comparison starts past it.
  for (int32_t x = 9; x < 31999; ++x) differing += row[x] != row[x - 8];
  EXPECT_EQ(differing, 0);
  EXPECT_NE(row[100], row[101]) << "the grain shows";
}

TEST(TileRenderer, OnePixelWideCanvasesLightWithoutDividingByZero) {
  CKV3Renderer renderer;
  ASSERT_EQ(renderer.InstallDefaultLights(), kStatusOk);
  CImage8 map;
  ASSERT_EQ(map.Resize(4, 4), kStatusOk);
  renderer.SetLightMap(&map);
  for (const IPoint size : {IPoint{1, 6}, IPoint{6, 1}, IPoint{1, 1}}) {
    TestPainting p(size.x, size.y);
    p.Fill(0, {0, 0, size.x, size.y}, Cell(0xFF808080u, 3000, 200, 128));
    EXPECT_EQ(Render(renderer, p, 1).size(), static_cast<size_t>(size.x * size.y));
  }
}

}  // namespace

namespace {

// A painting with lighting off rendered in eight bands (when the rows allow) on four workers.
struct BandedPainting {
  BandedPainting() : p(61, 90, kRichTypes) {
    BuildRichPainting(p);
    renderer.SetLighting(0);
  }
  gCStatus RenderInto(CImage& image) {
    return renderer.RenderTiles(&image, &p.canvas, 1, 0, -1, nullptr, 0);
  }
  // The rows of display image `pixels` from first to last, inclusive.
  std::vector<uint32_t> Rows(const std::vector<uint32_t>& pixels, int32_t first, int32_t last) {
    const auto w = static_cast<size_t>(p.canvas.GetWidth());
    return {pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(first) * w),
            pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(last + 1) * w)};
  }
  PaintingEngine engine;
  ScopedLayerEngine host{&engine};
  TestPainting p;
  CKV3Renderer renderer;
};

TEST(TileRenderer, PagedOutLayersRenderAsIfTheyHadNeverLeft) {
  for (int32_t workers : {1, 4}) {
    ScopedWorkers pool(1, workers);
    BandedPainting never;
    CImage reference;
    ASSERT_EQ(never.RenderInto(reference), kStatusOk);
    BandedPainting paged;
    for (int32_t i : {0, 2, 3}) ASSERT_EQ(paged.p.Layer(i)->PageOut(), kStatusOk) << i;
    ASSERT_FALSE(paged.p.Layer(2)->IsResident());
    CImage image;
    ASSERT_EQ(paged.RenderInto(image), kStatusOk);
    EXPECT_EQ(PixelsOf(image), PixelsOf(reference)) << workers << " workers";
    for (int32_t i : {0, 2, 3}) EXPECT_TRUE(paged.p.Layer(i)->IsResident()) << i;
  }
}

TEST(TileRenderer, APageInWithoutMemoryFailsTheRenderAndLosesNothing) {
  ScopedWorkers pool(0, 1);
  BandedPainting never;
  CImage reference;
  ASSERT_EQ(never.RenderInto(reference), kStatusOk);
  int32_t failures = 0;
  for (uint64_t n = 1; n < 400; ++n) {
    BandedPainting paged;
    CImage image;
    ASSERT_EQ(paged.RenderInto(image), kStatusOk);  // the display and scratch already there
    ASSERT_EQ(paged.p.Layer(3)->PageOut(), kStatusOk);
    gCStatus status;
    {
      ScopedAllocFailure fail(n, true);
      status = paged.RenderInto(image);
    }
    if (status == kStatusOk) {
      EXPECT_EQ(PixelsOf(image), PixelsOf(reference)) << n;
      break;
    }
    ++failures;
    ASSERT_EQ(paged.RenderInto(image), kStatusOk) << n;
    EXPECT_EQ(PixelsOf(image), PixelsOf(reference)) << n << ": the paged cells came back whole";
  }
  EXPECT_GT(failures, 0) << "paging in takes memory";
}

TEST(TileRenderer, RefusedBandJobsRunHereAndTheFirstBandFailureIsAnswered) {
  ScopedWorkers pool(1, 4);
  CImage reference;
  {
    BandedPainting whole;
    ASSERT_EQ(whole.RenderInto(reference), kStatusOk);
  }
  const std::vector<uint32_t> expected = PixelsOf(reference);
  const int32_t height = 90;
  IPoint rows[WorkerJob::kMaxBands];
  const int32_t bands = CKV3Renderer::SplitBandRows(0, height - 1, 8, 8, rows);
  ASSERT_GT(bands, 4);

  // Every band's scratch already grown: with no allocation at all, the pool takes no job and
  // each runs on this thread, and the picture is whole.
  {
    BandedPainting s;
    CImage image;
    ASSERT_EQ(s.RenderInto(image), kStatusOk);
    ASSERT_EQ(s.renderer.GetBandScratchCount(), 8);
    ScopedAllocFailure none(1, true);
    EXPECT_EQ(s.RenderInto(image), kStatusOk);
    EXPECT_GT(none.Attempts(), 0u) << "the jobs were offered to the pool";
    EXPECT_EQ(PixelsOf(image), expected);
  }

  // Only the first bands' scratch grown, by a render on two workers: from the n-th allocation
  // on nothing can be had. The bands that were ready still draw their rows; a band whose
  // scratch cannot grow fails, and that failure is answered.
  int32_t failures = 0;
  for (uint64_t n = 1; n < 400; ++n) {
    BandedPainting s;
    CImage image;
    int32_t ready = 0;
    {
      ScopedWorkers two(1, 2);
      ASSERT_EQ(s.RenderInto(image), kStatusOk);
      IPoint fewer[WorkerJob::kMaxBands];
      ready = CKV3Renderer::SplitBandRows(0, height - 1, 5, 8, fewer);
    }
    ASSERT_LT(ready, bands);
    const uint32_t marker = 0x12345678u;
    CImNav(&image).Fill(&marker);
    gCStatus status;
    {
      ScopedAllocFailure fail(n, true);
      status = s.RenderInto(image);
    }
    const std::vector<uint32_t> pixels = PixelsOf(image);
    if (status == kStatusOk) {
      EXPECT_EQ(pixels, expected) << n;
      break;
    }
    ++failures;
    EXPECT_EQ(status, kStatusNoMemory) << n;
    if (s.renderer.GetBandScratchCount() == 8) {
      for (int32_t b = 0; b < ready; ++b)
        EXPECT_EQ(s.Rows(pixels, rows[b].x, rows[b].y), s.Rows(expected, rows[b].x, rows[b].y))
            << n << ": band " << b << " still ran";
      int32_t undrawn = 0;
      for (int32_t b = ready; b < bands; ++b)
        undrawn += s.Rows(pixels, rows[b].x, rows[b].y) != s.Rows(expected, rows[b].x, rows[b].y);
      EXPECT_GT(undrawn, 0) << n << ": a band whose scratch could not grow";
    }
    // Nothing is lost: the next render is whole.
    ASSERT_EQ(s.RenderInto(image), kStatusOk) << n;
    EXPECT_EQ(PixelsOf(image), expected) << n;
  }
  EXPECT_GT(failures, 3);
}

// A render asked for while every pool thread is held by other work (a render from inside a
// pool task, or a pool busy with dabs) draws all its bands on the calling thread, lit or not,
// and the picture is the one a single band draws.
TEST(TileRenderer, ARenderWhileThePoolIsHeldDrawsEveryBandOnTheCaller) {
  for (uint32_t lighting : {0u, 1u}) {
    BandedPainting s;
    // Metallic paint under the light map sparkles, so the glow shows whether a band's
    // sparkles were all counted.
    s.engine.metallic = 1.0f;
    CImage8 grain, map;
    GiveGrainAndLightMap(s.p, s.renderer, grain, map);
    s.renderer.SetLighting(lighting);
    CImage reference;
    {
      ScopedWorkers one(0, 1);
      ASSERT_EQ(s.RenderInto(reference), kStatusOk);
    }
    ScopedWorkers eight(1, 8);
    plat::WorkerPool& pool = plat::WorkerPool::Shared();
    struct Hold {
      std::atomic<uint32_t> held{0}, left{0};
      std::atomic<bool> release{false};
      uint32_t submitted = 0;
      // Every holding task has let go of this before it goes, however the test ends.
      ~Hold() {
        release.store(true);
        while (left.load() < submitted) std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    } hold;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (uint32_t i = 0; i < pool.ThreadCount(); ++i) {
      ASSERT_TRUE(pool.Submit(
          [](void* h) {
            auto* p = static_cast<Hold*>(h);
            p->held.fetch_add(1);
            while (!p->release.load()) std::this_thread::sleep_for(std::chrono::microseconds(50));
            p->left.fetch_add(1);
          },
          &hold, nullptr));
      ++hold.submitted;
    }
    while (hold.held.load() < pool.ThreadCount() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    ASSERT_EQ(hold.held.load(), pool.ThreadCount());
    // Rendered on a thread of its own, so that a render waiting on the held threads shows as a
    // failure here rather than a hang.
    CImage image;
    std::atomic<bool> done{false};
    gCStatus status = kStatusBadParameter;
    std::thread render([&] {
      status = s.RenderInto(image);
      done.store(true);
    });
    while (!done.load() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    const bool doneWhileHeld = done.load();
    hold.release.store(true);
    render.join();
    EXPECT_TRUE(doneWhileHeld) << lighting;
    EXPECT_EQ(status, kStatusOk) << lighting;
    EXPECT_EQ(s.renderer.GetBandScratchCount(), 8) << lighting;
    EXPECT_EQ(PixelsOf(image), PixelsOf(reference)) << lighting;
  }
}

// Shared band rows: taken from the front by a band's owner and from the back by the others, in
// any interleaving, every row goes out once, in pieces inside one band, each starting on the
// band's first row or an even one; a band never opened keeps all its rows.
TEST(TileRenderer, SharedBandRowsGoOutOnceInPiecesStartingEven) {
  struct Case {
    int32_t first, last, bands;
    const char* turns;  // per turn: 'f' the next band's owner takes, 'b' a thief takes
    int32_t closed;     // a band left unopened, or -1
  };
  const Case cases[] = {
      {0, 1079, 8, "fb", -1},   {3, 40, 3, "fffb", -1}, {0, 99, 8, "bbbf", 2},
      {7, 8, 2, "b", -1},       {0, 19, 8, "f", 1},     {5, 1000, 5, "fbbfbfff", 4},
      {0, 135, 8, "bbbbbb", 0}, {0, 100, 3, "bf", -1},  {2, 50, 2, "b", 0}};
  for (const Case& c : cases) {
    IPoint rows[WorkerJob::kMaxBands];
    const int32_t n = CKV3Renderer::SplitBandRows(c.first, c.last, c.bands, 8, rows);
    ASSERT_GT(n, 0);
    BandRowShare share;
    share.Set(rows, n);
    for (int32_t i = 0; i < n; ++i)
      if (i != c.closed) share.Open(i);
    std::vector<int32_t> taken(static_cast<size_t>(c.last + 1), 0);
    const auto take = [&](int32_t band, int32_t first, int32_t last) {
      ASSERT_LE(first, last);
      ASSERT_GE(first, rows[band].x);
      ASSERT_LE(last, rows[band].y);
      EXPECT_TRUE(first == rows[band].x || first % 2 == 0) << c.first << " " << first;
      EXPECT_LE(last - first, BandRowShare::kStep - 1);
      for (int32_t r = first; r <= last; ++r) ++taken[static_cast<size_t>(r)];
    };
    int32_t owner = 0;
    for (size_t turn = 0;; ++turn) {
      const char what = c.turns[turn % std::strlen(c.turns)];
      int32_t first = 0, last = 0;
      bool any = false;
      if (what == 'f') {
        for (int32_t k = 0; k < n && !any; ++k, owner = (owner + 1) % n)
          if (owner != c.closed && share.TakeFront(owner, &first, &last)) {
            take(owner, first, last);
            any = true;
          }
      } else {
        const int32_t band = share.TakeBack(&first, &last);
        if (band >= 0) {
          ASSERT_NE(band, c.closed);
          take(band, first, last);
        }
        any = band >= 0;
      }
      // Neither kind of taker finds rows only once every open band is drawn.
      if (!any) break;
    }
    for (int32_t r = c.first; r <= c.last; ++r) {
      const bool inClosed = c.closed >= 0 && r >= rows[c.closed].x && r <= rows[c.closed].y;
      ASSERT_EQ(taken[static_cast<size_t>(r)], inClosed ? 0 : 1) << c.first << " row " << r;
    }
    if (c.closed >= 0) {
      int32_t first = 0, last = 0;
      EXPECT_TRUE(share.TakeFront(c.closed, &first, &last)) << "its owner still has them";
      EXPECT_EQ(first, rows[c.closed].x);
    }
  }
}

// Eight threads at once, each taking its band's rows and then the others': every row once.
TEST(TileRenderer, SharedBandRowsGoOutOnceToThreadsAtOnce) {
  IPoint rows[WorkerJob::kMaxBands];
  const int32_t n = CKV3Renderer::SplitBandRows(1, 4000, 8, 8, rows);
  ASSERT_EQ(n, 8);
  for (int round = 0; round < 20; ++round) {
    BandRowShare share;
    share.Set(rows, n);
    std::vector<std::atomic<int32_t>> taken(4001);
    std::vector<std::thread> threads;
    for (int32_t i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        // Some owners late, as after a slow wake-up.
        if (i % 3 == round % 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
        share.Open(i);
        int32_t first = 0, last = 0;
        while (share.TakeFront(i, &first, &last))
          for (int32_t r = first; r <= last; ++r) taken[static_cast<size_t>(r)].fetch_add(1);
        while (share.TakeBack(&first, &last) >= 0)
          for (int32_t r = first; r <= last; ++r) taken[static_cast<size_t>(r)].fetch_add(1);
      });
    for (std::thread& t : threads) t.join();
    for (int32_t r = 1; r <= 4000; ++r)
      ASSERT_EQ(taken[static_cast<size_t>(r)].load(), 1) << "round " << round << " row " << r;
  }
}

// A band whose owner opened it and was then put aside has all its rows drawn by another band,
// piece by piece from the back, each with the rows above it laid again: the pixels and the glow
// are those of one band, lit or not, whole or in a dirty span from an odd row.
TEST(TileRenderer, RowsDrawnForAnotherBandEqualOneBand) {
  PaintingEngine engine;
  engine.metallic = 1.0f;
  ScopedLayerEngine host(&engine);
  CImage8 grain, map;
  for (const uint32_t lighting : {0u, 1u})
    for (const uint32_t whole : {1u, 0u}) {
      TestPainting p(61, 90, kRichTypes);
      BuildRichPainting(p);
      p.Fill(0, {0, 45, 61, 90}, Cell(0xFF406080u, 5000, 254, 255));
      CKV3Renderer renderer;
      GiveGrainAndLightMap(p, renderer, grain, map);
      renderer.SetLighting(lighting);
      const IRect dirty{4, 3, 58, 87};
      if (!whole) p.MarkDirty(dirty);
      const int32_t first = whole ? 0 : dirty.top, last = whole ? 89 : dirty.bottom - 1;
      const uint32_t before = 0xFF102030u;
      // The display and the glow image each render starts from, and what it leaves.
      const auto render = [&](const std::function<void(CImNav&)>& draw) {
        CImage image(61, 90);
        CImNav(&image).Fill(&before);
        CImNav(p.canvas.GetHalfImageA()).Fill(&before);
        CImNav display(&image);
        draw(display);
        return std::make_pair(PixelsOf(image), PixelsOf(*p.canvas.GetHalfImageA()));
      };
      CKV3Renderer::BandScratch scratch[3];
      const auto one = render([&](CImNav& display) {
        ASSERT_EQ(renderer.RenderBand(scratch[0], &p.canvas, &display, first, last, whole, 0, -1,
                                      nullptr, 0),
                  kStatusOk);
      });
      const auto shared = render([&](CImNav& display) {
        IPoint rows[WorkerJob::kMaxBands];
        ASSERT_EQ(CKV3Renderer::SplitBandRows(first, last, 3, 8, rows), 3);
        BandRowShare share;
        share.Set(rows, 3);
        share.Open(0);
        share.Open(2);
        for (uint32_t i : {1u, 0u, 2u}) {
          scratch[i].bandIndex = i;
          ASSERT_EQ(renderer.RenderBand(scratch[i], &p.canvas, &display, rows[i].x, rows[i].y,
                                        whole, 0, -1, nullptr, 0, &share),
                    kStatusOk);
          if (i == 1) {
            int32_t a = 0, b = 0;
            EXPECT_FALSE(share.TakeFront(0, &a, &b)) << "band 1 drew band 0's rows";
            EXPECT_FALSE(share.TakeFront(2, &a, &b)) << "band 1 drew band 2's rows";
          }
        }
      });
      EXPECT_EQ(shared.first, one.first) << lighting << " " << whole;
      EXPECT_EQ(shared.second, one.second) << lighting << " " << whole;
      if (lighting) {
        EXPECT_NE(std::count(one.second.begin(), one.second.end(), before),
                  static_cast<std::ptrdiff_t>(one.second.size()))
            << "something sparkled";
      }
    }
}

}  // namespace
