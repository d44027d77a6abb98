// Tagged records: the bytes each writer puts down, patched sizes, string payloads, and the
// walker's reading rules on sound and damaged sequences.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "StreamTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ChunkWalker.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Tags go down low byte first, so this one is stored as 01 32 00 FF. Walk below reads the payload
// of kTagValue and enters kTagGroup; the other tags are left for the walker to skip.
constexpr uint32_t kTagValue = 0xFF003201;
constexpr uint32_t kTagOther = 0xFF003202;
constexpr uint32_t kTagUnknown = 0xFF0032FF;
constexpr uint32_t kTagGroup = 0x67727570;  // 'grup', stored "purg"
constexpr uint32_t kTagText = 0xFF003203;

// Copies the stream from its first byte to its size, wherever its position stands.
Bytes MemoryBytes(gCMemFile& stream) {
  return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// A stream of either kind, with its bytes at hand.
class RecordStream {
 public:
  // One of the two pointers is set and the other stays null; Get and Contents choose the stream
  // kind by that.
  explicit RecordStream(bool file) {
    if (!file) {
      memory_ = std::make_unique<gCMemFile>();
      return;
    }
    file_ = std::make_unique<gCFile>();
    const gCFRef path = PathOf(folder_.File("records.bin"));
    EXPECT_EQ(file_->Open(&path, FileAccessMode::kUpdate), 0u);
  }
  // The cast gives both arms of the conditional a common pointer type, since the two stream
  // classes differ.
  gCStream* Get() { return file_ ? static_cast<gCStream*>(file_.get()) : memory_.get(); }
  // The file is read back by its path, apart from the open stream, so buffered bytes must be
  // flushed first or they would be missing from the result.
  Bytes Contents() {
    if (memory_) return MemoryBytes(*memory_);
    EXPECT_EQ(file_->Flush(), 0u);
    return ReadFileBytes(folder_.File("records.bin"));
  }

 private:
  // Declared before the streams, and so destroyed after them: the file object is gone before its
  // folder object is.
  TempFolder folder_;
  std::unique_ptr<gCFile> file_;
  std::unique_ptr<gCMemFile> memory_;
};

// The parameter picks the stream kind: true for a file, false for memory.
class Records : public ::testing::TestWithParam<bool> {};

TEST(ChunkWriters, Int32RecordIsSixteenBytes) {
  gCMemFile stream;
  ASSERT_EQ(WriteChunkInt32(&stream, kTagValue, 5), 0u);
  // Layout of a record: 4 bytes of tag, 8 of size, then the payload. The size counts the payload
  // alone, here 4, so the whole record takes 12 + 4 = 16 bytes.
  EXPECT_EQ(MemoryBytes(stream),
            (Bytes{0x01, 0x32, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
}

TEST(ChunkWriters, ValueRecordsAndRefusals) {
  gCMemFile stream;
  const IPoint point{3, -4};
  const FPoint fpoint{1.0f, 2.0f};
  const float three[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_EQ(WriteChunk(&stream, kTagGroup, "xy", 2), 0u);
  ASSERT_EQ(WriteChunkUInt64(&stream, kTagValue, 7), 0u);
  ASSERT_EQ(WriteChunkIPoint(&stream, kTagValue, &point), 0u);
  ASSERT_EQ(WriteChunkFPoint(&stream, kTagValue, &fpoint), 0u);
  ASSERT_EQ(WriteChunkFloat3(&stream, kTagValue, three), 0u);
  const Bytes bytes = MemoryBytes(stream);
  ASSERT_EQ(bytes.size(), (12u + 2) + (12 + 8) + (12 + 8) + (12 + 8) + (12 + 12));
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14),
            (Bytes{'p', 'u', 'r', 'g', 2, 0, 0, 0, 0, 0, 0, 0, 'x', 'y'}));
  // Offset 50 skips the 14-byte group record, the 20-byte UInt64 record, the point's 12-byte
  // header and its 4-byte x. As -4 is 0xFFFFFFFC, its low byte FC comes first.
  EXPECT_EQ(bytes[14 + 20 + 12 + 4], 0xFC);  // y of the point: -4

  // Refused records put nothing down.
  EXPECT_EQ(WriteChunk(&stream, kTagValue, nullptr, 4), 6u);
  EXPECT_EQ(WriteChunk(&stream, kTagValue, "abcd", -1), 6u);
  EXPECT_EQ(WriteChunkIPoint(&stream, kTagValue, nullptr), 6u);
  EXPECT_EQ(WriteChunkInt32(nullptr, kTagValue, 1), 6u);
  // The comparison with the earlier copy catches a header written before the refusal as well as a
  // stray payload.
  EXPECT_EQ(MemoryBytes(stream), bytes);
}

TEST_P(Records, StringRecordSizesMatchTheirPayloads) {
  // The text is followed by CR LF, and in memory by a NUL as well. "abc" in 16-bit text takes (3 +
  // 2) * 2 = 10 bytes in a file and (3 + 2 + 1) * 2 = 12 in memory; in 8-bit text it takes 5 and
  // 6.
  struct Case {
    std::u16string text;
    bool eightBit;
    int64_t fileSize, memorySize;
  };
  const Case cases[] = {
      {u"abc", false, 10, 12},
      {u"", false, 4, 6},
      {u"abc", true, 5, 6},
      // A surrogate pair is one byte in 8-bit text: the size follows the bytes written.
      {u"a\U0001F600", true, 4, 5},
  };
  for (const Case& c : cases) {
    RecordStream stream(GetParam());
    stream.Get()->SetTextMode8(c.eightBit);
    ASSERT_EQ(WriteChunkString(stream.Get(), kTagText, Text16(c.text)), 0u);
    const Bytes bytes = stream.Contents();
    ASSERT_GE(bytes.size(), 12u);
    int64_t size = 0;
    // The size field follows the 4-byte tag, so it starts at an offset not aligned for 64 bits;
    // memcpy reads it without an unaligned access.
    std::memcpy(&size, bytes.data() + 4, 8);
    EXPECT_EQ(size, GetParam() ? c.fileSize : c.memorySize);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()) - 12, size);
  }
}

// The whole payload comes back, less exactly the CR LF and NUL the writer added: a text that
// itself holds or ends in line breaks survives.
TEST_P(Records, StringRecordsReadBackWhole) {
  // The empty text leaves only what the writer added, and "ends\r\n" has a line break of its own
  // before the added one, so stripping too much would show. The accented letter and the euro sign
  // must survive 8-bit mode too.
  const std::u16string texts[] = {u"abc",      u"",      u"two\r\nlines",
                                  u"ends\r\n", u"tab\t", u"\u00E9\u20AC"};
  for (bool eightBit : {false, true}) {
    RecordStream stream(GetParam());
    gCStream* s = stream.Get();
    s->SetTextMode8(eightBit);
    for (const std::u16string& t : texts) ASSERT_EQ(WriteChunkString(s, kTagText, Text16(t)), 0u);
    ASSERT_EQ(s->Rewind(), 0u);
    for (const std::u16string& t : texts) {
      ChunkHeader header;
      ASSERT_EQ(ReadChunkHeader(s, &header), 0u);
      EXPECT_EQ(header.tag, kTagText);
      // The old content must be replaced. Without it, a read that left the target untouched would
      // pass for the empty text.
      gCString text = Text("stale");
      ASSERT_EQ(ReadChunkString(s, header.size, &text), 0u);
      EXPECT_TRUE(Units(text) == t) << "eightBit " << eightBit;
    }
    // The records together use up the stream exactly: a read that stopped short of a terminator or
    // ran past it would have upset the next header or this check.
    EXPECT_EQ(s->IsEOF(), 1u);
  }
}

// An allocation that fails while a text record is written fails the write, or the whole text
// is there: the text was once copied on the way in, and a copy that could not be made wrote an
// empty record and called it done.
TEST_P(Records, AFailedAllocationNeverWritesAShorterText) {
  std::u16string wanted;
  for (int32_t i = 0; i < 300; ++i) wanted += static_cast<char16_t>(u'a' + i % 26);
  const gCString text = Text16(wanted);
  for (bool eightBit : {false, true}) {
    int32_t failures = 0;
    // Each round makes a later allocation fail. Once nth exceeds the number of allocations a write
    // makes, the write goes through untouched. A new stream for each round keeps an earlier
    // half-written record out of the result.
    for (uint64_t nth = 1; nth <= 12; ++nth) {
      RecordStream stream(GetParam());
      gCStream* s = stream.Get();
      s->SetTextMode8(eightBit);
      gCStatus written = kStatusOk;
      {
        // The stream is set up before this scope and read back after it, so the counted
        // allocations are those of the write alone.
        ScopedAllocFailure fail(nth);
        written = WriteChunkString(s, kTagText, text);
      }
      // A reported failure is an acceptable outcome and is just counted. A write that reports
      // success must have put down all 300 letters.
      if (written != kStatusOk) {
        ++failures;
        continue;
      }
      ASSERT_EQ(s->Rewind(), 0u);
      ChunkHeader header;
      ASSERT_EQ(ReadChunkHeader(s, &header), 0u);
      gCString back;
      ASSERT_EQ(ReadChunkString(s, header.size, &back), 0u);
      EXPECT_TRUE(Units(back) == wanted) << "allocation " << nth << " eightBit " << eightBit;
    }
    EXPECT_LT(failures, 12) << "some write must get through";
  }
}

TEST_P(Records, StringPayloadPastTheEndIsDamage) {
  RecordStream stream(GetParam());
  gCStream* s = stream.Get();
  // The header promises 100 bytes, but far fewer follow. The read must answer 17 and put the
  // stream back at the payload's start, offset 12, so that a caller could still skip or give up
  // from a known place.
  ASSERT_EQ(WriteChunkHeader(s, kTagText, 100), 0u);
  ASSERT_EQ(s->WriteString(Text("short"), 1), 0u);
  ASSERT_EQ(s->Seek(kChunkHeaderSize), 0u);
  gCString text;
  EXPECT_EQ(ReadChunkString(s, 100, &text), 17u);
  EXPECT_EQ(s->Tell(), static_cast<int64_t>(kChunkHeaderSize));
}

// Containers written with a zero size and patched afterwards hold exactly their children.
TEST_P(Records, PatchedSizesEqualTheirPayloads) {
  RecordStream stream(GetParam());
  gCStream* s = stream.Get();
  ASSERT_EQ(WriteChunkInt32(s, kTagValue, 1), 0u);
  // Each open container needs its own patch record, because it keeps the place of that container's
  // size. The inner one is ended first, so its bytes are complete when the outer size is taken.
  ChunkSizePatch outer, inner;
  ASSERT_EQ(BeginChunk(s, kTagGroup, &outer), 0u);
  ASSERT_EQ(WriteChunkInt64(s, kTagValue, 2), 0u);
  ASSERT_EQ(BeginChunk(s, kTagGroup, &inner), 0u);
  ASSERT_EQ(WriteChunkString(s, kTagText, Text("inside")), 0u);
  ASSERT_EQ(EndChunk(s, inner), 0u);
  // Bytes that form no record of their own count towards the container's size too; these are the +
  // 3 in outerSize.
  ASSERT_EQ(s->WriteBytes("raw", 3), 0u);
  ASSERT_EQ(EndChunk(s, outer), 0u);
  EXPECT_EQ(s->Tell(), s->GetLength());  // writing goes on after the record
  ASSERT_EQ(WriteChunkInt32(s, kTagOther, 3), 0u);

  // "inside" has 6 letters plus CR LF, and a NUL in memory: 12 + 8 * 2 = 28 bytes in a file, 12 +
  // 9 * 2 = 30 in memory.
  const int64_t stringRecord = 12 + (6 + 2 + (GetParam() ? 0 : 1)) * 2;
  const int64_t innerSize = stringRecord;
  // The Int64 record, the inner container with its header, and the raw bytes: 20 + 42 + 3 = 65 in
  // memory, 63 in a file.
  const int64_t outerSize = (12 + 8) + (12 + innerSize) + 3;
  ASSERT_EQ(s->Seek(16), 0u);
  ChunkHeader header;
  ASSERT_EQ(ReadChunkHeader(s, &header), 0u);
  EXPECT_EQ(header.tag, kTagGroup);
  EXPECT_EQ(header.size, outerSize);
  // The inner header stands at 48: the first record of 16 bytes, the outer header of 12 and the
  // Int64 record of 20.
  ASSERT_EQ(s->Seek(16 + 12 + 20), 0u);
  ASSERT_EQ(ReadChunkHeader(s, &header), 0u);
  EXPECT_EQ(header.size, innerSize);
  // In memory the total is 16 + 12 + 65 + 16 = 109. A patch that appended its size instead of
  // overwriting the zero would make the stream longer.
  EXPECT_EQ(s->GetLength(), 16 + 12 + outerSize + 16);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Records, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "File" : "Memory";
                         });

