// The memory stream: growth, zeroed gaps, wrapped blocks, text forms, copying and exhaustion.
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace {

TEST(gCMemFile, GrowsTwoThousandBytesBeyondNeed) {
  gCMemFile stream;
  EXPECT_EQ(stream.GetKind(), StreamKind::kMemory);
  ASSERT_EQ(stream.GetBlock()->GetSize(), 2048u);
  Bytes bytes(3000, 0xAB);
  ASSERT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(stream.GetBlock()->GetSize(), 5048u);
  EXPECT_EQ(stream.GetSize(), 3000);
  EXPECT_EQ(stream.Tell(), 3000);

  // A length that reaches the block's size always grows it, and its last byte is zero.
  gCMemFile exact;
  std::fill(exact.GetData(), exact.GetData() + 2048, 0xCD);
  Bytes block(2048, 0x11);
  ASSERT_EQ(exact.WriteBytes(block.data(), block.size()), 0u);
  EXPECT_EQ(exact.GetBlock()->GetSize(), 4096u);
  EXPECT_EQ(exact.GetData()[4095], 0);
}

// Beyond the first steps the block grows by half again, so a long text written in small pieces
// is copied a few times, not once for every 2048 bytes.
TEST(gCMemFile, LongWritesGrowTheBlockGeometrically) {
  gCMemFile stream;
  Bytes piece(100);
  int32_t growths = 0;
  uint64_t size = stream.GetBlock()->GetSize();
  for (int i = 0; i < 10000; ++i) {
    std::fill(piece.begin(), piece.end(), static_cast<uint8_t>(i));
    ASSERT_EQ(stream.WriteBytes(piece.data(), piece.size()), 0u);
    if (stream.GetBlock()->GetSize() != size) {
      EXPECT_GE(stream.GetBlock()->GetSize(), size + size / 2);
      size = stream.GetBlock()->GetSize();
      ++growths;
    }
  }
  EXPECT_LE(growths, 20);  // 2048 bytes at a time would take some 490
  ASSERT_EQ(stream.GetSize(), 1000000);
  for (int i = 0; i < 10000; i += 997) EXPECT_EQ(stream.GetData()[i * 100 + 99], i & 255) << i;

  // One large write still gets 2048 bytes beyond need when that is more than half again.
  gCMemFile large;
  Bytes block(100000, 7);
  ASSERT_EQ(large.WriteBytes(block.data(), block.size()), 0u);
  EXPECT_EQ(large.GetBlock()->GetSize(), 102048u);
}

// Bytes that a seek or growth brings into the data are zeros, never what the block held.
TEST(gCMemFile, GapsAreZeroed) {
  gCMemFile stream;
  std::fill(stream.GetData(), stream.GetData() + 2048, 0xEE);
  ASSERT_EQ(stream.Seek(10), 0u);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.Tell(), 10);
  EXPECT_EQ(stream.Seek(static_cast<uint64_t>(-1)), 6u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stream.GetData()[i], 0) << i;

  Bytes junk(100, 0x77);
  ASSERT_EQ(stream.Seek(0), 0u);
  ASSERT_EQ(stream.WriteBytes(junk.data(), junk.size()), 0u);
  ASSERT_EQ(stream.SetLength(20), 0u);  // shrink: the old bytes stay in the block
  ASSERT_EQ(stream.Grow(30), 0u);
  EXPECT_EQ(stream.GetSize(), 50);
  for (int i = 20; i < 50; ++i) EXPECT_EQ(stream.GetData()[i], 0) << i;
  ASSERT_EQ(stream.SetLength(60), 0u);
  EXPECT_EQ(stream.Tell(), 60);
  for (int i = 50; i < 60; ++i) EXPECT_EQ(stream.GetData()[i], 0) << i;
  EXPECT_EQ(stream.GetData()[19], 0x77);
}

