#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ToolStrokeScripts.h"
#include "WaterColourProbe.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"

namespace {

using toolbench::ThreadingScope;
using toolbench::ToolBench;
using tooltest::ToolFakes;

using CWaterProbe = watertest::WaterColourProbe;

PaintCell WetCell(uint32_t colour) { return PaintCell{colour, 0, kPaintCellWet, 0}; }

uint16_t TransitAt(ToolBench& bench, int32_t x, int32_t y) {
  CPaintCellMap& map = bench.Cells();
  const CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 1);
  return tile ? tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
              : uint16_t{0};
}

void PaintBlue(ToolBench& bench) {
  CColourValue blue;
  blue.red = 0.15f;
  blue.green = 0.35f;
  blue.blue = 0.8f;
  bench.Fakes().engine.colour = blue;
}

void DefaultWash(CToolBase&, ToolBench&) {}
void FlatWash(CToolBase& tool, ToolBench&) { (void)tool.SetProperty(kPropFlatWash, 1.0f); }
void BufferedWash(CToolBase& tool, ToolBench&) { (void)tool.SetProperty(kPropDryPaint, 1.0f); }
void DryingWash(CToolBase& tool, ToolBench&) {
  (void)tool.SetProperty(kPropLoading, 0.2f);
  (void)tool.SetProperty(kPropThinning, 0.15f);
  tool.SetSize(0.4f);
}

TEST(WaterColour, ScriptedStrokesKeepTheirCells) {
  const uint64_t plain[] = {0x2E6F50F005350EF1ull, 0x3A7E6089CB546B24ull, 0x8436DB1C27CF7787ull};
  strokescripts::ExpectGoldenStrokes("watercolour", kToolWaterColour, CWaterColour::Make,
                                     DefaultWash, plain);
  const uint64_t flat[] = {0xEB85F8580149028Eull, 0x10680DA3B51DD7F2ull, 0x74A24A448F9155DDull};
  strokescripts::ExpectGoldenStrokes("watercolour-flat", kToolWaterColour, CWaterColour::Make,
                                     FlatWash, flat);
  const uint64_t buffered[] = {0x9DDC181401322D83ull, 0xAF83DAE9D2997D54ull, 0xFF1A01524677573Full};
  strokescripts::ExpectGoldenStrokes("watercolour-buffer", kToolWaterColour, CWaterColour::Make,
                                     BufferedWash, buffered);
  const uint64_t drying[] = {0x9FD89D4BD44984EFull, 0x1A4D0802FB2FA7E0ull, 0xCB281BC74AC12FCBull};
  strokescripts::ExpectGoldenStrokes("watercolour-drying", kToolWaterColour, CWaterColour::Make,
                                     DryingWash, drying);
}

// Two crossing strokes, the second picking up and flooding along the first, over grain: the
// layer must not depend on how the rows were cut into bands.
TEST(WaterColour, BandsDoNotChangeTheWash) {
  for (const float setting : {27.0f / 117.0f, 1.0f}) {  // sizes 30 and 120
    uint64_t reference = 0;
    struct Run {
      bool threading;
      int32_t workers;
    };
    for (const Run run : {Run{false, 1}, Run{true, 2}, Run{true, 3}, Run{true, 8}}) {
      ThreadingScope threads(run.threading, run.workers);
      ToolFakes fakes;
      ToolBench bench(256, 256);
      bench.SetGrain(64, 5, 300);
      PaintBlue(bench);
      CWaterProbe tool;
      tool.FixSize(setting);
      tool.PoolEveryDab();
      for (int32_t k = 0; k < 12; ++k) {
        tool.Place(60.0f + 11.3f * static_cast<float>(k), 128.0f, static_cast<uint32_t>(k));
        ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
      }
      CColourValue red;
      red.red = 0.9f;
      bench.Fakes().engine.colour = red;
      tool.Refill(bench);
      for (int32_t k = 0; k < 12; ++k) {
        tool.Place(128.0f, 60.0f + 11.7f * static_cast<float>(k), static_cast<uint32_t>(k));
        ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
      }
      if (run.threading) {
        EXPECT_GT(tool.GetQueuedPickupBands(), 1) << run.workers;
      }
      const uint64_t hash = bench.Hash();
      if (!run.threading)
        reference = hash;
      else
        EXPECT_EQ(hash, reference) << "size setting " << setting << ", workers " << run.workers;
    }
  }
}

