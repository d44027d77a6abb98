// Saving and loading back through each codec: what each format keeps exactly, what JPEG keeps
// nearly, the depth rules of loading, and the resolution.
#include <gtest/gtest.h>

#include <cmath>

#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using namespace imagefiles;

// Encodes generated images to bytes, decodes them again and compares the pixels with what each
// format can hold. Lossless cases demand equality, JPEG is judged by signal-to-noise ratio and a
// GIF with too many colours by distance per channel. Some encoded files are loaded at several
// depths, so the rules for converting between 8, 16 and 32 bits show up as exact formulas.
class ImageRoundTripTest : public CodecTablesTest {};

TEST_F(ImageRoundTripTest, LosslessFormatsKeepEveryPixel) {
  std::mt19937 rng(11);
  const std::vector<uint32_t> noise = fixtures::Noise32(rng, 37 * 23);
  // A bitmap drops alpha, so it can only be compared with opaque pixels.
  std::vector<uint32_t> opaque = noise;
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  // Fewer than 256 colours, with fully transparent black among them.
  std::vector<uint32_t> few(37 * 23);
  // Every 17th pixel is transparent and the rest take one of 200 colours, so at most 201 palette
  // entries are needed. The largest product, 199 * 0x010203, stays below 2^24 and does not spill
  // into alpha.
  for (size_t i = 0; i < few.size(); ++i)
    few[i] = i % 17 == 0 ? 0u : 0xFF000000u | static_cast<uint32_t>((rng() % 200) * 0x010203u);
  struct Case {
    const char16_t* type;
    const std::vector<uint32_t>* pixels;
  } cases[] = {
      {u"PNG", &noise},  // alpha 0 pixels keep their colour
      {u"PNG", &opaque}, {u"TIFF", &noise}, {u"TIFF", &opaque}, {u"BMP", &opaque}, {u"GIF", &few},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gCString(c.type).ToUtf8().CStr());
    auto image = fixtures::Make32(37, 23, *c.pixels);
    const Bytes bytes = Encode(*image, c.type);
    ASSERT_FALSE(bytes.empty());
    CImage loaded;
    ASSERT_EQ(Load(bytes, loaded), 0u);
    ASSERT_EQ(loaded.GetWidth(), 37);
    ASSERT_EQ(loaded.GetHeight(), 23);
    EXPECT_EQ(fixtures::Read32(&loaded), *c.pixels);
  }
}

TEST_F(ImageRoundTripTest, EightBitImagesAreWrittenWithAGreyPalette) {
  std::mt19937 rng(12);
  std::vector<uint8_t> grey(31 * 9);
  for (uint8_t& g : grey) g = static_cast<uint8_t>(rng());
  auto image = fixtures::Make8(31, 9, grey);
  for (const char16_t* type : {u"PNG", u"TIFF", u"BMP", u"GIF"}) {
    SCOPED_TRACE(gCString(type).ToUtf8().CStr());
    const Bytes bytes = Encode(*image, type);
    ASSERT_FALSE(bytes.empty());
    CImage8 loaded8;
    ASSERT_EQ(Load(bytes, loaded8), 0u);
    EXPECT_EQ(fixtures::Read8(&loaded8), grey);
    CImage loaded32;
    ASSERT_EQ(Load(bytes, loaded32), 0u);
    const std::vector<uint32_t> pixels = fixtures::Read32(&loaded32);
    ASSERT_EQ(pixels.size(), grey.size());
    // Multiplying by 0x010101 copies the grey into all three channels: 0x7F becomes 0xFF7F7F7F.
    for (size_t i = 0; i < grey.size(); ++i)
      ASSERT_EQ(pixels[i], 0xFF000000u | grey[i] * 0x010101u);
  }
  // The PNG is indexed (colour type 3) with 256 grey entries.
  const Bytes png = Encode(*image, u"PNG");
  // Eight signature bytes, 8 bytes of chunk length and type, then width and height of 4 bytes each
  // put the bit depth at offset 24 and the colour type at 25.
  EXPECT_EQ(png[25], 3);
  EXPECT_EQ(png[24], 8);
}

