/*
 * Exercises the operations that move a whole map's cells: quarter and half turns, resizing by
 * offset or by scaling, and distortion. Tests paint a map from a seed, then compare the cells
 * after an operation with a snapshot, with a copy, or with the same result reached by another
 * route. Refused sizes and failed allocations must leave the cells as they were, and a paged-out
 * map must come out still paged out. Navigators are closed before a turn or hand-over, since an
 * open one makes the map refuse it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/cells/TransformCells.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Every cell of a map, row by row, paging it in for the look if need be.
std::vector<PaintCell> Cells(CPaintCellMap* map) {
  // Not used by name: its lifetime holds the map for the whole loop. It closes on return, so a
  // caller can turn or resize the map straight afterwards.
  CPaintCellNav hold(map, nullptr);
  std::vector<PaintCell> out;
  const IRect b = map->GetBounds();
  for (int32_t y = 0; y < b.bottom; ++y)
    for (int32_t x = 0; x < b.right; ++x) out.push_back(Peek(map, x, y));
  return out;
}

void Paint(CPaintCellMap* map, uint32_t seed) {
  Rng rng(seed);
  PaintRandomTiles(map, &rng, 2);
  // A lone cell in a tile of its own, so that a turn has a sparse tile to carry.
  const IRect b = map->GetBounds();
  CPaintCellMap::CPaintCellTile* tile = map->GetTile(map->TileIndexOf(b.right - 1, 0), 0);
  // The cell lies in row 0, so the masked column alone is its index within the tile.
  tile->cells[(b.right - 1) & kPaintTileMask] = PaintCell{0xFF123456u, 9, 3, 4};
}

TEST(MapTransforms, TurnsRestoreTheCells) {
  CPaintCellMap map(300, 170);
  Paint(&map, 31);
  const std::vector<PaintCell> start = Cells(&map);
  const PaintCell topLeft = Peek(&map, 0, 0);

  ASSERT_EQ(map.RotateQuarter(1), kStatusOk);
  EXPECT_EQ(map.GetBounds(), (IRect{0, 0, 170, 300}));
  // A turn with 1 sends (x, y) to (height - 1 - y, x): with height 170, the cell at (0, 0) lands
  // at (169, 0). A turn with 0 goes the other way and undoes it.
  EXPECT_EQ(Peek(&map, 169, 0), topLeft);
  ASSERT_EQ(map.RotateQuarter(0), kStatusOk);
  EXPECT_EQ(Cells(&map), start);

  for (int i = 0; i < 4; ++i) ASSERT_EQ(map.RotateQuarter(1), kStatusOk);
  EXPECT_EQ(Cells(&map), start);
  ASSERT_EQ(map.RotateHalf(), kStatusOk);
  EXPECT_EQ(map.GetBounds(), (IRect{0, 0, 300, 170}));
  EXPECT_EQ(Peek(&map, 299, 169), topLeft);
  ASSERT_EQ(map.RotateHalf(), kStatusOk);
  EXPECT_EQ(Cells(&map), start);
}

TEST(MapTransforms, QuarterTurnMatchesTheTransform) {
  // The map is square because a quarter turn swaps the sides, and the transform writes into a map
  // of fixed size.
  CPaintCellMap map(150, 150), turned(150, 150);
  Paint(&map, 32);
  CellTransform t;
  // The angle counts whole turns, so 0.25 must give the same cells as RotateQuarter(0).
  t.angle = 0.25f;
  {
    CPaintCellNav dst(&turned, nullptr), src(&map, nullptr);
    ASSERT_EQ(TransformCells(&dst, &src, t, nullptr), kStatusOk);
  }
  ASSERT_EQ(map.RotateQuarter(0), kStatusOk);
  EXPECT_EQ(Cells(&map), Cells(&turned));
}

TEST(MapTransforms, ResizeKeepingCellsAtAnOffset) {
  CPaintCellMap map(200, 100);
  Paint(&map, 33);
  CPaintCellMap original;
  ASSERT_EQ(original.CopyFrom(&map), kStatusOk);
  struct Case {
    int32_t dx;
  };
  for (int32_t dx : {-10, 10}) {
    SCOPED_TRACE(dx);
    CPaintCellMap copy;
    ASSERT_EQ(copy.CopyFrom(&original), kStatusOk);
    CellResizeRequest r;
    r.width = 180;
    r.height = 120;
    r.offset = {dx, 0};
    ASSERT_EQ(copy.ResizeCells(r), kStatusOk);
    EXPECT_EQ(copy.GetBounds(), (IRect{0, 0, 180, 120}));
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 180; ++x) {
        // The offset is added to the old position. With dx 10, columns 0 to 9 are empty and column
        // 10 shows old column 0; with dx -10, column 0 shows old column 10. Rows 100 to 119 have
        // no source and are empty either way.
        const int32_t sx = x - dx;
        const PaintCell expected =
            sx >= 0 && sx < 200 && y < 100 ? Peek(&original, sx, y) : PaintCell{};
        ASSERT_EQ(Peek(&copy, x, y), expected) << x << "," << y;
      }
  }
  // The same size changes nothing, even with an offset; far offsets copy nothing.
  CellResizeRequest same;
  same.width = 200;
  same.height = 100;
  same.offset = {5, 5};
  ASSERT_EQ(map.ResizeCells(same), kStatusOk);
  EXPECT_EQ(Cells(&map), Cells(&original));
  CellResizeRequest far;
  far.width = 50;
  far.height = 50;
  // Both ends of the 32-bit range, where adding a side to the offset can overflow. The result must
  // hold no tile at all, not just empty cells.
  far.offset = {INT32_MAX, INT32_MIN};
  ASSERT_EQ(map.ResizeCells(far), kStatusOk);
  for (int32_t i = 0; i < map.GetTileCount(); ++i) EXPECT_FALSE(map.HasTile(i));
}

TEST(MapTransforms, ResizeScalingAndRefusedSizes) {
  CPaintCellMap map(120, 80), expected(60, 160);
  Paint(&map, 34);
  for (uint32_t linear : {0u, 1u}) {
    CPaintCellMap copy;
    ASSERT_EQ(copy.CopyFrom(&map), kStatusOk);
    {
      // The same map receives both passes, so the linear one also has to replace everything the
      // first left behind.
      CPaintCellNav dst(&expected, nullptr), src(&map, nullptr);
      ASSERT_EQ(ScaleCells(&dst, &src, linear), kStatusOk);
    }
    CellResizeRequest r;
    r.width = 60;
    r.height = 160;
    r.mode = 1;
    r.linear = linear;
    ASSERT_EQ(copy.ResizeCells(r), kStatusOk);
    EXPECT_EQ(Cells(&copy), Cells(&expected));
  }
  const std::vector<PaintCell> before = Cells(&map);
  // One bad side is enough for a refusal, whether negative or too large, and Distort has to refuse
  // the same sizes as ResizeCells.
  for (IPoint size : {IPoint{-1, 10}, IPoint{10, -1}, IPoint{32001, 10}, IPoint{10, 40000}}) {
    CellResizeRequest r;
    r.width = size.x;
    r.height = size.y;
    EXPECT_EQ(map.ResizeCells(r), kStatusBadParameter);
    EXPECT_EQ(map.Distort(CellTransform{}, size, nullptr), kStatusBadParameter);
  }
  EXPECT_EQ(Cells(&map), before);
}

TEST(MapTransforms, PagedMapsStayPaged) {
  CPaintCellMap map(260, 140);
  Paint(&map, 35);
  const std::vector<PaintCell> start = Cells(&map);
  ASSERT_EQ(map.PageOut(), kStatusOk);
  // The turns cancel out in pairs, so only the ten columns added by the resize distinguish the end
  // from the start.
  ASSERT_EQ(map.RotateQuarter(1), kStatusOk);
  EXPECT_FALSE(map.IsResident());
  ASSERT_EQ(map.RotateQuarter(0), kStatusOk);
  ASSERT_EQ(map.RotateHalf(), kStatusOk);
  ASSERT_EQ(map.RotateHalf(), kStatusOk);
  CellResizeRequest r;
  r.width = 270;
  r.height = 140;
  ASSERT_EQ(map.ResizeCells(r), kStatusOk);
  EXPECT_FALSE(map.IsResident());
  ASSERT_EQ(map.Distort(CellTransform{}, IPoint{270, 140}, nullptr), kStatusOk);
  EXPECT_FALSE(map.IsResident());
  const std::vector<PaintCell> end = Cells(&map);
  // The snapshots have different row lengths: cell (0, 1) is at index 270 in end but at 260 in
  // start.
  for (int32_t y = 0; y < 140; ++y)
    for (int32_t x = 0; x < 260; ++x)
      ASSERT_EQ(end[static_cast<size_t>(y * 270 + x)], start[static_cast<size_t>(y * 260 + x)]);
}

TEST(MapTransforms, AnAllocationFailureChangesNoCell) {
  // Every allocation of each operation fails in turn; each failure gives 5 and keeps every cell.
  struct Op {
    const char* name;
    gCStatus (*run)(CPaintCellMap*);
  };
  const Op ops[] = {
      {"quarter turn", [](CPaintCellMap* m) { return m->RotateQuarter(1); }},
      {"half turn", [](CPaintCellMap* m) { return m->RotateHalf(); }},
      {"resize",
       [](CPaintCellMap* m) {
         CellResizeRequest r;
         r.width = 400;
         r.height = 200;
         r.offset = {7, 3};
         return m->ResizeCells(r);
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // A fresh map for each operation, because the last pass of the loop below succeeds and changes
    // it.
    CPaintCellMap map(300, 170);
    Paint(&map, 36);
    const std::vector<PaintCell> start = Cells(&map);
    const IRect bounds = map.GetBounds();
    int failures = 0;
    for (uint64_t nth = 1;; ++nth) {
      gCStatus status;
      {
        // Scoped to the operation alone, so that the snapshots taken for the checks can allocate
        // normally.
        ScopedAllocFailure fail(nth);
        status = op.run(&map);
      }
      // Success means that nth has gone past the operation's last allocation, which ends the loop.
      if (status == kStatusOk) break;
      ASSERT_EQ(status, kStatusNoMemory) << nth;
      ASSERT_EQ(map.GetBounds(), bounds);
      ASSERT_EQ(Cells(&map), start) << nth;
      ++failures;
    }
    // Guards against a loop that ends too early: failures is nth - 1 at the break, so the first
    // success may come no sooner than nth = 6.
    EXPECT_GT(failures, 4);
  }
}

TEST(MapTransforms, BuildingLeavesTheMapUntilHandedOver) {
  CPaintCellMap a(200, 100), b(200, 100);
  Paint(&a, 37);
  Paint(&b, 38);
  const std::vector<PaintCell> startA = Cells(&a);
  CPaintCellMap *builtA = nullptr, *builtB = nullptr;
  // Both results exist before either is handed over, so the two maps' builds must not disturb each
  // other.
  ASSERT_EQ(a.BuildQuarterTurn(1, &builtA), kStatusOk);
  ASSERT_EQ(b.BuildHalfTurn(&builtB), kStatusOk);
  EXPECT_EQ(Cells(&a), startA);
  ASSERT_EQ(a.HandOverCells(builtA), kStatusOk);
  ASSERT_EQ(b.HandOverCells(builtB), kStatusOk);
  EXPECT_EQ(a.GetBounds(), (IRect{0, 0, 100, 200}));
  ASSERT_EQ(a.RotateQuarter(0), kStatusOk);
  EXPECT_EQ(Cells(&a), startA);

  // Nothing to build for the current size.
  CPaintCellMap* nothing = &b;
  ASSERT_EQ(a.BuildResizedCells({200, 100, 0, {}, 0}, &nothing), kStatusOk);
  EXPECT_EQ(nothing, nullptr);

  // A navigator on the map refuses the hand-over and the built map goes.
  CPaintCellMap* built = nullptr;
  ASSERT_EQ(a.BuildHalfTurn(&built), kStatusOk);
  // Opened after the build and kept to the end of the test, so it is still on the map when the
  // hand-over and the half turn are tried.
  CPaintCellNav nav(&a, nullptr);
  EXPECT_EQ(a.HandOverCells(built), kStatusInvalidObject);
  EXPECT_EQ(a.RotateHalf(), kStatusInvalidObject);
}

}  // namespace