// Lengthened a little at a time, the block moves a few times, not at every call; cut and
// lengthened again, it stays where it is, and what the cut left behind reads as zeros.
TEST(gCMemFile, SetLengthGrowsTheBlockAsWritingDoes) {
  gCMemFile stream;
  int moves = 0;
  const unsigned char* where = stream.GetData();
  for (uint64_t i = 1; i <= 2000; ++i) {
    ASSERT_EQ(stream.SetLength(i * 4096), 0u);
    if (stream.GetData() != where) ++moves;
    where = stream.GetData();
  }
  EXPECT_EQ(stream.GetSize(), int64_t{2000 * 4096});
  EXPECT_LT(moves, 40);
  std::fill(stream.GetData(), stream.GetData() + 8192, 0x55);
  const uint64_t block = stream.GetBlock()->GetSize();
  for (int round = 0; round < 100; ++round) {
    ASSERT_EQ(stream.SetLength(100), 0u);
    ASSERT_EQ(stream.SetLength(8192), 0u);
  }
  EXPECT_EQ(stream.GetData(), where);
  EXPECT_EQ(stream.GetBlock()->GetSize(), block);
  EXPECT_EQ(stream.GetData()[99], 0x55);
  for (int i = 100; i < 8192; ++i) ASSERT_EQ(stream.GetData()[i], 0) << i;
  EXPECT_EQ(stream.Tell(), 8192);
}

TEST(gCMemFile, WrappedBlock) {
  CMemBlock block;
  ASSERT_EQ(block.SetSize(100, 1), 1u);
  for (int i = 0; i < 100; ++i) block.GetData()[i] = static_cast<unsigned char>(i);
  gCMemFile stream(&block);
  EXPECT_EQ(stream.GetKind(), StreamKind::kWrappedMemory);
  EXPECT_EQ(stream.GetSize(), 100);
  ASSERT_EQ(stream.Seek(96), 0u);
  unsigned char eight[8] = {};
  EXPECT_EQ(stream.ReadBytes(eight, 8), 16u);  // not all there: nothing read
  EXPECT_EQ(stream.Tell(), 96);
  uint64_t got = 0;
  EXPECT_EQ(stream.ReadCounted(eight, 8, &got), 0u);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(eight[3], 99);
  EXPECT_EQ(stream.Tell(), 100);
  EXPECT_EQ(stream.ReadBytes(eight, 1), 16u);

  // A caller that shrinks its block shrinks the data.
  ASSERT_EQ(block.SetSize(50, 0), 1u);
  EXPECT_EQ(stream.GetSize(), 50);
  EXPECT_EQ(stream.IsEOF(), 1u);
}

TEST(gCMemFile, BlockThatCannotGrow) {
  unsigned char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gCOSMemBlock block(memory, sizeof memory);
  gCMemFile stream(&block);
  ASSERT_EQ(stream.Seek(6), 0u);
  EXPECT_EQ(stream.WriteUInt32(0), 5u);
  EXPECT_EQ(stream.Tell(), 6);
  EXPECT_EQ(stream.GetSize(), 8);
  EXPECT_EQ(stream.WriteUInt16(0x0A0B), 0u);
  EXPECT_EQ(memory[7], 0x0A);
  EXPECT_EQ(stream.Seek(9), 5u);
}

// The UTF-16 readers never read the half unit at the end of an odd-sized block.
TEST(gCMemFile, OddSizedBlockStopsAtItsEnd) {
  unsigned char memory[5] = {'a', 0, 'b', 0, 'c'};
  gCOSMemBlock block(memory, sizeof memory);
  gCMemFile stream(&block);
  gCString text;
  ASSERT_EQ(stream.ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"ab");
  EXPECT_EQ(stream.Tell(), 5);
  EXPECT_EQ(stream.ReadString(&text), 16u);
  ASSERT_EQ(stream.Rewind(), 0u);
  ASSERT_EQ(stream.ReadLine(&text), 0u);
  EXPECT_TRUE(Units(text) == u"ab");
  EXPECT_EQ(stream.Tell(), 5);
}

