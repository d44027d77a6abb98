// The light model, its record, and the shiny widget's relief lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "WidgetTestSupport.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/classes/CLight.h"
#include "framework/widgets/classes/CShinyWidget.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

// The process-wide lights and ambient values as at start-up, put back after each test.
class Lights : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Frees before creating, so lights that a test added or removed do not carry over. White at
  // strength 0.2 is what the ambient integers and the written record below are checked against.
  static void Reset() {
    FreeDefaultLights();
    ASSERT_EQ(CreateDefaultLights(), 0u);
    SetAmbientColour(0xFFFFFFFFu);
    ASSERT_EQ(SetAmbientStrength(0.2f), 0u);
  }
};

// Little-endian record bytes built by hand.
struct RecordBytes {
  // Taking the bytes by shifting gives the same little-endian layout whatever the host's byte
  // order.
  RecordBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  RecordBytes& U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  // Copies the bits, since a cast would convert the value to an integer.
  RecordBytes& F32(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
  // A tag and a 64-bit size make a 12 byte header, which the size does not count. The size is the
  // caller's claim and is not compared with the payload, so a damaged record can be built with it.
  // The tag array has five elements for the closing null.
  RecordBytes& Chunk(const char (&tag)[5], uint64_t size) {
    return U32(FourCharCode(tag)).U64(size);
  }
  std::vector<unsigned char> bytes;
};

// The rewind matters: writing leaves the position at the end, where there is nothing to read.
// Read's status goes back to the caller to judge.
gCStatus ReadInto(CLight& light, const std::vector<unsigned char>& bytes) {
  gCMemFile file;
  EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(file.Rewind(), 0u);
  return light.Read(&file);
}

TEST_F(Lights, DefaultsAndDerivedIntegers) {
  ASSERT_EQ(DefaultLights().Count(), 2);
  const CLight& first = DefaultLights()[0];
  // 0.8 x 65536 = 52428.8, rounded up: a fixed-point factor with 16 fraction bits.
  EXPECT_EQ(first.SpecularFactor(), 52429);
  EXPECT_EQ(first.SpecularExponent(), 42);
  const float* d = first.Direction();
  EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-6f);
  EXPECT_LT(d[0], 0.0f);
  EXPECT_EQ(first.PremultipliedColour()[0], 255u);
  const CLight& rim = DefaultLights()[1];
  EXPECT_EQ(rim.PremultipliedColour()[0], 104u);
  EXPECT_EQ(rim.PremultipliedColour()[1], 104u);
  EXPECT_EQ(rim.PremultipliedColour()[2], 128u);
  // 255 x 0.2 = 51, kept with 8 more bits: 51 x 256 = 13056.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AmbientIntegers()[i], 13056u);
  // A zero direction is kept as it is.
  CLight light;
  const float zero[3] = {0, 0, 0};
  // Scaling this to unit length would divide by 0. The diffuse vector stays 0, and the half vector
  // points straight along z, where 65536 stands for 1.0.
  ASSERT_EQ(light.SetDirection(zero), 0u);
  EXPECT_EQ(light.DiffuseVector()[2], 0);
  EXPECT_EQ(light.HalfVector()[2], 65536);
}

TEST_F(Lights, ValuesThatAreNotNumbersAreRefusedAndKept) {
  CLight light;
  // One bad component is enough to refuse the whole vector; the sign of x shows that the default
  // direction is still there.
  const float bad[3] = {NAN, 0, 1};
  EXPECT_EQ(light.SetDirection(bad), 6u);
  EXPECT_LT(light.Direction()[0], 0.0f);
  EXPECT_EQ(light.SetDiffuseStrength(INFINITY), 6u);
  EXPECT_EQ(light.SetSpecularStrength(NAN), 6u);
  EXPECT_EQ(light.SetSharpness(-INFINITY), 6u);
  EXPECT_EQ(SetAmbientStrength(NAN), 6u);
  EXPECT_EQ(light.GetDiffuseStrength(), 1.0f);
  // The derived integer must be as untouched as the strength it comes from.
  EXPECT_EQ(light.SpecularFactor(), 52429);
  EXPECT_EQ(GetAmbientStrength(), 0.2f);
}

