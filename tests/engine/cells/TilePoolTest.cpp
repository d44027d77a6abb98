#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/detail/PageFileIO.h"
#include "engine/cells/detail/TilePool.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace perf28test {

// 9 x 9 slots: enough tiles that paging in takes them from the pool.
constexpr int32_t kSide = 1100;

class TilePoolTest : public ::testing::Test {
 protected:
  TilePoolTest() : cache_("XDG_CACHE_HOME", folder_.Path()) {}

  // Which slots hold tiles, and every byte of them (a paged map shows none).
  static std::vector<uint8_t> Contents(CPaintCellMap& map) { return TileContents(map); }

  // Paint in every tile, paged out; the contents before paging.
  static std::vector<uint8_t> PaintAndPageOut(CPaintCellMap* map, uint32_t seed) {
    Rng rng(seed);
    PaintRandomTiles(map, &rng, 1);
    std::vector<uint8_t> before = Contents(*map);
    EXPECT_EQ(map->PageOut(), kStatusOk);
    return before;
  }

  static std::vector<uint64_t> Offsets(const CPaintCellMap& map) {
    std::vector<uint64_t> offsets;
    for (int32_t i = 0; i < map.GetTileCount(); ++i) offsets.push_back(map.GetPageOffset(i));
    return offsets;
  }

  ScopedTempFolder folder_;
  ScopedEnvVar cache_;
};

// Every allocation of a page-in failing in turn, once and from then on: the pool's blocks are
// among them, and each failure leaves the map paged, whole, and the pool as it was.
TEST_F(TilePoolTest, FailedTakeLeavesTheMapPagedAndThePoolAsItWas) {
  CPaintCellMap map(kSide, kSide);
  const std::vector<uint8_t> before = PaintAndPageOut(&map, 28);
  ASSERT_FALSE(map.IsResident());
  const std::vector<uint64_t> offsets = Offsets(map);
  const uint32_t blocks = tilepool::BlockCount();
  for (bool sticky : {false, true}) {
    uint32_t noMemory = 0;
    for (uint64_t nth = 1;; ++nth) {
      gCStatus status;
      {
        ScopedAllocFailure fail(nth, sticky);
        status = map.PageIn();
      }
      if (status == kStatusOk) break;
      SCOPED_TRACE(testing::Message() << "nth " << nth << " sticky " << sticky);
      ASSERT_TRUE(status == kStatusCreateFailed || status == kStatusOpenFailed) << status;
      noMemory += status == kStatusCreateFailed ? 1 : 0;
      ASSERT_FALSE(map.IsResident());
      ASSERT_EQ(Offsets(map), offsets);
      ASSERT_EQ(tilepool::BlockCount(), blocks);
    }
    EXPECT_GE(noMemory, 2u) << sticky;  // the list of tiles and a block
    EXPECT_TRUE(Contents(map) == before);
    ASSERT_EQ(map.PageOut(), kStatusOk);
  }
}

// A read failing part way gives every pool tile back, the ones already read included.
TEST_F(TilePoolTest, FailedReadGivesTheTilesBack) {
  CPaintCellMap map(kSide, kSide);
  const std::vector<uint8_t> before = PaintAndPageOut(&map, 29);
  ASSERT_FALSE(map.IsResident());
  const uint32_t blocks = tilepool::BlockCount();
  for (uint32_t nth : {1u, 40u, 81u}) {
    pagefile::ScopedFault fault(0, nth);
    EXPECT_EQ(map.PageIn(), kStatusReadWrite) << nth;
    EXPECT_FALSE(map.IsResident());
    EXPECT_EQ(tilepool::BlockCount(), blocks) << nth;
  }
  ASSERT_EQ(map.PageIn(), kStatusOk);
  EXPECT_GT(tilepool::BlockCount(), blocks);
  EXPECT_TRUE(Contents(map) == before);
  // Paging out hands the blocks back whole.
  ASSERT_EQ(map.PageOut(), kStatusOk);
  EXPECT_EQ(tilepool::BlockCount(), blocks);
}

// Slots freed by one map and reused by the next hold what was paged, zeros included, never
// the paint left there before.
TEST_F(TilePoolTest, ReusedSlotsHoldThePagedBytes) {
  Rng rng(30);
  CPaintCellMap first(kSide, kSide);
  PaintRandomTiles(&first, &rng, 1);
  ASSERT_EQ(first.PageOut(), kStatusOk);
  ASSERT_EQ(first.PageIn(), kStatusOk);
  const uint32_t blocks = tilepool::BlockCount();
  // Every other tile emptied and freed: their slots stay in blocks still in use.
  for (int32_t i = 1; i < first.GetTileCount(); i += 2) {
    std::memset(first.GetTile(i, 1)->cells, 0, kPaintTileBytes);
    ASSERT_TRUE(first.FreeTileIfEmpty(i));
  }
  EXPECT_EQ(tilepool::BlockCount(), blocks);

  // Tiles made but never painted are paged as zeros, as a fresh tile holds.
  CPaintCellMap second(kSide, kSide);
  for (int32_t i = 0; i < second.GetTileCount(); ++i) ASSERT_NE(second.GetTile(i, 0), nullptr);
  second.GetTile(3, 1)->cells[7] = PaintCell{0xFF123456u, 9, 8, 7};
  const std::vector<uint8_t> before = Contents(second);
  ASSERT_EQ(second.PageOut(), kStatusOk);
  ASSERT_EQ(second.PageIn(), kStatusOk);
  EXPECT_TRUE(Contents(second) == before);
  EXPECT_FALSE(second.IsEmpty());
  second.GetTile(3, 1)->cells[7] = PaintCell{};
  EXPECT_TRUE(second.IsEmpty());
}

TEST(TilePool, OnlyPoolTilesAreTakenBack) {
  void* foreign = std::malloc(static_cast<size_t>(kPaintTileBytes));
  ASSERT_NE(foreign, nullptr);
  EXPECT_FALSE(tilepool::Give(foreign));
  EXPECT_FALSE(tilepool::Give(nullptr));
  std::free(foreign);

  const uint32_t blocks = tilepool::BlockCount();
  std::vector<void*> tiles(20);
  ASSERT_TRUE(tilepool::Take(tiles.data(), 20));
  EXPECT_EQ(tilepool::BlockCount(), blocks + 2);
  for (void* tile : tiles) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tile) % kPaintTileBytes, 0u);
    std::memset(tile, 0xA5, static_cast<size_t>(kPaintTileBytes));  // every byte writable
  }
  for (void* tile : tiles) EXPECT_TRUE(tilepool::Give(tile));
  EXPECT_EQ(tilepool::BlockCount(), blocks);
}

}  // namespace perf28test
