// Typed values, rectangles, strings and marks through both stream kinds: the bytes written, and
// the all-or-nothing rule of fixed-size reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "StreamTestSupport.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"

namespace {

// Opens one stream of either kind and hands back what it holds.
class StreamUnderTest {
 public:
  // A constructor can't use ASSERT_EQ, because that macro returns a value-less result, so a failed
  // open is recorded here and the test goes on with a stream that isn't open. Look at this
  // expectation first when a file case reports a string of later failures.
  explicit StreamUnderTest(bool file) {
    if (file) {
      file_ = std::make_unique<gCFile>();
      const gCFRef path = PathOf(folder_.File("data.bin"));
      EXPECT_EQ(file_->Open(&path, FileAccessMode::kUpdate), 0u);
    } else {
      memory_ = std::make_unique<gCMemFile>();
    }
  }
  // The constructor sets exactly one of the two pointers, so testing file_ settles the kind. The
  // cast gives both arms of the conditional a common type. The stream stays owned by this object,
  // so the pointer must not outlive it.
  gCStream* Get() { return file_ ? static_cast<gCStream*>(file_.get()) : memory_.get(); }
  Bytes Contents() {
    // The range ends at GetSize(), not at the block's size, so the spare room behind the data
    // stays out of the comparison.
    if (memory_) return Bytes(memory_->GetData(), memory_->GetData() + memory_->GetSize());
    // The bytes are read back through the path, not through the stream, so whatever the stream
    // still buffers has to reach the file first.
    EXPECT_EQ(file_->Flush(), 0u);
    return ReadFileBytes(folder_.File("data.bin"));
  }
  // Puts the bytes in place of the content and rewinds.
  void Fill(const Bytes& bytes) {
    gCStream* s = Get();
    // Cutting to zero first keeps a longer earlier content from leaving its tail behind the new
    // bytes. The write then leaves the position at the end, hence the rewind. A failed ASSERT
    // returns from Fill alone, and the calling test carries on.
    ASSERT_EQ(s->SetLength(0), 0u);
    ASSERT_EQ(s->WriteBytes(bytes.data(), bytes.size()), 0u);
    ASSERT_EQ(s->Rewind(), 0u);
  }

