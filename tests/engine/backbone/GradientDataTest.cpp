/*
 * Checks how a gradient turns into bytes and back, first as a bare data block and then as a whole
 * gradient file. Small builders lay out records as a tag, a 64-bit size and a payload, so a test
 * can compare the writer's output byte for byte or hand the reader damaged input. Most block tests
 * go through ReadBlock, which also checks where the stream ends up. File tests wrap a block with
 * DataRecord and line it up behind header and version records with Join. Failures are told apart
 * by status code and by what the gradient still holds afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GradientTestSupport.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/image/CImage.h"

namespace gradienttest {

// A gradient data block as the lists and files hold it: the name record's tag first.
Bytes BlockOf(const CGradientDef& gradient) {
  gCMemFile stream;
  // WriteData starts at the name's size and leaves the tag to its caller, while ReadData expects
  // the tag inside the block it is given. Without this line the bytes could not be read back.
  EXPECT_EQ(stream.WriteUInt32(kGradientName), kStatusOk);
  EXPECT_EQ(gradient.WriteData(&stream), kStatusOk);
  return MemBytes(stream);
}

// Reads the block from a stream that holds nothing else, and checks the final position as well as
// returning the status. Only kStatusReadWrite may leave the stream at 0. A block found invalid
// part way must still leave it at the block's end, so that a caller can go on from there.
gCStatus ReadBlock(CGradientDef& gradient, const Bytes& bytes) {
  gCMemFile stream;
  Put(stream, bytes);
  const gCStatus status = gradient.ReadData(&stream, static_cast<int64_t>(bytes.size()));
  // Whatever happened inside, the reader ends at the block's end.
  EXPECT_EQ(stream.Tell(), static_cast<int64_t>(status == kStatusReadWrite ? 0 : bytes.size()));
  return status;
}

// Nests four fields in one record, each with its own tag and size. The colour takes 12 bytes for
// three floats and the other values 4, so the payload is 16 + 24 + 16 + 16 = 72 bytes. Values are
// written as given, which lets tests send numbers out of range.
Bytes ColourPointRecord(uint32_t source, float r, float g, float b, float position,
                        float midpoint) {
  ByteWriter fields;
  fields.U32(kColourPointSource).I64(4).U32(source);
  // The calls nest, so the innermost runs first: tag and size, then red, green and blue.
  F32(F32(F32(fields.U32(kColourPointColour).I64(12), r), g), b);
  F32(fields.U32(kColourPointPosition).I64(4), position);
  F32(fields.U32(kColourPointMidpoint).I64(4), midpoint);
  ByteWriter record;
  imagefiles::Record(record, kGradientColourPoint, fields.bytes);
  return record.bytes;
}

// An alpha point has no source field, so its payload is three fields of 16 bytes, 48 in all.
Bytes AlphaPointRecord(float alpha, float position, float midpoint) {
  ByteWriter fields;
  F32(fields.U32(kAlphaPointAlpha).I64(4), alpha);
  F32(fields.U32(kAlphaPointPosition).I64(4), position);
  F32(fields.U32(kAlphaPointMidpoint).I64(4), midpoint);
  ByteWriter record;
  imagefiles::Record(record, kGradientAlphaPoint, fields.bytes);
  return record.bytes;
}

// A block with an empty name, smoothness 1, and whatever records follow.
ByteWriter BlockStart() {
  ByteWriter w;
  w.U32(kGradientName).I64(0);
  F32(w.U32(kGradientSmoothness).I64(4), 1.0f);
  return w;
}

TEST(GradientDataBlock, WritesTheRecordsFieldByField) {
  CGradientDef gradient;
  ASSERT_EQ(gradient.SetName(gCString(u"Ab")), kStatusOk);
  gradient.SetSmoothness(0.5f);
  AddColour(gradient, ColourAt(0.1f, 0.25f, 0.5f, 1.0f, 0.4f));
  AddAlpha(gradient, AlphaAt(0.2f, 0.75f));
  gCMemFile stream;
  ASSERT_EQ(gradient.WriteData(&stream), kStatusOk);

  ByteWriter expected;
  // The name's size counts bytes: five 16-bit units (A, b, carriage return, line feed and a
  // closing zero) make 10. The name's tag is absent because WriteData does not write it.
  expected.I64(10).U16('A').U16('b').U16(0x0D).U16(0x0A).U16(0);
  F32(expected.U32(kGradientSmoothness).I64(4), 0.5f);
  // The count has to come before its points, since the reader drops points that no count has
  // announced.
  expected.U32(kGradientColourCount).I64(4).U32(1);
  expected.Append(ColourPointRecord(0, 0.25f, 0.5f, 1.0f, 0.1f, 0.4f));
  expected.U32(kGradientAlphaCount).I64(4).U32(1);
  expected.Append(AlphaPointRecord(0.75f, 0.2f, 0.5f));
  EXPECT_EQ(MemBytes(stream), expected.bytes);

  // And it reads back whole, ids left at 0.
  CGradientDef back;
  ASSERT_EQ(ReadBlock(back, BlockOf(gradient)), kStatusOk);
  EXPECT_EQ(Utf8(back.GetName()), "Ab");
  EXPECT_FLOAT_EQ(back.GetSmoothness(), 0.5f);
  ASSERT_EQ(back.ColourPoints().Count(), 1);
  const KVGradientPoint& point = back.ColourPoints()[0];
  EXPECT_EQ(point.colourSource, 0u);
  EXPECT_EQ(point.id, 0u);
  EXPECT_FLOAT_EQ(point.blue, 1.0f);
  EXPECT_FLOAT_EQ(point.midpoint, 0.4f);
  ASSERT_EQ(back.AlphaPoints().Count(), 1);
  EXPECT_FLOAT_EQ(back.AlphaPoints()[0].alpha, 0.75f);
  // No field of the record carries this value, so the 1 is set on the reading side.
  EXPECT_EQ(back.AlphaPoints()[0].reserved, 1u);
}

TEST(GradientDataBlock, EmptyNameReadsFredAndPointsWithoutCountsAreIgnored) {
  CGradientDef gradient;
  ASSERT_EQ(ReadBlock(gradient, BlockOf(CGradientDef())), kStatusOk);
  EXPECT_EQ(Utf8(gradient.GetName()), "Fred");

  // Neither list gets a count record, so no points are expected and both records are passed over
  // without an error.
  ByteWriter block = BlockStart();
  block.Append(ColourPointRecord(0, 1, 1, 1, 0.5f, 0.5f));
  block.Append(AlphaPointRecord(0.5f, 0.5f, 0.5f));
  ASSERT_EQ(ReadBlock(gradient, block.bytes), kStatusOk);
  EXPECT_EQ(gradient.ColourPoints().Count(), 0);
  EXPECT_EQ(gradient.AlphaPoints().Count(), 0);
}

TEST(GradientDataBlock, CountsAgainstThePointsHeld) {
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    gCStatus expected;
    // Points held after the read, checked for the failing case too: a read that ends in
    // kStatusInvalidFile keeps the points it had already taken.
    int32_t colours;
  };
  // Builds a count record on its own, so that a case can place it before or after the points. If
  // the late 5 in the second case were believed, one point held against five announced would be an
  // invalid file, as in the third case.
  auto count = [](uint32_t n) {
    ByteWriter w;
    w.U32(kGradientColourCount).I64(4).U32(n);
    return w.bytes;
  };
  // The cases repeat this one record, so their points share position 0.3 and the list must keep
  // equal positions for the numbers to come out.
  const Bytes point = ColourPointRecord(2, 0, 0, 0, 0.3f, 0.5f);
  const std::vector<Case> cases = {
      {"two announced, three held: two read", {count(2), point, point, point}, kStatusOk, 2},
      {"a count after points is ignored", {count(1), point, count(5)}, kStatusOk, 1},
      {"three announced, two held", {count(3), point, point}, kStatusInvalidFile, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteWriter block = BlockStart();
    for (const Bytes& r : c.records) block.Append(r);
    CGradientDef gradient;
    EXPECT_EQ(ReadBlock(gradient, block.bytes), c.expected);
    EXPECT_EQ(gradient.ColourPoints().Count(), c.colours);
  }
}

TEST(GradientDataBlock, DamageNeverLeavesTheBlock) {
  CGradientDef gradient;
  ASSERT_EQ(gradient.SetName(gCString(u"Kept")), kStatusOk);
  // Longer than the stream: refused, the gradient untouched.
  {
    // The size is checked against the stream before the gradient is changed. The block itself is
    // good, so a name other than Kept would show that reading had gone ahead.
    gCMemFile stream;
    Put(stream, BlockOf(CGradientDef()));
    EXPECT_EQ(gradient.ReadData(&stream, stream.GetLength() + 1), kStatusReadWrite);
    EXPECT_EQ(gradient.ReadData(&stream, -1), kStatusReadWrite);
    EXPECT_EQ(Utf8(gradient.GetName()), "Kept");
  }
  // A record whose size runs past the block ends the walk quietly; bytes after the block are
  // never read as its records.
  ByteWriter block = BlockStart();
  // Three smoothness values tell the outcomes apart: 1 from BlockStart must stay, 0.25 would mean
  // that the oversized record was used, and 0 that the record behind the block was read.
  F32(block.U32(kGradientSmoothness).I64(4000), 0.25f);
  Bytes stream = block.bytes;
  ByteWriter after;
  F32(after.U32(kGradientSmoothness).I64(4), 0.0f);
  stream.insert(stream.end(), after.bytes.begin(), after.bytes.end());
  gCMemFile in;
  Put(in, stream);
  // The size passed is 28 bytes from BlockStart plus 16 for the damaged record, 44 in all, though
  // the stream goes on for another 16.
  EXPECT_EQ(gradient.ReadData(&in, static_cast<int64_t>(block.bytes.size())), kStatusOk);
  EXPECT_FLOAT_EQ(gradient.GetSmoothness(), 1.0f);
  EXPECT_EQ(in.Tell(), static_cast<int64_t>(block.bytes.size()));
  // Field records shorter than their value are passed over, never read from the next record.
  ByteWriter shortFields = BlockStart();
  // This record is empty, so a reader that took four bytes anyway would swallow the tag of the
  // count record and lose the point below.
  shortFields.U32(kGradientSmoothness).I64(0);
  shortFields.U32(kGradientColourCount).I64(4).U32(1);
  ByteWriter fields;
  // Two bytes are too few for a float, so the position stays 0. The midpoint behind it still reads
  // as 0.25, which shows that the walk steps on by the declared size.
  fields.U32(kColourPointPosition).I64(2).U16(0);
  F32(fields.U32(kColourPointMidpoint).I64(4), 0.25f);
  imagefiles::Record(shortFields, kGradientColourPoint, fields.bytes);
  ASSERT_EQ(ReadBlock(gradient, shortFields.bytes), kStatusOk);
  ASSERT_EQ(gradient.ColourPoints().Count(), 1);
  EXPECT_FLOAT_EQ(gradient.ColourPoints()[0].position, 0.0f);
  EXPECT_FLOAT_EQ(gradient.ColourPoints()[0].midpoint, 0.25f);
}

TEST(GradientDataBlock, NotANumberCountsAsZeroEverywhere) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ByteWriter block;
  block.U32(kGradientName).I64(0);
  F32(block.U32(kGradientSmoothness).I64(4), nan);
  block.U32(kGradientColourCount).I64(4).U32(2);
  // -4 becomes 0xFFFFFFFC in the unsigned parameter and must come back as 0, while the 9 in the
  // next point comes back as 2. Colour channels are held to 0..1: green 2 gives 1 and blue -1
  // gives 0.
  block.Append(ColourPointRecord(-4, nan, 2.0f, -1.0f, nan, nan));
  block.Append(ColourPointRecord(9, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f));
  block.U32(kGradientAlphaCount).I64(4).U32(1);
  block.Append(AlphaPointRecord(nan, nan, nan));
  CGradientDef gradient;
  ASSERT_EQ(ReadBlock(gradient, block.bytes), kStatusOk);
  EXPECT_EQ(gradient.GetSmoothness(), 0.0f);
  // The NaN position became 0, which puts this point ahead of the one at 0.5.
  const KVGradientPoint& first = gradient.ColourPoints()[0];
  EXPECT_EQ(first.position, 0.0f);
  EXPECT_EQ(first.midpoint, 0.0f);
  EXPECT_EQ(first.colourSource, 0u);
  EXPECT_EQ(first.red, 0.0f);
  EXPECT_EQ(first.green, 1.0f);
  EXPECT_EQ(first.blue, 0.0f);
  EXPECT_EQ(gradient.ColourPoints()[1].colourSource, 2u);
  EXPECT_EQ(gradient.AlphaPoints()[0].alpha, 0.0f);
  // Every position along it is a number.
  for (float p = 0.0f; p <= 1.0f; p += 0.125f) {
    // The step of 0.125 is exact in binary, so p reaches 1 itself and nine positions are tried.
    float out[4];
    gradient.GetColourAt(out, p, 0, GradientColours{});
    for (float v : out) EXPECT_FALSE(std::isnan(v)) << p;
  }
}

// ---- Gradient files ----

class GradientFileTest : public imagefiles::CodecTablesTest {};

// The tag and size put 12 bytes in front of the payload, a figure the preview test uses to step to
// the picture.
Bytes FileRecord(uint32_t tag, const Bytes& payload) {
  ByteWriter w;
  imagefiles::Record(w, tag, payload);
  return w.bytes;
}

Bytes HeaderRecord(const char* text) {
  ByteWriter w;
  // Each character becomes one 16-bit unit and no closing zero is written. The cast keeps a char
  // above 127 from being sign-extended.
  for (const char* c = text; *c; ++c) w.U16(static_cast<uint8_t>(*c));
  return FileRecord(kGradientFileHeader, w.bytes);
}

Bytes VersionRecord(int32_t version) {
  ByteWriter w;
  w.U32(static_cast<uint32_t>(version));
  return FileRecord(kGradientFileVersion, w.bytes);
}

// EXPECT_EQ stands here because a fatal ASSERT_EQ returns without a value and compiles only in a
// void function. The gradient has no points, so its name is what shows which record was read.
CGradientDef Named(const char16_t* name, float smoothness) {
  CGradientDef gradient;
  EXPECT_EQ(gradient.SetName(gCString(name)), kStatusOk);
  gradient.SetSmoothness(smoothness);
  return gradient;
}

Bytes DataRecord(const CGradientDef& gradient) {
  return FileRecord(kGradientFileData, BlockOf(gradient));
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(GradientFileTest, WritesHeaderVersionPreviewAndData) {
  CGradientDef gradient = Named(u"Ember", 0.3f);
  AddColour(gradient, ColourAt(0.0f, 0, 0, 0, 0.5f, kGradientFirstColour));
  AddColour(gradient, ColourAt(1.0f, 1, 0.8f, 0));
  gCMemFile file;
  ASSERT_EQ(file.WriteUInt32(0xDEADBEEFu), kStatusOk);  // written from the start anyway
  ASSERT_EQ(WriteGradientFile(gradient, &file, GradientColours{}), kStatusOk);
  const Bytes bytes = MemBytes(file);
  const Bytes head = Join({HeaderRecord("Kolvane Gradient File\r\n"), VersionRecord(1)});
  // Fatal, because the next check slices head.size() bytes off the front.
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(head.size())), head);
  // Two record heads of 12 bytes, 23 characters at 2 bytes each and a 4-byte version make 74.
  EXPECT_EQ(head.size(), 12u + 46u + 12u + 4u);

  // The preview decodes as a 230 x 40 picture.
  gCMemFile in;
  Put(in, bytes);
  ASSERT_EQ(in.Seek(head.size()), kStatusOk);
  uint32_t tag = 0;
  uint64_t size = 0;
  ASSERT_EQ(in.ReadUInt32(&tag), kStatusOk);
  ASSERT_EQ(in.ReadUInt64(&size), kStatusOk);
  ASSERT_EQ(tag, kGradientFilePreview);
  // The picture starts behind the preview's tag and size, at 74 + 12 = 86.
  const auto at = bytes.begin() + static_cast<long>(head.size() + 12);
  CImage preview;
  ASSERT_EQ(imagefiles::Load(Bytes(at, at + static_cast<long>(size)), preview), kStatusOk);
  EXPECT_EQ(preview.GetWidth(), 230);
  EXPECT_EQ(preview.GetHeight(), 40);

  CGradientDef back;
  // The steps above left the stream inside the preview record, and the reader needs to start from
  // the header.
  ASSERT_EQ(in.Rewind(), kStatusOk);
  ASSERT_EQ(ReadGradientFile(&back, &in), kStatusOk);
  EXPECT_EQ(Utf8(back.GetName()), "Ember");
  EXPECT_FLOAT_EQ(back.GetSmoothness(), 0.3f);
  ASSERT_EQ(back.ColourPoints().Count(), 2);
  EXPECT_EQ(back.ColourPoints()[0].colourSource, kGradientFirstColour);
}

TEST_F(GradientFileTest, ReadsByTheRecordsItMeets) {
  // If the gradient is called Second afterwards, this record was the last one read; Old means that
  // the gradient was not changed.
  const Bytes data = DataRecord(Named(u"Second", 0.5f));
  struct Case {
    const char* name;
    Bytes file;
    gCStatus expected;
    const char* nameAfter;
  };
  // Data counts once a matching header text and version 1 have gone before it; otherwise the
  // result is kStatusBadParameter. A walk that ends without meeting data is still kStatusOk, even
  // on an empty stream, so success does not prove that a gradient was loaded.
  const std::vector<Case> cases = {
      {"blanks and a tab after the header text",
       Join({HeaderRecord("Kolvane Gradient File  \t\r\n"), VersionRecord(1), data}), kStatusOk,
       "Second"},
      {"two data records end with the second",
       Join({HeaderRecord("Kolvane Gradient File\r\n"), VersionRecord(1),
             DataRecord(Named(u"First", 0.1f)), data}),
       kStatusOk, "Second"},
      {"other records are skipped",
       Join({FileRecord(77, Bytes(5, 1)), HeaderRecord("Kolvane Gradient File\r\n"),
             VersionRecord(1), FileRecord(kGradientFilePreview, Bytes(9, 2)), data}),
       kStatusOk, "Second"},
      {"no data: nothing changes",
       Join({HeaderRecord("Kolvane Gradient File\r\n"), VersionRecord(1)}), kStatusOk, "Old"},
      {"no version before the data", Join({HeaderRecord("Kolvane Gradient File\r\n"), data}),
       kStatusBadParameter, "Old"},
      {"another version", Join({HeaderRecord("Kolvane Gradient File\r\n"), VersionRecord(2), data}),
       kStatusBadParameter, "Old"},
      {"data before the header", Join({VersionRecord(1), data}), kStatusBadParameter, "Old"},
      {"another header text", Join({HeaderRecord("Other Gradient File\r\n")}), kStatusBadParameter,
       "Old"},
      {"a short version record",
       Join({HeaderRecord("Kolvane Gradient File\r\n"), FileRecord(kGradientFileVersion, {1})}),
       kStatusReadWrite, "Old"},
      {"an empty stream", {}, kStatusOk, "Old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGradientDef gradient = Named(u"Old", 1.0f);
    gCMemFile in;
    Put(in, c.file);
    EXPECT_EQ(ReadGradientFile(&gradient, &in), c.expected);
    EXPECT_EQ(Utf8(gradient.GetName()), c.nameAfter);
  }
}

TEST_F(GradientFileTest, DamagedSizesEndTheWalk) {
  const Bytes head = Join({HeaderRecord("Kolvane Gradient File\r\n"), VersionRecord(1)});
  // A size that wraps the position round to an earlier record must not loop.
  ByteWriter wrapping;
  // The two halves, low one first, make the size 2^64 - 16. The record starts at 74 and its
  // payload at 86, so adding the size wraps round to 70, before the record itself.
  wrapping.U32(55).U32(0xFFFFFFF0u).U32(0xFFFFFFFFu);
  CGradientDef gradient = Named(u"Old", 1.0f);
  gCMemFile in;
  Put(in, Join({head, wrapping.bytes, DataRecord(Named(u"New", 1.0f))}));
  // The walk stops at the bad size and still reports success, so the good data record behind it is
  // not reached.
  EXPECT_EQ(ReadGradientFile(&gradient, &in), kStatusOk);
  EXPECT_EQ(Utf8(gradient.GetName()), "Old");
  // The header comes before the damage, so the file test still finds it.
  ASSERT_EQ(in.Rewind(), kStatusOk);
  EXPECT_EQ(IsGradientFile(&in), 1u);
  // A data record claiming more than the file holds is never read in at that size.
  ByteWriter huge;
  // Claims 2^40 bytes where 16 follow. The shift needs int64_t{1}, as moving a plain int by 40
  // bits is undefined. Unlike the quiet stop above, an oversized data record is reported as an
  // error.
  huge.U32(kGradientFileData).I64(int64_t{1} << 40);
  gCMemFile big;
  Put(big, Join({head, huge.bytes, Bytes(16, 0)}));
  EXPECT_EQ(ReadGradientFile(&gradient, &big), kStatusCreateFailed);
}

TEST_F(GradientFileTest, IsGradientFileFindsTheHeaderAndRewinds) {
  const Bytes header = HeaderRecord("Kolvane Gradient File \r\n");
  ByteWriter wrapping;
  // A size of 2^64 - 12 cancels the 12 bytes of tag and size exactly, so a walk that let it wrap
  // would come back to position 0 for ever.
  wrapping.U32(9).U32(0xFFFFFFF4u).U32(0xFFFFFFFFu);
  // The header may stand behind other records. The cut case keeps 10 bytes, fewer than the 12 of a
  // tag and size, so not even the record's size can be read whole.
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t expected;
  } cases[] = {
      {"header first", Join({header, VersionRecord(1)}), 1},
      {"after other records", Join({FileRecord(5, Bytes(3, 7)), VersionRecord(1), header}), 1},
      {"another text", HeaderRecord("Kolvane Brush File\r\n"), 0},
      {"a size that wraps", Join({wrapping.bytes, header}), 0},
      {"cut inside a header", Bytes(header.begin(), header.begin() + 10), 0},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gCMemFile in;
    Put(in, c.bytes);
    (void)in.SeekToEnd();
    (void)in.Rewind();
    EXPECT_EQ(IsGradientFile(&in), c.expected);
    // No rewind comes between the two calls, so this one also depends on IsGradientFile having put
    // the stream back at 0.
    EXPECT_EQ(IsGradientFileStream(&in), c.expected == 1);
    EXPECT_EQ(in.Tell(), 0);
  }
  EXPECT_EQ(IsGradientFile(nullptr), 0u);
}

}  // namespace gradienttest