TEST_F(Lights, WriterBytesMatchAHandBuiltRecord) {
  CLight light;
  // Length 2 goes in, but the record holds the unit vector 0, 0, 1.
  const float direction[3] = {0.0f, 0.0f, 2.0f};
  ASSERT_EQ(light.SetDirection(direction), 0u);
  light.SetColour(0x80FF4020u);
  ASSERT_EQ(light.SetDiffuseStrength(0.5f), 0u);
  ASSERT_EQ(light.SetSpecularStrength(0.25f), 0u);
  ASSERT_EQ(light.SetSharpness(0.75f), 0u);
  light.SetSpecularWeight(0.125f);
  light.SetMetallic(0);
  light.SetActive(1);
  SetAmbientColour(0xFF102030u);
  gCMemFile file;
  ASSERT_EQ(light.Write(&file), 0u);
  RecordBytes chunks;
  chunks.Chunk("drct", 12).F32(0).F32(0).F32(1);
  chunks.Chunk("colr", 4).U32(0x80FF4020u);
  chunks.Chunk("dfst", 4).F32(0.5f);
  chunks.Chunk("phst", 4).F32(0.25f);
  // Stored the other way round: a sharpness of 0.75 is written as 1 - 0.75 = 0.25. Such fractions
  // are exact in binary, so the bytes can be compared directly.
  chunks.Chunk("phsz", 4).F32(0.25f);
  chunks.Chunk("phwt", 4).F32(0.125f);
  chunks.Chunk("metl", 4).U32(0);
  chunks.Chunk("actv", 4).U32(1);
  // The last two chunks carry the process-wide ambient values, not values of this light.
  chunks.Chunk("amcl", 4).U32(0xFF102030u);
  chunks.Chunk("amst", 4).F32(0.2f);
  RecordBytes expected;
  // The record's size counts its ten chunks with their headers but not its own header: 10 x 12 +
  // 12 + 9 x 4 = 168 of the 180 bytes.
  expected.U32(FourCharCode("lght")).U64(chunks.bytes.size());
  expected.bytes.insert(expected.bytes.end(), chunks.bytes.begin(), chunks.bytes.end());
  ASSERT_EQ(file.GetLength(), static_cast<int64_t>(expected.bytes.size()));
  // Writing must finish at the end, so that whatever is written next lands after this record.
  EXPECT_EQ(file.Tell(), file.GetLength());
  std::vector<unsigned char> written(expected.bytes.size());
  ASSERT_EQ(file.Rewind(), 0u);
  ASSERT_EQ(file.ReadBytes(written.data(), written.size()), 0u);
  EXPECT_EQ(written, expected.bytes);
}

TEST_F(Lights, RecordReadsBackAndSkipsUnknownChunks) {
  CLight source;
  const float direction[3] = {1.0f, 2.0f, 2.0f};
  ASSERT_EQ(source.SetDirection(direction), 0u);
  source.SetColour(0xC0112233u);
  ASSERT_EQ(source.SetDiffuseStrength(0.75f), 0u);
  ASSERT_EQ(source.SetSharpness(0.5f), 0u);
  source.SetActive(0);
  gCMemFile file;
  ASSERT_EQ(source.Write(&file), 0u);
  ASSERT_EQ(file.Rewind(), 0u);
  CLight back;
  ASSERT_EQ(back.Read(&file), 0u);
  // The direction has length 3 and is stored as 1/3, 2/3, 2/3. The integer vectors are not in the
  // record, so reading has to derive them again from it.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(back.Direction()[i], source.Direction()[i]);
    EXPECT_EQ(back.DiffuseVector()[i], source.DiffuseVector()[i]);
    EXPECT_EQ(back.HalfVector()[i], source.HalfVector()[i]);
  }
  EXPECT_EQ(back.GetColour(), 0xC0112233u);
  EXPECT_FLOAT_EQ(back.GetSharpness(), 0.5f);
  EXPECT_EQ(back.SpecularExponent(), source.SpecularExponent());
  EXPECT_EQ(back.GetActive(), 0u);

  RecordBytes chunks;
  // An odd size without padding: 4 + 1 = 5 bytes. The colour chunk after it is found only if
  // exactly that many are skipped.
  chunks.Chunk("zzzz", 5).U32(7).bytes.push_back(9);
  chunks.Chunk("colr", 4).U32(0x01020304u);
  RecordBytes record;
  record.U32(FourCharCode("lght")).U64(chunks.bytes.size());
  record.bytes.insert(record.bytes.end(), chunks.bytes.begin(), chunks.bytes.end());
  CLight skipped;
  ASSERT_EQ(ReadInto(skipped, record.bytes), 0u);
  EXPECT_EQ(skipped.GetColour(), 0x01020304u);
}

