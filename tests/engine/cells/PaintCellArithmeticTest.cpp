#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

TEST(GammaTables, TellingValues) {
  const GammaTables& g = GetGammaTables();
  struct Case {
    int i, toLinear;
  };
  for (const Case c :
       {Case{0, 0}, {1, 0}, {2, 1}, {64, 391}, {128, 1269}, {192, 2528}, {254, 4068}, {255, 4095}})
    EXPECT_EQ(g.ToLinear[c.i], c.toLinear) << c.i;
  for (const Case c : {Case{0, 0},
                       {1, 2},
                       {2, 3},
                       {1024, 113},
                       {2048, 170},
                       {3072, 215},
                       {4094, 255},
                       {4095, 255}})
    EXPECT_EQ(g.FromLinear[c.i], c.toLinear) << c.i;
  // One block, the reverse table right behind the forward one.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(g.FromLinear),
            reinterpret_cast<const uint8_t*>(g.ToLinear) + 512);
  EXPECT_EQ(&GetGammaTables(), &g);
}

TEST(GammaTables, RoundTripAndOrder) {
  const GammaTables& g = GetGammaTables();
  for (int i = 0; i < 256; ++i) EXPECT_EQ(g.FromLinear[g.ToLinear[i]], i == 1 ? 0 : i) << i;
  for (int i = 1; i < 256; ++i) EXPECT_LE(g.ToLinear[i - 1], g.ToLinear[i]);
  for (int j = 1; j < 4096; ++j) {
    EXPECT_LE(g.FromLinear[j - 1], g.FromLinear[j]);
    EXPECT_NE(g.FromLinear[j], 1);
  }
}

TEST(CompositeColourOntoPaintCell, EdgeCases) {
  const PaintCell wetBlue = Cell(0xFF0000FFu, 300, 0x51, 40);
  PaintCell cell = wetBlue;
  CompositeColourOntoPaintCell(&cell, 0x00FF0000u, 200, 10);
  EXPECT_EQ(cell, wetBlue);
  // Opaque colour: amount and wet flag stay, everything else is the new paint's.
  CompositeColourOntoPaintCell(&cell, 0xFFFF0000u, 201, 10);
  EXPECT_EQ(cell, Cell(0xFFFF0000u, 300, 201, 10));
  // Half red over opaque blue mixes in linear light: each channel near 255 * 0.5^(1/1.7).
  cell = wetBlue;
  CompositeColourOntoPaintCell(&cell, 0x80FF0000u, 100, 200);
  EXPECT_EQ(cell.colour >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<double>((cell.colour >> 16) & 255), 255 * std::pow(128.0 / 255, 1 / 1.7),
              1.5);
  EXPECT_NEAR(static_cast<double>(cell.colour & 255), 255 * std::pow(127.0 / 255, 1 / 1.7), 1.5);
  EXPECT_GT((cell.colour >> 16) & 255, 160u);  // not the 8-bit midpoint
  // value 0x50 moved toward 100 by 128 * 257 / 65536: floor(80 + 20 * 0.50196) = 90
  EXPECT_EQ(cell.surface, (90 & 254) | 1);
  EXPECT_EQ(cell.metallic, 40 + (160 * 128 * 257 >> 16));
  EXPECT_EQ(cell.amount, 300);
  // Over a transparent cell: replaced outright.
  cell = Cell(0x00123456u, 5, 1, 0);
  CompositeColourOntoPaintCell(&cell, 0x40FFFFFFu, 0x33, 7);
  EXPECT_EQ(cell, Cell(0x40FFFFFFu, 5, 0x33, 7));
  // Partly covered: alpha union, channels through linear light.
  cell = Cell(0x80000000u, 0, 0, 0);
  CompositeColourOntoPaintCell(&cell, 0x80FFFFFFu, 0, 0);
  EXPECT_EQ(cell.colour >> 24, (65535u - ((65535u - 0x8080u) * (65535u - 0x8080u) >> 16)) >> 8);
}

