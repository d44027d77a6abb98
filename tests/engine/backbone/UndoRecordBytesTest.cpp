/*
 * Pins down the bytes of the records that store layer moves, added layers and groups, group
 * changes and canvas resizes. Each test makes a small painting, causes one or more records and
 * compares the segment file or the journal's last header with values worked out by hand. The
 * records share a frame of four 32-bit words, type, p1, p2 and size, written before the data and
 * again after it. A change to the layout must therefore be made here too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UndoTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/manager/LayerPairRecord.h"

namespace undotest {
namespace {

TEST(UndoRecordBytes, AMoveRecordsItsIndexPairFieldByField) {
  Painting p(20, 20, "ppp");
  LayerPairRecord pair{2, 0, 0, 0};
  ASSERT_EQ(p.Layers().MoveLayer(&pair, 1), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  // The header's last word counts bytes of data here, 16 for the four fields of the pair, where
  // tile records count elements. The pair's 2 and 0 also stand in the header as p1 and p2.
  const std::vector<uint32_t> expected = {kUndoMoveLayer, 2, 0, 16, 2, 0, 0, 0,
                                          kUndoMoveLayer, 2, 0, 16};
  ASSERT_EQ(bytes.size(), expected.size() * 4);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(U32At(bytes, i * 4), expected[i]) << i;
}

TEST(UndoRecordBytes, AGroupAddedRecordsItsSixteenBytesAndAnEndMarkerNothing) {
  Painting p(20, 20, "pp");
  // An end marker succeeds but writes nothing, so the status alone does not tell whether a record
  // was made.
  ASSERT_EQ(p.journal.RecordLayerAdded(1, kLayerGroupEnd), kStatusOk);
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
  ASSERT_EQ(p.journal.RecordLayerAdded(2, kLayerGroupOpen), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  // The index 2 and the marker's kind 1 appear twice, in the header and in the 16 bytes of data.
  const std::vector<uint32_t> expected = {kUndoGroupAdded, 2, 1, 16, 2, 0, 1, 0,
                                          kUndoGroupAdded, 2, 1, 16};
  ASSERT_EQ(bytes.size(), expected.size() * 4);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(U32At(bytes, i * 4), expected[i]) << i;
  // A content layer: an element-less staged record of type 1.
  ASSERT_EQ(p.journal.RecordLayerAdded(0, -1), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().type, kUndoLayerAdded);
  // The kind goes into p2 as an unsigned word, so -1 reads as 0xFFFFFFFF.
  EXPECT_EQ(p.journal.GetHeader().p2, 0xFFFFFFFFu);
  // The group's record took 16 + 16 + 16 = 48 bytes; this one adds a header and a trailer with
  // nothing between.
  EXPECT_EQ(p.journal.GetEndOffset(), 48 + 32);
}

TEST(UndoRecordBytes, TheResizeSnapshotBeginsWithTheOldSizeAndTheRequest) {
  Painting p(23, 17, "pp");
  CanvasResizeRequest request;
  request.width = 40;
  request.height = 30;
  request.mode = 0;
  request.offset = {3, -2};
  ASSERT_EQ(p.canvas.ResizePainting(&request, 1), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  ASSERT_GT(bytes.size(), 16u + 44u);
  EXPECT_EQ(U32At(bytes, 0), kUndoResize);
  EXPECT_EQ(U32At(bytes, 12), bytes.size() - 32);  // bytes of data
  // Eleven words make the 44 bytes before the first layer chunk. The old size 23 x 17 comes first,
  // then the new 40 x 30; the offset's -2 is stored as 0xFFFFFFFE.
  const std::vector<uint32_t> head = {23, 17, 40, 30, 0, 0, 0, 3, 0xFFFFFFFEu, 0, 2};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(U32At(bytes, 16 + i * 4), head[i]) << i;
  EXPECT_EQ(U32At(bytes, 16 + 44), kUndoLayerChunkTag);  // layer 0's chunk follows
  // No selection: the snapshot ends with zero stencils and zero mask tiles.
  EXPECT_EQ(U32At(bytes, bytes.size() - 16 - 8), 0u);
  EXPECT_EQ(U32At(bytes, bytes.size() - 16 - 4), 0u);
}

TEST(UndoRecordBytes, TheResizeSnapshotKeepsAnActiveSelectionsMaskTiles) {
  Painting p(20, 20, "pp");
  CImage16* mask = p.canvas.GetSelectionMask();
  ASSERT_NE(mask, nullptr);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // The snapshot keeps one byte a pixel, the mask's upper one, so the two values are placed
      // there.
      const auto v = static_cast<uint16_t>((x < 10 ? 0xFF : 0x10) << 8);
      std::memcpy(mask->GetPixels() + y * mask->GetStride() + x * 2, &v, 2);
    }
  p.canvas.SetSelectionOn(1);
  CanvasResizeRequest request;
  request.width = 30;
  request.height = 30;
  ASSERT_EQ(p.canvas.ResizePainting(&request, 1), kStatusOk);
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  // Four tiles of 264 bytes end the data: tile (1, 1) is the last.
  const size_t last = bytes.size() - 16 - 264;
  // A mask tile is 8 bytes of column and row and 256 of pixels. The word just before the first of
  // the four is their count.
  EXPECT_EQ(U32At(bytes, last - 3 * 264 - 4), 4u);
  EXPECT_EQ(U32At(bytes, last), 1u);
  EXPECT_EQ(U32At(bytes, last + 4), 1u);
  EXPECT_EQ(bytes[last + 8], 0x10);     // pixel (16, 16), packed at width 4
  EXPECT_EQ(bytes[last + 8 + 16], 0u);  // past the clipped part: zero
  // Undo gives the selection back.
  p.canvas.SetSelectionOn(0);
  // The selection was switched off above, so the flag found on after this undo can only come from
  // the snapshot.
  p.journal.Step(1);
  EXPECT_EQ(p.canvas.GetWidth(), 20);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 1u);
  uint16_t v;
  // The mask is fetched anew, as the earlier pointer dates from before two changes of size. Two
  // bytes in is pixel (1, 0), in the half set to 0xFF.
  std::memcpy(&v, p.canvas.GetSelectionMask()->GetPixels() + 2, 2);
  EXPECT_EQ(v >> 8, 0xFF);
}

TEST(UndoRecordBytes, GroupWritersRecordOnlyWhatTheyFind) {
  Painting p(20, 20, "pepcp");
  const uint8_t block[kUndoAdjustmentBlockSize] = {};
  // Not an opening marker: nothing.
  ASSERT_EQ(p.journal.RecordLayerGroup(2, block), kStatusOk);
  EXPECT_EQ(p.journal.GetEndOffset(), 0);
  // Layer 3 is the closed group's marker. The group runs downwards from it, through paint layer 2
  // to the end marker at 1, which gives the count of 3 read below; layers 0 and 4 stay out.
  ASSERT_EQ(p.journal.RecordLayerGroup(3, block), kStatusOk);
  EXPECT_EQ(p.journal.GetHeader().type, kUndoGroup);
  EXPECT_EQ(p.journal.GetHeader().p1, 3u);
  EXPECT_EQ(p.journal.GetHeader().p2, static_cast<uint32_t>(kLayerGroupClosed));
  const auto bytes = FileBytes(SegmentPath(p.journal, 0));
  EXPECT_EQ(U32At(bytes, 16 + 84), 3u);  // the marker, the paint layer, the end marker
}

}  // namespace
}  // namespace undotest