// Dabs over dry paper and across a wet stripe, at sizes from the smallest through the last
// unscaled head to a scaled one, at three dilutions, cut into bands on three workers: the
// layer's digest per size, pinned from the kernels as first written.
TEST(WaterColour, KernelTableKeepsItsCells) {
  const struct {
    float setting;
    uint64_t digest;
  } sizes[] = {{0.0f, 0x265EC4CFEAB1E54Bull},
               {27.0f / 117.0f, 0x9B93755AB88AB8F9ull},
               {73.0f / 117.0f, 0x3E5481CB57E57391ull},
               {1.0f, 0x50830DFC84C3F4B5ull}};
  ThreadingScope threads(true, 3);
  for (const auto& size : sizes) {
    uint64_t digest = 14695981039346656037ull;
    for (const float dilution : {0.0f, 0.5f, 1.0f})
      for (const bool wet : {false, true}) {
        ToolFakes fakes;
        ToolBench bench(200, 200);
        bench.SetGrain(64, 11, 250);
        PaintBlue(bench);
        if (wet)
          for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 90; x < 104; ++x)
              bench.PutCell(x, y,
                            PaintCell{0xFFC83018u - static_cast<uint32_t>(y), 0, kPaintCellWet,
                                      static_cast<uint8_t>(x)});
        CWaterProbe tool;
        tool.FixSize(size.setting);
        tool.PoolEveryDab();
        (void)tool.SetProperty(kPropThinning, dilution);
        for (int32_t k = 0; k < 7; ++k) {
          tool.Place(61.3f + 9.7f * static_cast<float>(k), 77.6f + 6.1f * static_cast<float>(k),
                     static_cast<uint32_t>(k));
          if (k == 0) tool.Refill(bench);
          ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
        }
        digest = (digest ^ bench.Hash()) * 1099511628211ull;
      }
    EXPECT_EQ(digest, size.digest) << "size setting " << size.setting;
  }
}

// Over a wet stripe the mask follows the stripe out to the dab circle; on dry paper it stays
// the blurred disc.
TEST(WaterColour, MaskFloodsAlongWetPaintOnly) {
  ToolFakes fakes;
  for (const bool wet : {false, true}) {
    ToolBench bench(128, 128);
    PaintBlue(bench);
    for (int32_t x = 0; x < 128; ++x)
      for (int32_t y = 62; y < 67; ++y)
        bench.PutCell(x, y, wet ? WetCell(0xFF20A040u) : PaintCell{0xFF20A040u, 0, 0, 0});
    CWaterProbe tool;
    tool.FixSize(57.0f / 117.0f);  // size 60: disc radius 15 head cells, N = n = 62
    tool.Place(64.0f, 64.0f, 0, 0.0f);
    ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
    // Along the stripe, 26 cells out: past the disc and its blur, inside the circle of 30.
    const uint16_t along = tool.MaskAt(40 + 26, 40);
    // As far out across the stripe, over paper the stripe never reaches.
    const uint16_t across = tool.MaskAt(40, 40 + 26);
    EXPECT_EQ(across, 0u) << wet;
    if (wet)
      EXPECT_GT(along, 30000u);
    else
      EXPECT_EQ(along, 0u);
    // The centre peaks at 65535 and the dry mask is symmetric about it, but for the row
    // pass's rounding against the column pass's truncation.
    EXPECT_EQ(tool.MaskAt(40, 40), 65535u);
    if (!wet) {
      for (int32_t d = 0; d < 30; ++d) {
        EXPECT_LE(std::abs(tool.MaskAt(40 + d, 40) - tool.MaskAt(40, 40 + d)), 1) << d;
        EXPECT_EQ(tool.MaskAt(40 - d, 40), tool.MaskAt(40 + d, 40)) << d;
      }
    }
  }
}

TEST(WaterColour, NormalisingStretchesToTheFullRange) {
  CImage16 image(4, 1);
  CImNav16 nav(&image);
  ASSERT_TRUE(nav.IsLocked());
  const struct {
    uint16_t in[4];
    uint16_t out[4];
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{65535, 100, 0, 7}, {65535, 100, 0, 7}},
      // Past the i32 range in the product: 65534 x 65535.
      {{65534, 32767, 1, 0}, {65535, 32767, 1, 0}},
      {{1, 0, 1, 0}, {65535, 0, 65535, 0}},
      {{40000, 20000, 10000, 0}, {65535, 32767, 16383, 0}},
  };
  for (const auto& c : cases) {
    std::copy(std::begin(c.in), std::end(c.in), nav.Row(0));
    CWaterColour::NormaliseMask(&nav);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(nav.Row(0)[i], c.out[i]) << c.in[0] << " " << i;
  }
}

