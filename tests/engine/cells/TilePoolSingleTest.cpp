// Tiles made one at a time (painting, reading planes) from the tile pool, and whole maps freed
// in one release batch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/detail/TilePool.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace open57btest {

bool AllZero(const void* memory) {
  const auto* p = static_cast<const uint8_t*>(memory);
  for (uint64_t i = 0; i < kPaintTileBytes; ++i)
    if (p[i] != 0) return false;
  return true;
}

// A slot is zero only until it is first handed out; one given back and taken again says so, and
// gets its bytes cleared by the map.
TEST(TilePoolSingle, FreshSlotsAreZeroAndReusedOnesSayTheyAreNot) {
  const uint32_t blocks = tilepool::BlockCount();
  bool zeroed = false;
  void* first = tilepool::TakeOne(&zeroed);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(zeroed);
  EXPECT_TRUE(AllZero(first));
  EXPECT_EQ(tilepool::BlockCount(), blocks + 1);
  std::memset(first, 0x6B, static_cast<size_t>(kPaintTileBytes));
  // A second tile keeps the first's block alive while the first goes back.
  void* second = tilepool::TakeOne(&zeroed);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(zeroed) << "a never used slot comes before a used one";
  ASSERT_TRUE(tilepool::Give(first));
  std::vector<void*> taken;
  bool sawReused = false;
  for (int k = 0; k < 40 && !sawReused; ++k) {
    void* tile = tilepool::TakeOne(&zeroed);
    ASSERT_NE(tile, nullptr);
    taken.push_back(tile);
    if (zeroed) {
      EXPECT_TRUE(AllZero(tile)) << k;
    } else {
      sawReused = true;
      EXPECT_EQ(tile, first);
    }
  }
  EXPECT_TRUE(sawReused);
  for (void* tile : taken) EXPECT_TRUE(tilepool::Give(tile));
  EXPECT_TRUE(tilepool::Give(second));
  EXPECT_EQ(tilepool::BlockCount(), blocks);

  // A map's tile made in the reused slot (25 tiles: more than the block's fresh slots) is
  // cleared all the same.
  CPaintCellMap map(600, 600);
  void* dirty = tilepool::TakeOne(&zeroed);
  ASSERT_NE(dirty, nullptr);
  void* keep = tilepool::TakeOne(&zeroed);
  std::memset(dirty, 0x6B, static_cast<size_t>(kPaintTileBytes));
  ASSERT_TRUE(tilepool::Give(dirty));
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(AllZero(tile->cells)) << i;
  }
  EXPECT_TRUE(tilepool::Give(keep));
}

// With the allocation hooks replaced every tile is theirs: counted, refused when they refuse,
// and freed through them (the pool does not take it back).
TEST(TilePoolSingle, ReplacedHooksMakeEveryTile) {
  const uint32_t blocks = tilepool::BlockCount();
  bool zeroed = true;
  void* tile = nullptr;
  {
    ScopedAllocFailure counting(1000000);
    tile = tilepool::TakeOne(&zeroed);
    EXPECT_EQ(counting.Attempts(), 1u);
  }
  ASSERT_NE(tile, nullptr);
  EXPECT_FALSE(zeroed);
  EXPECT_EQ(tilepool::BlockCount(), blocks);
  EXPECT_FALSE(tilepool::Give(tile));
  gCFree(tile);
  {
    ScopedAllocFailure refusing(1);
    EXPECT_EQ(tilepool::TakeOne(&zeroed), nullptr);
  }
}

// Free blocks wait for the last batch and then go back together; a tile taken meanwhile
// reuses them.
TEST(TilePoolSingle, BatchesHoldFreeBlocksUntilTheLastEnds) {
  const uint32_t blocks = tilepool::BlockCount();
  // Three blocks, every slot used.
  std::vector<void*> tiles(48);
  ASSERT_TRUE(tilepool::Take(tiles.data(), 48));
  const uint32_t held = tilepool::BlockCount();
  EXPECT_EQ(held, blocks + 3);
  {
    tilepool::ReleaseBatch outer;
    {
      tilepool::ReleaseBatch inner;
      for (void* tile : tiles) EXPECT_TRUE(tilepool::Give(tile));
      EXPECT_EQ(tilepool::BlockCount(), held);
    }
    EXPECT_EQ(tilepool::BlockCount(), held);
    bool zeroed = true;
    void* again = tilepool::TakeOne(&zeroed);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(zeroed) << "a held block's slots were used";
    std::memset(again, 1, static_cast<size_t>(kPaintTileBytes));
    EXPECT_TRUE(tilepool::Give(again));
  }
  EXPECT_EQ(tilepool::BlockCount(), blocks);
}

