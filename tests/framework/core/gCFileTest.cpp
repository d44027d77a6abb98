// The file stream: access modes, closed-stream answers, failures of close and truncate,
// buffered writes, and 64-bit lengths and positions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"

namespace {

uint64_t SizeOnDisk(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : UINT64_MAX;
}

class gCFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Ok());
    HeadlessMessageBoxes().Clear();
  }
  void TearDown() override { HeadlessMessageBoxes().Clear(); }
  std::string File(const char* name) { return folder_.File(name); }

  TempFolder folder_;
};

TEST_F(gCFileTest, UpdateModeCreatesAMissingFileAndNeverEmptiesOne) {
  const std::string name = File("update.bin");
  const gCFRef path = PathOf(name);
  {
    gCFile file;
    EXPECT_EQ(file.OpenExisting(&path, FileAccessMode::kUpdate), 14u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
    EXPECT_EQ(file.GetLength(), 0);
    ASSERT_EQ(file.WriteBytes("abcd", 4), 0u);
  }
  EXPECT_EQ(ReadFileBytes(name), (Bytes{'a', 'b', 'c', 'd'}));

  // Opening again for update keeps the content, writes over it in place and reads after writes.
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
  EXPECT_EQ(file.GetLength(), 4);
  ASSERT_EQ(file.Seek(1), 0u);
  ASSERT_EQ(file.WriteUInt8('X'), 0u);
  uint8_t next = 0;
  EXPECT_EQ(file.ReadUInt8(&next), 0u);
  EXPECT_EQ(next, 'c');
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(ReadFileBytes(name), (Bytes{'a', 'X', 'c', 'd'}));

  // A file that exists but cannot be opened for update is a failure, never replaced.
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  if (::access(name.c_str(), W_OK) != 0) {  // a privileged user may write anyway
    EXPECT_EQ(file.Open(&path, FileAccessMode::kUpdate), 14u);
    EXPECT_EQ(ReadFileBytes(name), (Bytes{'a', 'X', 'c', 'd'}));
  }
}

TEST_F(gCFileTest, ModesReadWriteAndAppend) {
  const std::string name = File("modes.bin");
  const gCFRef path = PathOf(name);
  WriteFileBytes(name, {1, 2, 3});
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kRead), 0u);
  uint8_t b = 0;
  EXPECT_EQ(file.ReadUInt8(&b), 0u);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(file.WriteUInt8(9), 16u);  // read only
  EXPECT_EQ(file.Flush(), 0u);

  ASSERT_EQ(file.Open(&path, FileAccessMode::kAppend), 0u);
  ASSERT_EQ(file.Seek(0), 0u);
  ASSERT_EQ(file.WriteUInt8(4), 0u);  // appends whatever the position
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(ReadFileBytes(name), (Bytes{1, 2, 3, 4}));

  ASSERT_EQ(file.Open(&path, FileAccessMode::kWrite), 0u);
  EXPECT_EQ(file.GetLength(), 0);
  ASSERT_EQ(file.WriteUInt8(7), 0u);
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(ReadFileBytes(name), (Bytes{7}));

  gCString kept;
  file.GetPathString(&kept);
  EXPECT_EQ(Units(kept), Units(Text(name)));
}

TEST_F(gCFileTest, OpenRefusesBadPathsModesAndFolders) {
  const gCFRef path = PathOf(File("x.bin"));
  const gCFRef empty;
  const gCFRef folder = PathOf(folder_.Path());
  gCFile file;
  EXPECT_EQ(file.Open(nullptr, 1u), 6u);
  EXPECT_EQ(file.Open(&empty, 1u), 6u);
  EXPECT_EQ(file.Open(&folder, FileAccessMode::kRead), 14u);
  EXPECT_EQ(file.Open(&path, FileAccessMode::kRead), 14u);  // missing
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());

  EXPECT_EQ(file.OpenExisting(&path, 4u), 6u);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(file.Open(&path, 4u), 6u);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Error.");
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text,
            u"Bad parameter has been passed.\nUnknown Access state passed to gCFile.");
  EXPECT_FALSE(file.IsOpen());
}