// Every value up to the peak, for peaks small, large and at the powers of two, against the
// plain division.
TEST(WaterColour, NormalisingMatchesTheDivisionForEveryValue) {
  CImage16 image(256, 256);
  CImNav16 nav(&image);
  ASSERT_TRUE(nav.IsLocked());
  std::vector<uint32_t> peaks = {255,   256,   257,   1000,  4095,  4096,  4097, 21845,
                                 32767, 32768, 32769, 43690, 65000, 65533, 65534};
  for (uint32_t p = 1; p <= 40; ++p) peaks.push_back(p);
  for (uint32_t k = 0, p = 41; k < 40; ++k) peaks.push_back(p = (p * 2654435761u) % 65533u + 1u);
  for (const uint32_t peak : peaks) {
    for (int32_t i = 0; i < 65536; ++i)
      nav.Row(i >> 8)[i & 255] = static_cast<uint16_t>(static_cast<uint32_t>(i) % (peak + 1u));
    CWaterColour::NormaliseMask(&nav);
    for (int32_t i = 0; i < 65536; ++i) {
      const uint32_t v = static_cast<uint32_t>(i) % (peak + 1u);
      ASSERT_EQ(nav.Row(i >> 8)[i & 255], v * 65535u / peak) << "peak " << peak << " value " << v;
    }
  }
}

// Load 0 lays nothing once the brush has run dry, and picks nothing up; load 1 never runs dry.
TEST(WaterColour, BrushRunsDryWithTheLoad) {
  ToolFakes fakes;
  const struct {
    float load;
    uint32_t steps;
    bool paints;
  } cases[] = {{0.0f, 0, true},
               {0.0f, 66, false},
               {0.0f, 5000, false},
               {1.0f, 66, true},
               {1.0f, 100000, true}};
  for (const auto& c : cases) {
    ToolBench bench(96, 96);
    PaintBlue(bench);
    // A wet red patch left of the dab, for the pickup.
    for (int32_t y = 40; y < 56; ++y)
      for (int32_t x = 36; x < 48; ++x) bench.PutCell(x, y, WetCell(0xFFD02010u));
    CWaterProbe tool;
    tool.FixSize(0.2f);
    (void)tool.SetProperty(kPropLoading, c.load);
    tool.Place(48.0f, 48.0f, c.steps);
    tool.Refill(bench);
    const PaintCell headBefore = tool.HeadCell(38, 40);
    const uint64_t before = bench.Hash();
    ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
    EXPECT_EQ(bench.Hash() != before, c.paints) << c.load << " " << c.steps;
    EXPECT_EQ(bench.CellAt(52, 48).colour != 0, c.paints) << c.load << " " << c.steps;
    // Picked up exactly where the brush still has paint.
    EXPECT_EQ(tool.HeadCell(38, 40).colour != headBefore.colour, c.paints) << c.load;
  }
}

// The head's alpha by hand on both sides of a dilution of one half: f = 0.6 + 0.4 (1 - 2b)
// below it, 0.6 (2 - 2b) from it on; k = round(255 f), and the opaque current colour takes the
// top byte of (k + 1) x (colour >> 8), which is k for this colour.
TEST(WaterColour, DilutionShapesTheHeadAlphaByWorkedValues) {
  ToolFakes fakes;
  const struct {
    float dilution;
    uint32_t alpha;
  } rows[] = {
      {0.1f, 235},   // f = 0.92, 234.6
      {0.25f, 204},  // f = 0.8
      {0.4f, 173},   // f = 0.68, 173.4
      {0.6f, 122},   // f = 0.48, 122.4
      {0.9f, 31},    // f = 0.12, 30.6
  };
  for (const auto& row : rows) {
    ToolBench bench(96, 96);
    PaintBlue(bench);
    CWaterProbe tool;
    tool.FixSize(0.3f);
    (void)tool.SetProperty(kPropThinning, row.dilution);
    tool.Place(48.0f, 48.0f, 0);
    tool.Refill(bench);
    EXPECT_EQ(tool.HeadCell(40, 40).colour >> 24, row.alpha) << row.dilution;
  }
}

