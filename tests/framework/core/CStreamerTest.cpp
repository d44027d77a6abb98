// The codec adapter: a window onto a stream that starts where the stream stood.
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "framework/core/CStreamer.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"

namespace {

// Each byte equals its own offset, so a byte read back tells where it came from. The stream is
// left at 100, which is why the tests seek before they build an adapter.
void FillHundred(gCMemFile& stream) {
  for (int i = 0; i < 100; ++i) ASSERT_EQ(stream.WriteUInt8(static_cast<uint8_t>(i)), 0u);
}

TEST(CStreamer, SeeksFromItsStartThePositionAndTheEnd) {
  gCMemFile stream;
  FillHundred(stream);
  ASSERT_EQ(stream.Seek(0), 0u);
  CStreamer atZero(&stream);
  uint64_t reported = 0;
  // Origin 2 counts from the end: 100 - 4 = 96. With a base of 0, the reported and the stream's
  // own position agree.
  ASSERT_EQ(atZero.Seek(-4, 2, &reported), 0u);
  EXPECT_EQ(reported, 96u);
  EXPECT_EQ(stream.Tell(), 96);

  ASSERT_EQ(stream.Seek(20), 0u);
  CStreamer atTwenty(&stream);
  EXPECT_EQ(atTwenty.GetBase(), 20);
  // Moving the stream behind the adapter's back shows that origin 0 goes by the stored base of 20,
  // not by where the stream stands.
  ASSERT_EQ(stream.Seek(70), 0u);
  ASSERT_EQ(atTwenty.Seek(0, 0, &reported), 0u);
  EXPECT_EQ(stream.Tell(), 20);
  EXPECT_EQ(reported, 0u);
  // Origin 1 counts from the current position: the stream goes from 20 to 25, reported as 5
  // because the base is taken off.
  ASSERT_EQ(atTwenty.Seek(5, 1, &reported), 0u);
  EXPECT_EQ(reported, 5u);
  ASSERT_EQ(atTwenty.Seek(30, 9, &reported), 0u);  // an unknown origin means the start
  EXPECT_EQ(reported, 0u);
  // Nothing before the window's start is reachable.
  EXPECT_EQ(atTwenty.Seek(-1, 0, &reported), 6u);
  // 100 - 200 lies before the base of 20. A refused seek leaves the stream where the last good one
  // put it.
  EXPECT_EQ(atTwenty.Seek(-200, 2, &reported), 6u);
  EXPECT_EQ(stream.Tell(), 20);
}

TEST(CStreamer, ReadsWhatThereIsAndWrites) {
  gCMemFile stream;
  FillHundred(stream);
  ASSERT_EQ(stream.Seek(90), 0u);
  CStreamer adapter(&stream);
  uint8_t buffer[32] = {};
  uint64_t got = 0;
  // Ten bytes remain after offset 90. A short read still succeeds, so callers must look at the
  // count.
  ASSERT_EQ(adapter.Read(buffer, sizeof buffer, &got), 0u);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(buffer[0], 90);
  ASSERT_EQ(adapter.Read(buffer, sizeof buffer, &got), 0u);
  EXPECT_EQ(got, 0u);

  uint64_t written = 0;
  ASSERT_EQ(adapter.Write("xyz", 3, &written), 0u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(stream.GetSize(), 103);
}

TEST(CStreamer, StatKeepsTheSizeAtCreation) {
  gCMemFile stream;
  FillHundred(stream);
  ASSERT_EQ(stream.Seek(40), 0u);
  CStreamer adapter(&stream);
  // The size is fixed at 100 - 40 = 60, although this write carries the stream on to 540.
  Bytes more(500, 1);
  ASSERT_EQ(adapter.Write(more.data(), more.size(), nullptr), 0u);
  uint64_t size = 0;
  ASSERT_EQ(adapter.Stat(&size), 0u);
  EXPECT_EQ(size, 60u);
}

TEST(CStreamer, SetSizeByStreamKind) {
  gCMemFile owned;
  FillHundred(owned);
  ASSERT_EQ(owned.Seek(10), 0u);
  CStreamer overOwned(&owned);
  // Sizes count from the base: 10 + 200 = 210.
  ASSERT_EQ(overOwned.SetSize(200), 0u);
  EXPECT_EQ(owned.GetSize(), 210);
  ASSERT_EQ(overOwned.SetSize(5), 0u);  // memory is never shortened
  EXPECT_EQ(owned.GetSize(), 210);

  unsigned char memory[16] = {};
  gCOSMemBlock block(memory, sizeof memory);
  gCMemFile wrapped(&block);
  CStreamer overWrapped(&wrapped);
  // A stream over a caller's block stays at 16 bytes, yet the call reports success.
  EXPECT_EQ(overWrapped.SetSize(100), 0u);
  EXPECT_EQ(wrapped.GetSize(), 16);

  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const gCFRef path = PathOf(folder.File("codec.bin"));
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
  ASSERT_EQ(file.WriteBytes("headerAB", 8), 0u);
  ASSERT_EQ(file.Seek(6), 0u);
  CStreamer overFile(&file);
  // A file, unlike memory, is cut: 6 + 1 = 7 bytes, with the position kept at 6.
  ASSERT_EQ(overFile.SetSize(1), 0u);
  EXPECT_EQ(file.GetLength(), 7);
  EXPECT_EQ(file.Tell(), 6);
  ASSERT_EQ(overFile.SetSize(10), 0u);
  EXPECT_EQ(file.GetLength(), 16);

  CStreamer none(nullptr);
  uint64_t got = 7;
  EXPECT_EQ(none.Read(memory, 4, &got), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(none.Seek(4, 0, nullptr), 0u);
}

}  // namespace