TEST(gCMemFile, StringsAndAnsiText) {
  gCMemFile stream;
  ASSERT_EQ(stream.WriteString(Text("ab"), 1), 0u);
  EXPECT_EQ(stream.GetSize(), 10);
  ASSERT_EQ(stream.WriteString(Text("cd"), 0), 0u);
  ASSERT_EQ(stream.WriteAnsiText(Text16(u"x\u00E9"), 1), 0u);
  ASSERT_EQ(stream.WriteAnsiText(Text("tail"), 0), 0u);
  ASSERT_EQ(stream.Rewind(), 0u);

  gCString text;
  ASSERT_EQ(stream.ReadString(&text), 0u);  // as it stands, with its CR LF
  EXPECT_TRUE(Units(text) == u"ab\r\n");
  EXPECT_EQ(stream.Tell(), 10);
  ASSERT_EQ(stream.ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"cd");
  ASSERT_EQ(stream.ReadAnsiText(&text), 0u);  // a closing pair becomes one LF
  EXPECT_TRUE(Units(text) == u"x\u00E9\n");
  ASSERT_EQ(stream.ReadAnsiText(&text), 0u);
  EXPECT_TRUE(Units(text) == u"tail");
  EXPECT_EQ(stream.IsEOF(), 1u);
  EXPECT_EQ(stream.ReadAnsiText(&text), 16u);

  // A text without its NUL ends at the data's end.
  unsigned char memory[4] = {'h', 0, 'i', 0};
  gCOSMemBlock block(memory, sizeof memory);
  gCMemFile wrapped(&block);
  ASSERT_EQ(wrapped.ReadString(&text), 0u);
  EXPECT_TRUE(Units(text) == u"hi");
  EXPECT_EQ(wrapped.Tell(), 4);
}

TEST(gCMemFile, CopyToReplacesTheTarget) {
  gCMemFile source, target;
  ASSERT_EQ(source.WriteBytes("0123456789", 10), 0u);
  ASSERT_EQ(target.WriteBytes("old", 3), 0u);
  ASSERT_EQ(source.Seek(4), 0u);

  ASSERT_EQ(source.CopyTo(&target, 0, 0xFFFFFFFF), 0u);
  EXPECT_EQ(Bytes(target.GetData(), target.GetData() + target.GetSize()),
            Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
  EXPECT_EQ(target.Tell(), 4);

  ASSERT_EQ(source.CopyTo(&target, 1, 3), 0u);
  EXPECT_EQ(target.GetSize(), 3);
  EXPECT_EQ(target.GetData()[0], '4');
  EXPECT_EQ(target.Tell(), 0);

  ASSERT_EQ(source.CopyTo(&target, 1, 500), 0u);  // no more than there is
  EXPECT_EQ(target.GetSize(), 6);
  EXPECT_EQ(source.CopyTo(&source, 0, 1), 6u);
}

TEST(gCMemFile, ExhaustionLeavesTheStreamAsItWas) {
  gCMemFile stream;
  ASSERT_EQ(stream.WriteBytes("abc", 3), 0u);
  Bytes big(5000, 1);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(stream.WriteBytes(big.data(), big.size()), 5u);
    EXPECT_EQ(stream.Seek(9000), 5u);
    EXPECT_EQ(stream.SetLength(9000), 5u);
  }
  EXPECT_EQ(stream.GetSize(), 3);
  EXPECT_EQ(stream.Tell(), 3);
  EXPECT_EQ(stream.GetData()[2], 'c');

  // Without a block every operation says so.
  ScopedAllocFailure fail(1, true);
  gCMemFile broken;
  EXPECT_EQ(broken.GetBlock(), nullptr);
  EXPECT_EQ(broken.WriteInt32(1), 17u);
  int32_t v = 0;
  EXPECT_EQ(broken.ReadInt32(&v), 17u);
  EXPECT_EQ(broken.IsEOF(), 1u);
  EXPECT_EQ(broken.Seek(0), 0u);
  EXPECT_EQ(broken.Seek(1), 6u);
  EXPECT_EQ(broken.Grow(1), 5u);
  EXPECT_EQ(broken.SetLength(1), 5u);
}

}  // namespace
