#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "UndoTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/manager/LayerPairRecord.h"

namespace undotest {
namespace {

void PatchFile(const std::string& path, int64_t at, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::vector<uint8_t> U32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// Three actions: two strokes and a move; returns the states before and after each.
std::vector<std::vector<uint64_t>> ThreeActions(Painting& p) {
  p.Paint(1)->SetFresh(0);
  std::vector<std::vector<uint64_t>> states{p.State()};
  EXPECT_EQ(p.Stroke(1, {0, 0, 20, 20}, Cell(0xFF0000FFu, 3)), kStatusOk);
  states.push_back(p.State());
  EXPECT_EQ(p.Stroke(1, {10, 10, 30, 30}, Cell(0xFF00FF00u, 5)), kStatusOk);
  states.push_back(p.State());
  LayerPairRecord pair{1, 0, 0, 0};
  EXPECT_EQ(p.Layers().MoveLayer(&pair, 1), kStatusOk);
  states.push_back(p.State());
  return states;
}

// Damage in the journal stops the walk at the damaged record: what lies above it still undoes,
// nothing is applied from damaged bytes, and the painting stays as it is.
TEST(UndoFaults, DamagedRecordsStopTheWalkAndLoseNothingElse) {
  struct Damage {
    const char* name;
    // Offsets in the segment: the move record is the last 48 bytes; the second stroke before it.
    std::function<void(const std::string& path, int64_t end)> apply;
    size_t undoable;  // steps that still undo
  };
  const std::vector<Damage> table = {
      {"unknown type in the last trailer",
       [](const std::string& path, int64_t end) { PatchFile(path, end - 16, U32Bytes(36)); }, 0},
      {"size beyond the segment",
       [](const std::string& path, int64_t end) { PatchFile(path, end - 4, U32Bytes(0x7FFFFFFF)); },
       0},
      {"header and trailer disagree",
       [](const std::string& path, int64_t end) { PatchFile(path, end - 48 + 4, U32Bytes(7)); }, 0},
      {"the stroke below the move damaged",
       [](const std::string& path, int64_t end) { PatchFile(path, end - 48 - 16, U32Bytes(99)); },
       1},
      {"a cut file",
       [](const std::string& path, int64_t end) {
         ASSERT_EQ(::truncate(path.c_str(), end - 10), 0);
       },
       0},
  };
  for (const Damage& d : table) {
    SCOPED_TRACE(d.name);
    Painting p(40, 40, "pp");
    const auto states = ThreeActions(p);
    d.apply(SegmentPath(p.journal, 0), p.journal.GetEndOffset());
    for (size_t i = 0; i < d.undoable; ++i) {
      p.journal.Step(1);
      EXPECT_EQ(p.State(), states[states.size() - 2 - i]);
    }
    const auto held = p.State();
    p.journal.Step(1);
    EXPECT_EQ(p.State(), held);
    EXPECT_EQ(p.journal.CanUndo(), 0u);
    p.journal.Step(1);
    EXPECT_EQ(p.State(), held);
    // New work records and undoes as before.
    ASSERT_EQ(p.Stroke(0, {0, 0, 5, 5}, Cell(0xFFFFFFFFu)), kStatusOk);
    p.journal.Step(1);
    EXPECT_EQ(p.State(), held);
  }
}

TEST(UndoFaults, DamageOnTheRedoSideEndsTheRedoWalk) {
  Painting p(40, 40, "pp");
  const auto states = ThreeActions(p);
  const std::string path = SegmentPath(p.journal, 0);
  p.journal.Step(1);
  p.journal.Step(1);
  p.journal.Step(1);
  ASSERT_EQ(p.State(), states[0]);
  // The second stroke's header claims a huge size.
  const int64_t second = 32 + 4 * 2056;  // the first stroke's four tiles
  PatchFile(path, second + 12, U32Bytes(0x00FFFFFF));
  p.journal.Step(0);
  EXPECT_EQ(p.State(), states[1]);
  p.journal.Step(0);
  EXPECT_EQ(p.State(), states[1]);
  EXPECT_EQ(p.journal.CanRedo(), 0u);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), states[0]);
}

TEST(UndoFaults, PixelElementsOutsideTheMapAreSkipped) {
  Painting p(40, 40, "pp");
  p.Paint(1)->SetFresh(0);
  ASSERT_EQ(p.Stroke(1, {0, 0, 40, 40}, Cell(0xFF0000FFu, 3)), kStatusOk);
  const std::string path = SegmentPath(p.journal, 0);
  // The first element names column 1000; the others still swap.
  PatchFile(path, 16, U32Bytes(1000));
  const auto bytes = FileBytes(path);
  p.journal.Step(1);
  const PaintCell* kept = p.Paint(1)->Cells().PeekCell(3, 3);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->colour, 0xFF0000FFu);  // tile 0 was not given back
  const PaintCell* returned = p.Paint(1)->Cells().PeekCell(39, 39);
  EXPECT_TRUE(returned == nullptr || IsEmptyPaintCell(*returned));
  EXPECT_EQ(bytes.size(), FileBytes(path).size());
}