// Walks the stream as a format reader would: values are read, groups walked into, everything
// else left to the walker to skip.
struct Walked {
  // Tags in the order met, groups included; a record the walker refuses never gets here. The
  // status is the one that ended the walk, 0 for a sound sequence.
  std::vector<uint32_t> tags;
  std::vector<int32_t> values;
  gCStatus status = 0;
};

// Next moves past whatever was left unread of the previous record, so the loop needs no seeking of
// its own. It stops on a failing status or when Next succeeds with nothing left.
Walked Walk(gCStream* s, ChunkWalker& walker) {
  Walked out;
  ChunkHeader header;
  while ((out.status = walker.Next(&header)) == 0 && !walker.Done()) {
    out.tags.push_back(header.tag);
    if (header.tag == kTagGroup) {
      // Entering makes the next call to Next answer with the first child; without it the group
      // would be skipped whole.
      if ((out.status = walker.Enter()) != 0) break;
    } else if (header.tag == kTagValue) {
      int32_t v = 0;
      // Takes four bytes whatever the record's size says, leaving a longer payload's tail for
      // Next.
      if (s->ReadInt32(&v) == 0) out.values.push_back(v);
    }
  }
  return out;
}

// Writes a header with no payload, so a case can claim a size that its following bytes don't
// match.
void Header(gCStream* s, uint32_t tag, int64_t size) {
  ASSERT_EQ(WriteChunkHeader(s, tag, size), 0u);
}