 private:
  // Members are destroyed in reverse order, so with the folder declared first the file stream goes
  // away before the folder that holds its file.
  TempFolder folder_;
  std::unique_ptr<gCFile> file_;
  std::unique_ptr<gCMemFile> memory_;
};

struct WriteCase {
  const char* name;
  // Returns the status of the write, so that the table loop can name the row that failed before it
  // compares bytes.
  std::function<gCStatus(gCStream*)> write;
  Bytes file;    // bytes on a file stream
  Bytes memory;  // on a memory stream, where they differ (empty: the same)
};

// The kinds differ in the text rows: a memory stream puts a terminating zero after the text, two
// bytes wide in UTF-16 and one byte in ANSI or eight-bit text, and a file gets none. An empty
// string without a line end writes nothing at all, not even that zero.
std::vector<WriteCase> WriteCases() {
  // Four different values make a swapped pair visible: the stream order is top, left, bottom,
  // right, so this rectangle is written as 2, 1, 4, 3.
  const IRect rect{1, 2, 3, 4};  // left, top, right, bottom
  const FRect frect{1.0f, 2.0f, 3.0f, 4.0f};
  const IPoint point{-1, 2};
  const FPoint fpoint{0.5f, -2.0f};
  return {
      {"Int8", [](gCStream* s) { return s->WriteInt8(-2); }, {0xFE}, {}},
      {"UInt16", [](gCStream* s) { return s->WriteUInt16(0x1234); }, {0x34, 0x12}, {}},
      {"Int32", [](gCStream* s) { return s->WriteInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}, {}},
      {"Long", [](gCStream* s) { return s->WriteLong(0x01020304); }, {4, 3, 2, 1}, {}},
      {"UInt64",
       [](gCStream* s) { return s->WriteUInt64(0x0102030405060708ull); },
       {8, 7, 6, 5, 4, 3, 2, 1},
       {}},
      {"Float", [](gCStream* s) { return s->WriteFloat(1.0f); }, {0, 0, 0x80, 0x3F}, {}},
      {"Double", [](gCStream* s) { return s->WriteDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0, 0xC0}, {}},
      {"IRectTopLeftBottomRight",
       [rect](gCStream* s) { return s->WriteIRect(&rect); },
       {2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0},
       {}},
      {"FRectTopLeftBottomRight",
       [frect](gCStream* s) { return s->WriteFRect(&frect); },
       {0, 0, 0, 0x40, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x40, 0, 0, 0x40, 0x40},
       {}},
      {"IPoint",
       [point](gCStream* s) { return s->WriteIPoint(&point); },
       {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0},
       {}},
      {"FPoint",
       [fpoint](gCStream* s) { return s->WriteFPoint(&fpoint); },
       {0, 0, 0, 0x3F, 0, 0, 0, 0xC0},
       {}},
      {"Int32x3",
       [](gCStream* s) { return s->WriteInt32x3(1, 2, 3); },
       {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},
       {}},
      {"BOM", [](gCStream* s) { return s->WriteBOM(); }, {0xFF, 0xFE}, {}},
      {"StringWithLineEnd",
       [](gCStream* s) { return s->WriteString(Text("ab"), 1); },
       {0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0},
       {0x61, 0, 0x62, 0, 0x0D, 0, 0x0A, 0, 0, 0}},
      {"StringWithoutLineEnd",
       [](gCStream* s) { return s->WriteString(Text("ab"), 0); },
       {0x61, 0, 0x62, 0},
       {0x61, 0, 0x62, 0, 0, 0}},
      {"EmptyStringWritesNothing",
       [](gCStream* s) { return s->WriteString(gCString(), 0); },
       {},
       {}},
      {"EmptyStringWithLineEnd",
       [](gCStream* s) { return s->WriteString(gCString(), 1); },
       {0x0D, 0, 0x0A, 0},
       {0x0D, 0, 0x0A, 0, 0, 0}},
      {"NonAsciiUnitsStayUtf16",
       [](gCStream* s) { return s->WriteString(Text16(u"\u20AC"), 0); },
       {0xAC, 0x20},
       {0xAC, 0x20, 0, 0}},
      {"AnsiTextIsWindows1252",
       [](gCStream* s) { return s->WriteAnsiText(Text16(u"\u00E9\u20AC"), 1); },
       {0xE9, 0x80, 0x0D, 0x0A},
       {0xE9, 0x80, 0x0D, 0x0A, 0}},
      {"StringInEightBitMode",
       [](gCStream* s) {
         // The mode is a setting of the stream. It can't reach the other rows, because the loop
         // that runs the table makes a new stream for each.
         s->SetTextMode8(1);
         return s->WriteString(Text("ab"), 1);
       },
       {0x61, 0x62, 0x0D, 0x0A},
       {0x61, 0x62, 0x0D, 0x0A, 0}},
  };
}

// The parameter is the constructor argument of StreamUnderTest: true runs a test on a file, false
// on memory.
class StreamWriteTable : public ::testing::TestWithParam<bool> {};

TEST_P(StreamWriteTable, WritesExactlyTheseBytes) {
  for (const WriteCase& c : WriteCases()) {
    StreamUnderTest stream(GetParam());
    ASSERT_EQ(c.write(stream.Get()), 0u) << c.name;
    // An empty memory column stands for "same as the file", so Int8 expects FE on both kinds,
    // while StringWithoutLineEnd expects four bytes on a file and six in memory. A row whose
    // memory output alone is empty can't be expressed this way.
    const Bytes& expected = (!GetParam() && !c.memory.empty()) ? c.memory : c.file;
    EXPECT_EQ(stream.Contents(), expected) << c.name;
  }
}

TEST_P(StreamWriteTable, TypedValuesReadBackAsWritten) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  const IRect rect{-5, 6, 70, 80};
  const FRect frect{0.25f, -1.5f, 3.0f, 1e30f};
  ASSERT_EQ(s->WriteInt8(-7), 0u);
  ASSERT_EQ(s->WriteInt16(-300), 0u);
  // This value needs more than 32 bits, so losing the upper half on either side would show.
  ASSERT_EQ(s->WriteInt64(-5000000000ll), 0u);
  ASSERT_EQ(s->WriteDouble(3.25), 0u);
  ASSERT_EQ(s->WriteIRect(&rect), 0u);
  ASSERT_EQ(s->WriteFRect(&frect), 0u);
  ASSERT_EQ(s->WriteFloat3(1.0f, 2.0f, 3.0f), 0u);
  ASSERT_EQ(s->Rewind(), 0u);

