/*
 * Checks undo records whose data lies with other parts of the program: stickers, stencils,
 * symmetry settings, adjustments, dialog messages and the paper. Fake peers hold that data in
 * plain containers, which the tests edit directly while the journal reads and writes them through
 * the registered peers. A change is recorded before it is made, so that the old value can be kept,
 * whereas an addition is recorded once it exists. Undo and redo then swap the kept value with the
 * present one or remove and restore the item.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "UndoFakePeers.h"
#include "UndoTestSupport.h"
#include "engine/backbone/undo/UndoRecordPeers.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"

namespace undotest {
namespace {

// Sticker layers as plain cell layers: enough for the journal, which only needs the kind.
class StickerLayers final : public LayerContentHost {
 public:
  CLayer* CreateContentLayer(int32_t) override { return new CLayer(); }
  void InvalidateEditedLines(CLayerBase*, uint32_t) override {}
  // Clearing the flag lets the next undo through to the journal, and the counter shows that the
  // editing was ended just once.
  void EndTextEditing(CLayerBase*) override {
    editing = false;
    ++ended;
  }
  bool IsEditingText(CLayerBase*) override { return editing; }
  bool editing = false;
  int ended = 0;
  gCStatus RecordPlacedStickers(CLayerBase*, int32_t) override { return kStatusOk; }
};

// A placed sticker's whole record, its placement part filled with `seed`.
std::array<uint8_t, 224> StickerRecord(uint8_t seed) {
  std::array<uint8_t, 224> record{};
  // The sum wraps at 256, so seed 200 gives 0 at index 56. Records with different seeds differ in
  // each byte, which makes a mixed-up sticker visible.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(seed + i);
  return record;
}

// Cuts out the part of a sticker record that the fake peers keep, for comparison with their lists.
Placement PlacementOf(const std::array<uint8_t, 224>& record) {
  Placement p;
  std::memcpy(p.data(), record.data() + kStickerPlacementOffset, p.size());
  return p;
}

TEST(UndoPeerRecords, StickerRecordsPlaceRemoveChangeAndReorder) {
  FakePeers peers;
  StickerLayers content;
  ScopedPeers scoped(&peers, &content);
  Painting p(30, 30, "pp");
  ASSERT_EQ(p.Layers().ReplaceLayerType(1, kLayerSticker), kStatusOk);
  CLayerBase* layer = p.Layers().GetLayer(1);
  // A reference to the fake's own list, so the edits here and the journal's steps act on the same
  // data.
  auto& list = peers.stickers[layer];
  const auto a = StickerRecord(1);
  const auto b = StickerRecord(50);
  const auto c = StickerRecord(100);
  // Placed: one element, undone by removing.
  list = {PlacementOf(a)};
  ASSERT_EQ(p.canvas.UndoRecordSticker27(layer, 0, a.data()), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().type, kUndoStickersPlaced);
  EXPECT_EQ(p.journal.GetHeader().size, 1u);
  p.journal.Step(1);
  EXPECT_TRUE(list.empty());
  p.journal.Step(0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], PlacementOf(a));
  // Three removed as one step: one record of three elements.
  list = {PlacementOf(a), PlacementOf(b), PlacementOf(c)};
  // Opens one record that the three calls below add their elements to; FlushRecord closes it, and
  // without that the header could not be checked as finished.
  ASSERT_EQ(p.journal.BeginTileRecord(kUndoStickers, 1, 0), kStatusOk);
  // Goes from the highest index down, the order in which removing one sticker leaves the indices
  // of the others unchanged.
  for (int32_t i = 2; i >= 0; --i) {
    const auto& record = i == 0 ? a : i == 1 ? b : c;
    ASSERT_EQ(p.canvas.UndoRecordStickerState(layer, static_cast<uint32_t>(i), record.data()),
              kStatusOk);
  }
  ASSERT_EQ(p.journal.FlushRecord(), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().size, 3u);
  // The test does the removal itself, after the record has taken the stickers' data.
  list.clear();
  p.journal.Step(1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], PlacementOf(b));
  p.journal.Step(0);
  EXPECT_TRUE(list.empty());
  p.journal.Step(1);
  // Changed: the values before, exchanged each way.
  const auto moved = StickerRecord(200);
  // Gets the values from before the change; the undo then keeps the changed ones for the redo.
  ASSERT_EQ(p.canvas.UndoRecordSticker29(layer, 1, b.data()), kStatusOk);
  list[1] = PlacementOf(moved);
  p.journal.Step(1);
  EXPECT_EQ(list[1], PlacementOf(b));
  p.journal.Step(0);
  EXPECT_EQ(list[1], PlacementOf(moved));
  // Reordered: a record of its own with the second index.
  ASSERT_EQ(p.canvas.UndoRecordSticker30(layer, 0, 2, a.data()), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().type, kUndoStickerReordered);
  EXPECT_EQ(p.journal.GetHeader().size, 1u);
  list = {PlacementOf(moved), PlacementOf(c), PlacementOf(a)};
  p.journal.Step(1);
  EXPECT_EQ(list[0], PlacementOf(a));
  EXPECT_EQ(list[2], PlacementOf(c));
  p.journal.Step(0);
  EXPECT_EQ(list[2], PlacementOf(a));
  EXPECT_GT(peers.renders, 0);
}

TEST(UndoPeerRecords, UndoWhileTextIsEditedOnlyEndsTheEditing) {
  StickerLayers content;
  // No peers are needed here, only the content host that answers whether text is being edited.
  ScopedPeers scoped(nullptr, &content);
  Painting p(30, 30, "pp");
  p.Paint(0)->SetFresh(0);
  ASSERT_EQ(p.Stroke(0, {0, 0, 8, 8}, Cell(0xFF00FF00u)), kStatusOk);
  const auto stroked = p.State();
  ASSERT_EQ(p.Layers().ReplaceLayerType(1, kLayerText), kStatusOk);
  // The text layer is made current so that the undo finds the editing in progress.
  p.Layers().SetCurrentIndex(1);
  content.editing = true;
  const int64_t end = p.journal.GetEndOffset();
  p.journal.Step(1);
  EXPECT_EQ(content.ended, 1);
  // The first undo has ended the editing and left the journal where it was; the second one takes
  // the stroke back.
  EXPECT_EQ(p.journal.GetEndOffset(), end);
  p.journal.Step(1);
  EXPECT_NE(p.State(), stroked);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
}

TEST(UndoPeerRecords, StickerElementBytes) {
  FakePeers peers;
  StickerLayers content;
  ScopedPeers scoped(&peers, &content);
  Painting p(30, 30, "pp");
  p.Paint(0)->SetFresh(0);
  const auto a = StickerRecord(7);
  // The indices 5 and 9 are distinct so that each can be found in the file; the layer has no
  // stickers, and recording does not need them.
  ASSERT_EQ(p.canvas.UndoRecordSticker30(p.Layers().GetLayer(1), 5, 9, a.data()), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  // The element fills bytes 16 to 95: the index at 16, 72 bytes of placement at 20 to 91 and the
  // second index at 92, or 4 + 72 + 4 = 80. The other 32 bytes lie around it, 16 before and 16
  // after.
  ASSERT_EQ(bytes.size(), 32u + 80u);
  EXPECT_EQ(U32At(bytes, 0), kUndoStickerReordered);
  EXPECT_EQ(U32At(bytes, 4), 1u);
  EXPECT_EQ(U32At(bytes, 12), 1u);
  EXPECT_EQ(U32At(bytes, 16), 5u);
  EXPECT_TRUE(std::equal(bytes.begin() + 20, bytes.begin() + 92, a.begin() + 24));
  EXPECT_EQ(U32At(bytes, 92), 9u);
}

TEST(UndoPeerRecords, StencilRecordsByIdEachWay) {
  FakePeers peers;
  ScopedPeers scoped(&peers, nullptr);
  Painting p(20, 20);
  peers.stencils = {{7, {1, 2, 3}}, {9, {4, 5}}};
  // A copy, since the fake's map is changed in place below.
  const auto original = peers.stencils;
  // Changed, all stencils (0xFF001084 with null).
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001084, 0, 0, 1), 0);
  peers.stencils[7] = {9, 9, 9, 9};
  peers.stencils[9] = {8};
  const auto changed = peers.stencils;
  p.journal.Step(1);
  EXPECT_EQ(peers.stencils, original);
  p.journal.Step(0);
  EXPECT_EQ(peers.stencils, changed);
  p.journal.Step(1);
  // Removed, one stencil.
  uint32_t id = 9;
  // The address of an id limits the record to that stencil. It is sent before the erase, while the
  // stencil's bytes can still be saved.
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001085, 0, reinterpret_cast<uintptr_t>(&id), 1), 0);
  peers.stencils.erase(9);
  p.journal.Step(1);
  EXPECT_EQ(peers.stencils, original);
  p.journal.Step(0);
  EXPECT_EQ(peers.stencils.count(9), 0u);
  p.journal.Step(1);
  // Added from a record; a new one from a value.
  peers.stencils[11] = {6, 6};
  id = 11;
  // Sent after the stencil exists. Undo removes it, and the redo must bring back the same two
  // bytes.
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001086, 0, reinterpret_cast<uintptr_t>(&id), 1), 0);
  p.journal.Step(1);
  EXPECT_EQ(peers.stencils.count(11), 0u);
  p.journal.Step(0);
  EXPECT_EQ(peers.stencils[11], (std::vector<uint8_t>{6, 6}));
  id = 12;
  peers.stencils[12] = {42};
  // Here the id's address is in the first argument and the second carries a plain value. The value
  // is kept in the header, and the redo builds the stencil from it.
  EXPECT_EQ(p.journal.HandleEngineMessage(0xFF001087, reinterpret_cast<uintptr_t>(&id), 42, 1), 0);
  EXPECT_EQ(p.journal.GetHeader().p1, 42u);
  p.journal.Step(1);
  EXPECT_EQ(peers.stencils.count(12), 0u);
  p.journal.Step(0);
  EXPECT_EQ(peers.stencils[12], (std::vector<uint8_t>{42}));
  EXPECT_GT(peers.stencilNotices, 0);
}

TEST(UndoPeerRecords, SymmetrySettingsExchange) {
  FakePeers peers;
  ScopedPeers scoped(&peers, nullptr);
  Painting p(20, 20);
  const auto before = peers.symmetry;
  // Recorded before the settings are overwritten; the undo must save the 0xEE bytes in exchange,
  // or the redo would have nothing to restore.
  ASSERT_EQ(p.journal.RecordSymmetryState(), kStatusOk);
  peers.symmetry.fill(0xEE);
  p.journal.Step(1);
  EXPECT_EQ(peers.symmetry, before);
  p.journal.Step(0);
  EXPECT_EQ(peers.symmetry[5], 0xEE);
}

TEST(UndoPeerRecords, AdjustmentsAndDialogMessages) {
  FakePeers peers;
  ScopedPeers scoped(&peers, nullptr);
  Painting p(20, 20, "pp");
  p.Fill(1, {0, 0, 20, 20}, Cell(0xFF102030u, 4));
  const auto before = p.State();
  uint8_t block[kUndoAdjustmentBlockSize] = {0x55};
  // The layer is recorded with its adjustment block before the adjustment changes the cells.
  ASSERT_EQ(p.journal.RecordLayer(1, block, nullptr), kStatusOk);
  ASSERT_EQ(peers.ApplyAdjustment(p.Layers().GetLayer(1), block, {20, 20}, 1), kStatusOk);
  const auto after = p.State();
  p.journal.Step(1);
  EXPECT_EQ(p.State(), before);
  p.journal.Step(0);
  EXPECT_EQ(p.State(), after);
  // Every layer.
  ASSERT_EQ(p.journal.RecordAllLayers(block, nullptr), kStatusOk);
  // Only layer 0 is adjusted although all layers were recorded, so the undo must also leave layer
  // 1 as it was.
  ASSERT_EQ(peers.ApplyAdjustment(p.Layers().GetLayer(0), block, {20, 20}, 0), kStatusOk);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), after);
  // A dialog's message is replayed only when the dialogs registered it.
  const uint8_t params[3] = {1, 2, 3};
  // Undo brings the cells back for both messages. On redo only the first is sent again, with its
  // three parameter bytes, as the checks after the loop show.
  for (const uint32_t message : {FakePeers::kReplayable, 0xFF000003u}) {
    ASSERT_EQ(p.journal.RecordLayerAdjustment(1, p.Layers().GetLayer(1), message, params, 3),
              kStatusOk);
    p.Fill(1, {0, 0, 5, 5}, Cell(0xFFFFFFFFu, 1));
    p.journal.Step(1);
    EXPECT_EQ(p.State(), after);
    p.journal.Step(0);
  }
  ASSERT_EQ(peers.replayed, (std::vector<uint32_t>{FakePeers::kReplayable}));
  EXPECT_EQ(peers.replayedBlock, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(UndoPeerRecords, AnAdjustmentIsRecordedOnlyForTheLayerItsIndexNames) {
  FakePeers peers;
  ScopedPeers scoped(&peers, nullptr);
  Painting p(20, 20, "pp");
  p.Fill(1, {0, 0, 20, 20}, Cell(0xFF405060u, 3));
  const uint8_t params[3] = {7, 8, 9};
  ASSERT_EQ(p.journal.RecordLayerAdjustment(1, p.Layers().GetLayer(1), 0xFF000003u, params, 3),
            kStatusOk);
  // The header of one valid record, kept so that the refused calls below can be shown to leave it
  // unchanged.
  const UndoRecordHeader recorded = p.journal.GetHeader();
  EXPECT_EQ(recorded.type, kUndoLayerMessage);
  EXPECT_EQ(recorded.p1, 1u);
  EXPECT_EQ(recorded.p2, static_cast<uint32_t>(p.Layers().GetLayer(1)->GetType()));
  struct Case {
    const char* what;
    int32_t index;
    CLayerBase* layer;
    const void* block;
    uint32_t length;
    gCStatus want;
  };
  // The layer must be the one found at the index. A mismatch, a null layer or a length without a
  // block is an error, while an index with no layer returns success; none of them writes a record.
  const Case cases[] = {
      {"another layer than the index names", 1, p.Layers().GetLayer(0), params, 3,
       kStatusBadParameter},
      {"no layer", 1, nullptr, params, 3, kStatusBadParameter},
      {"a length without a block", 1, p.Layers().GetLayer(1), nullptr, 3, kStatusBadParameter},
      {"an index with no layer", 9, p.Layers().GetLayer(1), params, 3, kStatusOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.journal.RecordLayerAdjustment(c.index, c.layer, 0xFF000003u, c.block, c.length),
              c.want)
        << c.what;
    EXPECT_EQ(p.journal.GetHeader(), recorded) << c.what << ": nothing more is recorded";
  }
  // The one record brings back the cells the layer had when it was made.
  const auto kept = p.State();
  // Overwrites the recorded cells so that the undo has something to restore; an extra record from
  // the cases above would be undone first.
  p.Fill(1, {0, 0, 20, 20}, Cell(0xFFFFFFFFu, 1));
  p.journal.Step(1);
  EXPECT_EQ(p.State(), kept);
}

TEST(UndoPeerRecords, ThePaperIsExchangedThroughItsOwnSideFileOnly) {
  Painting p(20, 20);
  PaperSettings paper;
  // The last argument chooses the direction: 0 reads the settings into `paper`, 1 writes them
  // back.
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 0), kStatusOk);
  const uint32_t before = paper.colour;
  ASSERT_EQ(p.journal.RecordPaperChange(0), kStatusOk);
  paper.colour = 0xFF102030u;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  p.journal.Step(1);
  EXPECT_EQ(p.Layers().GetPaperColour(), before);
  p.journal.Step(0);
  EXPECT_EQ(p.Layers().GetPaperColour(), 0xFF102030u);
  // A record naming any other file leaves that file alone.
  const std::string outside = p.Scratch() + "-outside.bin";
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // undo runs.
  std::ofstream(outside) << "untouched";
  ASSERT_EQ(p.journal.BeginRecord(kUndoCanvasImage, 0, 0), kStatusOk);
  gCString path;
  ASSERT_EQ(path.AssignUtf8(outside.c_str()), kStatusOk);
  // Builds the record by hand, a number followed by a path, so that it names a file the journal
  // did not make for the paper.
  ASSERT_EQ(p.journal.GetRecordStream()->WriteInt32(0), kStatusOk);
  ASSERT_EQ(p.journal.GetRecordStream()->WriteString(path, 1), kStatusOk);
  ASSERT_EQ(p.journal.EndRecord(), kStatusOk);
  p.journal.Step(1);
  std::ifstream in(outside);
  std::string text;
  in >> text;
  // Neither the file nor the paper colour may change when this record is undone.
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(p.Layers().GetPaperColour(), 0xFF102030u);
}

}  // namespace
}  // namespace undotest
