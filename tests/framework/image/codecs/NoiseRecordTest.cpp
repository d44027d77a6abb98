// The 'nois' record: written and read back, and a table of malformed records, none of which may
// seek backwards, hang or read outside the record.
#include <gtest/gtest.h>

#include <optional>

#include "framework/core/gCMemFile.h"
#include "framework/image/ops/CNoise.h"
#include "support/ImageFileFixtures.h"

namespace {

using imagefiles::Bytes;
using imagefiles::ByteWriter;

// Drives CNoise::Write and CNoise::Read through memory streams and checks the bytes, the status
// and the settings left behind. Record and Child both put a four-byte tag and an eight-byte size
// before the payload, and both can state a size that differs from it, so malformed input is a
// Record around Child results. Taking blend mode 11 advances shared seed words, so they are zeroed
// around each test to keep results independent of test order.
class NoiseRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNoiseSeedWords(0, 0); }
  void TearDown() override { SetNoiseSeedWords(0, 0); }

  static Bytes Written(CNoise& noise) {
    gCMemFile stream;
    EXPECT_EQ(noise.Write(&stream), 0u);
    return imagefiles::StreamBytes(stream);
  }
  static gCStatus ReadInto(CNoise& noise, const Bytes& bytes) {
    gCMemFile stream;
    imagefiles::Fill(stream, bytes);
    return noise.Read(&stream);
  }
  static uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
  }
  // A record of the given children; `size` overrides the record's size.
  static Bytes Record(const Bytes& children, std::optional<uint64_t> size = std::nullopt) {
    ByteWriter w;
    // The override is unsigned so that UINT64_MAX can be given; the same 64 bits read back as -1
    // when taken as signed.
    w.U32(kNoiseRecordTag).I64(static_cast<int64_t>(size ? *size : children.size()));
    return w.Append(children).bytes;
  }
  static Bytes Child(uint32_t tag, const Bytes& payload,
                     std::optional<int64_t> size = std::nullopt) {
    return ByteWriter()
        .U32(tag)
        .I64(size ? *size : static_cast<int64_t>(payload.size()))
        .Append(payload)
        .bytes;
  }
};

TEST_F(NoiseRecordTest, WrittenSettingsReadBack) {
  CNoise noise;
  noise.SetType(13);
  noise.SetBlendMode(3);
  noise.SetScaleX(0.25f);
  noise.SetScaleY(0.5f);
  noise.SetAngle(1.25f);
  noise.SetPan(-3.5f, 8.0f);
  noise.SetSeed(0x0102030405060708ull);
  noise.SetActive(0);
  noise.SetBlendAmount(0.5f);
  noise.Gradient().AddStop(0xFF336699u, 0.5f);
  const Bytes bytes = Written(noise);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'s', 'i', 'o', 'n'}));
  // The record's 12-byte header, then nine children with 12-byte headers of their own: 16 bytes
  // for a one-word value, 20 for a two-word value, and for the gradient 20 fixed bytes plus 8 for
  // each of three stops. In total 208 bytes.
  EXPECT_EQ(bytes.size(), 12 + 20 + 16 + 16 + 20 + 16 + 16 + 16 + (12 + 20 + 3 * 8) + 20u);

  CNoise back;
  ASSERT_EQ(ReadInto(back, bytes), 0u);
  EXPECT_EQ(back.GetType(), 13u);
  // The record holds the type number, so reading has to choose the matching function again; the
  // same goes for the blend mode's combine function below.
  EXPECT_EQ(back.Generator(), &NoiseGradientFractal);
  EXPECT_EQ(back.GetBlendMode(), 3u);
  EXPECT_EQ(back.Combine(), &NoiseCombineMultiply);
  EXPECT_FLOAT_EQ(back.GetScaleX(), 0.25f);
  EXPECT_FLOAT_EQ(back.GetScaleY(), 0.5f);
  EXPECT_FLOAT_EQ(back.GetAngle(), 1.25f);
  EXPECT_FLOAT_EQ(back.GetPanX(), -3.5f);
  EXPECT_FLOAT_EQ(back.GetPanY(), 8.0f);
  EXPECT_EQ(back.GetSeed(), 0x0102030405060708ull);
  EXPECT_EQ(back.GetActive(), 0);
  EXPECT_FLOAT_EQ(back.GetBlendAmount(), 0.5f);
  ASSERT_EQ(back.Gradient().StopCount(), 3);
  EXPECT_EQ(back.Gradient().GetStop(1)->colour, 0xFF336699u);
  // Written again, the same bytes.
  EXPECT_EQ(Written(back), bytes);

  // A fresh one round-trips to its defaults.
  CNoise fresh, fromFresh;
  fromFresh.SetType(2);
  ASSERT_EQ(ReadInto(fromFresh, Written(fresh)), 0u);
  EXPECT_EQ(Written(fromFresh), Written(fresh));
}