// Opening a pipe for reading waits for a writer, and every read and write of one waits for
// the other side: a pipe chosen as a file is refused at once, in every mode.
TEST_F(gCFileTest, PipesAreRefusedWithoutWaiting) {
  const std::string name = File("pipe");
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  const gCFRef path = PathOf(name);
  gCFile file;
  for (uint32_t mode : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(file.Open(&path, mode), 14u);
    EXPECT_EQ(file.OpenExisting(&path, mode), 14u);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(gCFileTest, ClosedFileAnswers) {
  gCFile file(7);
  EXPECT_EQ(file.GetOption(), 7u);
  EXPECT_EQ(file.GetKind(), StreamKind::kFile);
  int32_t v = 0;
  gCString text;
  uint64_t position = 0;
  EXPECT_EQ(file.IsEOF(), 1u);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.GetLength(), 0);
  EXPECT_EQ(file.SetLength(10), 6u);
  EXPECT_EQ(file.WriteRaw("a", 1), 6u);
  EXPECT_EQ(file.Close(), 0u);
  EXPECT_EQ(file.SeekToEnd(), 17u);
  EXPECT_EQ(file.ReadInt32(&v), 17u);
  EXPECT_EQ(file.ReadBytes(&v, 0), 17u);
  EXPECT_EQ(file.WriteInt32(1), 17u);
  EXPECT_EQ(file.WriteBytes("a", 0), 17u);
  EXPECT_EQ(file.Seek(0), 17u);
  EXPECT_EQ(file.GetPosition(&position), 17u);
  EXPECT_EQ(file.ReadString(&text), 17u);
  EXPECT_EQ(file.ReadLine(&text), 17u);
  EXPECT_EQ(file.ReadAnsiText(&text), 17u);
  EXPECT_EQ(file.WriteString(Text("a"), 1), 17u);
  EXPECT_EQ(file.Rewind(), 17u);
}

// Writes wait in a buffer and reach the file on request or at the close; the stream still
// counts them in its length.
TEST_F(gCFileTest, WritesAreBufferedUntilFlushOrClose) {
  const std::string name = File("buffered.bin");
  const gCFRef path = PathOf(name);
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kWrite), 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(file.WriteInt32(i), 0u);
  EXPECT_EQ(SizeOnDisk(name), 0u);
  EXPECT_EQ(file.GetLength(), 400);
  EXPECT_EQ(file.IsEOF(), 1u);
  ASSERT_EQ(file.Flush(), 0u);
  EXPECT_EQ(SizeOnDisk(name), 400u);
  ASSERT_EQ(file.WriteInt32(100), 0u);
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(SizeOnDisk(name), 404u);
}

// A close whose buffered data cannot be written reports 15 and lets the handle go.
TEST_F(gCFileTest, FailedCloseDropsTheHandle) {
  const gCFRef full(Text("/dev/full"));
  gCFile file;
  if (file.Open(&full, FileAccessMode::kWrite) != 0) GTEST_SKIP() << "no /dev/full here";
  ASSERT_EQ(file.WriteInt32(1), 0u);
  EXPECT_EQ(file.Close(), 15u);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Close(), 0u);

  ASSERT_EQ(file.Open(&full, FileAccessMode::kWrite), 0u);
  ASSERT_EQ(file.WriteInt32(1), 0u);
  EXPECT_EQ(file.Flush(), 16u);
}