  int8_t i8 = 0;
  int16_t i16 = 0;
  int64_t i64 = 0;
  double d = 0;
  IRect r;
  FRect fr;
  float a = 0, b = 0, c = 0;
  // The reads have to follow the order of the writes, as the stream holds no type marks. Together
  // they take 1 + 2 + 8 + 8 + 16 + 16 + 12 = 63 bytes, which is why the end-of-data check below
  // holds.
  EXPECT_EQ(s->ReadInt8(&i8), 0u);
  EXPECT_EQ(s->ReadInt16(&i16), 0u);
  EXPECT_EQ(s->ReadInt64(&i64), 0u);
  EXPECT_EQ(s->ReadDouble(&d), 0u);
  EXPECT_EQ(s->ReadIRect(&r), 0u);
  EXPECT_EQ(s->ReadFRect(&fr), 0u);
  EXPECT_EQ(s->ReadFloat3(&a, &b, &c), 0u);
  EXPECT_EQ(i8, -7);
  EXPECT_EQ(i16, -300);
  EXPECT_EQ(i64, -5000000000ll);
  EXPECT_EQ(d, 3.25);
  EXPECT_EQ(r, rect);
  EXPECT_EQ(fr, frect);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(s->IsEOF(), 1u);
}

TEST_P(StreamWriteTable, BigEndianReadsReverseTheBytes) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  // The same four bytes come twice to be read in both orders: 00 00 01 02 gives 0x00000102 from
  // the top down and 0x02010000 from the bottom up. Then 3F 80 00 00 is 1.0f and FF FE is -2,
  // which uses up the 14 bytes.
  stream.Fill({0, 0, 1, 2, 0, 0, 1, 2, 0x3F, 0x80, 0, 0, 0xFF, 0xFE});
  uint32_t big = 0, little = 0;
  float f = 0;
  int16_t i16 = 0;
  EXPECT_EQ(s->ReadUInt32BE(&big), 0u);
  EXPECT_EQ(s->ReadUInt32(&little), 0u);
  EXPECT_EQ(s->ReadFloatBE(&f), 0u);
  EXPECT_EQ(s->ReadInt16BE(&i16), 0u);
  EXPECT_EQ(big, 0x00000102u);
  EXPECT_EQ(little, 0x02010000u);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(i16, -2);
  // At the end the target stays as it was, not reversed.
  uint64_t kept = 0x1122334455667788ull;
  // Reversing the target despite the failed read would turn it into 0x8877665544332211.
  EXPECT_EQ(s->ReadUInt64BE(&kept), 16u);
  EXPECT_EQ(kept, 0x1122334455667788ull);
}

// The sizes the big-endian readers of PSD and gradient files use, each against the value its
// bytes spell from the top byte down.
TEST_P(StreamWriteTable, BigEndianReadsOfTheOtherSizes) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  stream.Fill({0xAB, 0xCD,                                      // u16
               0xFF, 0xFF, 0xFF, 0xFE,                          // i32
               0x80, 0,    0,    0,    0,    0,    0,    1,     // i64
               0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,  // f64
               0,    0,    0,    7});                           // i32, little-endian
  uint16_t u16 = 0;
  int32_t i32 = 0, little = 0;
  int64_t i64 = 0;
  double d = 0;
  EXPECT_EQ(s->ReadUInt16BE(&u16), 0u);
  EXPECT_EQ(s->ReadInt32BE(&i32), 0u);
  EXPECT_EQ(s->ReadInt64BE(&i64), 0u);
  EXPECT_EQ(s->ReadDoubleBE(&d), 0u);
  // A plain read right after the big-endian ones shows that byte order belongs to the call, not to
  // the stream: 00 00 00 07 comes out as 0x07000000.
  EXPECT_EQ(s->ReadLong(&little), 0u);
  EXPECT_EQ(u16, 0xABCD);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(i64, static_cast<int64_t>(0x8000000000000001ull));
  EXPECT_EQ(d, 3.141592653589793);
  EXPECT_EQ(little, 0x07000000);
  EXPECT_EQ(s->IsEOF(), 1u);
}

// Points and triples are their parts read in order; one cut short by the end keeps the parts
// read before it and fails with 16 at the first that does not fit.
TEST_P(StreamWriteTable, CompoundReadsTakeTheirPartsInOrder) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  stream.Fill({1, 0, 0,    0,    2, 0, 0,    0,                 // IPoint (1, 2)
               0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC1,              // FPoint (1.5, -10)
               3, 0, 0,    0,    4, 0, 0,    0,    5, 0, 0, 0,  // three i32
               9, 0, 0,    0,    8, 0});                        // an IPoint two bytes short
  IPoint ip{0, 0};
  FPoint fp{0, 0};
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(s->ReadIPoint(&ip), 0u);
  EXPECT_EQ(s->ReadFPoint(&fp), 0u);
  EXPECT_EQ(s->ReadInt32x3(&a, &b, &c), 0u);
  EXPECT_EQ(ip.x, 1);
  EXPECT_EQ(ip.y, 2);
  EXPECT_EQ(fp.x, 1.5f);
  EXPECT_EQ(fp.y, -10.0f);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(c, 5);
  IPoint cut{-1, -1};
  // Six bytes are left. The first four fill x with 9, and the remaining two are too few for y,
  // which keeps its -1.
  EXPECT_EQ(s->ReadIPoint(&cut), 16u);
  EXPECT_EQ(cut.x, 9);
  EXPECT_EQ(cut.y, -1);
  EXPECT_EQ(s->ReadIPoint(nullptr), kStatusBadParameter);
}