TEST_F(Lights, DamagedRecordsEndReading) {
  // Takes the record size as given, so it can disagree with the chunks that follow.
  const auto withChunks = [](uint64_t recordSize, const RecordBytes& chunks) {
    RecordBytes r;
    r.U32(FourCharCode("lght")).U64(recordSize);
    r.bytes.insert(r.bytes.end(), chunks.bytes.begin(), chunks.bytes.end());
    return r.bytes;
  };
  {
    SCOPED_TRACE("another tag");
    CLight light;
    EXPECT_EQ(ReadInto(light, RecordBytes().U32(FourCharCode("lite")).U64(0).bytes), 6u);
  }
  {
    SCOPED_TRACE("the stream ends after the size");
    CLight light;
    // An end between chunks counts as a finished record even though 40 bytes were promised, and
    // the defaults stay.
    EXPECT_EQ(ReadInto(light, withChunks(40, RecordBytes())), 0u);
    EXPECT_EQ(light.GetColour(), 0xFFFFFFFFu);
    EXPECT_EQ(light.SpecularFactor(), 52429);
  }
  struct Case {
    const char* what;
    uint64_t recordSize;
    uint64_t chunkSize;
  };
  // The stream holds 28 bytes: two headers of 12 and a 4 byte colour. Read as signed, the first
  // size is -12, which would lead from the end of the chunk's header back to its start, again and
  // again. The second overflows a signed position when added to it. A record of 14 leaves 2 bytes
  // after the chunk's header, too few for 4; in the last row the chunk fits, but 2 bytes do not
  // make a colour.
  const Case cases[] = {
      {"a chunk wrapping backwards", 1000, 0xFFFFFFFFFFFFFFF4ull},
      {"a huge chunk", 1000, 0x7FFFFFFFFFFFFFFFull},
      {"a chunk past the stream", 1000, 400},
      {"a chunk past the record", 14, 4},
      {"a colour chunk too short", 14, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBytes chunks;
    chunks.Chunk("colr", c.chunkSize).U32(0x01020304u);
    CLight light;
    EXPECT_EQ(ReadInto(light, withChunks(c.recordSize, chunks)), 16u);
    EXPECT_EQ(light.GetColour(), 0xFFFFFFFFu);
  }
  {
    SCOPED_TRACE("a strength that is not a number");
    RecordBytes chunks;
    chunks.Chunk("dfst", 4).F32(NAN);
    CLight light;
    // The sizes are right here, 12 + 4 = 16; the value itself is refused, with the status the
    // setter gives.
    EXPECT_EQ(ReadInto(light, withChunks(16, chunks)), 6u);
    EXPECT_EQ(light.GetDiffuseStrength(), 1.0f);
  }
  {
    SCOPED_TRACE("the stream ends inside a chunk header");
    RecordBytes chunks;
    // The tag and just half of the 8 byte size.
    chunks.U32(FourCharCode("colr")).U32(4);
    CLight light;
    EXPECT_NE(ReadInto(light, withChunks(16, chunks)), 0u);
    EXPECT_EQ(light.GetColour(), 0xFFFFFFFFu);
  }
}

TEST(ShinySlopeNormal, FlatAndSlopedSpots) {
  const ShinyNormal flat = ShinySlopeNormal(0, 0);
  EXPECT_EQ(flat.x, 0);
  EXPECT_EQ(flat.y, 0);
  EXPECT_EQ(flat.z, 16384);
  // The sideways length is hypot(3000, 4000) = 5000, and z comes out equal to it. Scaled to a
  // length of about 16383, that makes roughly 6951, -9268 and 11585.
  const ShinyNormal n = ShinySlopeNormal(3000, -4000);
  const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
  EXPECT_NEAR(length, 16383.0, 2.0);
  EXPECT_GT(n.x, 0);
  EXPECT_LT(n.y, 0);
  EXPECT_NEAR(double(n.x) / n.y, -0.75, 1e-3);
  EXPECT_NEAR(double(n.z) / n.x, 5000.0 / 3000.0, 1e-3);
}

TEST_F(Lights, ShadingSaturatesAndTints) {
  // The widget shades with its own copy of the lights, so a changed default list is followed by
  // CopyDefaultLights. The ambient strength is read while shading, which is why the second block
  // needs no copy. The blocks build on each other: the third relies on the list emptied in the
  // first.
  CShinyWidget widget;
  const ShinyNormal flat = ShinySlopeNormal(0, 0);
  {
    SCOPED_TRACE("saturated sums give white with the pixel's alpha");
    FreeDefaultLights();
    ASSERT_EQ(SetAmbientStrength(4.0f), 0u);
    ASSERT_EQ(widget.CopyDefaultLights(), 0u);
    // With no lights, ambient strength 4 alone takes 0x80 to 512, past 255 in each colour channel.
    EXPECT_EQ(widget.ShadePixel(0x40808080u, flat), 0x40FFFFFFu);
  }
  {
    SCOPED_TRACE("ambient alone keeps a fifth of the colour");
    ASSERT_EQ(SetAmbientStrength(0.2f), 0u);
    // 13056 x 255 >> 16 = 50 and 13056 x 128 >> 16 = 25.
    EXPECT_EQ(widget.ShadePixel(0xFFFF8000u, flat), 0xFF321900u);
  }
  {
    SCOPED_TRACE("a light of alpha 0 turns the tinted values into 1 for the lights after it");
    ASSERT_EQ(SetAmbientStrength(0.0f), 0u);
    CLight dark;
    dark.SetColour(0x00FFFFFFu);
    ASSERT_EQ(dark.SetSpecularStrength(0.0f), 0u);
    CLight white;
    ASSERT_EQ(DefaultLights().Add(dark), 0u);
    ASSERT_EQ(DefaultLights().Add(white), 0u);
    ASSERT_EQ(widget.CopyDefaultLights(), 0u);
    // Whatever the colour, the second light sees tints of 1.
    EXPECT_EQ(widget.ShadePixel(0xFFFF0000u, flat), widget.ShadePixel(0xFF100000u, flat));
    // The control: without the dark light before it, the white one does tell the two colours
    // apart.
    FreeDefaultLights();
    ASSERT_EQ(DefaultLights().Add(white), 0u);
    ASSERT_EQ(widget.CopyDefaultLights(), 0u);
    EXPECT_NE(widget.ShadePixel(0xFFFF0000u, flat), widget.ShadePixel(0xFF100000u, flat));
  }
  {
    SCOPED_TRACE("a strong diffuse light wraps its sums without overflow");
    FreeDefaultLights();
    CLight strong;
    ASSERT_EQ(strong.SetDiffuseStrength(1000.0f), 0u);
    ASSERT_EQ(DefaultLights().Add(strong), 0u);
    ASSERT_EQ(widget.CopyDefaultLights(), 0u);
    // The exact colour is left open; what must hold is the alpha and that equal input gives an
    // equal result.
    const uint32_t once = widget.ShadePixel(0x80406080u, ShinySlopeNormal(900, 1200));
    EXPECT_EQ(once >> 24, 0x80u);
    EXPECT_EQ(widget.ShadePixel(0x80406080u, ShinySlopeNormal(900, 1200)), once);
  }
}

// A soft orange disc of radius 9 in a 24 x 24 source.
CImage* Disc() {
  auto* image = new CImage(24, 24);
  CImNav nav(image);
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 11.5f, static_cast<float>(y) - 11.5f);
      // Full up to 8.5 from the centre, gone from 9.5 on, with a straight slope between.
      const float a = std::fmin(1.0f, std::fmax(0.0f, 9.5f - d));
      nav.Row(y)[x] = static_cast<uint32_t>(a * 255.0f) << 24 | 0xE08030u;
    }
  }
  return image;
}