TEST_F(ImageRoundTripTest, SixteenBitImagesKeepSixteenBitsWhereTheFormatCan) {
  std::mt19937 rng(13);
  std::vector<uint16_t> values(13 * 11);
  for (uint16_t& v : values) v = static_cast<uint16_t>(rng());
  auto image = fixtures::Make16(13, 11, values);
  for (const char16_t* type : {u"PNG", u"TIFF"}) {
    SCOPED_TRACE(gCString(type).ToUtf8().CStr());
    const Bytes bytes = Encode(*image, type);
    CImage16 loaded;
    ASSERT_EQ(Load(bytes, loaded), 0u);
    EXPECT_EQ(fixtures::Read16(&loaded), values);
    // Into 32 bits the samples keep their high byte.
    CImage loaded32;
    ASSERT_EQ(Load(bytes, loaded32), 0u);
    const std::vector<uint32_t> pixels = fixtures::Read32(&loaded32);
    // The low byte is dropped and not rounded: 0xABCD becomes 0xFFABABAB.
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(pixels[i], 0xFF000000u | (values[i] >> 8) * 0x010101u);
  }
  // Formats without 16-bit grey keep the high byte.
  for (const char16_t* type : {u"BMP", u"GIF"}) {
    SCOPED_TRACE(gCString(type).ToUtf8().CStr());
    CImage16 loaded;
    ASSERT_EQ(Load(Encode(*image, type), loaded), 0u);
    const std::vector<uint16_t> got = fixtures::Read16(&loaded);
    // Multiplying the surviving byte by 257 repeats it, so 0xABCD is saved as 0xAB and loads as
    // 0xABAB.
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(got[i], (values[i] >> 8) * 257);
  }
}

// Peak signal-to-noise ratio in decibels over the three colour channels, alpha left out. Both
// vectors must have the same length and not be empty, since b is indexed by a's size and the sum
// is divided by it. An error of 1 in every channel gives a mean square of 1 and about 48.1 dB; an
// error of 2 gives 4 and about 42.1 dB. Equal images make the mean 0 and the result infinite.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      // The first operand is a double, so the difference can go negative instead of wrapping round
      // as unsigned.
      const double d = static_cast<double>((a[i] >> shift) & 0xFF) - ((b[i] >> shift) & 0xFF);
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * a.size());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(ImageRoundTripTest, JpegIsCloseAndGrowsWithQuality) {
  const std::vector<uint32_t> pixels = Smooth32(96, 64);
  auto image = fixtures::Make32(96, 64, pixels);
  CImage loaded;
  ASSERT_EQ(Load(Encode(*image, u"JPEG", {85, 72, 72}), loaded), 0u);
  const std::vector<uint32_t> got = fixtures::Read32(&loaded);
  // 40 dB corresponds to a mean square error of about 6.5, roughly 2.5 levels per channel.
  EXPECT_GT(Psnr(pixels, got), 40.0);
  for (uint32_t p : got) ASSERT_EQ(p >> 24, 0xFFu);

  size_t previous = 0;
  for (uint32_t quality : {5u, 30u, 60u, 85u, 100u}) {
    const size_t size = Encode(*image, u"JPEG", {quality, 72, 72}).size();
    EXPECT_GT(size, previous) << quality;
    previous = size;
  }
}

TEST_F(ImageRoundTripTest, QualityGoesOnlyWithTheExactJpegMimeText) {
  auto image = fixtures::Make32(64, 48, Smooth32(64, 48));
  FileTypeRecord jpeg;
  ASSERT_EQ(FindEncoderType(Text(u"JPEG"), &jpeg), 0u);
  auto save = [&](const FileTypeRecord& record, uint32_t quality) {
    gCMemFile stream;
    EXPECT_EQ(SaveImageToStream(&stream, image.get(), record, {quality, 72, 72}), 0u);
    return StreamBytes(stream);
  };
  FileTypeRecord capitals;
  ASSERT_EQ(capitals.CopyFrom(jpeg), 0u);
  // Only the letter case differs, which is enough to keep the quality from being passed on.
  capitals.mimeType = u"IMAGE/JPEG";
  // Without the parameter the encoder's own default applies, whatever quality was asked.
  EXPECT_EQ(save(capitals, 10), save(jpeg, 75));
  // Without this the equality above would also hold if quality were ignored altogether.
  EXPECT_NE(save(jpeg, 10), save(jpeg, 75));
}