TEST(WaterColour, DilutionSetsAlphaEdgeRimAndFloor) {
  ToolFakes fakes;
  const struct {
    float dilution;
    uint32_t headAlpha;
    uint16_t floor;  // the wash-buffer value of the dab's middle after one dab
  } cases[] = {{0.0f, 255u, 65535u}, {0.5f, 153u, 39321u}, {1.0f, 0u, 0u}};
  for (const auto& c : cases) {
    ToolBench bench(96, 96);
    PaintBlue(bench);
    CWaterProbe tool;
    tool.FixSize(0.3f);
    (void)tool.SetProperty(kPropThinning, c.dilution);
    tool.Place(48.0f, 48.0f, 0);
    tool.Refill(bench);
    EXPECT_EQ(tool.HeadCell(0, 0).colour >> 24, c.headAlpha) << c.dilution;
    EXPECT_EQ(tool.HeadCell(79, 79).colour, tool.HeadCell(40, 40).colour);
    (void)tool.SetProperty(kPropDryPaint, 1.0f);
    ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
    EXPECT_EQ(TransitAt(bench, 48, 48), c.floor) << c.dilution;
    // Without a floor or a rim every target is 0: nothing is laid.
    if (c.floor == 0) {
      for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 96; ++x) ASSERT_EQ(TransitAt(bench, x, y), 0u) << x << "," << y;
    }
  }

  // The rim: with the head filled at 0.5 (alpha 153), cells darker than the head lie only
  // inside the edge; dilution 0 widens that band, dilution 1 has none.
  int32_t rim[3] = {};
  const float dilutions[3] = {0.0f, 0.5f, 1.0f};
  for (int32_t k = 0; k < 3; ++k) {
    ToolBench bench(96, 96);
    PaintBlue(bench);
    CWaterProbe tool;
    tool.FixSize(0.3f);
    tool.Place(48.0f, 48.0f, 0);
    tool.Refill(bench);
    (void)tool.SetProperty(kPropThinning, dilutions[k]);
    tool.Place(48.0f, 48.0f, 0);
    ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
    for (int32_t y = 0; y < 96; ++y)
      for (int32_t x = 0; x < 96; ++x) rim[k] += (bench.CellAt(x, y).colour >> 24) > 153u;
    EXPECT_EQ(bench.CellAt(48, 48).colour >> 24, 153u) << dilutions[k];
  }
  EXPECT_GT(rim[0], rim[1]);
  EXPECT_GT(rim[1], 0);
  EXPECT_EQ(rim[2], 0);
}

// Flat: the head's own colour and alpha in the inner half radius, falling off as F^2 outside
// it; nothing outside the circle; no rim, no exhaustion and no grain.
TEST(WaterColour, FlatModeStampsSoftDiscs) {
  ToolFakes fakes;
  uint64_t first = 0;
  const struct {
    uint32_t steps;
    int32_t grain;
  } cases[] = {{0, 0}, {5000, 0}, {0, 400}};
  for (const auto& c : cases) {
    ToolBench bench(96, 96);
    bench.SetGrain(32, 3, c.grain);
    PaintBlue(bench);
    CWaterProbe tool;
    tool.FixSize(27.0f / 117.0f);  // size 30, R = 15
    (void)tool.SetProperty(kPropFlatWash, 1.0f);
    (void)tool.SetProperty(kPropLoading, 0.0f);
    tool.Place(48.0f, 48.0f, c.steps);
    tool.Refill(bench);
    const uint32_t head = tool.HeadCell(40, 40).colour;
    ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
    for (int32_t y = 0; y < 96; ++y) {
      for (int32_t x = 0; x < 96; ++x) {
        const PaintCell cell = bench.CellAt(x, y);
        const float d = std::hypot(static_cast<float>(x - 48), static_cast<float>(y - 48));
        if (d >= 15.0f) {
          ASSERT_EQ(cell, PaintCell{}) << x << "," << y;
        } else if (d <= 7.5f) {
          ASSERT_EQ(cell.colour, head) << x << "," << y;
          ASSERT_EQ(cell.surface & kPaintCellWet, kPaintCellWet);
        } else {
          ASSERT_LE(cell.colour >> 24, head >> 24) << x << "," << y;
        }
      }
    }
    if (first == 0)
      first = bench.Hash();
    else
      EXPECT_EQ(bench.Hash(), first) << c.steps << " " << c.grain;
  }
}

// Coverage moves toward its target by about w^2 and reaches it where w = 1; the paint cells
// are left for the stroke finish.
TEST(WaterColour, WashBufferMovesTowardTheTarget) {
  ToolFakes fakes;
  ToolBench bench(96, 96);
  PaintBlue(bench);
  CWaterProbe tool;
  tool.FixSize(0.3f);
  (void)tool.SetProperty(kPropDryPaint, 1.0f);
  tool.Place(48.0f, 48.0f, 0);
  tool.Refill(bench);
  // Seed values: the centre above its target, a cell near the edge far below.
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  CPaintCellMap& map = bench.Cells();
  CTransitTile* tile = map.GetTransitTile(0, 1);
  ASSERT_NE(tile, nullptr);
  const uint16_t edge = TransitAt(bench, 48 + 9, 48);
  tile->coverage[48 * kPaintTileSide + 48] = 65535;
  tile->coverage[48 * kPaintTileSide + 48 + 9] = 1;
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  EXPECT_EQ(TransitAt(bench, 48, 48), 39321u);  // w = 1: straight to 0.6 x 65535
  const uint16_t moved = TransitAt(bench, 48 + 9, 48);
  EXPECT_GT(moved, 1u);
  EXPECT_LE(moved, std::max<uint16_t>(edge, 39321u));
  EXPECT_TRUE(map.IsEmpty());
}