// A value cut short by the end is not half-read: 16, target and position unchanged. Callers
// that want the partial bytes ask for them with ReadCounted.
TEST_P(StreamWriteTable, FixedSizeReadAtTheEndLeavesTargetAndPosition) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  stream.Fill({0x01, 0x02});
  // None of the bytes in this pattern occurs in the data, so even one byte copied before the
  // failure would change the value.
  int32_t value = 0x55667788;
  EXPECT_EQ(s->ReadInt32(&value), 16u);
  EXPECT_EQ(value, 0x55667788);
  EXPECT_EQ(s->Tell(), 0);
  uint8_t block[4] = {9, 9, 9, 9};
  EXPECT_EQ(s->ReadBytes(block, 4), 16u);
  EXPECT_EQ(block[0], 9);
  EXPECT_EQ(s->Tell(), 0);

  uint64_t got = 99;
  // A short counted read is a success: the count says 2, and the block behind those two bytes
  // keeps its 9s.
  EXPECT_EQ(s->ReadCounted(block, 4, &got), 0u);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[1], 2);
  EXPECT_EQ(block[2], 9);
  // At the end the status is still 0 and the count is 0, so a loop over ReadCounted has to stop on
  // the count, not on the status.
  EXPECT_EQ(s->ReadCounted(block, 4, &got), 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s->ReadInt8(reinterpret_cast<int8_t*>(block)), 16u);
  EXPECT_EQ(s->ReadBytes(block, 0), 0u);  // nothing asked, nothing wrong
}

TEST_P(StreamWriteTable, CompoundReadsStopAtTheFirstFailure) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  // Eight bytes hold two of the four sides. Top and left are read first, so they change, and the
  // read of bottom meets the end and leaves both remaining sides at 100.
  stream.Fill({7, 0, 0, 0, 8, 0, 0, 0});
  IRect r{100, 100, 100, 100};
  EXPECT_EQ(s->ReadIRect(&r), 16u);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.bottom, 100);
  EXPECT_EQ(r.right, 100);
}

TEST_P(StreamWriteTable, PositionsAndCopies) {
  StreamUnderTest stream(GetParam());
  gCStream* s = stream.Get();
  stream.Fill({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(s->GetLength(), 6);
  EXPECT_EQ(s->SeekToEnd(), 0u);
  EXPECT_EQ(s->Tell(), 6);
  EXPECT_EQ(s->IsEOF(), 1u);
  EXPECT_EQ(s->Seek(2), 0u);
  uint32_t at32 = 0;
  EXPECT_EQ(s->GetPosition32(&at32), 0u);
  EXPECT_EQ(at32, 2u);

  // Copies from either kind clamp offset and count to the source.
  gCMemFile memory;
  // From offset 4 of six bytes there are two to take, 5 and 6, whatever larger count is asked for.
  ASSERT_EQ(memory.CopyFrom(s, 4, 100), 0u);
  EXPECT_EQ(memory.GetSize(), 2);
  EXPECT_EQ(memory.GetData()[0], 5);
  // An offset past the end leaves nothing to copy. That counts as success, and the two bytes
  // already in the target stay.
  EXPECT_EQ(memory.CopyFrom(s, 50, 10), 0u);
  EXPECT_EQ(memory.GetSize(), 2);
  // Seeking to the end makes the next copy append. Offset 1 of the two-byte source leaves one
  // byte, 6, which becomes the seventh byte of the result.
  ASSERT_EQ(s->SeekToEnd(), 0u);
  ASSERT_EQ(s->CopyFrom(&memory, 1, 0xFFFFFFFF), 0u);
  EXPECT_EQ(stream.Contents(), (Bytes{1, 2, 3, 4, 5, 6, 6}));
  EXPECT_EQ(s->CopyFrom(s, 0, 1), 6u);
  EXPECT_EQ(s->CopyFrom(nullptr, 0, 1), 6u);
}

// The generator turns the parameter into a readable suffix, so a failure shows File or Memory in
// the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, StreamWriteTable, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "File" : "Memory";
                         });

}  // namespace