// A write that fails anywhere: at every write of every action in turn, and a full disk from
// there on. Nothing crashes, the painting only ever takes a state the actions passed through,
// undo never walks below the failure, and the user is told once.
TEST(UndoFaults, FailingWritesSetAFloorAndToldOnce) {
  for (int64_t fail = 0; fail < 60; ++fail) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::to_string(fail) + (full ? " full disk" : " one write"));
      Painting p(40, 40, "pp");
      p.Paint(1)->SetFresh(0);
      std::vector<std::vector<uint64_t>> allowed{p.State()};
      SetUndoWriteFailureAfter(fail);
      const auto note = [&] {
        allowed.push_back(p.State());
        if (!full && p.journal.GetHistoryLostNotices() > 0) SetUndoWriteFailureAfter(-1);
      };
      (void)p.Stroke(1, {0, 0, 20, 20}, Cell(0xFF0000FFu, 3));
      note();
      LayerPairRecord pair{1, 0, 0, 0};
      (void)p.Layers().MoveLayer(&pair, 1);
      note();
      (void)p.journal.CaptureLayerState(1, &p.Layers());
      p.Layers().GetLayer(1)->SetVisible(0);
      note();
      (void)p.Stroke(0, {5, 5, 35, 35}, Cell(0xFF00FF00u, 5));
      note();
      (void)p.Layers().AddLayer(1, 1, -1, 2, 0);
      note();
      SetUndoWriteFailureAfter(-1);
      EXPECT_LE(HeadlessMessageBoxes().Shown().size(), 1u);
      EXPECT_EQ(HeadlessMessageBoxes().Shown().size(),
                p.journal.GetHistoryLostNotices() > 0 ? 1u : 0u);
      for (int guard = 0; guard < 10 && p.journal.CanUndo(); ++guard) {
        p.journal.Step(1);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), p.State()), allowed.end());
      }
      if (p.journal.GetHistoryLostNotices() == 0) {
        EXPECT_EQ(p.State(), allowed.front());
      }
      while (p.journal.CanRedo()) p.journal.Step(0);
      EXPECT_EQ(p.State(), allowed.back());
    }
  }
}

// The backbone's undo rows.
TEST(UndoFaults, UndoIsRefusedDuringAStrokeOrAViewChange) {
  Painting p(30, 30, "pp");
  p.Paint(1)->SetFresh(0);
  const auto before = p.State();
  ASSERT_EQ(p.Stroke(1, {0, 0, 9, 9}, Cell(0xFF0000FFu)), kStatusOk);
  const auto after = p.State();
  p.canvas.SetStrokeActive(1);
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF000007, 0, 0, 1), 0);
  EXPECT_EQ(p.State(), after);
  p.canvas.SetStrokeActive(0);
  EXPECT_EQ(p.journal.HandleEngineMessage(kMsgViewChange, 0, 0, 1), -1);  // watched, passed on
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF000007, 0, 0, 1), 0);
  EXPECT_EQ(p.State(), after);
  EXPECT_EQ(p.journal.HandleEngineMessage(kMsgViewChange, 0, 1, 1), -1);
  int32_t can = -1;
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF00107F, 0, reinterpret_cast<uintptr_t>(&can), 0), 0);
  EXPECT_EQ(can, 1);
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF000007, 0, 0, 1), 0);
  EXPECT_EQ(p.State(), before);
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001080, 0, reinterpret_cast<uintptr_t>(&can), 0), 0);
  EXPECT_EQ(can, 1);
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF000008, 0, 0, 1), 0);
  EXPECT_EQ(p.State(), after);
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001234, 0, 0, 1), -1);
}

