/*
 * Checks copies from images to cell maps, from cell maps to images and between cell maps: scaled,
 * tiled and plain. A test fills a source, opens navigators on source and target, runs the copy and
 * compares the target with expected values, reading map cells through CellAt. Enlarging is held to
 * interpolation at 16.16 fixed-point positions, shrinking to box averages in which colour is
 * weighted by alpha and quotients are truncated. Clear source areas must leave the target without
 * tiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/cells/detail/CellRows.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// PeekCell may return null, and a default PaintCell then stands in. A result equal to PaintCell{}
// therefore does not tell whether a tile exists; TileCount answers that.
PaintCell CellAt(CPaintCellMap* map, int32_t x, int32_t y) {
  const PaintCell* cell = map->PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

// Takes the pixels row by row, so the vector must hold at least width times height entries.
void FillImage(CImage* image, const std::vector<uint32_t>& pixels) {
  CImNav nav(image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      nav.Row(y)[x] = pixels[static_cast<size_t>(y * nav.GetWidth() + x)];
}

// GetTileCount gives the number of tile positions to visit, and only those that HasTile confirms
// are counted.
int32_t TileCount(CPaintCellMap* map) {
  int32_t n = 0;
  for (int32_t i = 0; i < map->GetTileCount(); ++i) n += map->HasTile(i) ? 1 : 0;
  return n;
}

TEST(ScaledCopies, ImageOfTheSameSizeIsCopiedExactly) {
  Rng rng(11);
  CImage image(37, 21);
  std::vector<uint32_t> pixels(37 * 21);
  // Alpha is forced to 255 because a clear pixel need not produce a cell and could lose its colour
  // bits, which would spoil the exact comparison.
  for (uint32_t& p : pixels) p = rng() | 0xFF000000u;
  FillImage(&image, pixels);
  CPaintCellMap map(300, 300);
  // The rectangle is 37 x 21, the image's own size, and lies away from the origin, so image pixel
  // (0, 0) must land on map cell (140, 120).
  const IRect rect{140, 120, 177, 141};
  {
    CPaintCellNav cells(&map, &rect);
    CImNav nav(&image);
    ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
  }
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 37; ++x)
      ASSERT_EQ(CellAt(&map, 140 + x, 120 + y), (PaintCell{pixels[y * 37 + x], 0, 0, 0}));
}

TEST(ScaledCopies, EnlargingByTwoStartsHalfACellOutWithTheEdgeRule) {
  const uint32_t a = 0xFF2040F0u, b = 0xFFE08010u;
  CImage image(2, 1);
  FillImage(&image, {a, b});
  // Two columns spread over four give a step of 0.5 from a start of -0.5, so the cells read
  // positions -0.5, 0.0, 0.5 and 1.0. The third is the only real blend, with weight 128 of 256.
  CPaintCellMap map(4, 1);
  {
    CPaintCellNav cells(&map, nullptr);
    CImNav nav(&image);
    ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
  }
  EXPECT_EQ(CellAt(&map, 0, 0).colour, a);  // -0.5 reads column 0 alone
  EXPECT_EQ(CellAt(&map, 1, 0).colour, a);  // 0.0
  EXPECT_EQ(CellAt(&map, 2, 0).colour, BilerpColour(a, b, a, b, 128, 0));
  EXPECT_EQ(CellAt(&map, 3, 0).colour, b);  // 1.0, the right edge
}

TEST(ScaledCopies, RightEdgeBlendsTheVerticalPair) {
  // One column: every cell comes from the vertical pair of that column.
  struct Case {
    uint32_t upper, lower, expected;
  };
  const Case cases[] = {
      // Same colour: only the alpha moves, rounded.
      {0xFF102030u, 0x01102030u, 0x7F102030u},
      // A transparent upper pixel takes the lower's colour with alpha 0.
      {0x00FFFFFFu, 0xFF000080u, 0x80000080u},
  };
  for (const Case& c : cases) {
    CImage image(1, 2);
    FillImage(&image, {c.upper, c.lower});
    // Two rows become four, at positions -0.5, 0, 0.5 and 1, while the single column is also the
    // right edge and has no neighbour to blend with.
    CPaintCellMap map(1, 4);
    CPaintCellNav cells(&map, nullptr);
    CImNav nav(&image);
    ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
    // Row 2 lies half way between the two pixels.
    EXPECT_EQ(CellAt(&map, 0, 2).colour, c.expected) << std::hex << c.upper;
  }
}

TEST(ScaledCopies, HalvingOneAxisAveragesWhileTheOtherEnlarges) {
  CImage image(4, 1);
  FillImage(&image, {0xFF0000FFu, 0x80FF0000u, 0u, 0u});
  CPaintCellMap map(2, 3);
  {
    CPaintCellNav cells(&map, nullptr);
    CImNav nav(&image);
    ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
  }
  // One shrinking axis is enough to choose averaging, so the three rows come out alike. Quotients
  // are cut, not rounded: 191.5 gives BF, 85.2 gives 55 and 169.8 gives A9.
  for (int32_t y = 0; y < 3; ++y) {
    // (255 + 128) / 2 alpha; red 128 x 255 / 383, blue 255 x 255 / 383.
    EXPECT_EQ(CellAt(&map, 0, y).colour, 0xBF5500A9u);
    EXPECT_EQ(CellAt(&map, 1, y), PaintCell{});
  }
  EXPECT_EQ(TileCount(&map), 1);
}

TEST(ScaledCopies, TransparentSourceMakesNoTiles) {
  // Against a source side of 100 these sizes cover enlarging, slight shrinking and strong
  // shrinking. The pixels are white with alpha 0, so the decision must rest on alpha and not on
  // the whole word being zero.
  for (int32_t side : {300, 90, 20}) {
    CImage image(100, 100);
    std::vector<uint32_t> clear(100 * 100, 0x00FFFFFFu);
    FillImage(&image, clear);
    CPaintCellMap map(side, side), other(side, side);
    CPaintCellNav cells(&map, nullptr), otherCells(&other, nullptr);
    CImNav nav(&image);
    ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
    ASSERT_EQ(TileImageToCells(&otherCells, &nav), kStatusOk);
    EXPECT_EQ(TileCount(&map), 0) << side;
    EXPECT_EQ(TileCount(&other), 0) << side;
  }
}

TEST(ScaledCopies, TilingStartsAtTheLastColumnAndRow) {
  CImage image(3, 2);
  std::vector<uint32_t> pixels;
  // The low byte holds the pixel's index, y * 3 + x, so a result names the pixel it came from: 5
  // is (2, 1) and 4 is (1, 1).
  for (uint32_t i = 0; i < 6; ++i) pixels.push_back(0xFF000000u | i);
  FillImage(&image, pixels);
  struct Case {
    int32_t w, h;
    std::vector<uint32_t> firstRow;
    uint32_t secondRowFirst;
  };
  const Case cases[] = {
      // Same size: pixel (2, 1), then (0, 1).
      {3, 2, {5, 3, 4}, 2},
      // Two more columns and rows move the start on by one each way.
      {5, 4, {1, 2, 0, 1, 2}, 4},
  };
  for (const Case& c : cases) {
    CPaintCellMap map(c.w, c.h);
    CPaintCellNav cells(&map, nullptr);
    CImNav nav(&image);
    ASSERT_EQ(TileImageToCells(&cells, &nav), kStatusOk);
    for (int32_t x = 0; x < c.w; ++x)
      EXPECT_EQ(CellAt(&map, x, 0).colour & 255u, c.firstRow[static_cast<size_t>(x)]) << x;
    EXPECT_EQ(CellAt(&map, 0, 1).colour & 255u, c.secondRowFirst);
  }
}

TEST(ScaledCopies, SmoothWeightsFollowTheCubic) {
  // Amounts 0 and 25600 make the interpolated amount 100 times the weight.
  CPaintCellMap source(2, 1), target(181, 1);
  {
    CPaintCellNav nav(&source, nullptr);
    int32_t n;
    PaintCell* run = nav.Span(0, 0, &n, true);
    run[0] = PaintCell{0xFF808080u, 0, 0, 0};
    run[1] = PaintCell{0xFF808080u, 25600, 0, 0};
    CPaintCellNav dst(&target, nullptr);
    ASSERT_EQ(ScaleCells(&dst, &nav, 0), kStatusOk);
  }
  // The step is 131072 / 181, cut to 724. The loop below must use the same integer step and start
  // as the copy, because the weights are compared exactly.
  const int64_t s = (2 << 16) / 181;
  int32_t checked = 0;
  for (int32_t i = 0; i < 181; ++i) {
    const int64_t p = -0x8000 + i * s;
    // Only positions between the two source cells are blended. That keeps i from 46 to 135, which
    // is 90 cells, enough for the count checked at the end.
    if (p < 0 || p >= 0x10000) continue;
    const double f = static_cast<double>(p) / 65536.0;
    const double reference = 256.0 * (3 * f * f - 2 * f * f * f);
    const int32_t weight = CellAt(&target, i, 0).amount / 100;
    EXPECT_EQ(weight, static_cast<int32_t>(cellrows::SmoothWeight(p)));
    EXPECT_NEAR(weight, reference, 1.0) << i;
    // A full weight of 256 must not appear. At i = 135 the cubic gives about 255.94, and the
    // stored weight still has to stop at 255.
    EXPECT_LE(weight, 255);
    ++checked;
  }
  EXPECT_GT(checked, 80);
}

TEST(ScaledCopies, ScaleCellsSamplesEveryField) {
  Rng rng(5);
  CPaintCellMap source(140, 135), same(140, 135), larger(200, 180);
  PaintRandomTiles(&source, &rng, 1);
  CPaintCellNav src(&source, nullptr), dst(&same, nullptr), big(&larger, nullptr);
  // At equal size both modes must reproduce the source cells unchanged, whatever weights they use
  // when enlarging.
  for (uint32_t linear : {0u, 1u}) {
    ASSERT_EQ(ScaleCells(&dst, &src, linear), kStatusOk);
    for (int32_t y = 0; y < 135; y += 7)
      for (int32_t x = 0; x < 140; x += 3) ASSERT_EQ(CellAt(&same, x, y), CellAt(&source, x, y));
  }
  ASSERT_EQ(ScaleCells(&big, &src, 1), kStatusOk);
  // Destination (57, 61): position start + i * s in each axis, linear weights.
  const int64_t sx = (140 << 16) / 200, sy = (135 << 16) / 180;
  // For column 57, sx is 45875 and px is 2595214, which is source column 39 with weight 153. For
  // row 61, sy is 49152 and py is 2981888, which is row 45 with weight 128.
  const int64_t px = sx - 0x10000 + 57 * sx, py = sy - 0x10000 + 61 * sy;
  const int32_t cx = static_cast<int32_t>(px >> 16), cy = static_cast<int32_t>(py >> 16);
  PaintCell expected;
  SamplePaintCellsBilinear(&expected, CellAt(&source, cx, cy), CellAt(&source, cx + 1, cy),
                           CellAt(&source, cx, cy + 1), CellAt(&source, cx + 1, cy + 1),
                           static_cast<uint32_t>(px >> 8) & 255u,
                           static_cast<uint32_t>(py >> 8) & 255u);
  EXPECT_EQ(CellAt(&larger, 57, 61), expected);
}

TEST(ScaledCopies, AveragingCellsCountsWetCellsAndSumsInSixtyFourBits) {
  // 2048 x 2048 opaque white: the alpha-weighted sums pass 2^32.
  CPaintCellMap source(2048, 2048), thumb(1, 1);
  CPaintCellNav src(&source, nullptr);
  const PaintCell white{0xFFFFFFFFu, 1000, 0x81, 60};
  // Each cell adds 255 * 255 to a colour sum, about 2.7 * 10^11 over the whole map, so a 32-bit
  // sum would wrap and the average would no longer be white.
  src.Fill(&white);
  CPaintCellNav dst(&thumb, nullptr);
  ASSERT_EQ(ScaleCells(&dst, &src, 0), kStatusOk);
  EXPECT_EQ(CellAt(&thumb, 0, 0), white);

  // Three of four wet cells make a wet average; two of four do not.
  CPaintCellMap small(2, 2), one(1, 1);
  CPaintCellNav smallNav(&small, nullptr), oneNav(&one, nullptr);
  int32_t n;
  PaintCell* r0 = smallNav.Span(0, 0, &n, true);
  PaintCell* r1 = smallNav.Span(0, 1, &n, true);
  // Bit 0 of surface marks a wet cell and is decided by majority, apart from the average of the
  // other bits. Here 0x40 three times and 0 once average to 0x30, and three wet cells add 1. The
  // amounts average to 100 / 4 = 25 and the alpha to 765 / 4, cut to 191.
  r0[0] = PaintCell{0xFF000000u, 10, 0x41, 0};
  r0[1] = PaintCell{0xFF000000u, 20, 0x41, 0};
  r1[0] = PaintCell{0xFF000000u, 30, 0x40, 0};
  r1[1] = PaintCell{0x00000000u, 40, 0x01, 4};
  ASSERT_EQ(ScaleCells(&oneNav, &smallNav, 0), kStatusOk);
  EXPECT_EQ(CellAt(&one, 0, 0), (PaintCell{0xBF000000u, 25, 0x31, 1}));
  // Leaves two wet cells of four. A tie counts as dry, so bit 0 goes while the averaged 0x30
  // stays.
  r1[1].surface = 0;
  ASSERT_EQ(ScaleCells(&oneNav, &smallNav, 0), kStatusOk);
  EXPECT_EQ(CellAt(&one, 0, 0).surface, 0x30);
}

TEST(ScaledCopies, SourceWiderThan32767) {
  // Each box of 512 pixels holds one red level; 32768 << 16 does not fit 32 bits.
  CImage image(32768, 1);
  {
    CImNav nav(&image);
    // The level rises by 3 per box and ends at 63 * 3 = 189, so it fits the red byte, and
    // averaging a box of one level must return that level.
    for (int32_t x = 0; x < 32768; ++x)
      nav.Row(0)[x] = 0xFF000000u | static_cast<uint32_t>(x / 512 * 3) << 16;
  }
  CPaintCellMap map(64, 1);
  CPaintCellNav cells(&map, nullptr);
  CImNav nav(&image);
  ASSERT_EQ(ScaleImageToCells(&cells, &nav), kStatusOk);
  for (int32_t i = 0; i < 64; ++i)
    EXPECT_EQ(CellAt(&map, i, 0).colour, 0xFF000000u | static_cast<uint32_t>(i * 3) << 16);
}

TEST(ScaledCopies, CopyCellsTakesTheOverlap) {
  Rng rng(9);
  CPaintCellMap source(50, 40), target(300, 20);
  PaintRandomTiles(&source, &rng, 1);
  // The window is 100 x 20 and the source 50 x 40, so only 50 x 20 cells overlap. Positions count
  // from the window's corner: source (0, 0) goes to (200, 0), and column 250 is the first left
  // blank.
  const IRect at{200, 0, 300, 20};
  CPaintCellNav src(&source, nullptr), dst(&target, &at);
  ASSERT_EQ(CopyCells(&dst, &src), kStatusOk);
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(CellAt(&target, 200 + x, y), CellAt(&source, x, y));
    EXPECT_EQ(CellAt(&target, 250, y), PaintCell{});
  }
}

TEST(ScaledCopies, CellsToImageBothRegimes) {
  Rng rng(2);
  CPaintCellMap source(64, 64);
  PaintRandomTiles(&source, &rng, 1);
  CPaintCellNav src(&source, nullptr);
  CImage same(64, 64), quarter(16, 16);
  {
    CImNav nav(&same);
    ASSERT_EQ(ScaleCellsToImage(&src, &nav), kStatusOk);
    for (int32_t y = 0; y < 64; y += 5)
      for (int32_t x = 0; x < 64; x += 3) ASSERT_EQ(nav.Row(y)[x], CellAt(&source, x, y).colour);
  }
  CImNav nav(&quarter);
  ASSERT_EQ(ScaleCellsToImage(&src, &nav), kStatusOk);
  uint64_t a = 0, g = 0;
  // Shrinking 64 to 16 makes each image pixel a 4 x 4 box, so pixel (2, 1) covers columns 8 to 11
  // and rows 4 to 7.
  for (int32_t y = 4; y < 8; ++y)
    for (int32_t x = 8; x < 12; ++x) {
      const uint32_t c = CellAt(&source, x, y).colour;
      a += c >> 24;
      g += (c >> 24) * ((c >> 8) & 255u);
    }
  EXPECT_EQ(nav.Row(1)[2] >> 24, a / 16);
  // Green is divided by the alpha sum, not by 16, so clear cells do not darken it. The block needs
  // some alpha for this division, which matters when changing the seed.
  EXPECT_EQ((nav.Row(1)[2] >> 8) & 255u, g / a);
}

}  // namespace