TEST(WaterColour, PickupTakesOnlyWetPaintOncePerDab) {
  ToolFakes fakes;
  ToolBench bench(64, 64);
  PaintBlue(bench);
  CWaterProbe tool;
  tool.FixSize(27.0f / 117.0f);  // size 30: N = n = 32, the head one to one with the canvas
  tool.Place(32.0f, 32.0f, 0);
  tool.Refill(bench);
  const PaintCell fresh = tool.HeadCell(40, 40);
  // Head cell (40 + dx, 40 + dy) lies over canvas cell (32 + dx, 32 + dy).
  bench.PutCell(30, 32, PaintCell{0xFFD02010u, 0, 0, 0});  // dry
  bench.PutCell(31, 32, WetCell(0x00D02010u));             // wet but empty
  bench.PutCell(33, 32, WetCell(0xFFD02010u));             // wet red
  bench.PutCell(34, 32, PaintCell{0xFFD02010u, 0, kPaintCellWet, 200});
  bench.PutCell(35, 32, WetCell(0xFFD02010u));
  tool.HeadCell(43, 40).surface = 1;  // already picked into during this dab
  {
    CImNav16 mask(&tool.WetMask());
    mask.Fill(65535);
  }
  const IRect rect{16, 16, 48, 48};
  ASSERT_EQ(tool.PickUpBand(&bench.Target(), rect, 30.0f, 0, 32), kStatusOk);
  EXPECT_EQ(tool.HeadCell(38, 40), fresh);
  EXPECT_EQ(tool.HeadCell(39, 40), fresh);
  EXPECT_EQ(tool.HeadCell(43, 40).colour, fresh.colour);
  const PaintCell red = tool.HeadCell(41, 40);
  EXPECT_EQ(red.surface, 1u);
  EXPECT_GT(red.colour >> 24, fresh.colour >> 24);  // toward the paint's 255
  EXPECT_GT((red.colour >> 16) & 255u, (fresh.colour >> 16) & 255u);
  EXPECT_EQ(red.metallic, fresh.metallic);
  EXPECT_GT(tool.HeadCell(42, 40).metallic, fresh.metallic);
  // The canvas is read, never written.
  EXPECT_EQ(bench.CellAt(33, 32), WetCell(0xFFD02010u));

  // A band wider than any dab box is refused whole: nothing picked up, nothing laid.
  const PaintCell before = tool.HeadCell(41, 40);
  const uint64_t layer = bench.Hash();
  const IRect wide{0, 16, 600, 48};
  EXPECT_EQ(tool.PickUpBand(&bench.Target(), wide, 30.0f, 0, 32), kStatusBadParameter);
  EXPECT_EQ(tool.DepositBand(&bench.Target(), wide, 30.0f, 0, 32), kStatusBadParameter);
  EXPECT_EQ(tool.HeadCell(41, 40), before);
  EXPECT_EQ(bench.Hash(), layer);
}

