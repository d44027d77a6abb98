/*
 * Checks the cursor that walks a rectangle of a paint map, by comparing its bulk writes, single
 * steps and samples with results worked out one cell at a time. The cursor's positions are
 * relative to the corner of its rectangle after clipping to the map, so the expectations add that
 * corner before they look at the map. Tiles matter as much as cells here: writes may make a
 * missing tile only when a value needs one, and reads must never make one. The random tests use
 * constant seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// The map's cells one by one: what every walker must agree with.
PaintCell At(const CPaintCellMap& map, int32_t x, int32_t y) {
  // A null result stands for a tile that does not exist, which reads the same as a cleared cell.
  // Code that has to tell the two apart asks HasTile.
  const PaintCell* cell = map.PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

// The corner lies between 20 cells before the map and 19 past its far side, and each side is 0 to
// 299 long, so empty rectangles and ones that miss the map also turn up. The braces fix the order
// of the last two random draws, which keeps a seed's rectangles the same.
IRect RandomRect(Rng& rng, int32_t w, int32_t h) {
  // Some rectangles stick out of the map on any side.
  const int32_t l = static_cast<int32_t>(rng() % static_cast<uint32_t>(w + 40)) - 20;
  const int32_t t = static_cast<int32_t>(rng() % static_cast<uint32_t>(h + 40)) - 20;
  return {l, t, l + static_cast<int32_t>(rng() % 300), t + static_cast<int32_t>(rng() % 300)};
}

// A rectangle that misses the map comes out with right below left or bottom below top, so users of
// the result must raise the width and height to 0.
IRect Clipped(const IRect& r, int32_t w, int32_t h) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
}

TEST(PaintCellNav, RectangleIsTheIntersectionWithTheMap) {
  CPaintCellMap map(300, 200);
  const IRect wide{-5, 10, 400, 150};
  CPaintCellNav nav(&map, &wide);
  EXPECT_EQ(nav.GetRect(), (IRect{0, 10, 300, 150}));
  EXPECT_EQ(nav.GetWidth(), 300);
  EXPECT_EQ(nav.GetHeight(), 140);
  const IRect apart{400, 0, 500, 10};
  // A rectangle wholly outside gives width 0, and filling through it must not make a tile even
  // though the colour is opaque.
  CPaintCellNav none(&map, &apart);
  EXPECT_EQ(none.GetWidth(), 0);
  const PaintCell red = Cell(0xFFFF0000u);
  none.Fill(&red);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_FALSE(map.HasTile(i));
  CPaintCellNav whole(&map, nullptr);
  EXPECT_EQ(whole.GetRect(), map.GetBounds());
}

TEST(PaintCellNav, CursorCrossesTileBorders) {
  CPaintCellMap map(400, 300);
  Rng rng(1);
  PaintRandomTiles(&map, &rng, 2);
  const IRect rect{130, 5, 400, 300};
  CPaintCellNav nav(&map, &rect);
  // A new cursor is on no tile until it is first moved.
  EXPECT_EQ(nav.GetTileIndex(), -1);
  nav.MoveTo(0, 0);
  // Position (0, 0) is map cell (130, 5), in tile 1, which ends before x 256. The count leaves out
  // the current cell: 255 - 130 = 125.
  EXPECT_EQ(nav.GetTileIndex(), 1);
  EXPECT_EQ(nav.GetCellsLeft(), 125);
  // With the rectangle's top at 5, rows 122 and 123 are map rows 127 and 128, on either side of a
  // tile border, and 294 is the map's last row.
  for (int32_t y : {0, 122, 123, 294}) {
    nav.MoveTo(0, y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      // Step returns the current cell and then moves one to the right, crossing borders at x 256
      // and 384. Pointers are compared, not values, so a missing tile has to give null just as
      // PeekCell does.
      const PaintCell* cell = nav.Step(false);
      const PaintCell* expected = map.PeekCell(130 + x, 5 + y);
      EXPECT_EQ(cell, expected) << x << "," << y;
    }
  }
}

TEST(PaintCellNav, FillMakesTilesOnlyForPaint) {
  CPaintCellMap map(600, 500);
  const IRect rect{100, 100, 300, 400};
  CPaintCellNav nav(&map, &rect);
  // Filling with nothing and filling with a transparent colour both write empty cells, which a
  // missing tile already stands for.
  nav.Fill(nullptr);
  const PaintCell colourOnly = Cell(0x00FFFFFFu);
  nav.Fill(&colourOnly);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_FALSE(map.HasTile(i));
  // No colour at all but an amount of 3: this counts as paint, so tiles are needed.
  const PaintCell paint = Cell(0x00000000u, 3);
  nav.Fill(&paint);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    const IRect t = map.TileRect(i);
    // Edges that merely meet do not count as touching. Columns 0 to 2 and rows 0 to 3 overlap the
    // rectangle, so 12 of the 20 tiles must exist.
    const bool touched = t.left < 300 && t.right > 100 && t.top < 400 && t.bottom > 100;
    EXPECT_EQ(map.HasTile(i), touched) << i;
  }
  // Emptied tiles stay.
  nav.Fill(nullptr);
  EXPECT_TRUE(map.HasTile(map.TileIndexOf(100, 100)));
  EXPECT_TRUE(map.IsEmpty());
}

// Every writer and reader against a per-cell expectation, over random rectangles.
TEST(PaintCellNav, WalkersMatchAPerCellReference) {
  Rng rng(42);
  for (int round = 0; round < 30; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 400),
                  h = 1 + static_cast<int32_t>(rng() % 300);
    CPaintCellMap map(w, h);
    PaintRandomTiles(&map, &rng, 3);
    const IRect rect = RandomRect(rng, w, h), clip = Clipped(rect, w, h);
    // The model: every cell and which tiles exist. A writer makes a missing tile at the first
    // cell, in its order, whose value needs one; other cells of missing tiles are skipped.
    std::vector<PaintCell> model;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) model.push_back(At(map, x, y));
    std::vector<bool> has;
    for (int32_t i = 0; i < map.GetTileCount(); ++i) has.push_back(map.HasTile(i));
    // Applies one write to the model under that rule. The order of calls therefore matters: a
    // transparent pixel that comes before the first opaque one in a missing tile is dropped, while
    // one that comes after it is stored with its colour bits. The loops below must visit cells in
    // the same row order as the cursor.
    auto write = [&](int32_t x, int32_t y, bool needsTile, auto&& change) {
      const auto tile = static_cast<size_t>(map.TileIndexOf(x, y));
      if (!has[tile] && !needsTile) return;
      has[tile] = true;
      change(model[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
    };

    // Either side can be 0 and either can be smaller or larger than the rectangle, so the copy has
    // to stop at whichever ends first.
    CImage image(static_cast<int32_t>(rng() % 320), static_cast<int32_t>(rng() % 320));
    CImNav pixels(&image);
    for (int32_t y = 0; y < image.GetHeight(); ++y)
      for (int32_t x = 0; x < image.GetWidth(); ++x) {
        const uint32_t v = rng();
        pixels.Row(y)[x] = (v & 3) == 0 ? v & 0x00FFFFFFu : v;  // a quarter transparent
      }
    const int32_t cw = std::max(0, clip.right - clip.left),
                  ch = std::max(0, clip.bottom - clip.top);
    {
      CPaintCellNav nav(&map, &rect);
      ASSERT_EQ(nav.GetWidth(), cw);
      ASSERT_EQ(nav.GetHeight(), ch);
      switch (round % 3) {
        case 0:
          // The image's top left pixel goes to the corner of the clipped rectangle. Each written
          // cell is replaced whole, which also resets its amount, surface and metallic to 0.
          nav.PutImage(&pixels);
          for (int32_t y = 0; y < std::min(ch, image.GetHeight()); ++y)
            for (int32_t x = 0; x < std::min(cw, image.GetWidth()); ++x) {
              const uint32_t pixel = pixels.Row(y)[x];
              write(clip.left + x, clip.top + y, (pixel >> 24) != 0,
                    [&](PaintCell& c) { c = Cell(pixel); });
            }
          break;
        case 1:
          // Making a cell opaque needs a tile wherever there is none, so all tiles under the
          // rectangle come into being.
          nav.SetOpaque();
          for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x)
              write(clip.left + x, clip.top + y, true,
                    [](PaintCell& c) { c.colour |= 0xFF000000u; });
          break;
        default:
          // Plane writes in order through the whole rectangle: amounts, then wet flags.
          for (int32_t i = 0; i < cw * ch; ++i) {
            // Every fifth amount is 0 and needs no tile. The need is judged on the full value
            // before it is cut to 16 bits, so 65536 asks for a tile although it is stored as 0.
            const uint32_t amount = i % 5 == 0 ? 0u : static_cast<uint32_t>(i);
            nav.PutPlaneValue(amount, 1);
            // Each plane write moves the cursor on by one cell and wraps at the end of a row, so
            // write i lands in column i % cw of row i / cw. An empty rectangle never enters the
            // loop, so cw is not 0 here.
            write(clip.left + i % cw, clip.top + i / cw, amount != 0,
                  [&](PaintCell& c) { c.amount = static_cast<uint16_t>(amount); });
          }
          // The amounts left the cursor past the last cell; without going back, the second pass
          // would write nothing.
          nav.MoveTo(0, 0);
          for (int32_t i = 0; i < cw * ch; ++i) {
            // Plane 2 changes the lowest bit of the surface byte and must keep the other seven.
            nav.PutPlaneValue(static_cast<uint32_t>(i & 1), 2);
            write(clip.left + i % cw, clip.top + i / cw, (i & 1) != 0, [&](PaintCell& c) {
              c.surface = static_cast<uint8_t>((c.surface & 254) | (i & 1));
            });
          }
          break;
      }
    }
    // Compared before the cells, because a tile made without need would read as cleared cells and
    // pass the next check.
    for (int32_t i = 0; i < map.GetTileCount(); ++i)
      ASSERT_EQ(map.HasTile(i), has[static_cast<size_t>(i)]) << i;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(At(map, x, y),
                  model[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
            << "round " << round << " at " << x << "," << y;

    // Colours out: 0 where no tile exists, never a new tile.
    CImage out(static_cast<int32_t>(rng() % 320), static_cast<int32_t>(rng() % 320));
    CImNav outPixels(&out);
    outPixels.Fill(nullptr);
    // Fills the whole image with a known value, so that a write outside the part covered by the
    // rectangle shows up.
    const uint32_t marker = 0x12345678u;
    outPixels.Fill(&marker);
    const int32_t tilesBefore = [&] {
      int32_t n = 0;
      for (int32_t i = 0; i < map.GetTileCount(); ++i) n += map.HasTile(i);
      return n;
    }();
    {
      CPaintCellNav nav(&map, &rect);
      nav.GetColours(&outPixels);
    }
    for (int32_t y = 0; y < out.GetHeight(); ++y)
      for (int32_t x = 0; x < out.GetWidth(); ++x) {
        const bool covered = x < cw && y < ch;
        const uint32_t want = covered ? At(map, clip.left + x, clip.top + y).colour : marker;
        ASSERT_EQ(outPixels.Row(y)[x], want) << x << "," << y;
      }
    int32_t tilesAfter = 0;
    for (int32_t i = 0; i < map.GetTileCount(); ++i) tilesAfter += map.HasTile(i);
    EXPECT_EQ(tilesAfter, tilesBefore);
  }
}

TEST(PaintCellNav, TransparentImagesAndZeroPlanesMakeNoTiles) {
  CPaintCellMap map(300, 300);
  CImage image(300, 300);
  CImNav pixels(&image);
  // Red, green and blue are set but alpha is 0, so a test on the whole pixel instead of its alpha
  // would wrongly make tiles.
  const uint32_t clear = 0x00FF8040u;
  pixels.Fill(&clear);
  CPaintCellNav nav(&map, nullptr);
  nav.PutImage(&pixels);
  for (uint32_t plane = 0; plane < 5; ++plane) {
    nav.MoveTo(0, 0);
    // Plane 0 carries the colour, so it gets a transparent white; the other planes get plain
    // zeros.
    for (int32_t i = 0; i < 300 * 300; ++i) nav.PutPlaneValue(plane == 0 ? 0x00FFFFFFu : 0u, plane);
  }
  for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_FALSE(map.HasTile(i));
}

TEST(PaintCellNav, PlaneValuesSetOneFieldEach) {
  CPaintCellMap map(4, 1);
  CPaintCellNav nav(&map, nullptr);
  const PaintCell start = Cell(0x80102030u, 7, 0x41, 9);
  nav.Fill(&start);
  nav.MoveTo(0, 0);
  // Each call writes one plane of the next cell and leaves the other fields at their start values:
  // 0x12345 keeps its low 16 bits as 0x2345, and clearing the wet bit turns surface 0x41 into
  // 0x40, while plane 3 replaces the whole surface byte.
  nav.PutPlaneValue(0xFFABCDEFu, 0);
  nav.PutPlaneValue(0x12345u, 1);
  nav.PutPlaneValue(0u, 2);
  nav.PutPlaneValue(0xFFu, 3);
  nav.PutPlaneValue(0x1FFu, 4);  // past the end: ignored
  EXPECT_EQ(At(map, 0, 0), Cell(0xFFABCDEFu, 7, 0x41, 9));
  EXPECT_EQ(At(map, 1, 0), Cell(0x80102030u, 0x2345, 0x41, 9));
  EXPECT_EQ(At(map, 2, 0), Cell(0x80102030u, 7, 0x40, 9));
  EXPECT_EQ(At(map, 3, 0), Cell(0x80102030u, 7, 0xFF, 9));
  // Back on a real cell, the value that was ignored past the end is now stored, as 0xFF.
  nav.MoveTo(3, 0);
  nav.PutPlaneValue(0x1FFu, 4);
  EXPECT_EQ(At(map, 3, 0).metallic, 0xFF);
}

// Bilinear samples against the four cells they mix, at random 16.16 positions, negative ones
// included.
TEST(PaintCellNav, SamplersMatchTheirNeighbours) {
  Rng rng(8);
  CPaintCellMap map(300, 260);
  PaintRandomTiles(&map, &rng, 2);
  const IRect rect{20, 30, 290, 250};
  CPaintCellNav nav(&map, &rect);
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  // Cells outside the cursor's rectangle count as empty here even where the map has paint, while
  // mapColour stops at the edges of the map. The same position is also measured from (20, 30) in
  // one and from (0, 0) in the other.
  auto navCell = [&](int32_t x, int32_t y) {
    return x < 0 || y < 0 || x >= w || y >= h ? PaintCell{} : At(map, 20 + x, 30 + y);
  };
  auto mapColour = [&](int32_t x, int32_t y) {
    return x < 0 || y < 0 || x >= 300 || y >= 260 ? 0u : At(map, x, y).colour;
  };
  for (int i = 0; i < 20000; ++i) {
    // Covers two cells before the rectangle up to two past it, so that samples partly and wholly
    // outside are included.
    const int32_t x16 =
        static_cast<int32_t>(rng() % (static_cast<uint32_t>(w + 4) << 16)) - (2 << 16);
    const int32_t y16 =
        static_cast<int32_t>(rng() % (static_cast<uint32_t>(h + 4) << 16)) - (2 << 16);
    // The shift rounds down for negative positions too: -32768 gives cell -1 with fraction 128,
    // not cell 0.
    const int32_t x = x16 >> 16, y = y16 >> 16;
    const uint32_t fx = static_cast<uint32_t>(x16 >> 8) & 255,
                   fy = static_cast<uint32_t>(y16 >> 8) & 255;
    PaintCell want{};
    if (x >= -1 && y >= -1 && x < w && y < h) {
      const PaintCell c[4] = {navCell(x, y), navCell(x + 1, y), navCell(x, y + 1),
                              navCell(x + 1, y + 1)};
      // When all four neighbours are empty the result stays fully cleared, so colour bits left
      // under alpha 0 do not come through.
      if (!std::all_of(c, c + 4, IsEmptyPaintCell))
        SamplePaintCellsBilinear(&want, c[0], c[1], c[2], c[3], fx, fy);
    }
    ASSERT_EQ(nav.SampleCell(x16, y16), want) << x16 << "," << y16;

    uint32_t colour = 0;
    if (x >= -1 && y >= -1 && x < 300 && y < 260) {
      // A position exactly on a cell inside the map returns that cell's colour unchanged, with no
      // blending.
      colour = fx == 0 && fy == 0 && x >= 0 && y >= 0
                   ? mapColour(x, y)
                   : BilerpColour(mapColour(x, y), mapColour(x + 1, y), mapColour(x, y + 1),
                                  mapColour(x + 1, y + 1), fx, fy);
    }
    ASSERT_EQ(map.SampleColour(x16, y16), colour) << x16 << "," << y16;
  }
}

TEST(PaintCellNav, SamplingHalfACellOutsideTheCorner) {
  CPaintCellMap map(10, 10);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF204080u, 100, 0x81, 50);
  // Only cell (0, 0) takes part, a quarter of it.
  EXPECT_EQ(map.SampleColour(-32768, -32768), BilerpColour(0, 0, 0, 0xFF204080u, 128, 128));
  // The weight is 128 * 128 / 65025, about 0.252, so alpha 255 becomes 64 and below the amount 100
  // becomes 25.
  EXPECT_EQ(map.SampleColour(-32768, -32768) >> 24, 0x40u);
  CPaintCellNav nav(&map, nullptr);
  const PaintCell s = nav.SampleCell(-32768, -32768);
  EXPECT_EQ(s.colour, map.SampleColour(-32768, -32768));
  EXPECT_EQ(s.amount, 25);
  EXPECT_EQ(s.surface, 0x20);  // (128 x 128) of 65025 is not wet
  // From cell -2 even the right neighbour is outside, and 10 is already past the last column, so
  // both samples give 0.
  EXPECT_EQ(map.SampleColour(-2 << 16, 0), 0u);
  EXPECT_EQ(map.SampleColour(0, 10 << 16), 0u);
  EXPECT_EQ(map.SampleColour(0, 0), 0xFF204080u);

  CPaintCellMap::CPaintCellTileNav tile(map.GetTile(0, 1));
  // A cursor over the single tile must sample the same as the map, including half a cell outside
  // the corner.
  EXPECT_EQ(SampleCellImageColour(tile, -32768, -32768), map.SampleColour(-32768, -32768));
  EXPECT_EQ(SampleCellImageColour(tile, 0, 0), 0xFF204080u);
  // A cursor over a null tile gives 0 here, the same as a place without paint.
  EXPECT_EQ(SampleCellImageColour(CPaintCellMap::CPaintCellTileNav(
                                      static_cast<CPaintCellMap::CPaintCellTile*>(nullptr)),
                                  0, 0),
            0u);
}

}  // namespace
