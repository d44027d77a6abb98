/*
 * Lays strokes on a CPaintCellMap, merges them and checks what is left. Coverage goes into transit
 * tiles first; a merge then paints the covered cells with one colour or with the cells of a clone
 * source. A merge that succeeds uses the transit tiles up, and one that fails must leave both
 * stroke and cells as they were. Stroke settings and coverage therefore have to be in place before
 * the merge is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CellTestSupport.h"
#include "engine/cells/CloneSource.h"
#include "engine/cells/PaintCellMap.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Fills a half-open rectangle. The 0 passed to GetTransitTile has a missing tile made, and the
// result is used unchecked, so the rectangle must lie inside the map.
void Cover(CPaintCellMap* map, const IRect& r, uint16_t value) {
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      CTransitTile* t = map->GetTransitTile(map->TileIndexOf(x, y), 0);
      t->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = value;
    }
}

void Put(CPaintCellMap* map, int32_t x, int32_t y, const PaintCell& cell) {
  CPaintCellMap::CPaintCellTile* tile = map->GetTile(map->TileIndexOf(x, y), 0);
  tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = cell;
}

// Gives the default cell where PeekCell returns null, so an absent tile reads the same as a tile
// of empty cells.
PaintCell PaintCellTransitAt(CPaintCellMap* map, int32_t x, int32_t y) {
  const PaintCell* cell = map->PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

// Walks the bounds of a alone, so both maps should have the same size.
bool SameCells(CPaintCellMap* a, CPaintCellMap* b) {
  const IRect r = a->GetBounds();
  for (int32_t y = 0; y < r.bottom; ++y)
    for (int32_t x = 0; x < r.right; ++x)
      if (!(PaintCellTransitAt(a, x, y) == PaintCellTransitAt(b, x, y))) return false;
  return true;
}

// An after.colour of 0 with a before.colour other than 0 marks a row whose colour is checked by
// range instead of exactly.
struct ApplyCase {
  const char* name;
  float opacity;
  uint16_t cover;
  uint32_t keepAlpha;
  PaintCell before;
  PaintCell after;
};

// The wet flag is the lowest bit of surface. 0x41 is 65, odd and so wet; full weight takes it to
// 150, even and so dry; half weight stops at 107, odd and still wet.
TEST(StrokeCoverage, ApplicationWeightsTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PaintCell wet{0xFF808080u, 1000, 0x41, 0};
  const ApplyCase cases[] = {
      // Full coverage replaces the colour, pulls surface and metallic all the way and dries.
      {"full", 1.0f, 65535, 0, wet, PaintCell{0xFF102030u, 996, 150, 200}},
      // An opacity above 1 is held at full weight instead of overflowing the alpha byte.
      {"opacity 1.5", 1.5f, 65535, 0, wet, PaintCell{0xFF102030u, 996, 150, 200}},
      // Half weight: surface and metallic half way, rounded, and the cell stays wet.
      {"half", 1.0f, 32768, 0, wet, PaintCell{0, 1000, 107, 100}},
      // Opacity 0 and NaN change nothing.
      {"opacity 0", 0.0f, 65535, 0, wet, wet},
      {"opacity NaN", nan, 65535, 0, wet, wet},
      // A layer-locked transparent cell takes the colour but keeps alpha 0.
      {"keep alpha", 1.0f, 65535, 1, PaintCell{}, PaintCell{0x00102030u, 0, 150, 200}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPaintCellMap map(200, 200);
    map.Stroke().strokeOpacity = c.opacity;
    Put(&map, 130, 5, c.before);
    Cover(&map, {130, 5, 131, 6}, c.cover);
    ASSERT_EQ(map.MergeTransitTiles(0xFF102030u, 150, 200, c.keepAlpha), kStatusOk);
    EXPECT_FALSE(map.HasTransitTiles());
    // Passing 1 looks a tile up without making it, so null shows that the merge dropped it.
    EXPECT_EQ(map.GetTransitTile(map.TileIndexOf(130, 5), 1), nullptr);
    const PaintCell got = PaintCellTransitAt(&map, 130, 5);
    if (c.after.colour == 0 && c.before.colour != 0) {
      // The blended colour lies strictly between the two.
      const uint32_t red = (got.colour >> 16) & 255u;
      EXPECT_GT(red, 0x10u);
      EXPECT_LT(red, 0x80u);
      EXPECT_EQ(got.colour >> 24, 0xFFu);
      EXPECT_EQ(got.amount, c.after.amount);
      EXPECT_EQ(got.surface, c.after.surface);
      EXPECT_EQ(got.metallic, c.after.metallic);
    } else {
      EXPECT_EQ(got, c.after);
    }
  }
}

// The start of 0.25 falls at 0.25 x 65535 = 16383.75, so 16383 lies just below it and 16384 just
// above. With a rise of 0 and a hold of 1 the weight is full at once, so the second cell takes the
// exact brush colour.
TEST(StrokeCoverage, CurveStartSkipsLowCoverage) {
  CPaintCellMap map(64, 64);
  CPaintCellMap::StrokeSettings& s = map.Stroke();
  s.curveOn = 1;
  s.curveStart = 0.25f;
  s.curveRise = 0.0f;
  s.curveHold = 1.0f;
  Cover(&map, {0, 0, 1, 1}, 16383);
  Cover(&map, {1, 0, 2, 1}, 16384);
  ASSERT_EQ(map.MergeTransitTiles(0xFF0000FFu, 0, 0, 0), kStatusOk);
  EXPECT_EQ(PaintCellTransitAt(&map, 0, 0), PaintCell{});
  EXPECT_EQ(PaintCellTransitAt(&map, 1, 0).colour, 0xFF0000FFu);
}

TEST(StrokeCoverage, PagedMapIsPagedInAndStaysResident) {
  CPaintCellMap map(200, 200);
  Put(&map, 150, 150, PaintCell{0xFF000000u, 0, 0, 0});
  ASSERT_EQ(map.PageOut(), kStatusOk);
  Cover(&map, {150, 150, 151, 151}, 65535);
  ASSERT_EQ(map.MergeTransitTiles(0xFFABCDEFu, 0, 0, 0), kStatusOk);
  EXPECT_TRUE(map.IsResident());
  EXPECT_EQ(PaintCellTransitAt(&map, 150, 150).colour, 0xFFABCDEFu);
}

// A transit tile that was made but never covered must not cost a cell tile.
TEST(StrokeCoverage, UncoveredTransitTilesMakeNoCellTiles) {
  CPaintCellMap map(300, 300);
  map.GetTransitTile(4, 0);
  ASSERT_EQ(map.MergeTransitTiles(0xFFFFFFFFu, 0, 0, 0), kStatusOk);
  EXPECT_FALSE(map.HasTile(4));
}

// The bounds are half-open and take in any coverage above 0, even 1. Left 20 and bottom 201 come
// from the second patch, top 3 from the first and right 261 from the third. With no covered cell
// all four sides are -1, even if a tile exists.
TEST(StrokeCoverage, TransitBounds) {
  CPaintCellMap map(300, 300);
  EXPECT_EQ(map.GetTransitBounds(), (IRect{-1, -1, -1, -1}));
  map.GetTransitTile(0, 0);
  EXPECT_EQ(map.GetTransitBounds(), (IRect{-1, -1, -1, -1}));
  Cover(&map, {140, 3, 141, 4}, 1);
  Cover(&map, {20, 200, 22, 201}, 9);
  Cover(&map, {260, 100, 261, 102}, 65535);
  EXPECT_EQ(map.GetTransitBounds(), (IRect{20, 3, 261, 201}));
  ASSERT_EQ(map.PageOut(), kStatusOk);
  EXPECT_EQ(map.GetTransitBounds(), (IRect{20, 3, 261, 201}));
  EXPECT_TRUE(map.IsResident());
}

// A clone source over a map: columns and rows outside it are empty.
class MapCloneSource : public CCloneSource {
 public:
  // Borrows the map, which has to outlive the source.
  MapCloneSource(CPaintCellMap* map, IPoint offset) : map_(map), offset_(offset) {}
  uint32_t GetToolId() const override { return toolId; }
  int32_t GetSourceKind() const override { return kind; }
  IPoint GetCloneOffset() const override { return offset_; }
  // Reads the map as it stands at the call, so when it is also the map being merged into, a row
  // may already hold new paint.
  gCStatus ReadSourceRow(int32_t x, int32_t y, int32_t count, PaintCell* cells) override {
    ++rowsRead;
    if (failRows) return failRows;
    const IRect b = map_->GetBounds();
    for (int32_t i = 0; i < count; ++i) {
      const bool inside = y >= 0 && y < b.bottom && x + i >= 0 && x + i < b.right;
      cells[i] = inside ? PaintCellTransitAt(map_, x + i, y) : PaintCell{};
    }
    return kStatusOk;
  }
  uint32_t toolId = kCloneBrushToolId;
  int32_t kind = 0;
  gCStatus failRows = kStatusOk;
  int32_t rowsRead = 0;

 private:
  CPaintCellMap* map_;
  IPoint offset_;
};

// A cell takes its paint from its own position minus the offset. With 0,5 row 15 reads row 10,
// which a merge working downwards would already have painted; with 0,-5 the same holds working
// upwards. Cloning from an untouched copy gives the right answer for either order.
TEST(StrokeCoverage, CloneFromTheSameMapEqualsCloningACopy) {
  for (const IPoint offset : {IPoint{0, 5}, IPoint{0, -5}, IPoint{3, 7}, IPoint{-9, -2}}) {
    SCOPED_TRACE(testing::Message() << offset.x << "," << offset.y);
    Rng rng(7);
    CPaintCellMap map(150, 140), expected(150, 140), copy;
    PaintRandomTiles(&map, &rng, 2);
    ASSERT_EQ(copy.CopyFrom(&map), kStatusOk);
    ASSERT_EQ(expected.CopyFrom(&map), kStatusOk);
    for (CPaintCellMap* m : {&map, &expected}) {
      m->Stroke().strokeOpacity = 0.8f;
      Cover(m, {10, 10, 140, 130}, 60000);
    }
    MapCloneSource self(&map, offset), fromCopy(&copy, offset);
    ASSERT_EQ(map.MergeTransitTilesFromSource(&self, 0), kStatusOk);
    ASSERT_EQ(expected.MergeTransitTilesFromSource(&fromCopy, 0), kStatusOk);
    EXPECT_TRUE(SameCells(&map, &expected));
    // Without this check two merges that both did nothing would pass.
    EXPECT_FALSE(SameCells(&map, &copy));
    EXPECT_FALSE(map.HasTransitTiles());
  }
}

TEST(StrokeCoverage, CloneTakesTheSourcePaint) {
  CPaintCellMap source(64, 64), map(64, 64);
  Put(&source, 2, 3, PaintCell{0xFF00FF00u, 300, 0x51, 90});
  Cover(&map, {12, 13, 13, 14}, 65535);
  MapCloneSource tool(&source, IPoint{10, 10});
  ASSERT_EQ(map.MergeTransitTilesFromSource(&tool, 0), kStatusOk);
  // Weight 255 of 256: the cell moves almost all the way and takes the source's wet flag.
  const PaintCell got = PaintCellTransitAt(&map, 12, 13);
  EXPECT_EQ(got.colour >> 24, 0xFFu);
  // 300 x 255 / 256 = 298.8, rounded to 299.
  EXPECT_EQ(got.amount, 299);
  EXPECT_EQ(got.surface, 0x51);
  EXPECT_EQ(got.metallic, 90);
}

// A clone with nothing to give still succeeds and uses up the stroke. At offset 10000 the source
// columns would run from -10000 to -9801, all outside the map.
TEST(StrokeCoverage, CloneThatChangesNothing) {
  struct Case {
    const char* name;
    IPoint offset;
    uint32_t toolId;
    int32_t kind;
  };
  const Case cases[] = {
      {"source offset outside", {10000, 0}, kCloneBrushToolId, 0},
      {"not the clone brush", {1, 1}, 4900, 0},
      {"no source kind", {1, 1}, kCloneBrushToolId, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rng rng(3);
    CPaintCellMap map(200, 200), before;
    PaintRandomTiles(&map, &rng, 2);
    ASSERT_EQ(before.CopyFrom(&map), kStatusOk);
    Cover(&map, {0, 0, 200, 200}, 65535);
    MapCloneSource tool(&before, c.offset);
    tool.toolId = c.toolId;
    tool.kind = c.kind;
    ASSERT_EQ(map.MergeTransitTilesFromSource(&tool, 0), kStatusOk);
    EXPECT_TRUE(SameCells(&map, &before));
    EXPECT_FALSE(map.HasTransitTiles());
    // SameCells cannot tell an empty tile from an absent one, so the tiles themselves are compared
    // here.
    for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_EQ(map.HasTile(i), before.HasTile(i));
  }
}

TEST(StrokeCoverage, CloneFailuresKeepTheStroke) {
  CPaintCellMap source(64, 64), map(64, 64);
  Put(&source, 1, 1, PaintCell{0xFF00FF00u, 0, 0, 0});
  Cover(&map, {1, 1, 2, 2}, 65535);
  MapCloneSource tool(&source, IPoint{0, 0});
  {
    // The block ends the forced failure before the next merge, which has to get as far as reading
    // a row.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(map.MergeTransitTilesFromSource(&tool, 0), kStatusNoMemory);
  }
  EXPECT_TRUE(map.HasTransitTiles());
  tool.failRows = kStatusReadWrite;
  EXPECT_EQ(map.MergeTransitTilesFromSource(&tool, 0), kStatusReadWrite);
  EXPECT_TRUE(map.HasTransitTiles());
  EXPECT_EQ(PaintCellTransitAt(&map, 1, 1), PaintCell{});
}

}  // namespace