TEST(CompositePaintCellOver, EdgeCases) {
  PaintCell dst = Cell(0xFF0000FFu, 10, 0x21, 5);
  CompositePaintCellOver(&dst, Cell(0x00FF0000u, 99, 99, 99));
  EXPECT_EQ(dst, Cell(0xFF0000FFu, 10, 0x21, 5));
  CompositePaintCellOver(&dst, Cell(0xFFFF0000u, 99, 98, 97));
  EXPECT_EQ(dst, Cell(0xFFFF0000u, 99, 98, 97));
  // Opaque destination: 8-bit steps by the alpha weight, rounded; amount stays.
  dst = Cell(0xFF000000u, 10, 0x21, 0);
  CompositePaintCellOver(&dst, Cell(0x80FFFFFFu, 99, 200, 100));
  EXPECT_EQ(dst.colour, 0xFF808080u);
  EXPECT_EQ(dst.amount, 10);
  EXPECT_EQ(dst.surface, ((0x20 + ((200 - 0x20) * 0x8080 >> 16)) & 254) | 1);
  EXPECT_EQ(dst.metallic, 100 * 0x8080 >> 16);
  // Same colour, partial alphas: only the alpha changes.
  dst = Cell(0x80112233u);
  CompositePaintCellOver(&dst, Cell(0x80112233u));
  EXPECT_EQ(dst.colour, 0xC0112233u);
}

TEST(MixPaintCellsByte, EdgeCases) {
  const PaintCell d = Cell(0x80102030u, 1000, 0x41, 200);
  const PaintCell s = Cell(0xFF405060u, 3000, 0x80, 0);
  PaintCell cell = d;
  MixPaintCellsByte(&cell, s, 0);
  EXPECT_EQ(cell, d);
  cell = d;
  MixPaintCellsByte(&cell, s, 255);
  EXPECT_EQ(cell, s);
  // 254 widens to 255: one step short of the source.
  cell = d;
  MixPaintCellsByte(&cell, s, 254);
  EXPECT_EQ(cell.amount, 1000 + ((2000 * 255 + 127) >> 8));
  EXPECT_EQ(cell.surface & 1, 1);
  // A transparent source into an opaque cell by 128 takes alpha away and keeps the colour.
  cell = Cell(0xFF123456u);
  MixPaintCellsByte(&cell, Cell(0x00FFFFFFu), 128);
  EXPECT_EQ(cell.colour, 0x7E123456u);
  // Into a transparent cell the source colour arrives with a part of its alpha.
  cell = Cell(0x00000000u);
  MixPaintCellsByte(&cell, Cell(0xFF112233u), 128);
  EXPECT_EQ(cell.colour, 0x80112233u);
}

TEST(SamplePaintCellsBilinear, CornersAndWetFlag) {
  const PaintCell c00 = Cell(0xFF000000u, 100, 0x11, 10), c10 = Cell(0xFF0000FFu, 200, 0x20, 20);
  const PaintCell c01 = Cell(0xFF00FF00u, 300, 0x30, 30), c11 = Cell(0xFFFF0000u, 400, 0x41, 40);
  PaintCell out;
  SamplePaintCellsBilinear(&out, c00, c10, c01, c11, 0, 0);
  EXPECT_EQ(out, c00);
  SamplePaintCellsBilinear(&out, c00, c10, c01, c11, 255, 255);
  EXPECT_EQ(out.surface & 1, 1);
  EXPECT_EQ(out.amount, 100 + (100 * 255 >> 8) +
                            ((300 + (100 * 255 >> 8) - (100 + (100 * 255 >> 8))) * 255 >> 8));
  // The wet flag needs more than half the weight.
  SamplePaintCellsBilinear(&out, c00, c10, c01, c11, 128, 0);
  EXPECT_EQ(out.surface & 1, 0);
  SamplePaintCellsBilinear(&out, c00, c10, c01, c11, 0, 128);
  EXPECT_EQ(out.surface & 1, 0);
  SamplePaintCellsBilinear(&out, c11, c00, c00, c00, 127, 0);
  EXPECT_EQ(out.surface & 1, 1);
  // Amounts step down: 0 toward 1 by any fraction stays 0; 1 toward 0 by 1 drops to 0.
  SamplePaintCellsBilinear(&out, Cell(0, 1), Cell(0, 0), Cell(0, 1), Cell(0, 0), 1, 0);
  EXPECT_EQ(out.amount, 0);
}

