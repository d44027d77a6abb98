// Staging a stroke's tiles through the gathering buffers: their order and places across
// several buffers, workers copying side by side, and writes of the buffers that fail.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "UndoTestSupport.h"
#include "framework/core/gCMessageBox.h"
#include "support/ScopedAllocFailure.h"

namespace undo55btest {
namespace {

using undotest::Cell;
using undotest::FileBytes;
using undotest::Painting;
using undotest::SegmentPath;
using undotest::U32At;

// Each 16 x 16 tile of layer 0 filled with its own colour: the tile's index.
void FillTilesDistinctly(Painting& p, int32_t side) {
  for (int32_t row = 0; row < side / 16; ++row)
    for (int32_t column = 0; column < side / 16; ++column)
      p.Fill(0, {column * 16, row * 16, column * 16 + 16, row * 16 + 16},
             Cell(0xFF000000u | static_cast<uint32_t>(row * (side / 16) + column), 1));
}

// A whole-canvas record of 1024 tiles fills two buffers and part of a third; staged by one
// caller, the elements lie in the order staged, each at its place. Without the buffers (they
// cannot be had) each tile is written on its own, to the same bytes.
TEST(UndoStaging, TilesKeepTheirOrderAcrossBuffersAndWithoutThem) {
  std::vector<std::vector<uint8_t>> records;
  for (const bool withoutBuffers : {false, true}) {
    SCOPED_TRACE(withoutBuffers ? "without buffers" : "through buffers");
    Painting p(512, 512);
    p.Paint(0)->SetFresh(0);
    FillTilesDistinctly(p, 512);
    ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
    {
      std::unique_ptr<ScopedAllocFailure> failing;
      if (withoutBuffers) failing = std::make_unique<ScopedAllocFailure>(1, true);
      ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {0, 0, 512, 512}), kStatusOk);
      if (failing) {
        EXPECT_GT(failing->Attempts(), 0u);
      }
    }
    ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
    const auto bytes = FileBytes(SegmentPath(p.journal, 0));
    ASSERT_EQ(bytes.size(), 32u + 1024u * 2056u);
    EXPECT_EQ(U32At(bytes, 12), 1024u);
    for (uint32_t e = 0; e < 1024; ++e) {
      const size_t at = 16 + static_cast<size_t>(e) * 2056;
      ASSERT_EQ(U32At(bytes, at), e % 32) << e;      // column
      ASSERT_EQ(U32At(bytes, at + 4), e / 32) << e;  // row
      ASSERT_EQ(U32At(bytes, at + 8), 0xFF000000u | e) << e;
      ASSERT_EQ(U32At(bytes, at + 2048), 0xFF000000u | e) << e;  // the tile's last cell
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 16, bytes.end() - 16));
    records.push_back(bytes);
  }
  EXPECT_EQ(records[0], records[1]);
}

// Workers stage overlapping rectangles and paint their own rows of them as dab jobs do: a worker
// finding a tile another is copying waits for the copy, so no paint reaches a saved tile and
// the undo gives back the cells exactly.
TEST(UndoStaging, WorkersPaintOnlyTilesAlreadySaved) {
  Painting p(640, 640);
  p.Paint(0)->SetFresh(0);
  p.Fill(0, {0, 0, 640, 640}, Cell(0xFF202020u, 7, 1, 2));
  const auto before = p.State();
  CPaintCellMap& map = p.Paint(0)->Cells();
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      const PaintCell paint = Cell(0xFF0000A0u + static_cast<uint32_t>(t), 3);
      for (int i = 0; i < 30; ++i) {
        const int32_t x = (t * 71 + i * 37) % 560;
        const int32_t y = (t * 43 + i * 53) % 560;
        const IRect r{x, y, x + 80, y + 80};
        if (p.canvas.UndoSaveTiles(p.Paint(0), r) != kStatusOk) return;
        // Rows of this worker only: no two workers write one cell.
        for (int32_t row = r.top; row < r.bottom; ++row) {
          if (row % 8 != t) continue;
          for (int32_t column = r.left; column < r.right; ++column) {
            CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(column, row), 0);
            tile->cells[((row & kPaintTileMask) << kPaintTileShift) + (column & kPaintTileMask)] =
                paint;
          }
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  const auto after = p.State();
  ASSERT_NE(after, before);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  p.journal.Step(0);
  EXPECT_EQ(p.State(), after);
}

// A buffer's write failing while the stroke stages, whichever one, fails the stroke's record
// even when the disk has room again at its end: the user is told once and undo stops where it
// stood; a later stroke records and undoes as before.
TEST(UndoStaging, ABufferWriteFailingFailsTheRecordOnce) {
  struct Case {
    const char* name;
    int64_t fail;       // writes that succeed first
    bool fullToTheEnd;  // the disk stays full through the flush
    bool kept;          // the chunks kept in memory: only the journal's writes can fail
  };
  const Case cases[] = {
      {"the first buffer's write", 0, false, false},
      {"the second buffer's write", 1, false, false},
      {"a full disk", 0, true, false},
      {"a full disk, the chunks kept in memory", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painting p(512, 512);
    p.Paint(0)->SetFresh(0);
    if (!c.kept) p.journal.SetKeptStageChunks(0);
    ASSERT_EQ(p.Stroke(0, {0, 0, 20, 20}, Cell(0xFF0000FFu, 2)), kStatusOk);
    ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
    SetUndoWriteFailureAfter(c.fail);
    // Whole canvas: two buffers go out while staging, the third at the flush.
    (void)p.canvas.UndoSaveTilesInRect(p.Paint(0), {0, 0, 512, 512});
    undotest::ExpectFailedRecordThenNextStrokeRecords(p, {0, 0, 512, 512}, {100, 100, 300, 300},
                                                      c.fullToTheEnd);
    EXPECT_EQ(p.journal.CanUndo(), 0u);
  }
}

}  // namespace
}  // namespace undo55btest