// One sequence for the walker: build writes it, and the rest is what Walk must return for it.
struct WalkCase {
  const char* name;
  std::function<void(gCStream*)> build;
  std::vector<uint32_t> tags;
  std::vector<int32_t> values;
  gCStatus status;
};

std::vector<WalkCase> WalkCases() {
  return {
      {"Empty", [](gCStream*) {}, {}, {}, 0},
      {"UnknownTagSkipped",
       [](gCStream* s) {
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 1));
         Header(s, kTagUnknown, 100);
         Bytes junk(100, 0xEE);
         EXPECT_EQ(kStatusOk, s->WriteBytes(junk.data(), junk.size()));
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 2));
       },
       {kTagValue, kTagUnknown, kTagValue},
       {1, 2},
       0},
      {"UnreadTailOfARecordSkipped",
       [](gCStream* s) {
         Header(s, kTagValue, 12);  // a newer writer added 8 bytes
         EXPECT_EQ(kStatusOk, s->WriteInt32(7));
         EXPECT_EQ(kStatusOk, s->WriteInt64(-1));
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 8));
       },
       {kTagValue, kTagValue},
       {7, 8},
       0},
      {"GroupWalkedInto",
       [](gCStream* s) {
         // The group's 32 bytes cover two 16-byte records. The third lies outside, and the walker
         // leaves the group by itself to reach it.
         Header(s, kTagGroup, 32);
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 1));
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 2));
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 3));
       },
       {kTagGroup, kTagValue, kTagValue, kTagValue},
       {1, 2, 3},
       0},
      {"SizeMinusOne",
       [](gCStream* s) {
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 1));
         // A negative size is refused by Next, so the tag doesn't appear in the expected list.
         Header(s, kTagOther, -1);
         EXPECT_EQ(kStatusOk, s->WriteInt64(0));
       },
       {kTagValue},
       {1},
       17},
      {"SizePastTheEnd",
       [](gCStream* s) {
         Header(s, kTagOther, 1000);
         EXPECT_EQ(kStatusOk, s->WriteInt64(0));
       },
       {},
       {},
       17},
      // The stream holds enough bytes for the child; its container does not.
      {"ChildOverrunsItsContainer",
       [](gCStream* s) {
         // The child needs 12 + 16 = 28 bytes and its group has 20. The 40 bytes written below
         // would satisfy a check made against the stream's end alone.
         Header(s, kTagGroup, 20);
         Header(s, kTagOther, 16);
         Bytes rest(40, 0);
         EXPECT_EQ(kStatusOk, s->WriteBytes(rest.data(), rest.size()));
       },
       {kTagGroup},
       {},
       17},
      // A tail too short for a header: its read fails.
      {"HeaderCutShort",
       [](gCStream* s) {
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 4));
         EXPECT_EQ(kStatusOk, s->WriteInt32(0x11));
       },
       {kTagValue},
       {4},
       16},
      {"OneByteTail",
       [](gCStream* s) {
         ASSERT_EQ(0u, WriteChunkInt32(s, kTagValue, 4));
         ASSERT_EQ(0u, s->WriteBytes("\x01", 1));
       },
       {kTagValue},
       {4},
       16},
      {"ElevenByteTail",
       [](gCStream* s) {
         // One byte fewer than a header, the longest tail that is still too short.
         Bytes tail(11, 0x22);
         ASSERT_EQ(0u, s->WriteBytes(tail.data(), tail.size()));
       },
       {},
       {},
       16},
      {"HeaderCutShortInsideAGroup",
       [](gCStream* s) {
         // 20 bytes hold one 16-byte record and 4 bytes over. The stream has enough bytes for
         // another header, but the group has not, so the answer is 17 rather than the 16 of a
         // failed read, and value 6 is never reached.
         Header(s, kTagGroup, 20);
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 5));
         EXPECT_EQ(kStatusOk, s->WriteInt32(0));
         EXPECT_EQ(kStatusOk, WriteChunkInt32(s, kTagValue, 6));
       },
       {kTagGroup, kTagValue},
       {5},
       17},
  };
}