TEST(MixTileThroughMask, WeightIsTheScreenUnionOfTheMaskBytes) {
  CPaintCellMap dstMap(128, 128), srcMap(128, 128);
  CPaintCellMap::CPaintCellTile* dst = dstMap.GetTile(0, 0);
  CPaintCellMap::CPaintCellTile* src = srcMap.GetTile(0, 0);
  const PaintCell d = Cell(0xFF000000u, 0, 0, 0), s = Cell(0xFFFFFFFFu, 1000, 200, 100);
  for (int i = 0; i < kPaintTileCells; ++i) {
    dst->cells[i] = d;
    src->cells[i] = s;
  }
  CImage16 mask(4, 1);
  CImNav16 nav(&mask);
  nav.Row(0)[0] = 0x0000;
  nav.Row(0)[1] = 0xFF00;
  nav.Row(0)[2] = 0x00FF;
  nav.Row(0)[3] = 0x8080;
  EXPECT_EQ(MixTileThroughMask(dst, nullptr, &nav), kStatusOk);
  EXPECT_EQ(dst->cells[1], d);
  EXPECT_EQ(MixTileThroughMask(nullptr, src, &nav), kStatusNoMemory);
  CImNav16 unlocked(nullptr);
  EXPECT_EQ(MixTileThroughMask(dst, src, &unlocked), kStatusOk);
  EXPECT_EQ(dst->cells[1], d);
  ASSERT_EQ(MixTileThroughMask(dst, src, &nav), kStatusOk);
  EXPECT_EQ(dst->cells[0], d);
  EXPECT_EQ(dst->cells[1], s);
  EXPECT_EQ(dst->cells[2], s);
  PaintCell expected = d;
  MixPaintCellsByte(&expected, s, 255 - (127 * 127) / 255);
  EXPECT_EQ(dst->cells[3], expected);
  EXPECT_EQ(dst->cells[4], d);  // outside the mask
  EXPECT_EQ(dst->cells[128], d);
}

// Extreme and random cells through every function: no undefined behaviour (the sanitizers
// watch), and the invariants that must hold whatever comes in.
TEST(PaintCellArithmetic, RandomSweepKeepsInvariants) {
  Rng rng(99);
  auto randomCell = [&] {
    const uint32_t extremes[] = {0u, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0x01000000u};
    const uint32_t colour = rng() % 4 == 0 ? extremes[rng() % 5] : rng();
    const uint32_t bits = rng() % 4 == 0 ? extremes[rng() % 5] : rng();
    return Cell(colour, static_cast<uint16_t>(bits), static_cast<uint8_t>(bits >> 16),
                static_cast<uint8_t>(bits >> 24));
  };
  for (int i = 0; i < 200000; ++i) {
    const PaintCell a = randomCell(), b = randomCell();
    const uint32_t w = rng() & 255;
    PaintCell c = a;
    CompositeColourOntoPaintCell(&c, b.colour, b.surface, b.metallic);
    EXPECT_EQ(c.amount, a.amount);
    EXPECT_EQ(c.surface & 1, a.surface & 1);
    EXPECT_GE(c.colour >> 24, std::max(a.colour >> 24, b.colour >> 24) == 255 ? 255u : 0u);
    c = a;
    CompositePaintCellOver(&c, b);
    if ((b.colour >> 24) != 255 && (a.colour >> 24) != 0 && (b.colour >> 24) != 0) {
      EXPECT_EQ(c.amount, a.amount);
      EXPECT_EQ(c.surface & 1, a.surface & 1);
    }
    c = a;
    MixPaintCellsByte(&c, b, w);
    EXPECT_GE(c.amount, std::min(a.amount, b.amount));
    EXPECT_LE(c.amount, std::max(a.amount, b.amount));
    if (w != 255) {
      EXPECT_EQ(c.surface & 1, a.surface & 1);
    }
    SamplePaintCellsBilinear(&c, a, b, b, a, w, rng() & 255);
    EXPECT_GE(c.amount, std::min(a.amount, b.amount));
    EXPECT_LE(c.amount, std::max(a.amount, b.amount));
  }
}

}  // namespace