// The box of non-transparent pixels.
IRect Covered(CImage& image) {
  CImNav nav(&image);
  // Starts inside out, so the first covered pixel sets all four sides. The right and bottom edges
  // are one past the last covered pixel. An image with nothing covered keeps right at 0, which the
  // tests below look for.
  IRect box{nav.GetWidth(), nav.GetHeight(), 0, 0};
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      if (nav.Row(y)[x] >> 24 == 0) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

TEST_F(Lights, ShinyWidgetShowsTheLitPictureScaledAndCentred) {
  Tree tree(48, 48);
  auto* shiny = Add<CShinyWidget>(&tree.root, 0, 0, 48, 48);
  shiny->SetBlurRadius(3.0f);
  ASSERT_EQ(shiny->SetSourceImage(Disc(), 0), 0u);
  EXPECT_EQ(shiny->IsHeightStale(), 1u);
  tree.Paint(Checker);
  ASSERT_EQ(tree.Full(), 0u);
  EXPECT_EQ(shiny->IsHeightStale(), 0u);
  EXPECT_EQ(shiny->IsLightStale(), 0u);
  std::unique_ptr<CImage> source(Disc());
  // The disc covers columns 3 to 20, 18 pixels. Doubled to 36 and centred in 48 it runs from 6 to
  // 42, so its two edges add up to 48.
  const IRect small = Covered(*source);
  const IRect big = Covered(*shiny->GetImage());
  EXPECT_NEAR(big.right - big.left, 2 * (small.right - small.left), 2);
  EXPECT_NEAR(big.bottom - big.top, 2 * (small.bottom - small.top), 2);
  EXPECT_NEAR(big.left + big.right, 48, 1);
  EXPECT_NEAR(big.top + big.bottom, 48, 1);
  // The slope facing up and left is brighter than the one facing down and right.
  CImNav lit(shiny->GetImage());
  // (12, 12) and (35, 35) mirror each other about the centre at 23.5; their green channels are
  // compared.
  const uint32_t upLeft = lit.Row(12)[12], downRight = lit.Row(35)[35];
  EXPECT_GT((upLeft >> 8) & 0xFF, (downRight >> 8) & 0xFF);
  EXPECT_TRUE(golden::MatchesGolden(
      tree.canvas, std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/shiny-doubled.png"));
}

TEST_F(Lights, RelightBroadcastKeepsTheHeights) {
  CShinyWidget shiny;
  ASSERT_EQ(shiny.SetSize(24, 24, 0), 0u);
  ASSERT_EQ(shiny.SetSourceImage(Disc(), 0), 0u);
  TestImage canvas(24, 24, Checker);
  BlendContext blend;
  ASSERT_EQ(shiny.DrawContent({0, 0, 24, 24}, &canvas, 255, blend), 0u);
  const CImage* plane = shiny.GetHeightPlane();
  ASSERT_NE(plane, nullptr);
  // A copy of the plane at four bytes a pixel, to compare with what the same plane holds after the
  // relight.
  const std::vector<uint8_t> heights(plane->GetPixels(), plane->GetPixels() + 24 * 24 * 4);
  // The source loses its shape; a relight alone must not notice.
  CImNav(shiny.GetSourceImage()).SetAlpha(0);
  // The broadcast marks the light and leaves the heights alone. Had they been rebuilt from the
  // emptied source, the comparison below would fail.
  EXPECT_EQ(shiny.OnBroadcast(kRelightBroadcast, 0, 0), 0u);
  EXPECT_EQ(shiny.IsLightStale(), 1u);
  EXPECT_EQ(shiny.IsHeightStale(), 0u);
  ASSERT_EQ(shiny.DrawContent({0, 0, 24, 24}, &canvas, 255, blend), 0u);
  EXPECT_EQ(shiny.IsLightStale(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(plane->GetPixels(), plane->GetPixels() + 24 * 24 * 4), heights);
  // Every source pixel is transparent now: the relit image is too.
  EXPECT_EQ(Covered(*shiny.GetImage()).right, 0);
  // A different broadcast must not mark the light again.
  EXPECT_EQ(shiny.OnBroadcast(0xF1000101u, 0, 0), 0u);
  EXPECT_EQ(shiny.IsLightStale(), 0u);
}

TEST_F(Lights, TransparentSourceGivesATransparentImage) {
  CShinyWidget shiny;
  ASSERT_EQ(shiny.SetSize(30, 20, 0), 0u);
  // With no covered pixel there is no shape to scale or light, and rendering must still succeed
  // with an empty picture.
  ASSERT_EQ(shiny.SetSourceImage(new CImage(10, 10), 0), 0u);
  ASSERT_EQ(shiny.RenderImage(), 0u);
  EXPECT_EQ(Covered(*shiny.GetImage()).right, 0);
  EXPECT_EQ(shiny.SetSourceImage(nullptr, 0), 6u);
  EXPECT_EQ(shiny.GetTypeTag(), WidgetTag("sywg"));
}

}  // namespace
}  // namespace widgettest