// A resize that fails takes back only what it wrote: failing before its record leaves the
// user's previous action alone; failing after it (the journal's reset) undoes the resize.
TEST(UndoFaults, AFailedResizeUndoesOnlyWhatItRecorded) {
  Painting p(30, 30, "pp");
  p.Paint(1)->SetFresh(0);
  ASSERT_EQ(p.Stroke(1, {0, 0, 9, 9}, Cell(0xFF0000FFu)), kStatusOk);
  const auto stroked = p.State();
  CanvasResizeRequest bad;
  bad.width = 0;
  bad.height = 30;
  UndoJournalMark mark = p.journal.GetMark();
  EXPECT_NE(p.canvas.ResizePainting(&bad, 1), kStatusOk);
  p.journal.UndoFailedCommand(mark);
  EXPECT_EQ(p.State(), stroked);
  CanvasResizeRequest good;
  good.width = 50;
  good.height = 20;
  mark = p.journal.GetMark();
  ASSERT_EQ(p.canvas.ResizePainting(&good, 1), kStatusOk);
  ASSERT_NE(p.State(), stroked);
  p.journal.UndoFailedCommand(mark);  // as when the reset after it fails
  EXPECT_EQ(p.State(), stroked);
  EXPECT_EQ(p.canvas.GetWidth(), 30);
}

// A canvas resized while a stroke's tiles are staged: the staged tiles fit only the size they
// were cut at. Before a recorded resize they become a record of their own, undone once the
// resize is; an unrecorded resize drops them and undo stops there, rather than laying tiles cut
// at one width on a canvas of another.
TEST(UndoFaults, ResizingUnderAnOpenTileRecordKeepsEveryCell) {
  for (const uint32_t recorded : {1u, 0u}) {
    SCOPED_TRACE(recorded ? "recorded resize" : "unrecorded resize");
    Painting p(40, 40);
    p.Paint(0)->SetFresh(0);
    for (int32_t y = 0; y < 40; y += 8)
      for (int32_t x = 0; x < 40; x += 8)
        p.Fill(0, {x, y, x + 8, y + 8}, Cell(0xFF000000u | static_cast<uint32_t>(x * 64 + y), 1));
    ASSERT_EQ(p.Stroke(0, {0, 0, 8, 8}, Cell(0xFF00FF00u)), kStatusOk);
    const auto before = p.State();
    ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
    ASSERT_EQ(p.canvas.UndoSaveTilesInRect(p.Paint(0), {0, 0, 40, 40}), kStatusOk);
    p.Fill(0, {4, 4, 38, 38}, Cell(0xFF0000FFu, 2));
    const auto painted = p.State();
    CanvasResizeRequest smaller;
    smaller.width = 24;
    smaller.height = 24;
    ASSERT_EQ(p.canvas.ResizePainting(&smaller, recorded), kStatusOk);
    ASSERT_EQ(p.journal.Reset(24, 24), kStatusOk);  // as the engine does after a resize
    (void)p.canvas.UndoFlushRecord();
    const auto resized = p.State();
    p.journal.Step(1);
    if (recorded) {
      EXPECT_EQ(p.State(), painted);
      p.journal.Step(1);
      EXPECT_EQ(p.State(), before);
    } else {
      EXPECT_EQ(p.State(), resized);
      EXPECT_EQ(p.journal.CanUndo(), 0u);
    }
  }
}

}  // namespace
}  // namespace undotest