// On dry paper a dab lays paint only near its middle, yet every tile under its circle is made
// (in the wash buffer too), as the deposit's walk over the circle always made them: here the
// circle reaches into a tile the paint never does: below the paint, or only along rows that
// hold paint further left or further right.
TEST(WaterColour, DabMakesEveryTileUnderItsCircle) {
  const struct {
    float setting, x, y;
    int32_t home, bare;  // the quarter with paint, and one the circle reaches bare
  } dabs[] = {{27.0f / 117.0f, 115.2f, 60.5f, 0, 1},
              {27.0f / 117.0f, 140.8f, 60.5f, 1, 0},
              {1.0f, 88.6f, 90.3f, 0, 2}};
  for (const auto& dab : dabs)
    for (const bool buffered : {false, true}) {
      ToolFakes fakes;
      ToolBench bench(256, 256);
      bench.SetGrain(64, 5, 300);
      PaintBlue(bench);
      CWaterProbe tool;
      tool.FixSize(dab.setting);
      if (buffered) (void)tool.SetProperty(kPropDryPaint, 1.0f);
      tool.Place(dab.x, dab.y, 0);
      tool.Refill(bench);
      ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
      CPaintCellMap& map = bench.Cells();
      const float radius = (3.0f + 117.0f * dab.setting) / 2.0f;
      bool painted[4] = {}, under[4] = {};  // by quarter of the layer: one tile each
      for (int32_t cy = 0; cy < 256; ++cy)
        for (int32_t cx = 0; cx < 256; ++cx) {
          const float dx = static_cast<float>(cx) - dab.x, dy = static_cast<float>(cy) - dab.y;
          if (!(dx * dx + dy * dy < radius * radius)) continue;
          const int32_t tile = map.TileIndexOf(cx, cy);
          ASSERT_TRUE(buffered ? map.GetTransitTile(tile, 1) != nullptr
                               : map.PeekCell(cx, cy) != nullptr)
              << dab.x << " at " << cx << "," << cy;
          const int32_t quarter = (cy >= kPaintTileSide ? 2 : 0) + (cx >= kPaintTileSide ? 1 : 0);
          under[quarter] = true;
          if (buffered ? TransitAt(bench, cx, cy) != 0 : bench.CellAt(cx, cy).colour != 0)
            painted[quarter] = true;
        }
      EXPECT_TRUE(under[dab.bare]) << dab.x;
      for (int32_t quarter = 0; quarter < 4; ++quarter)
        EXPECT_EQ(painted[quarter], quarter == dab.home) << dab.x << " quarter " << quarter;
    }
}

// The mask values either side of where the remaining paint first gives the pickup a strength
// and the deposit half its reach: an even mask over wet paint, so a column skipped at the ends
// of a row shows as a row picked or laid in part or not at all.
TEST(WaterColour, MaskThresholdsHoldAtTheirEdges) {
  const struct {
    float loading;
    uint32_t steps;
  } loads[] = {{1.0f, 0}, {0.5f, 7}, {0.3f, 40}};
  for (const auto& load : loads) {
    CWaterProbe probe;
    (void)probe.SetProperty(kPropLoading, load.loading);
    probe.Place(32.0f, 32.0f, load.steps);
    // The remaining paint as the brush works it out: 1 - a / (1 - 0.75 (1 - a)) per step.
    const float a = probe.GetWorkingLoad();
    const float d = 1.0f - a / (1.0f - 0.75f * (1.0f - a));
    const int64_t u0 =
        65536 -
        std::clamp(static_cast<int64_t>(std::lround(d * static_cast<float>(load.steps) * 1000.0f)),
                   int64_t{0}, int64_t{65536});
    ASSERT_GT(u0, 0);
    const auto pickFloor = static_cast<int64_t>((65536 + u0 - 1) / u0);
    const auto layFloor = static_cast<int64_t>(((int64_t{1} << 31) + u0 - 1) / u0);
    for (const int64_t m : {pickFloor - 1, pickFloor, layFloor - 1, layFloor}) {
      const int64_t u = (m * u0) >> 16;
      // Picked from wet paint; laid on an empty layer, where even the faintest deposit leaves
      // its cells wet.
      for (const bool pickup : {true, false}) {
        ToolFakes fakes;
        ToolBench bench(64, 64);
        PaintBlue(bench);
        if (pickup)
          for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) bench.PutCell(x, y, WetCell(0xFFD02010u));
        CWaterProbe tool;
        tool.FixSize(27.0f / 117.0f);  // size 30: the head one to one with the canvas
        (void)tool.SetProperty(kPropLoading, load.loading);
        tool.Place(32.0f, 32.0f, load.steps);
        tool.Refill(bench);
        {
          CImNav16 mask(&tool.WetMask());
          mask.Fill(static_cast<uint16_t>(m));
        }
        const IRect rect{16, 16, 48, 48};
        // Every cell inside the circle of radius 15, and no other.
        int32_t circle = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
          for (int32_t x = rect.left; x < rect.right; ++x)
            circle += (x - 32) * (x - 32) + (y - 32) * (y - 32) < 225 ? 1 : 0;
        int32_t touched = 0;
        if (pickup) {
          ASSERT_EQ(tool.PickUpBand(&bench.Target(), rect, 30.0f, 0, 32), kStatusOk);
          for (int32_t y = 0; y < kWaterHeadSide; ++y)
            for (int32_t x = 0; x < kWaterHeadSide; ++x) touched += tool.HeadCell(x, y).surface;
          EXPECT_EQ(touched, u > 0 ? circle : 0) << "u0 " << u0 << " mask " << m;
        } else {
          ASSERT_EQ(tool.DepositBand(&bench.Target(), rect, 30.0f, 0, 32), kStatusOk);
          for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) touched += bench.CellAt(x, y).surface & kPaintCellWet;
          EXPECT_EQ(touched, u >= 32768 ? circle : 0) << "u0 " << u0 << " mask " << m;
        }
      }
    }
  }
}