class TilePoolPaintingTest : public ::testing::Test {
 protected:
  TilePoolPaintingTest() : cache_("XDG_CACHE_HOME", folder_.Path()) {}
  ScopedTempFolder folder_;
  ScopedEnvVar cache_;
};

// Painting into pool tiles, paging out and in (by the pool below 64 tiles and above, the map
// cut at a tile edge and not), gives the same cells; paging out and dropping the map hand every
// block back.
TEST_F(TilePoolPaintingTest, PaintedTilesPageOutAndInUnchanged) {
  struct Case {
    int32_t side;
    int32_t everyNth;
  };
  for (const Case c : {Case{300, 1}, Case{1024, 3}, Case{1100, 1}, Case{2100, 2}}) {
    SCOPED_TRACE(testing::Message() << c.side << " every " << c.everyNth);
    const uint32_t blocks = tilepool::BlockCount();
    {
      CPaintCellMap map(c.side, c.side);
      Rng rng(static_cast<uint32_t>(c.side));
      PaintRandomTiles(&map, &rng, c.everyNth);
      EXPECT_GT(tilepool::BlockCount(), blocks) << "painting takes its tiles from the pool";
      const std::vector<uint8_t> before = TileContents(map);
      ASSERT_EQ(map.PageOut(), kStatusOk);
      EXPECT_EQ(tilepool::BlockCount(), blocks);
      ASSERT_EQ(map.PageIn(), kStatusOk);
      EXPECT_TRUE(TileContents(map) == before);
      ASSERT_EQ(map.PageOut(), kStatusOk);
      ASSERT_EQ(map.PageIn(), kStatusOk);
      EXPECT_TRUE(TileContents(map) == before);
    }
    EXPECT_EQ(tilepool::BlockCount(), blocks);
  }
}

// Painting with every allocation failing in turn from the nth on: each tile is pool memory or
// the hooks', or missing where refused. The map stays whole (the tiles made hold their paint),
// pages out and in to the same cells, and gives every block back.
TEST_F(TilePoolPaintingTest, PaintingUnderFailuresKeepsTheMapWhole) {
  const uint32_t blocks = tilepool::BlockCount();
  for (const uint64_t nth : {1u, 2u, 5u, 17u, 40u}) {
    SCOPED_TRACE(testing::Message() << "nth " << nth);
    CPaintCellMap map(1100, 1100);
    // Half the tiles with the hooks as they are: from the pool.
    for (int32_t i = 0; i < map.GetTileCount(); i += 2)
      map.GetTile(i, 0)->cells[i] = PaintCell{0xFF000000u | static_cast<uint32_t>(i), 1, 2, 3};
    int32_t made = 0;
    {
      ScopedAllocFailure fail(nth, true);
      for (int32_t i = 1; i < map.GetTileCount(); i += 2) {
        CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 0);
        if (!tile) {
          EXPECT_FALSE(map.HasTile(i)) << i;
          continue;
        }
        ++made;
        tile->cells[i] = PaintCell{0xFF000000u | static_cast<uint32_t>(i), 1, 2, 3};
      }
    }
    EXPECT_EQ(made, static_cast<int32_t>(nth) - 1);
    const std::vector<uint8_t> before = TileContents(map);
    ASSERT_EQ(map.PageOut(), kStatusOk);
    ASSERT_EQ(map.PageIn(), kStatusOk);
    EXPECT_TRUE(TileContents(map) == before);
    for (int32_t i = 0; i < map.GetTileCount(); ++i)
      if (map.HasTile(i)) {
        EXPECT_EQ(map.GetTile(i, 1)->cells[i].colour, 0xFF000000u | static_cast<uint32_t>(i));
      }
  }
  EXPECT_EQ(tilepool::BlockCount(), blocks);
}

}  // namespace open57btest