TEST(ChunkWalker, ReadingRules) {
  for (bool file : {true, false}) {
    for (const WalkCase& c : WalkCases()) {
      RecordStream stream(file);
      gCStream* s = stream.Get();
      c.build(s);
      ASSERT_EQ(s->Rewind(), 0u);
      ChunkWalker walker(s);
      const Walked walked = Walk(s, walker);
      EXPECT_EQ(walked.status, c.status) << c.name << (file ? " file" : " memory");
      EXPECT_EQ(walked.tags, c.tags) << c.name;
      EXPECT_EQ(walked.values, c.values) << c.name;
      // Damage ends the walk for good: the walker counts as done and repeats its status instead of
      // reading on from a doubtful place.
      EXPECT_TRUE(walker.Done()) << c.name;
      ChunkHeader header;
      EXPECT_EQ(walker.Next(&header), c.status) << c.name << ": the end is answered again";
    }
  }
}

TEST(ChunkWalker, UnknownRecordContinuesAfterItsSize) {
  gCMemFile stream;
  Header(&stream, kTagUnknown, 100);
  Bytes junk(100, 0);
  ASSERT_EQ(stream.WriteBytes(junk.data(), junk.size()), 0u);
  EXPECT_EQ(kStatusOk, WriteChunkInt32(&stream, kTagValue, 9));
  ASSERT_EQ(stream.Rewind(), 0u);
  ChunkWalker walker(&stream);
  ChunkHeader header;
  ASSERT_EQ(walker.Next(&header), 0u);
  // 12 bytes of header and 100 of payload. Nothing of the payload is read here, so the second Next
  // does the whole skip.
  EXPECT_EQ(walker.PayloadEnd(), 112u);
  ASSERT_EQ(walker.Next(&header), 0u);
  EXPECT_EQ(walker.RecordStart(), 112u);
  EXPECT_EQ(stream.Tell(), 124);
  // The stream stands at 124, behind the second header, out of 112 + 16 = 128 bytes.
  EXPECT_NEAR(walker.Fraction(), 124.0 / 128.0, 1e-9);
}