// A cell that already equals what the deposit would lay is not rewritten and marks nothing
// dirty.
TEST(WaterColour, EqualCellsStayAndMarkNothing) {
  ToolFakes fakes;
  ToolBench bench(64, 64);
  PaintBlue(bench);
  CWaterProbe tool;
  tool.FixSize(27.0f / 117.0f);
  (void)tool.SetProperty(kPropFlatWash, 1.0f);
  tool.Place(32.0f, 32.0f, 0);
  tool.Refill(bench);
  const PaintCell head = tool.HeadCell(40, 40);
  const PaintCell deposit{head.colour, 0, head.metallic, head.metallic};
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) bench.PutCell(x, y, deposit);
  bench.Canvas().ResetDirtyRows();
  const uint64_t before = bench.Hash();
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  EXPECT_EQ(bench.Hash(), before);
  CanvasDirtyRows* rows = bench.View().GetDirtyRows();
  EXPECT_EQ(rows->lastRow, -1);
  EXPECT_EQ(rows->lastColumn, -1);
  for (int32_t y = 0; y < 64; ++y) EXPECT_EQ(rows->rowMaximum.GetData()[y], -1) << y;

  // One cell that differs widens its own row only.
  bench.PutCell(32, 40, PaintCell{});
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  EXPECT_EQ(rows->firstRow, 40);
  EXPECT_EQ(rows->lastRow, 40);
  EXPECT_EQ(rows->rowMinimum.GetData()[40], 32);
  EXPECT_EQ(rows->rowMaximum.GetData()[40], 32);
}

TEST(WaterColour, LockedLayerKeepsEmptyCellsEmpty) {
  ToolFakes fakes;
  ToolBench bench(64, 64);
  PaintBlue(bench);
  bench.Layer().SetLocked(1);
  bench.PutCell(20, 20, PaintCell{0xFF102030u, 0, 0, 0});  // forces the tile
  CWaterProbe tool;
  tool.FixSize(27.0f / 117.0f);
  tool.Place(32.0f, 32.0f, 0);
  tool.Refill(bench);
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  const PaintCell centre = bench.CellAt(32, 32);
  EXPECT_EQ(centre.colour >> 24, 0u);
  EXPECT_EQ(centre.surface & kPaintCellWet, kPaintCellWet);
  EXPECT_EQ(bench.CellAt(20, 20), (PaintCell{0xFF102030u, 0, 0, 0}));  // outside the circle
}

// The smallest and largest dabs: their rectangles, and the head rectangle the blur keeps to.
TEST(WaterColour, SmallestAndLargestDabs) {
  ToolFakes fakes;
  const struct {
    float setting;
    int32_t side;       // N
    int32_t headLeft;   // 40 - ((n + 2) >> 1)
    int32_t headRight;  // left + n + 2
  } cases[] = {{0.0f, 10, 34, 46}, {1.0f, 122, 0, 80}};
  for (const auto& c : cases) {
    ToolBench bench(256, 256);
    PaintBlue(bench);
    CWaterProbe tool;
    tool.FixSize(c.setting);
    tool.Place(128.0f, 128.0f, 0);
    tool.Refill(bench);
    const PaintCell plain = tool.HeadCell(40, 40);
    const PaintCell odd{0xFFFF0000u, 0, 0, 0};
    for (int32_t y = 0; y < kWaterHeadSide; ++y) {
      tool.HeadCell(c.headLeft, y) = odd;
      if (c.headLeft > 0) tool.HeadCell(c.headLeft - 1, y) = odd;
    }
    IRect rect;
    ASSERT_EQ(tool.LayOne(bench, &rect), kStatusHandled);
    EXPECT_EQ(rect.right - rect.left, c.side);
    EXPECT_EQ(rect.bottom - rect.top, c.side);
    EXPECT_EQ(rect.left, 128 - (c.side >> 1));
    // Inside the head rectangle the odd column was blurred into its neighbour.
    EXPECT_NE(tool.HeadCell(c.headLeft + 1, 40).colour, plain.colour);
    if (c.headLeft > 0) {
      EXPECT_EQ(tool.HeadCell(c.headLeft - 1, 40), odd);  // outside it: untouched
      EXPECT_EQ(tool.HeadCell(c.headLeft - 1, c.headLeft - 1), odd);
    }
    EXPECT_NE(bench.Hash(), 0u);
  }
}

