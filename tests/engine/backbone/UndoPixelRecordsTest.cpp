/*
 * Checks the undo records that hold 16 x 16 tiles of a layer's cells or of the selection mask,
 * from staging to the segment file and back through undo and redo. The order is to begin a record,
 * save the tiles a change will touch, change them, then flush; Stroke gives a finished record in
 * one call, while other tests make the calls themselves. A step swaps the stored tiles with the
 * canvas, so one record serves both directions. Several tests read the segment's bytes, where a
 * 16-byte header and an equal trailer enclose the elements.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "framework/image/CImage.h"

namespace undotest {
namespace {

TEST(UndoPixelRecords, AStrokeUndoesAndRedoesToTheExactCells) {
  Painting p(70, 40, "pp");
  p.Fill(1, {0, 0, 10, 10}, Cell(0xFF102030u, 5, 2, 1));
  const auto before = p.State();
  ASSERT_EQ(p.Stroke(1, {5, 5, 60, 33}, Cell(0x80FF0000u, 300, 7, 9)), kStatusOk);
  const auto after = p.State();
  ASSERT_NE(before, after);
  EXPECT_EQ(p.journal.CanUndo(), 1u);
  EXPECT_EQ(p.journal.CanRedo(), 0u);
  // Step takes 1 to undo and 0 to redo, and the record moves from one count to the other.
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  EXPECT_EQ(p.journal.CanRedo(), 1u);
  p.journal.Step(0);
  EXPECT_EQ(p.State(), after);
  // The second undo shows that the redo put the old cells back into the record; a step that copied
  // without swapping would lose one of the two states.
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
}

TEST(UndoPixelRecords, ATileEmptyBeforeTheStrokeLeavesNoCellTileAfterItsUndo) {
  Painting p(300, 300);
  CPaintCellMap& cells = p.Paint(0)->Cells();
  // The map is asked for the tile itself, since a tile left behind with empty cells would still be
  // allocated. Pixels 190 to 209 reach tile columns and rows 11 to 13, and the tile asked about,
  // 200 >> 4 = 12, is the middle one.
  ASSERT_FALSE(cells.HasTile(cells.TileIndexOf(200, 200)));
  ASSERT_EQ(p.Stroke(0, {190, 190, 210, 210}, Cell(0xFF00FF00u, 1)), kStatusOk);
  ASSERT_TRUE(cells.HasTile(cells.TileIndexOf(200, 200)));
  p.journal.Step(1);
  EXPECT_FALSE(cells.HasTile(cells.TileIndexOf(200, 200)));
}

// 17 x 17: a 2 x 2 tile map; the right-edge tile holds one column of cells packed at width 1,
// the rest of its 2048 bytes zero.
TEST(UndoPixelRecords, EdgeTilesArePackedAtTheirClippedWidthWithAZeroTail) {
  Painting p(17, 17);
  p.Paint(0)->SetFresh(0);
  p.Fill(0, {0, 0, 17, 17}, Cell(0xFF000001u, 1));
  p.Fill(0, {16, 0, 17, 17}, Cell(0xFF0000AAu, 2, 4, 6));
  // The stroke covers three rows of the tile, yet the record keeps its 16 rows, with the cells as
  // they were before: 0xFF0000AA, not the white painted here.
  ASSERT_EQ(p.Stroke(0, {16, 0, 17, 3}, Cell(0xFFFFFFFFu)), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  // An element is 2056 bytes: 4 for the column, 4 for the row and 16 x 16 cells of 8 bytes.
  ASSERT_EQ(bytes.size(), 16u + 2056u + 16u);
  EXPECT_EQ(U32At(bytes, 0), kUndoTiles);
  EXPECT_EQ(U32At(bytes, 4), 0u);   // layer index
  EXPECT_EQ(U32At(bytes, 12), 1u);  // one tile
  EXPECT_EQ(U32At(bytes, 16), 1u);  // column 1
  EXPECT_EQ(U32At(bytes, 20), 0u);  // row 0
  for (int32_t y = 0; y < 16; ++y) {
    // Cells start at 24, after the header and the column and row. At width 1 a row takes 8 bytes,
    // so row 15 begins at 144 and the zero tail at 152.
    const size_t at = 24 + static_cast<size_t>(y) * 8;
    EXPECT_EQ(U32At(bytes, at), 0xFF0000AAu) << y;
    EXPECT_EQ(bytes[at + 4] | bytes[at + 5] << 8, 2) << y;
    EXPECT_EQ(bytes[at + 6], 4) << y;
    EXPECT_EQ(bytes[at + 7], 6) << y;
  }
  for (size_t at = 24 + 16 * 8; at < 24 + 2048; ++at) ASSERT_EQ(bytes[at], 0) << at;
  // The trailer repeats the header.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16, bytes.end() - 16));
}

TEST(UndoPixelRecords, EachTileIsStagedOncePerRecordAndAgainInTheNext) {
  Painting p(64, 64);
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  // Up to i = 13 the rectangles stay in tile (0, 0). At i = 14 the pixels 14 to 16 cross into
  // column and row 1, which adds the other three tiles; later rectangles find theirs already
  // staged.
  for (int i = 0; i < 20; ++i)
    ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {i, i, i + 3, i + 3}), kStatusOk);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  // Tiles touched: columns and rows 0 and 1 (and the diagonal 16..22 reaches row/col 1 only).
  EXPECT_EQ(p.journal.GetHeader().size, 4u);
  // What was staged is forgotten when a record begins. Were it not, tile (0, 0) would be missing
  // here and this record's undo could not restore it.
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {0, 0, 4, 4}), kStatusOk);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().size, 1u);
}

TEST(UndoPixelRecords, RecordsWithoutTiles) {
  Painting p(40, 40);
  // A pixel record with no tile writes nothing.
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  // The flush succeeds without adding an undo step, so a stroke that touched no tile does not cost
  // the user an empty undo.
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  // A selection record is written even empty.
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoSelectionMask), kStatusOk);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  // Header and trailer alone, 16 + 16 bytes.
  EXPECT_EQ(p.journal.GetEndOffset(), 32);
  EXPECT_EQ(p.journal.GetHeader().size, 0u);
}

TEST(UndoPixelRecords, SelectionMaskTilesSwapTheUpperBytesAndTheActiveFlag) {
  Painting p(40, 20);
  CImage16* mask = p.canvas.GetSelectionMask();
  ASSERT_NE(mask, nullptr);
  const auto maskValue = [&](int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, mask->GetPixels() + y * mask->GetStride() + x * 2, 2);
    return v;
  };
  const auto setMask = [&](const IRect& r, uint16_t v) {
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        std::memcpy(mask->GetPixels() + y * mask->GetStride() + x * 2, &v, 2);
  };
  setMask({0, 0, 40, 20}, 0x1234);
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoSelectionMask), kStatusOk);
  // No layer is given, as a mask record takes its tiles from the canvas's selection mask.
  ASSERT_EQ(p.journal.SaveTilesInRect(nullptr, {0, 0, 40, 20}), kStatusOk);
  setMask({3, 3, 37, 17}, 0xFF77);
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  // The selection was switched on between begin and flush: p1 holds the flag from before the
  // change and p2 the one from after it, which undo and redo set again.
  EXPECT_EQ(p.journal.GetHeader().p1, 0u);
  EXPECT_EQ(p.journal.GetHeader().p2, 1u);
  p.journal.Step(1);
  EXPECT_EQ(maskValue(10, 10), 0x1277);  // the lower byte is the mask's own
  EXPECT_EQ(maskValue(0, 0), 0x1234);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  // The redo returns the upper byte 0xFF; the lower byte 0x77 never left the mask, so the whole
  // value is 0xFF77 again.
  p.journal.Step(0);
  EXPECT_EQ(maskValue(10, 10), 0xFF77);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
}

// Dab workers stage overlapping rectangles side by side: every tile once, the same elements as
// one thread would stage.
TEST(UndoPixelRecords, WorkersStagingOverlappingRectanglesStageEachTileOnce) {
  Painting p(256, 256);
  p.Fill(0, {0, 0, 256, 256}, Cell(0xFF808080u, 3));
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // A start is at most 199, so a rectangle ends at 255 at the latest and stays within the
        // 256-pixel canvas.
        const int32_t x = (t * 29 + i * 7) % 200;
        const int32_t y = (t * 13 + i * 11) % 200;
        (void)p.canvas.UndoSaveTiles(p.Paint(0), {x, y, x + 56, y + 56});
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // The expected set is worked out again on one thread, from the same formulas, for the canvas's
  // 16 x 16 tiles.
  std::vector<bool> seen(256, false);
  int32_t expected = 0;
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 40; ++i) {
      const int32_t x = (t * 29 + i * 7) % 200;
      const int32_t y = (t * 13 + i * 11) % 200;
      // The end is rounded up to a whole tile and is exclusive: y = 10 covers pixels 10 to 65, so
      // r runs from 0 to (10 + 71) >> 4 = 5, giving rows 0 to 4.
      for (int32_t r = y >> 4; r < (y + 56 + 15) >> 4; ++r)
        for (int32_t c = x >> 4; c < (x + 56 + 15) >> 4; ++c)
          if (!seen[static_cast<size_t>(r * 16 + c)]) {
            seen[static_cast<size_t>(r * 16 + c)] = true;
            ++expected;
          }
    }
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().size, static_cast<uint32_t>(expected));
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  ASSERT_EQ(bytes.size(), 32u + static_cast<size_t>(expected) * 2056u);
  // The order of the elements depends on how the workers interleave, so the test checks which
  // tiles are there and that none comes twice, not where they lie.
  std::vector<bool> staged(256, false);
  for (int32_t e = 0; e < expected; ++e) {
    const size_t at = 16 + static_cast<size_t>(e) * 2056;
    const uint32_t c = U32At(bytes, at);
    const uint32_t r = U32At(bytes, at + 4);
    ASSERT_LT(r * 16 + c, 256u);
    EXPECT_FALSE(staged[r * 16 + c]) << c << "," << r;
    staged[r * 16 + c] = true;
    EXPECT_EQ(U32At(bytes, at + 8), 0xFF808080u);
  }
  EXPECT_EQ(staged, seen);
}

// A tool laying a second source over the layer under a mask: where the mask is full the saved
// cell is the second source's, where it is empty the layer's own.
TEST(UndoPixelRecords, ASecondSourceIsMixedInWhereTheMaskIsSet) {
  Painting p(32, 16);
  p.Paint(0)->SetFresh(0);
  p.Fill(0, {0, 0, 32, 16}, Cell(0xFF112233u, 5));
  CPaintCellMap second(32, 16);
  {
    CPaintCellNav nav(&second, nullptr);
    const PaintCell other = Cell(0xFF445566u, 9, 2, 3);
    nav.Fill(&other);
  }
  CImage16 mask(32, 16);
  ASSERT_NE(mask.GetPixels(), nullptr);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      // The mask's upper byte is full over tile 0 and empty over tile 1, so the two elements show
      // one source each.
      const uint16_t v = x < 16 ? 0xFF00 : 0x0000;
      std::memcpy(mask.GetPixels() + y * mask.GetStride() + x * 2, &v, 2);
    }
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  UndoTileSource source;
  source.layer = p.Paint(0);
  source.second = &second;
  source.mask = &mask;
  ASSERT_EQ(p.journal.SaveTilesFrom(source, {0, 0, 32, 16}, 0), kStatusOk);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  ASSERT_EQ(bytes.size(), 32u + 2u * 2056u);
  // An element's first cell lies 8 bytes in, after its column and row.
  EXPECT_EQ(U32At(bytes, 16 + 8), 0xFF445566u);         // tile 0, under the mask
  EXPECT_EQ(U32At(bytes, 16 + 2056 + 8), 0xFF112233u);  // tile 1, outside it
}

// An undo marks dirty exactly the rows and columns of the tiles it swapped.
TEST(UndoPixelRecords, AnUndoMarksTheSwappedTilesDirty) {
  Painting p(64, 64);
  p.Paint(0)->SetFresh(0);
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {2, 2, 6, 6}), kStatusOk);
  // Pixel (50, 40) lies in tile column 3, row 2, which spans columns 48 to 63 and rows 32 to 47.
  // Both saves go into one record.
  ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {50, 40, 52, 44}), kStatusOk);
  p.Fill(0, {2, 2, 6, 6}, Cell(0xFF0000FFu, 1));
  p.Fill(0, {50, 40, 52, 44}, Cell(0xFF0000FFu, 1));
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  p.journal.Step(1);
  const CanvasDirtyRows& dirty = p.canvas.GetDirtyRows();
  EXPECT_EQ(dirty.firstRow, 0);
  EXPECT_EQ(dirty.lastRow, 47);
  EXPECT_EQ(dirty.firstColumn, 0);
  EXPECT_EQ(dirty.lastColumn, 63);
  // The overall bounds enclose both tiles, but the spans kept per row stay apart: row 5 has the
  // first tile's columns, row 40 the second's. Bounds are inclusive, and a row with nothing dirty
  // has its minimum above its maximum.
  EXPECT_EQ(dirty.rowMinimum.GetData()[5], 0);
  EXPECT_EQ(dirty.rowMaximum.GetData()[5], 15);
  EXPECT_EQ(dirty.rowMinimum.GetData()[40], 48);
  EXPECT_EQ(dirty.rowMaximum.GetData()[40], 63);
  EXPECT_GT(dirty.rowMinimum.GetData()[20], dirty.rowMaximum.GetData()[20]);  // untouched
}

}  // namespace
}  // namespace undotest
