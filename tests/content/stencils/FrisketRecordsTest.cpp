/*
 * Checks how a CFrisketWidget is stored in a gCMemFile and read back. A block is a 4-byte tag and
 * an 8-byte size, followed by records that carry the same kind of 12-byte header before their
 * payload. The round-trip tests fill a widget, write it with WriteBlock and compare what a reader
 * gets with ExpectSameState. The edge-case tests build their blocks by hand with WriteRecords, so
 * tags, sizes and values can be picked freely. Writing leaves the stream at its end, so a Rewind
 * or Seek has to come before each Read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileTypes.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/codecs/ImageCodecRegistry.h"

namespace {

// Opens a block. The records inside are tagged with the numbers just above it, 0xFF003801 to
// 0xFF003811 in the blocks that Write produces here.
constexpr uint32_t kBlock = 0xFF003800;

// The mask travels as an encoded image, so the codecs must be registered before a test body runs.
// The registry outlives a single test, hence the count check: enumeration runs only while no
// encoder is known. A failed ASSERT in SetUp keeps the test body from running.
class FrisketRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
  }

  // A stencil with every field away from its default.
  static void Fill(CFrisketWidget& w) {
    // The largest value is 19 * 11 + 11 = 220, so the pattern fits a byte without wrapping. A
    // failed ASSERT in this helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(w.SetStencilImage(*MakeMask(20, 12, [](int x, int y) { return x * 11 + y; })), 0);
    ASSERT_EQ(w.SetScale(1.5f, 0, 0), 0);
    ASSERT_EQ(w.SetRotation(0.3f, 0, 0), 0);
    w.SetPinOffset({3.5f, -4.25f});
    w.SetLocation({-20.0f, 16.5f});
    ASSERT_EQ(w.SetMirrorH(1), 0);
    w.SetInverted(1);
    w.SetMode(2);
    w.SetRulerLength(420.0f);
    // The two units differ, so a mix-up between their two records would show in ExpectSameState.
    w.SetUnits(3, 2);
    w.SetAspect(1.5f);
    w.SetName(gCString(u"Leaf"));
    w.SetVisible(0, 0);
  }

  // The block as the painting writer stores it: the tag, then the body.
  static void WriteBlock(CFrisketWidget& w, gCMemFile& file, uint32_t withImage) {
    ASSERT_EQ(file.WriteUInt32(kBlock), 0);
    ASSERT_EQ(w.Write(file, withImage), 0);
  }

  // The tags of the records inside a block written at the stream's start.
  static std::vector<uint32_t> Tags(gCMemFile& file) {
    std::vector<uint32_t> tags;
    // Steps over the block's own tag and size, 4 + 8 bytes, to the first record header.
    EXPECT_EQ(file.Seek(12), 0);
    while (file.Tell() < file.GetLength()) {
      ChunkHeader h;
      if (ReadChunkHeader(&file, &h) != kStatusOk) break;
      tags.push_back(h.tag);
      // After the header is read the position is at the payload, so adding the size reaches the
      // next header. The tag is listed before this seek, so a last record with a bad size still
      // appears in the result.
      if (file.Seek(static_cast<uint64_t>(file.Tell() + h.size)) != kStatusOk) break;
    }
    return tags;
  }

  static void ExpectSameState(CFrisketWidget& a, CFrisketWidget& b) {
    // Floats are compared exactly, since a record carries a float's four raw bytes and nothing is
    // rounded on the way. The id, the visibility and the mask levels are not compared here; the
    // tests that care check them separately.
    EXPECT_EQ(a.GetScale(), b.GetScale());
    EXPECT_EQ(a.GetRotation(), b.GetRotation());
    EXPECT_EQ(a.GetPinOffset(), b.GetPinOffset());
    EXPECT_EQ(a.GetLocation(), b.GetLocation());
    EXPECT_EQ(a.GetMirrorH(), b.GetMirrorH());
    EXPECT_EQ(a.GetMirrorV(), b.GetMirrorV());
    EXPECT_EQ(a.GetInverted(), b.GetInverted());
    EXPECT_EQ(a.GetKind(), b.GetKind());
    EXPECT_EQ(a.GetMode(), b.GetMode());
    EXPECT_EQ(a.GetRulerLength(), b.GetRulerLength());
    EXPECT_EQ(a.GetFirstUnits(), b.GetFirstUnits());
    EXPECT_EQ(a.GetSecondUnits(), b.GetSecondUnits());
    EXPECT_EQ(a.GetAspect(), b.GetAspect());
    EXPECT_TRUE(a.GetName() == b.GetName());
  }

  // A block body of hand-made records for the reader's edge cases.
  struct Record {
    uint32_t tag;
    std::vector<uint8_t> payload;
  };
  static void WriteRecords(gCMemFile& file, const std::vector<Record>& records) {
    int64_t size = 0;
    // The size comes before the records in the stream, so it is summed first: 12 header bytes plus
    // the payload for each one. Payloads of 7, 4, 1, 4 and 4 bytes give 19 + 16 + 13 + 16 + 16 =
    // 80.
    for (const Record& r : records) size += 12 + static_cast<int64_t>(r.payload.size());
    ASSERT_EQ(file.WriteUInt32(kBlock), 0);
    ASSERT_EQ(file.WriteInt64(size), 0);
    for (const Record& r : records) {
      ASSERT_EQ(WriteChunkHeader(&file, r.tag, static_cast<int64_t>(r.payload.size())), 0);
      ASSERT_EQ(file.WriteBytes(r.payload.data(), r.payload.size()), 0);
    }
  }
  // Lowest byte first, the order in which the stream holds its integers: 0xFF003802 becomes 02 38
  // 00 FF.
  static std::vector<uint8_t> Bytes32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
  }
  static std::vector<uint8_t> Float(float f) {
    uint32_t v = 0;
    static_assert(sizeof v == sizeof f);
    // Copies the bit pattern instead of converting the value, so 2.0f gives 0x40000000 and NaN or
    // infinity can be stored as well.
    std::memcpy(&v, &f, sizeof v);
    return Bytes32(v);
  }
};

TEST_F(FrisketRecordsTest, EveryFieldRoundTripsWithAndWithoutTheImage) {
  for (uint32_t withImage : {1u, 0u}) {
    CFrisketWidget a;
    Fill(a);
    gCMemFile file;
    WriteBlock(a, file, withImage);
    // The size field counts the bytes after it.
    ASSERT_EQ(file.Seek(4), 0);
    int64_t size = 0;
    ASSERT_EQ(file.ReadInt64(&size), 0);
    EXPECT_EQ(size, file.GetLength() - 12);

    const std::vector<uint32_t> tags = Tags(file);
    const std::vector<uint32_t> order = {0xFF003801, 0xFF003802, 0xFF003803, 0xFF003804,
                                         0xFF003805, 0xFF003806, 0xFF003807, 0xFF003808,
                                         0xFF003809, 0xFF00380A, 0xFF00380B, 0xFF00380C,
                                         0xFF00380E, 0xFF00380F, 0xFF003810, 0xFF003811};
    std::vector<uint32_t> expected = order;
    // The image record is written last, out of numeric order, and is the only difference between
    // the two forms of the block.
    if (withImage) expected.push_back(0xFF00380D);
    EXPECT_EQ(tags, expected);

    CFrisketWidget b;
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(b.Read(file, file.GetLength()), 0) << withImage;
    ExpectSameState(a, b);
    // Reading keeps the stored id apart as the saved id, and the widget goes on under its own, so
    // a block can be read while its source still exists.
    EXPECT_EQ(b.GetSavedId(), static_cast<int64_t>(a.GetId()));
    EXPECT_NE(b.GetId(), a.GetId());
    // Fill hid the stencil. The reader reports that through the on-load value, which is why it is
    // checked here.
    EXPECT_EQ(b.GetVisibleOnLoad(), 0u);
    EXPECT_EQ(b.IsDirty(), 1u);
    if (withImage) {
      ASSERT_EQ(b.GetLevelCount(), 2);
      for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 20; ++x)
          ASSERT_EQ(PixelAt(*b.GetLevel(0), x, y), x * 11 + y) << x << "," << y;
    } else {
      EXPECT_EQ(b.GetLevelCount(), 0);
    }
  }
}

TEST_F(FrisketRecordsTest, ABlockWithoutTheImageKeepsTheMask) {
  CFrisketWidget a;
  Fill(a);
  CImage8* mask = a.GetLevel(0);
  gCMemFile file;
  WriteBlock(a, file, 0);
  ASSERT_EQ(file.Rewind(), 0);
  ASSERT_EQ(a.Read(file, file.GetLength()), 0);
  // The same pointer, not just equal pixels: reading a block that has no image record must leave
  // the existing levels in place.
  EXPECT_EQ(a.GetLevel(0), mask);
  EXPECT_EQ(a.GetLevelCount(), 2);
}

TEST_F(FrisketRecordsTest, ARulerNeverWritesTheImage) {
  CFrisketWidget a;
  Fill(a);
  a.SetKind(FrisketKind::kRuler);
  gCMemFile file;
  WriteBlock(a, file, 1);
  const std::vector<uint32_t> tags = Tags(file);
  // The image was asked for with 1, yet the kind decides: a ruler's block has no image record.
  EXPECT_EQ(std::count(tags.begin(), tags.end(), 0xFF00380Du), 0);
}

TEST_F(FrisketRecordsTest, FromTheTagOrTheFirstRecordAlike) {
  CFrisketWidget a;
  Fill(a);
  gCMemFile file;
  WriteBlock(a, file, 1);
  CFrisketWidget fromTag;
  CFrisketWidget fromRecord;
  ASSERT_EQ(file.Rewind(), 0);
  ASSERT_EQ(fromTag.Read(file, file.GetLength()), 0);
  // Past the 12 header bytes the stream starts at a record, and the length handed over shrinks by
  // the same 12. Read has to tell the two starts apart by the first tag it meets.
  ASSERT_EQ(file.Seek(12), 0);
  ASSERT_EQ(fromRecord.Read(file, file.GetLength() - 12), 0);
  ExpectSameState(fromTag, fromRecord);
  EXPECT_EQ(fromTag.GetLevelCount(), fromRecord.GetLevelCount());
}

TEST_F(FrisketRecordsTest, UnitsAreClampedAndUnknownTagsSkipped) {
  struct Row {
    int32_t units;
    uint32_t read;
  };
  // The stored value is taken as signed and held to 0 to 4. For -3 the record holds 0xFFFFFFFD,
  // which would end up as 4 if it were clamped as an unsigned number.
  for (const Row& row : {Row{5, 4}, Row{1000, 4}, Row{-3, 0}, Row{2, 2}}) {
    gCMemFile file;
    // The unknown records have 7 and 1 payload bytes, so the reader must skip by the stored size
    // to find the next header. The scale comes last to prove that it got through all of them.
    WriteRecords(file, {{0xFF003812, {1, 2, 3, 4, 5, 6, 7}},
                        {0xFF00380B, Bytes32(static_cast<uint32_t>(row.units))},
                        {0x41424344, {9}},
                        {0xFF00380C, Bytes32(static_cast<uint32_t>(row.units))},
                        {0xFF003801, Float(2.0f)}});
    CFrisketWidget w;
    ASSERT_EQ(file.Rewind(), 0);
    ASSERT_EQ(w.Read(file, file.GetLength()), 0) << row.units;
    EXPECT_EQ(w.GetFirstUnits(), row.read) << row.units;
    EXPECT_EQ(w.GetSecondUnits(), row.read) << row.units;
    EXPECT_EQ(w.GetScale(), 2.0f);
    // No visibility record: shown on load.
    EXPECT_EQ(w.GetVisibleOnLoad(), 1u);
  }
}

TEST_F(FrisketRecordsTest, ModeRecordSetsTheLookAtOnce) {
  gCMemFile file;
  WriteRecords(file, {{0xFF003809, Bytes32(1)}});
  CFrisketWidget w;
  ASSERT_EQ(file.Rewind(), 0);
  // No setter is called after Read, so the colour and both opacities must come from the mode
  // record itself.
  ASSERT_EQ(w.Read(file, file.GetLength()), 0);
  uint32_t colour = 0;
  EXPECT_EQ(w.GetColour(colour), 0xFFFFFFFFu);
  EXPECT_EQ(w.GetOpacity(), 200u);
  EXPECT_EQ(w.GetRestingOpacity(), 200u);
}

TEST_F(FrisketRecordsTest, DamagedBlocksStopWithTheFieldsReadSoFar) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<Record> records;
    int64_t cut;  // bytes taken off the length handed to the reader
    gCStatus status;
    float scale;
    float aspect;
    float rotation;
  };
  const Row rows[] = {
      // The second record runs past the block into what follows it.
      {"past the block",
       {{0xFF003801, Float(2.0f)}, {0xFF003802, Float(0.5f)}},
       2,
       kStatusInvalidFile,
       2.0f,
       1.0f,
       0.0f},
      // A scale of two bytes would read the next record's tag as its value.
      {"short payload",
       {{0xFF00380F, Float(2.0f)}, {0xFF003801, {0, 0}}, {0xFF003802, Float(0.5f)}},
       0,
       kStatusInvalidFile,
       1.0f,
       2.0f,
       0.0f},
      {"not a number",
       {{0xFF003801, Float(nan)}, {0xFF003802, Float(std::numeric_limits<float>::infinity())}},
       0,
       kStatusOk,
       1.0f,
       1.0f,
       0.0f},
      {"zero aspect", {{0xFF00380F, Float(0.0f)}}, 0, kStatusOk, 1.0f, 0.1f, 0.0f},
      {"negative aspect", {{0xFF00380F, Float(-4.0f)}}, 0, kStatusOk, 1.0f, 0.1f, 0.0f},
      {"huge aspect", {{0xFF00380F, Float(1e30f)}}, 0, kStatusOk, 1.0f, 10.0f, 0.0f},
      {"zero size",
       {{0xFF003801, Float(3.0f)}, {0xFF003802, {}}},
       0,
       kStatusInvalidFile,
       3.0f,
       1.0f,
       0.0f},
  };
  for (const Row& row : rows) {
    gCMemFile file;
    WriteRecords(file, row.records);
    // Bytes of the painting after the block.
    const uint8_t after[16] = {0x02, 0x38, 0x00, 0xFF, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};
    // These bytes form a valid rotation record: tag 0xFF003802, size 4, value 1.0f. A reader that
    // ran past its length would set the rotation to 1 instead of leaving the expected 0.
    ASSERT_EQ(file.WriteBytes(after, sizeof after), 0);
    CFrisketWidget w;
    // From the first record, as far as the block reaches.
    ASSERT_EQ(file.Seek(12), 0);
    // Leaves out the block header, the trailing bytes and the row's cut. In the first row two
    // records of 16 bytes less 2 give 30, so the second payload has only 2 of its 4 bytes in
    // reach.
    const int64_t length = file.GetLength() - 12 - static_cast<int64_t>(sizeof after) - row.cut;
    EXPECT_EQ(w.Read(file, length), row.status) << row.name;
    EXPECT_EQ(w.GetScale(), row.scale) << row.name;
    EXPECT_EQ(w.GetAspect(), row.aspect) << row.name;
    EXPECT_EQ(w.GetRotation(), row.rotation) << row.name;
    // The widget counts as changed even when Read fails, because fields read before the damage
    // stay set.
    EXPECT_EQ(w.IsDirty(), 1u) << row.name;
  }
}

TEST_F(FrisketRecordsTest, AnUndecodableImageIsIgnored) {
  CFrisketWidget w;
  ASSERT_EQ(w.SetStencilImage(*MakeMask(9, 9, [](int, int) { return 7; })), 0);
  CImage8* mask = w.GetLevel(0);
  gCMemFile file;
  // The image payload begins like a PNG but ends after seven bytes. The decoder's failure must not
  // become the status of Read, nor stop the scale record behind it from being read.
  WriteRecords(file, {{0xFF00380D, {0x89, 'P', 'N', 'G', 1, 2, 3}}, {0xFF003801, Float(4.0f)}});
  ASSERT_EQ(file.Rewind(), 0);
  EXPECT_EQ(w.Read(file, file.GetLength()), 0);
  EXPECT_EQ(w.GetLevel(0), mask);
  EXPECT_EQ(w.GetScale(), 4.0f);
}

}  // namespace
