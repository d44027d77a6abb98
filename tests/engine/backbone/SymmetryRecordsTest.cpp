// The symmetry records of painting files and undo records, and the script line.
#include <cmath>
#include <cstring>

#include "SymmetryTestSupport.h"
#include "framework/core/ChunkHeader.h"

namespace symmetrytest {
namespace {

// Records written by hand, field by field, as a damaged or foreign file would hold them.
class RecordBytes {
 public:
  // One record is a 4-byte tag, an 8-byte size and then the value, 16 bytes here. The writers
  // return the object itself so that records can be chained in file order.
  RecordBytes& Int(uint32_t tag, int32_t value) {
    Header(tag, 4);
    Put(&value, 4);
    return *this;
  }
  RecordBytes& Float(uint32_t tag, float value) {
    Header(tag, 4);
    Put(&value, 4);
    return *this;
  }
  // Both coordinates share one record of 12 + 8 = 20 bytes.
  RecordBytes& Point(uint32_t tag, float x, float y) {
    Header(tag, 8);
    Put(&x, 4);
    Put(&y, 4);
    return *this;
  }
  // The size is written as given and never compared with what follows, which lets a test claim a
  // negative, short or overlong value.
  RecordBytes& Header(uint32_t tag, int64_t size) {
    Put(&tag, 4);
    Put(&size, 8);
    return *this;
  }
  RecordBytes& Put(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  // Into a stream at position 0.
  void To(gCMemFile* file) const {
    ASSERT_EQ(file->WriteBytes(bytes.data(), bytes.size()), kStatusOk);
    ASSERT_EQ(file->Rewind(), kStatusOk);
  }
  std::vector<uint8_t> bytes;
};

// Copies from the start of the data whatever the current position, so a stream can be compared
// straight after writing.
std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

class SymmetryRecords : public SymmetryStand {
 protected:
  // The container size is passed apart from the real length so that a test can make the two
  // disagree; the overload below passes the true length.
  gCStatus Read(const RecordBytes& records, int64_t size) {
    gCMemFile file;
    records.To(&file);
    return Sym().ReadState(&file, size);
  }
  gCStatus Read(const RecordBytes& records) {
    return Read(records, static_cast<int64_t>(records.bytes.size()));
  }
};

// Six records of 16 bytes and one point of 20 make the 116. With a second argument of 1 WriteState
// writes just these records; with 0 it puts a container header holding that size in front.
TEST_F(SymmetryRecords, BothFormsByteForByte) {
  RecordBytes inner;
  inner.Int(0xFF004301, 0)
      .Int(0xFF004302, 4)
      .Int(0xFF004303, 4)
      .Float(0xFF004304, 0.0f)
      .Point(0xFF004305, 0.5f, 0.5f)
      .Int(0xFF004306, 0)
      .Int(0xFF004307, 1);
  ASSERT_EQ(inner.bytes.size(), 116u);
  gCMemFile nested;
  ASSERT_EQ(Sym().WriteState(&nested, 1), kStatusOk);
  EXPECT_EQ(Bytes(nested), inner.bytes);

  RecordBytes whole;
  whole.Header(0xFF004300, 116);
  whole.Put(inner.bytes.data(), inner.bytes.size());
  gCMemFile container;
  ASSERT_EQ(Sym().WriteState(&container, 0), kStatusOk);
  EXPECT_EQ(Bytes(container), whole.bytes);
}

TEST_F(SymmetryRecords, ReadValuesAreHeldToWhatCanPaint) {
  const struct {
    int32_t type, segments;
    float rotation;
    int32_t wantType, wantSegments;
    float wantRotation;
  } cases[] = {
      {3, 50, 1.25f, 3, 20, 0.25f},
      {9, 0, -0.25f, 4, 2, 0.75f},
      {-1, 1, 0.5f, 0, 2, 0.5f},
      {2, 7, 3.0f, 2, 7, 0.0f},
  };
  for (const auto& c : cases) {
    RecordBytes r;
    r.Int(0xFF004301, 1)
        .Int(0xFF004302, c.type)
        .Int(0xFF004303, c.segments)
        .Float(0xFF004304, c.rotation)
        .Point(0xFF004305, 1.5f, -0.5f);
    Canvas().SetStrokeTool(nullptr);
    ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
    EXPECT_EQ(Read(r), kStatusOk);
    EXPECT_EQ(Sym().GetType(), static_cast<uint32_t>(c.wantType)) << c.type;
    EXPECT_EQ(Sym().GetSegments(), c.wantSegments) << c.segments;
    EXPECT_FLOAT_EQ(Sym().GetRotation(), c.wantRotation) << c.rotation;
    EXPECT_EQ(Sym().GetCentre().x, 1.0f);
    EXPECT_EQ(Sym().GetCentre().y, 0.0f);
    // Reading an active state must also build the clones, one fewer than the copies because the
    // tool paints the first.
    EXPECT_EQ(Sym().GetClones().Count(), Sym().ComputeCopyCount() - 1) << "copies to paint";
  }
  // Values that are no numbers keep what there was.
  RecordBytes bad;
  // The y value is a good number, but the point is refused whole: y stays 0 and does not become
  // 0.25. The read still answers kStatusOk.
  bad.Float(0xFF004304, NAN).Point(0xFF004305, INFINITY, 0.25f);
  Sym().SetRotation(0.125f);
  EXPECT_EQ(Read(bad), kStatusOk);
  EXPECT_EQ(Sym().GetRotation(), 0.125f);
  EXPECT_EQ(Sym().GetCentre().y, 0.0f);
}

TEST_F(SymmetryRecords, AStateSavedOffStaysOffWithoutClones) {
  SwitchOn();
  ASSERT_EQ(Sym().GetClones().Count(), 3);
  Sym().SetActive(0, 0);
  gCMemFile saved;
  ASSERT_EQ(Sym().WriteState(&saved, 1), kStatusOk);
  // Symmetry is on again before the read, so the saved state itself has to switch it off and drop
  // the clones.
  Sym().SetActive(1, 0);
  const int64_t size = saved.GetSize();
  ASSERT_EQ(saved.Rewind(), kStatusOk);
  EXPECT_EQ(Sym().ReadState(&saved, size), kStatusOk);
  EXPECT_EQ(Sym().IsActive(), 0u);
  EXPECT_EQ(Sym().GetClones().Count(), 0);
  EXPECT_EQ(Sym().CopyCount(), 1);
  // Reading ends exactly at the end of the state, where whatever follows in a file would begin.
  EXPECT_EQ(saved.Tell(), size);
}

// A size that cannot be true ends the read with an error, while values taken before that point
// stay. A value merely too short for its field is no error: it is stepped over by its own size and
// the next record is read.
TEST_F(SymmetryRecords, BadSizesEndReadingWithSixteen) {
  RecordBytes good;
  good.Int(0xFF004303, 6).Int(0xFF004301, 1);
  EXPECT_EQ(Read(good, -12), kStatusReadWrite) << "a negative container";
  EXPECT_EQ(Read(good, 1000), kStatusReadWrite) << "a container past the stream";
  RecordBytes negative;
  // The good segments record comes first, so the check below can tell that it was applied before
  // the bad size stopped the read.
  negative.Int(0xFF004303, 6).Header(0xFF004302, -16).Put("\0\0\0\0", 4);
  EXPECT_EQ(Read(negative), kStatusReadWrite) << "a record walking backwards";
  RecordBytes over;
  over.Int(0xFF004303, 6).Header(0xFF004302, 40).Put("\0\0\0\0", 4);
  EXPECT_EQ(Read(over), kStatusReadWrite) << "a record past its container";
  EXPECT_EQ(Sym().GetSegments(), 6) << "what was read before stays";
  EXPECT_EQ(Sym().IsActive(), 0u);
  EXPECT_EQ(Sym().GetClones().Count(), 0);
  RecordBytes shortValue;
  // If the two bytes were read as a count, segments would become 9. They stay at 6, and the type
  // record after them must still be found.
  shortValue.Header(0xFF004303, 2).Put("\x09\x00", 2).Int(0xFF004302, 1);
  EXPECT_EQ(Read(shortValue), kStatusOk) << "a value too short is skipped, not read on";
  EXPECT_EQ(Sym().GetSegments(), 6);
  EXPECT_EQ(Sym().GetType(), 1u);
}

TEST_F(SymmetryRecords, TheDefaultStateSwitchedOnWritesItsLine) {
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
  // Selecting the tool may write to the script too, so it is emptied to leave only the line of the
  // change.
  ASSERT_EQ(script->out.Clear(), kStatusOk);
  ASSERT_EQ(SetU32(kMsgActive, 1), 0);
  EXPECT_EQ(script->Written(),
            u"\tEvType: Command\tWait: 0\tCommandID: SymmetryChange\tType: 4 (Mirror)\tActive: "
            u"YES\tShowControl: YES\tSeg: 4\tLoc: (0.5, 0.5)\tRot: 0\tEdit: NO\r\n");
  EXPECT_EQ(script->closes, 1) << "an open stroke block is closed first";
  // Zero stands for not recording, so switching off must not ask for a block to be closed and the
  // count stays at 1.
  script->state = 0;
  ASSERT_EQ(SetU32(kMsgActive, 0), 0);
  EXPECT_EQ(script->closes, 1) << "nothing while not recording";
}

TEST_F(SymmetryRecords, TheLinesRealsAreInTheRecordersForm) {
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
  ASSERT_EQ(script->out.Clear(), kStatusOk);
  // The recorder now puts marks round each real it formats. Finding them round the centre and the
  // rotation shows that the line uses the recorder's form for reals and not one of its own.
  script->markReals = true;
  ASSERT_EQ(SetU32(kMsgActive, 1), 0);
  const std::u16string written = script->Written();
  EXPECT_NE(written.find(u"\tLoc: (<0.5>, <0.5>)\tRot: <0>\t"), std::u16string::npos)
      << std::string(written.begin(), written.end());
}

// A line starts from the defaults, so fields that are refused or never reached end there and not
// at the previous case's values. Segments are held to 2 through 100, but -5 ends at 100, where
// SetSegments takes -7 to 2. Rotation is kept as 2.5 and not cut to its fraction as it is when
// read from records.
TEST_F(SymmetryRecords, PlayedBackLinesAreHeldAndAFailedFieldLeavesItReset) {
  ASSERT_EQ(Send(engine_msg::kSelectTool, 4900), 0);
  const struct {
    const char16_t* line;
    uint32_t type;
    int32_t segments;
    float x, y, rotation;
  } cases[] = {
      {u"\tType: 3 (Rotate)\tActive: YES\tShowControl: NO\tSeg: 1000000\tLoc: (7.5, -2)\tRot: "
       u"2.5\tEdit: YES",
       3, 100, 1.0f, 0.0f, 2.5f},
      {u"\tType: 4000000\tActive: YES\tSeg: -5\tLoc: (0.25, 0.75)\tRot: 0.1", 4, 100, 0.25f, 0.75f,
       0.1f},
      {u"\tType: 0\tActive: YES\tSeg: 1\tLoc: (nan, 0.5)\tRot: inf", 0, 2, 0.5f, 0.5f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sym().ReadScriptCommand(gCString(c.line)), kStatusOk) << c.type;
    EXPECT_EQ(Sym().GetType(), c.type);
    EXPECT_EQ(Sym().GetSegments(), c.segments);
    EXPECT_EQ(Sym().GetCentre().x, c.x);
    EXPECT_EQ(Sym().GetCentre().y, c.y);
    EXPECT_FLOAT_EQ(Sym().GetRotation(), c.rotation);
    EXPECT_EQ(Sym().GetClones().Count(), Sym().ComputeCopyCount() - 1);
  }
  // Makes the read of the segments field fail. The type before it is already applied, while the
  // rotation after it is never reached and stays 0 although the line says 0.5.
  script->failOn = u"Seg:";
  EXPECT_EQ(Sym().ReadScriptCommand(gCString(u"\tType: 3\tActive: YES\tSeg: 6\tRot: 0.5")),
            kStatusReadWrite);
  EXPECT_EQ(Sym().GetType(), 3u) << "fields before the failure are applied";
  EXPECT_EQ(Sym().GetSegments(), 4) << "the rest reset";
  EXPECT_EQ(Sym().GetRotation(), 0.0f);
  EXPECT_EQ(Sym().GetClones().Count(), 0);
}

}  // namespace
}  // namespace symmetrytest
