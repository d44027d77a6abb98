/*
 * Checks a paint map that keeps its cells in a sparse grid of 128 by 128 tiles: sizing, making and
 * freeing tiles, scans for paint, and moving or copying tiles to another map. The tests get a tile
 * by slot index, write cells at row * 128 + column and compare what the map then reports. The
 * second argument of GetTile decides what happens for a missing tile: 0 makes it, 1 just looks, so
 * a check that passes 1 cannot create what it tests for. Forced allocation failures are held in a
 * scope, so that they strike the calls under test and not the setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellMap.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"
#include "support/ScopedAllocFailure.h"

namespace {

TEST(PaintCellMap, CellLayoutIsEightLittleEndianBytes) {
  // Each field has bytes that differ, so a swapped field or byte order shows up. The colour comes
  // first with its low byte 0x44 in front, then the amount as 0x66, 0x55, then one byte each for
  // surface and metallic.
  const PaintCell cell{0x11223344u, 0x5566u, 0x77u, 0x88u};
  uint8_t bytes[8];
  std::memcpy(bytes, &cell, 8);
  const uint8_t expected[8] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77, 0x88};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
}

TEST(PaintCellMap, GridHasOneSpareColumnAndRow) {
  struct Case {
    int32_t width, height, across, down;
  };
  // Each count is side / 128 + 1, so a side that is an exact multiple still gets a further tile:
  // 127 gives 1, 128 gives 2, and 32000 gives 250 + 1 = 251. A map of no size at all still has one
  // tile slot and counts as sized.
  for (const Case c : {Case{0, 0, 1, 1},
                       {127, 127, 1, 1},
                       {128, 128, 2, 2},
                       {129, 129, 2, 2},
                       {300, 5, 3, 1},
                       {32000, 32000, 251, 251}}) {
    CPaintCellMap map(c.width, c.height);
    ASSERT_TRUE(map.IsSized()) << c.width;
    EXPECT_EQ(map.GetTilesAcross(), c.across) << c.width;
    EXPECT_EQ(map.GetTilesDown(), c.down) << c.height;
    EXPECT_EQ(map.GetTileCount(), c.across * c.down);
    EXPECT_EQ(map.GetBounds(), (IRect{0, 0, c.width, c.height}));
  }
  // Three tiles across and three down, numbered row by row: x 129 lies in column 1, y 128 starts
  // row 1 and so slot 3, and slot 4 is the middle tile.
  CPaintCellMap map(300, 300);
  EXPECT_EQ(map.TileIndexOf(129, 0), 1);
  EXPECT_EQ(map.TileIndexOf(0, 128), 3);
  EXPECT_EQ(map.TileRect(4), (IRect{128, 128, 256, 256}));
}

TEST(PaintCellMap, DefaultsOfAStroke) {
  CPaintCellMap map;
  EXPECT_FALSE(map.IsSized());
  EXPECT_EQ(map.Stroke().strokeBlend, &BlendNormal);
  EXPECT_EQ(map.Stroke().bumpCombine, &BumpMax);
  EXPECT_EQ(map.Stroke().strokeOpacity, 1.0f);
}

TEST(PaintCellMap, ResizeRefusesSidesPositionsCannotReach) {
  CPaintCellMap map(10, 10);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF000000u);
  // One side at a time is out of range, below 0 or above 32000, while the other is acceptable. A
  // refusal must come before anything is dropped, so the old bounds and the painted tile are
  // checked after each.
  for (const auto& [w, h] : {std::pair{-1, 10}, {10, -1}, {32001, 10}, {10, 40000}}) {
    EXPECT_EQ(map.Resize(w, h), kStatusBadParameter) << w << "x" << h;
    EXPECT_EQ(map.GetBounds(), (IRect{0, 0, 10, 10}));
    EXPECT_TRUE(map.HasTile(0));
  }
}

TEST(PaintCellMap, SameSizeKeepsTilesOtherSizeDropsEverything) {
  CPaintCellMap map(200, 200);
  map.GetTile(3, 0)->cells[5] = Cell(0xFF102030u);
  ASSERT_NE(map.GetTransitTile(1, 0), nullptr);
  EXPECT_TRUE(map.HasTransitTiles());
  // Asking for the size the map already has is a no-op that keeps painted tiles.
  EXPECT_EQ(map.Resize(200, 200), kStatusOk);
  EXPECT_TRUE(map.HasTile(3));
  EXPECT_EQ(map.GetTile(3, 1)->cells[5].colour, 0xFF102030u);
  // 201 x 200 has the same 2 by 2 grid as 200 x 200, yet the tiles must go: the comparison is on
  // the size in cells, not on the number of tiles. Transit tiles are dropped along with the normal
  // ones.
  EXPECT_EQ(map.Resize(201, 200), kStatusOk);
  EXPECT_EQ(map.GetTileCount(), 4);
  EXPECT_FALSE(map.HasTile(3));
  EXPECT_EQ(map.GetTransitTile(1, 1), nullptr);
  EXPECT_FALSE(map.HasTransitTiles());
}

TEST(PaintCellMap, FailedResizeChangesNothing) {
  CPaintCellMap map(200, 200);
  map.GetTile(0, 0)->cells[0] = Cell(0xFF000001u);
  // Each turn makes a different allocation of the resize fail. All three turns expect a failure,
  // so growing to this size must ask for memory at least three times, and the old grid may be
  // given up only after the last of these requests has succeeded.
  for (uint64_t nth = 1; nth <= 3; ++nth) {
    ScopedAllocFailure fail(nth);
    EXPECT_EQ(map.Resize(1000, 1000), kStatusNoMemory) << nth;
  }
  EXPECT_TRUE(map.IsSized());
  EXPECT_EQ(map.GetBounds(), (IRect{0, 0, 200, 200}));
  EXPECT_EQ(map.GetTile(0, 1)->cells[0].colour, 0xFF000001u);
}

TEST(PaintCellMap, TilesAreMadeClearedOnlyWhenAsked) {
  CPaintCellMap map(300, 300);
  // The 3 by 3 grid has slots 0 to 8. Slot 4 is valid but not yet made, so looking gives null; -1
  // and 9 lie outside the grid and give null even when making is allowed.
  EXPECT_EQ(map.GetTile(4, 1), nullptr);
  EXPECT_EQ(map.GetTile(-1, 0), nullptr);
  EXPECT_EQ(map.GetTile(9, 0), nullptr);
  CPaintCellMap::CPaintCellTile* tile = map.GetTile(4, 0);
  ASSERT_NE(tile, nullptr);
  // A second request must return the tile already in the slot, otherwise paint in the first one
  // would be lost.
  EXPECT_EQ(map.GetTile(4, 0), tile);
  EXPECT_TRUE(std::all_of(std::begin(tile->cells), std::end(tile->cells),
                          [](const PaintCell& c) { return c == PaintCell{}; }));
  {
    // Both kinds of tile are requested while memory is refused. Neither request may leave a mark
    // behind, so the slot still counts as missing afterwards.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(map.GetTile(5, 0), nullptr);
    EXPECT_EQ(map.GetTransitTile(5, 0), nullptr);
  }
  EXPECT_FALSE(map.HasTile(5));
  EXPECT_FALSE(map.HasTransitTiles());
}

// Eight threads ask for all 81 slots at once, and for each slot they must end up with the same
// tile. A losing thread that kept its own tile would show as a different pointer in its list, or
// as a missing amount in the tile the map kept.
TEST(PaintCellMap, EightWorkersRacingMakeOneTilePerSlot) {
  CPaintCellMap map(1024, 1024);
  std::vector<std::vector<CPaintCellMap::CPaintCellTile*>> seen(8);
  std::atomic<int> ready{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&, w] {
      ready.fetch_add(1);
      // Spins until all eight threads have arrived, so that the first requests overlap instead of
      // running one thread after another.
      while (ready.load() < 8) {
      }
      for (int32_t i = 0; i < map.GetTileCount(); ++i) {
        // Each worker starts at another slot so that they collide all over the grid.
        const int32_t slot = (i + w * 7) % map.GetTileCount();
        CPaintCellMap::CPaintCellTile* tile = map.GetTile(slot, 0);
        // Worker w writes cell w alone, so the threads share tiles without ever writing to the
        // same cell.
        tile->cells[w].amount = static_cast<uint16_t>(w + 1);
        seen[w].push_back(tile);
      }
    });
  }
  for (std::thread& t : workers) t.join();
  for (int32_t slot = 0; slot < map.GetTileCount(); ++slot) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(slot, 1);
    for (int w = 0; w < 8; ++w) {
      // Inverts the start offset: worker w met this slot at step slot - 7w, modulo the 81 slots.
      // Adding 8 * 81 keeps the dividend from going negative; for slot 0 and worker 7 it is 648 -
      // 49 = 599, and 599 % 81 = 32, which leads back to (32 + 49) % 81 = 0.
      EXPECT_EQ(seen[w][(slot - w * 7 + 8 * map.GetTileCount()) % map.GetTileCount()], tile);
      EXPECT_EQ(tile->cells[w].amount, w + 1);
    }
  }
}

// The emptiness scans: which cells count as paint, and what each scan says.
TEST(PaintCellMap, EmptinessTable) {
  // A cell is empty when its alpha, amount, surface and metallic are all 0; the other colour bits
  // do not count, so transparent white is empty. Flat is the weaker condition that ignores the
  // colour altogether, alpha included.
  struct Case {
    PaintCell cell;
    bool empty, flat;
  };
  for (const Case c : {Case{Cell(0x00FF0000u), true, true},
                       {Cell(0x00FFFFFFu), true, true},
                       {Cell(0x01000000u), false, true},
                       {Cell(0, 1), false, false},
                       {Cell(0, 0, 1), false, false},
                       {Cell(0, 0, 0, 1), false, false}}) {
    CPaintCellMap map(300, 300);
    // This tile stays cleared, so the scans have to go past an existing tile without paint, and
    // FreeTileIfEmpty has something to free.
    map.GetTile(2, 0);
    map.GetTile(4, 0)->cells[777] = c.cell;
    EXPECT_EQ(map.IsEmpty(), c.empty) << std::hex << c.cell.colour;
    EXPECT_EQ(map.IsFlat(), c.flat) << std::hex << c.cell.colour;
    EXPECT_EQ(map.FreeTileIfEmpty(2), true);
    EXPECT_FALSE(map.HasTile(2));
    // Tile 2 is already gone, so the answer depends on tile 4 alone: true if it was freed, false
    // if its one marked cell keeps it.
    EXPECT_EQ(map.FreeEmptyTiles(), c.empty);
    EXPECT_EQ(map.HasTile(4), !c.empty);
  }
  CPaintCellMap map(100, 100);
  EXPECT_TRUE(map.IsEmpty());
  // Slots outside the grid count as empty, with nothing to free.
  EXPECT_TRUE(map.FreeTileIfEmpty(5000));
  EXPECT_TRUE(map.FreeTileIfEmpty(-1));
  map.GetTile(0, 0)->cells[0] = Cell(0x80000000u);
  EXPECT_FALSE(map.FreeTileIfEmpty(0));
  EXPECT_TRUE(map.HasTile(0));
}

TEST(PaintCellMap, PaintBoundsTable) {
  CPaintCellMap empty(300, 200);
  // A tile that exists but holds no paint gives the same all -1 rectangle as no tile.
  empty.GetTile(0, 0);
  EXPECT_EQ(empty.GetPaintBounds(nullptr), (IRect{-1, -1, -1, -1}));

  CPaintCellMap one(300, 200);
  // Row 7, column 5 of the first tile. The bounds exclude their right and bottom edges, so this
  // single cell gives 5, 7, 6, 8.
  one.GetTile(0, 0)->cells[7 * 128 + 5] = Cell(0x01000000u);
  EXPECT_EQ(one.GetPaintBounds(nullptr), (IRect{5, 7, 6, 8}));

  // A mask of the map's size hides what its high byte marks; another size is ignored.
  CImage16 mask(300, 200), other(10, 10);
  {
    CImNav16 nav(&mask);
    nav.Fill(0);
    nav.Row(7)[5] = 0xFF00;
    CImNav16 otherNav(&other);
    otherNav.Fill(0xFFFF);
  }
  EXPECT_EQ(one.GetPaintBounds(&mask), (IRect{-1, -1, -1, -1}));
  EXPECT_EQ(one.GetPaintBounds(&other), (IRect{5, 7, 6, 8}));
  {
    CImNav16 nav(&mask);
    // The high byte is now 254, so the cell shows again even though the low byte is 255.
    nav.Row(7)[5] = 0xFEFF;
  }
  EXPECT_EQ(one.GetPaintBounds(&mask), (IRect{5, 7, 6, 8}));

  // Cells of the spare column beyond the width are not part of the map.
  CPaintCellMap edge(130, 130);
  // Tile 1 starts at x 128, so its column 10 is x 138, beyond the width of 130. The cell can be
  // stored but must not widen the bounds.
  edge.GetTile(1, 0)->cells[0 * 128 + 10] = Cell(0xFF000000u);
  edge.GetTile(0, 0)->cells[127 * 128 + 127] = Cell(0xFF000000u);
  EXPECT_EQ(edge.GetPaintBounds(nullptr), (IRect{127, 127, 128, 128}));
}

// Against a plain scan of every cell, over random scatters.
TEST(PaintCellMap, PaintBoundsMatchAFullScan) {
  Rng rng(7);
  for (int round = 0; round < 40; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 400),
                  h = 1 + static_cast<int32_t>(rng() % 400);
    CPaintCellMap map(w, h);
    const int dots = static_cast<int>(rng() % 6);
    for (int i = 0; i < dots; ++i) {
      // Positions run up to 60 cells past each side, so that some dots land in the part of the
      // grid outside the map. Those beyond the grid itself have no tile and are skipped below.
      const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(w + 60));
      const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(h + 60));
      if (x >= map.GetTilesAcross() * 128 || y >= map.GetTilesDown() * 128) continue;
      // The low seven bits give the place within the tile: (130, 5) is column 2 of row 5, cell
      // 642. The amount is at least 1, so each dot counts as paint although its alpha is 0.
      map.GetTile(map.TileIndexOf(x, y), 0)->cells[(y & 127) * 128 + (x & 127)] =
          Cell(0, static_cast<uint16_t>(1 + i));
    }
    IRect expected{-1, -1, -1, -1};
    bool any = false;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const PaintCell* c = map.PeekCell(x, y);
        if (!c || IsEmptyPaintCell(*c)) continue;
        // The first painted cell has to replace the -1 values; taking minima against them would
        // leave left and top at -1.
        if (!any) expected = {x, y, x + 1, y + 1};
        any = true;
        expected = {std::min(expected.left, x), std::min(expected.top, y),
                    std::max(expected.right, x + 1), std::max(expected.bottom, y + 1)};
      }
    EXPECT_EQ(map.GetPaintBounds(nullptr), expected) << round;
  }
}

TEST(PaintCellMap, TileExtentIsTheUnionClippedToTheBounds) {
  CPaintCellMap map(300, 200);
  // Starts with junk to show that a map without tiles writes zeros and does not leave the argument
  // alone.
  IRect extent{9, 9, 9, 9};
  map.GetTileExtent(&extent);
  EXPECT_EQ(extent, (IRect{0, 0, 0, 0}));
  map.GetTile(1, 0);
  map.GetTileExtent(&extent);
  EXPECT_EQ(extent, (IRect{128, 0, 256, 128}));
  // Slot 5 is column 2, row 1 and reaches 384 x 256, which is cut to the map's 300 x 200. Neither
  // tile holds paint: the extent goes by which tiles exist.
  map.GetTile(5, 0);
  map.GetTileExtent(&extent);
  EXPECT_EQ(extent, (IRect{128, 0, 300, 200}));
}

TEST(PaintCellMap, MoveTilesHandsEverythingOver) {
  CPaintCellMap source(300, 300), same(300, 300), other(10, 10), unsized;
  source.GetTile(4, 0)->cells[1] = Cell(0xFF00FF00u);
  CPaintCellMap::CPaintCellTile* moved = source.GetTile(4, 1);
  same.GetTile(0, 0)->cells[0] = Cell(0xFFFFFFFFu);
  // A refused move, to no map or to one never sized, must leave the source with its tiles.
  EXPECT_EQ(source.MoveTilesTo(nullptr), kStatusBadParameter);
  EXPECT_EQ(source.MoveTilesTo(&unsized), kStatusBadParameter);
  EXPECT_TRUE(source.HasTile(4));
  EXPECT_EQ(source.MoveTilesTo(&same), kStatusOk);
  EXPECT_FALSE(same.HasTile(0));
  // The same pointer shows that the tile itself changed hands and was not copied. The target's own
  // tile at slot 0 is gone, not merged.
  EXPECT_EQ(same.GetTile(4, 1), moved);
  EXPECT_FALSE(source.HasTile(4));
  // A target of another size takes on the source's size first.
  EXPECT_EQ(same.MoveTilesTo(&other), kStatusOk);
  EXPECT_EQ(other.GetBounds(), (IRect{0, 0, 300, 300}));
  EXPECT_EQ(other.GetTile(4, 1), moved);
}

TEST(PaintCellMap, CopyFromCopiesPaintedTilesOnly) {
  CPaintCellMap source(300, 300), target(5, 5);
  source.GetTile(0, 0);  // all empty: not copied
  source.GetTile(8, 0)->cells[100] = Cell(0x7F123456u, 9, 5, 3);
  target.GetTile(0, 0)->cells[0] = Cell(0xFF000000u);
  EXPECT_EQ(target.CopyFrom(&source), kStatusOk);
  EXPECT_EQ(target.GetBounds(), source.GetBounds());
  EXPECT_FALSE(target.HasTile(0));
  ASSERT_TRUE(target.HasTile(8));
  // The two tiles must be separate memory with equal bytes, so that painting on one map cannot
  // alter the other.
  EXPECT_NE(target.GetTile(8, 1), source.GetTile(8, 1));
  EXPECT_EQ(0, std::memcmp(target.GetTile(8, 1), source.GetTile(8, 1), kPaintTileBytes));
  EXPECT_EQ(target.CopyFrom(nullptr), kStatusBadParameter);
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(target.CopyFrom(&source), kStatusNoMemory);
  }
}

}  // namespace

namespace {

TEST(PaintCellMap, TileBoundsGoIntoARegion) {
  CPaintCellMap map(300, 200);
  map.GetTile(1, 0);
  map.GetTile(5, 0);
  CRegion appended, merged;
  ASSERT_EQ(appended.AppendRect(IRect{100, 0, 200, 50}), kStatusOk);
  ASSERT_EQ(merged.AddRect(IRect{100, 0, 200, 50}), kStatusOk);
  ASSERT_EQ(map.GetTileBounds(&appended, false), kStatusOk);
  ASSERT_EQ(map.GetTileBounds(&merged, true), kStatusOk);
  // Appended as they are: the overlap with what was there stays.
  ASSERT_EQ(appended.Count(), 3);
  // Unlike the extent, these are whole tile rectangles, not cut to the map: slot 5 goes on to 384
  // x 256 in a map of 300 x 200.
  EXPECT_EQ(appended.Rect(1), (IRect{128, 0, 256, 128}));
  EXPECT_EQ(appended.Rect(2), (IRect{256, 128, 384, 256}));
  EXPECT_EQ(merged.Bounds(), (IRect{100, 0, 384, 256}));
  int64_t area = 0;
  for (const IRect& r : merged) area += int64_t{r.right - r.left} * (r.bottom - r.top);
  // Tile 1 already covers the added rectangle from x 128 on, which leaves a strip 28 wide and 50
  // high: 2 * 16384 + 1400 = 34168. Rectangles that overlapped would add up to more.
  EXPECT_EQ(area, 2 * 128 * 128 + 28 * 50);
  EXPECT_EQ(map.GetTileBounds(nullptr, true), kStatusBadParameter);
  CRegion starved;
  ScopedAllocFailure fail(1, true);
  EXPECT_EQ(map.GetTileBounds(&starved, false), kStatusNoMemory);
}

}  // namespace