TEST_F(ImageRoundTripTest, ColourJpegIntoEightBitsTakesTheTruncatedMean) {
  auto image = fixtures::Make32(40, 30, Smooth32(40, 30));
  const Bytes bytes = Encode(*image, u"JPEG");
  CImage colour;
  CImage8 grey;
  CImage16 wide;
  ASSERT_EQ(Load(bytes, colour), 0u);
  ASSERT_EQ(Load(bytes, grey), 0u);
  ASSERT_EQ(Load(bytes, wide), 0u);
  const std::vector<uint32_t> c = fixtures::Read32(&colour);
  const std::vector<uint8_t> g = fixtures::Read8(&grey);
  const std::vector<uint16_t> w = fixtures::Read16(&wide);
  for (size_t i = 0; i < c.size(); ++i) {
    // The 32-bit load is the reference for the decoded colours. Integer division truncates: 10, 20
    // and 31 add up to 61 and give 20, which is 20 * 257 = 5140 at 16 bits.
    const uint32_t mean = (((c[i] >> 16) & 0xFF) + ((c[i] >> 8) & 0xFF) + (c[i] & 0xFF)) / 3;
    ASSERT_EQ(g[i], mean);
    ASSERT_EQ(w[i], mean * 257);
  }
}

TEST_F(ImageRoundTripTest, ResolutionTravelsWithTheFile) {
  std::mt19937 rng(14);
  auto image = fixtures::Make32(6, 5, fixtures::Noise32(rng, 30));
  // Some cases give the two axes different values, so that a swap would show. PNG and BMP store
  // whole pixels per metre: 96 dpi is about 3780, and loading has to bring that back to exactly
  // 96.
  struct Case {
    const char16_t* type;
    ImageSaveParams params;
    ImageResolution expected;
  } cases[] = {
      {u"PNG", {85, 300, 300}, {300, 300}},   {u"PNG", {85, 150, 600}, {150, 600}},
      {u"TIFF", {85, 300, 300}, {300, 300}},  {u"JPEG", {85, 300, 300}, {300, 300}},
      {u"BMP", {85, 300, 300}, {300, 300}},   {u"BMP", {85, 96, 72}, {96, 72}},
      {u"GIF", {85, 300, 300}, {72, 72}},      // GIF states none
      {u"PNG", {85, 0, 0}, {72, 72}},          // none written
      {u"PNG", {85, 20000, 20000}, {72, 72}},  // beyond 10000
      {u"TIFF", {85, 10000, 1}, {10000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gCString(c.type).ToUtf8().CStr());
    SCOPED_TRACE(c.params.xDpi);
    // No case expects -5, so a load that leaves the resolution untouched fails even where 72 is
    // the answer.
    ImageResolution resolution{-5, -5};
    CImage loaded;
    ASSERT_EQ(Load(Encode(*image, c.type, c.params), loaded, &resolution), 0u);
    EXPECT_EQ(resolution.x, c.expected.x);
    EXPECT_EQ(resolution.y, c.expected.y);
  }
}

TEST_F(ImageRoundTripTest, MoreThan256ColoursStillMakeAGif) {
  std::mt19937 rng(15);
  std::vector<uint32_t> pixels = fixtures::Noise32(rng, 20 * 20);
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  auto image = fixtures::Make32(20, 20, pixels);
  CImage loaded;
  ASSERT_EQ(Load(Encode(*image, u"GIF"), loaded), 0u);
  const std::vector<uint32_t> got = fixtures::Read32(&loaded);
  // Each channel lands on the nearest step of the colour cube (at most half a step away).
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i] >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) {
      // Both bytes are made signed first, as an unsigned difference of 10 - 20 would wrap. 126
      // against 100 still passes, 127 does not.
      const int d = static_cast<int>((got[i] >> shift) & 0xFF) -
                    static_cast<int>((pixels[i] >> shift) & 0xFF);
      ASSERT_LE(std::abs(d), 26) << i;
    }
  }
}

TEST_F(ImageRoundTripTest, SavingLeavesTheStreamAfterTheFile) {
  std::mt19937 rng(16);
  auto image = fixtures::Make32(8, 8, fixtures::Noise32(rng, 64));
  for (const char16_t* type : {u"PNG", u"TIFF", u"JPEG", u"GIF", u"BMP"}) {
    SCOPED_TRACE(gCString(type).ToUtf8().CStr());
    gCMemFile stream;
    // Four bytes of other data come first, so a codec that assumed the file starts at position 0
    // would fail. TIFF depends on this most plainly, since its directory is found by offset.
    EXPECT_EQ(kStatusOk, stream.WriteBytes("head", 4));
    ASSERT_EQ(SaveImageAs(&stream, image.get(), Text(type), DefaultImageSaveParams), 0u);
    EXPECT_EQ(stream.Tell(), stream.GetSize());
    // The file begins where the stream stood: it loads from there.
    EXPECT_EQ(kStatusOk, stream.Seek(4));
    CImage loaded;
    EXPECT_EQ(LoadImageFromStream(&stream, &loaded), 0u);
    EXPECT_EQ(loaded.GetWidth(), 8);
  }
}

}  // namespace