TEST_F(NoiseRecordTest, MalformedRecords) {
  const Bytes type = Child(kNoiseTypeTag, ByteWriter().U32(9).bytes);
  const Bytes angle = Child(kNoiseAngleTag, ByteWriter().U32(FloatBits(2.0f)).bytes);
  const Bytes unknown = Child(0x7A7A7A7A, Bytes(5, 0xEE));
  ByteWriter all;
  // The type child comes last, at offset 16 + 17 = 33, so type 9 is reached only if the unknown
  // child is stepped over by its header plus its stated 5 bytes.
  all.Append(angle).Append(unknown).Append(type);
  // A child reaching past the record or stream gives kStatusInvalidFile; a header cut partway
  // gives kStatusReadWrite. With a record size of angle.size() + 4 = 20, the second child runs
  // from 16 to 32 and is refused although its bytes are there. A size of -12 cancels the 12-byte
  // header, so a walk that merely added the two would stay on the same child; INT64_MAX would
  // overflow that sum. A child too short for its value is skipped.
  struct Case {
    const char* name;
    Bytes record;
    gCStatus status;
    uint32_t type;  // the type afterwards (4 when nothing was read)
    // Settings read before a fault are kept, not rolled back: 2 where the angle child came first.
    float angle;
  } cases[] = {
      {"another tag", ByteWriter().U32(0x6E6F6970).I64(0).bytes, kStatusBadParameter, 4, 0},
      {"cut after its header", Record({}, 40), 0, 4, 0},
      {"size 0 reads nothing", Record(type, 0), 0, 4, 0},
      {"unknown child between known ones", Record(all.bytes), 0, 9, 2.0f},
      {"child past the stream",
       Record(ByteWriter()
                  .Append(angle)
                  .Append(Child(kNoiseTypeTag, ByteWriter().U32(9).bytes, 100))
                  .bytes,
              200),
       kStatusInvalidFile, 4, 2.0f},
      {"child past the record",
       Record(ByteWriter().Append(angle).Append(type).bytes, angle.size() + 4), kStatusInvalidFile,
       4, 2.0f},
      {"size that wraps", Record(Child(kNoiseTypeTag, ByteWriter().U32(9).bytes, -12)),
       kStatusInvalidFile, 4, 0},
      {"largest size",
       Record(Child(kNoiseTypeTag, ByteWriter().U32(9).bytes, INT64_MAX), UINT64_MAX),
       kStatusInvalidFile, 4, 0},
      {"child too short for its value",
       Record(ByteWriter().Append(Child(kNoiseTypeTag, Bytes{9, 0})).Append(angle).bytes), 0, 4,
       2.0f},
      {"child header cut short", Record(ByteWriter().Append(angle).U32(kNoiseTypeTag).U16(4).bytes),
       kStatusReadWrite, 4, 2.0f},
      {"gradient of another version",
       Record(Child(kNoiseGradientTag,
                    ByteWriter().U32(kGradientTypeTag).U32(2).Append(Bytes(12, 0)).bytes)),
       kStatusBadParameter, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNoise noise;
    gCMemFile stream;
    imagefiles::Fill(stream, c.record);
    EXPECT_EQ(noise.Read(&stream), c.status);
    EXPECT_EQ(noise.GetType(), c.type);
    EXPECT_FLOAT_EQ(noise.GetAngle(), c.angle);
    EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(c.record.size()));  // never grown
  }
}

TEST_F(NoiseRecordTest, ScaleChildGoesThroughTheSetters) {
  // Scales more than 30 apart are brought together as the setters do.
  const Bytes scale =
      Child(kNoiseScaleTag, ByteWriter().U32(FloatBits(3.0f)).U32(FloatBits(0.05f)).bytes);
  // 3.0 is 60 times 0.05, twice the limit, so X ends at 1.5 while Y keeps the stored value.
  CNoise noise;
  ASSERT_EQ(ReadInto(noise, Record(scale)), 0u);
  EXPECT_FLOAT_EQ(noise.GetScaleX(), 1.5f);  // raised by Y's setter to 0.05 x 30
  EXPECT_FLOAT_EQ(noise.GetScaleY(), 0.05f);
  // Mode 11 read from a record draws its second generator like the setter.
  CNoise random;
  ASSERT_EQ(ReadInto(random, Record(Child(kNoiseBlendTag, ByteWriter().U32(11).bytes))), 0u);
  EXPECT_EQ(random.GetBlendMode(), 11u);
  EXPECT_NE(random.SecondGenerator(), nullptr);
  // SetUp zeroed the words, so this exact value shows that the read moved them on by drawing.
  EXPECT_EQ(NoiseSeedWords()[0], 214013u);
}

}  // namespace