// A dab whose rectangle misses the canvas paints nothing but still moves the stroke on.
TEST(WaterColour, DabOffTheCanvasOnlyMovesOn) {
  ToolFakes fakes;
  ToolBench bench(64, 64);
  PaintBlue(bench);
  CWaterProbe tool;
  tool.FixSize(0.1f);
  tool.Place(-100.0f, 20.0f, 0);
  tool.Refill(bench);
  const uint64_t before = bench.Hash();
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  tool.Place(-100.0f, 50.0f, 1);
  ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_FLOAT_EQ(tool.GetStrokeLength(), 30.0f);
  EXPECT_TRUE(bench.Journal().saves.empty());
}

// Paint whose tiles cannot be kept for undo is not laid.
TEST(WaterColour, RefusedUndoSaveLaysNothing) {
  ToolFakes fakes;
  for (const bool threading : {false, true}) {
    ThreadingScope threads(threading, 4);
    ToolBench bench(64, 64);
    PaintBlue(bench);
    bench.Journal().status = kStatusNoMemory;
    CWaterProbe tool;
    tool.PoolEveryDab();  // the save then runs as a job
    tool.FixSize(0.2f);
    tool.Place(32.0f, 32.0f, 0);
    tool.Refill(bench);
    EXPECT_EQ(tool.LayOne(bench), kStatusNoMemory);
    EXPECT_TRUE(bench.Cells().IsEmpty());
  }
}

TEST(WaterColour, PropertiesAndOwnBlock) {
  ToolFakes fakes;
  CWaterProbe tool;
  auto listed = [&tool](uint32_t id) {
    gCArray<CToolProperty*> list;
    EXPECT_EQ(tool.GetPropertyList(&list), kStatusOk);
    bool found = false;
    for (CToolProperty* p : list) {
      found = found || p->propertyId == id;
      delete p;
    }
    return found;
  };
  EXPECT_TRUE(listed(kPropPickupResist));
  ASSERT_EQ(tool.SetProperty(kPropDryPaint, 1.0f), kStatusOk);
  EXPECT_FALSE(listed(kPropPickupResist));
  EXPECT_EQ(fakes.ui.Count(kMsgPropertyListChanged), 1);
  ASSERT_EQ(tool.SetProperty(kPropDryPaint, 0.0f), kStatusOk);
  EXPECT_TRUE(listed(kPropPickupResist));
  EXPECT_EQ(tool.GetStrokeBlendMode(), 27u);
  ASSERT_EQ(tool.ResetToDefaults(), kStatusOk);
  EXPECT_EQ(tool.GetStrokeBlendMode(), 0u);

  ASSERT_EQ(tool.SetProperty(kPropPickupResist, 0.25f), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetPickupStrength(), 0.75f);
  EXPECT_FLOAT_EQ(tool.GetProperty(kPropPickupResist), 0.25f);
  EXPECT_EQ(tool.GetProperty(12345u), 0.0f);

  // A block of four fields (an older writer) keeps the pickup strength; five replace it.
  gCMemFile file;
  ASSERT_EQ(file.WriteFloat(1.5f), kStatusOk);  // dilution, held to 1
  ASSERT_EQ(file.WriteFloat(0.25f), kStatusOk);
  ASSERT_EQ(file.WriteUInt32(7u), kStatusOk);
  ASSERT_EQ(file.WriteUInt32(0u), kStatusOk);
  ASSERT_EQ(file.WriteFloat(0.1f), kStatusOk);
  ASSERT_EQ(file.Rewind(), kStatusOk);
  ASSERT_EQ(tool.ReadOwnSettings(&file, 16), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetDilution(), 1.0f);
  EXPECT_FLOAT_EQ(tool.GetPaintLoad(), 0.25f);
  EXPECT_EQ(tool.GetWashBuffer(), 1u);
  EXPECT_EQ(tool.GetFlatMode(), 0u);
  EXPECT_FLOAT_EQ(tool.GetPickupStrength(), 0.75f);
  ASSERT_EQ(file.Rewind(), kStatusOk);
  ASSERT_EQ(tool.ReadOwnSettings(&file, 20), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetPickupStrength(), 0.1f);
  // A block cut short reports the read's failure.
  gCMemFile cut;
  ASSERT_EQ(cut.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(cut.Rewind(), kStatusOk);
  EXPECT_NE(tool.ReadOwnSettings(&cut, 20), kStatusOk);
}

}  // namespace