// Moving the position writes out what is buffered first. When the system refuses those bytes
// they are gone, whichever call happened to push them, so the save must not end in success.
TEST_F(gCFileTest, BufferedBytesLostInAMoveAreReportedUntilTheClose) {
  const gCFRef full(Text("/dev/full"));
  struct Case {
    const char* move;
    gCStatus (*run)(gCFile&);
    gCStatus status;
  };
  const Case cases[] = {
      {"read",
       [](gCFile& f) {
         unsigned char b[4];
         uint64_t got = 0;
         return f.ReadCounted(b, 4, &got);
       },
       16},
      {"seek", [](gCFile& f) { return f.Seek(0); }, 16},
      {"rewind", [](gCFile& f) { return f.Rewind(); }, 16},
      {"seek to end", [](gCFile& f) { return f.SeekToEnd(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    gCFile file;
    if (file.Open(&full, FileAccessMode::kUpdate) != 0) GTEST_SKIP() << "no /dev/full here";
    ASSERT_EQ(file.WriteInt32(1), 0u);
    EXPECT_EQ(c.run(file), c.status);
    EXPECT_EQ(file.Flush(), 16u);
    EXPECT_EQ(file.Flush(), 16u);
    EXPECT_EQ(file.Close(), 15u);
    // A new open starts clean.
    ASSERT_EQ(file.Open(&full, FileAccessMode::kUpdate), 0u);
    EXPECT_EQ(file.Close(), 0u);
  }
}

TEST_F(gCFileTest, SetLengthCutsExtendsAndReportsFailure) {
  const std::string name = File("length.bin");
  const gCFRef path = PathOf(name);
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
  ASSERT_EQ(file.WriteBytes("abcdef", 6), 0u);
  ASSERT_EQ(file.SetLength(3), 0u);
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.GetLength(), 3);
  ASSERT_EQ(file.SetLength(5), 0u);
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(ReadFileBytes(name), (Bytes{'a', 'b', 'c', 0, 0}));

  // A file open for reading cannot change its size: the failure is reported, not ignored.
  ASSERT_EQ(file.Open(&path, FileAccessMode::kRead), 0u);
  EXPECT_EQ(file.SetLength(1), 16u);
  EXPECT_EQ(file.GetLength(), 5);
}

// Past 4 GiB positions and lengths stay exact. The file is sparse, so it costs no disk.
TEST_F(gCFileTest, SparseFileBeyondFourGigabytes) {
  const std::string name = File("sparse.bin");
  const gCFRef path = PathOf(name);
  const uint64_t big = (UINT64_C(5) << 30) + 3;
  gCFile file;
  ASSERT_EQ(file.Open(&path, FileAccessMode::kUpdate), 0u);
  if (file.SetLength(big) != 0) GTEST_SKIP() << "the temporary folder cannot hold a 5 GiB file";
  EXPECT_EQ(file.GetLength(), static_cast<int64_t>(big));
  const uint64_t at = (UINT64_C(9) << 29) + 1;  // 4.5 GiB
  ASSERT_EQ(file.Seek(at), 0u);
  ASSERT_EQ(file.WriteUInt32(0xA1B2C3D4u), 0u);
  uint64_t position = 0;
  EXPECT_EQ(file.GetPosition(&position), 0u);
  EXPECT_EQ(position, at + 4);
  uint32_t low = 0;
  EXPECT_EQ(file.GetPosition32(&low), 0u);
  EXPECT_EQ(low, static_cast<uint32_t>(at + 4));
  ASSERT_EQ(file.Seek(at), 0u);
  uint32_t value = 0;
  EXPECT_EQ(file.ReadUInt32(&value), 0u);
  EXPECT_EQ(value, 0xA1B2C3D4u);
  EXPECT_EQ(file.SeekToEnd(), 0u);
  EXPECT_EQ(file.Tell(), static_cast<int64_t>(big));
  EXPECT_EQ(file.IsEOF(), 1u);
  ASSERT_EQ(file.Seek(big - 1), 0u);
  EXPECT_EQ(file.IsEOF(), 0u);
  EXPECT_EQ(file.ReadUInt32(&value), 16u);
  ASSERT_EQ(file.Close(), 0u);
  EXPECT_EQ(SizeOnDisk(name), big);
}

TEST_F(gCFileTest, CopyFromAFileInPieces) {
  const std::string source = File("source.bin");
  Bytes bytes(40000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WriteFileBytes(source, bytes);
  const gCFRef sourcePath = PathOf(source);
  const gCFRef targetPath = PathOf(File("target.bin"));
  gCFile in, out;
  ASSERT_EQ(in.Open(&sourcePath, FileAccessMode::kRead), 0u);
  ASSERT_EQ(out.Open(&targetPath, FileAccessMode::kWrite), 0u);
  ASSERT_EQ(out.CopyFrom(&in, 5, 39990), 0u);
  ASSERT_EQ(out.Close(), 0u);
  EXPECT_EQ(ReadFileBytes(File("target.bin")), Bytes(bytes.begin() + 5, bytes.end() - 5));
}

}  // namespace

namespace {

// A line read from a stream with a line limit: one of the limit's length is read whole, one
// past it is refused whether it ends inside the block that passes the limit or goes on beyond
// it, in the file's reader and in the memory stream's.
TEST_F(gCFileTest, ALineLongerThanTheLimitIsRefused) {
  constexpr int64_t kLimit = 5000;
  struct Case {
    int64_t length;
    gCStatus status;
  };
  const Case cases[] = {
      {kLimit, kStatusOk}, {kLimit + 1, kStatusNoMemory}, {4 * kLimit, kStatusNoMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    gCString line;
    ASSERT_EQ(line.AssignN(std::u16string(static_cast<size_t>(c.length), u'z').data(), c.length),
              0u);
    const std::string name = File("line.txt");
    const gCFRef path = PathOf(name);
    {
      gCFile out;
      ASSERT_EQ(out.Open(&path, FileAccessMode::kWrite), 0u);
      ASSERT_EQ(out.WriteString(line, 1), 0u);
      ASSERT_EQ(out.WriteString(Text("after"), 1), 0u);
      ASSERT_EQ(out.Close(), 0u);
    }
    gCFile file;
    ASSERT_EQ(file.OpenExisting(&path, FileAccessMode::kRead), 0u);
    file.SetLineLimit(kLimit);
    gCString text;
    EXPECT_EQ(file.ReadLine(&text), c.status);
    if (c.status == kStatusOk) {
      EXPECT_EQ(text.GetLength(), kLimit);
      EXPECT_EQ(file.ReadLine(&text), 0u);
      EXPECT_EQ(Units(text), u"after");
    }
    gCMemFile memory;
    ASSERT_EQ(memory.WriteString(line, 1), 0u);
    ASSERT_EQ(memory.Rewind(), 0u);
    // The memory stream's line keeps its line end, which counts.
    memory.SetLineLimit(kLimit + 1);
    EXPECT_EQ(memory.ReadLine(&text), c.status);
  }
}

}  // namespace