// A reader can also hand a container's payload to a walker of its own, bounded by its size.
TEST(ChunkWalker, LimitedWalkStaysInsideItsContainer) {
  gCMemFile stream;
  Header(&stream, kTagGroup, 16);
  EXPECT_EQ(kStatusOk, WriteChunkInt32(&stream, kTagValue, 1));
  EXPECT_EQ(kStatusOk, WriteChunkInt32(&stream, kTagValue, 2));
  ASSERT_EQ(stream.Rewind(), 0u);
  ChunkWalker outer(&stream);
  ChunkHeader header;
  ASSERT_EQ(outer.Next(&header), 0u);
  // The limit counts from where the stream stands, just behind the group's header, so it covers
  // the first value record. Both walkers share the stream; the inner one leaves it at the group's
  // end, where the outer one goes on.
  ChunkWalker inner(&stream, static_cast<uint64_t>(header.size));
  const Walked walked = Walk(&stream, inner);
  EXPECT_EQ(walked.status, 0u);
  EXPECT_EQ(walked.values, (std::vector<int32_t>{1}));
  const Walked rest = Walk(&stream, outer);
  EXPECT_EQ(rest.values, (std::vector<int32_t>{2}));
}

TEST(ChunkWalker, NestingDeeperThanTheLimitIsDamage) {
  gCMemFile stream;
  const int levels = ChunkWalker::kMaxDepth + 1;
  // Each header's size covers the headers still to come, 12 bytes apiece, down to 0 for the
  // innermost, so the sizes are sound and the depth alone is at fault.
  for (int i = 0; i < levels; ++i) Header(&stream, kTagGroup, 12 * (levels - 1 - i));
  ASSERT_EQ(stream.Rewind(), 0u);
  ChunkWalker walker(&stream);
  const Walked walked = Walk(&stream, walker);
  EXPECT_EQ(walked.status, 17u);
  // Walk records a tag before it tries to enter the group, so the group that goes too deep is
  // listed as well.
  EXPECT_EQ(walked.tags.size(), static_cast<size_t>(levels));
}

}  // namespace
