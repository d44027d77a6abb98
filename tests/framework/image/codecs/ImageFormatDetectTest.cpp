// Recognising what a stream holds: the codec tables our registry fills, each format's signature
// (which must also parse), PSD, the painting file's header generations, and the position.
#include <gtest/gtest.h>

#include "framework/core/FileTypes.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using namespace imagefiles;

// Feeds whole, cut and foreign byte sequences to the format detection and checks the type id it
// answers, 0 standing for unknown. The registry's codec tables are compared with the built-in
// list, since a decoder's id is a base plus its table index. Detection has to leave both the
// position and the length of the stream unchanged, while the painting header check moves forward
// through what it accepts.
class ImageFormatDetectTest : public CodecTablesTest {};

TEST_F(ImageFormatDetectTest, RegistryKeepsTheFixedCodecOrderAndTexts) {
  // The built-in list is the order ids were stored with; the registry must match it exactly.
  ImageCodecProvider& builtIn = BuiltInImageCodecs();
  ImageCodecRegistry& registry = ImageCodecRegistry::Get();
  for (bool decoders : {true, false}) {
    uint32_t expected = 0, got = 0;
    // The counts come first because the arrays are sized by them. Stopping on a mismatch keeps the
    // shared index i within both arrays.
    ASSERT_TRUE(decoders ? builtIn.GetDecoderCount(&expected) : builtIn.GetEncoderCount(&expected));
    ASSERT_TRUE(decoders ? registry.GetDecoderCount(&got) : registry.GetEncoderCount(&got));
    ASSERT_EQ(got, expected);
    std::vector<ImageCodecInfo> a(expected), b(got);
    ASSERT_TRUE(decoders ? builtIn.GetDecoders(a.data(), expected)
                         : builtIn.GetEncoders(a.data(), expected));
    ASSERT_TRUE(decoders ? registry.GetDecoders(b.data(), got)
                         : registry.GetEncoders(b.data(), got));
    for (uint32_t i = 0; i < got; ++i) {
      SCOPED_TRACE(i);
      // Building strings compares the characters, even where a field is only a pointer to them.
      EXPECT_EQ(std::u16string(a[i].formatDescription), std::u16string(b[i].formatDescription));
      EXPECT_EQ(std::u16string(a[i].extensions), std::u16string(b[i].extensions));
      EXPECT_EQ(std::u16string(a[i].mimeType), std::u16string(b[i].mimeType));
      EXPECT_EQ(a[i].classId, b[i].classId);
    }
  }
  // The tables: six decoders, five encoders, five read-write pairs.
  EXPECT_EQ(DecoderTypes().Count(), 6);
  EXPECT_EQ(EncoderTypes().Count(), 5);
  EXPECT_EQ(ReadWriteTypes().Count(), 5);
  // Fixed indexes tie the order down: JPEG 1, PNG 4, ICO 5. ICO is the decoder without an encoder,
  // which is why six decoders give only five pairs.
  EXPECT_EQ(DecoderTypes()[4].description, u"PNG Image");
  EXPECT_EQ(DecoderTypes()[1].mimeType, u"image/jpeg");
  EXPECT_EQ(DecoderTypes()[5].extensions, u"*.ICO");
}

TEST_F(ImageFormatDetectTest, EachFormatIsRecognisedByItsContent) {
  std::mt19937 rng(5);
  auto image = fixtures::Make32(9, 7, fixtures::Noise32(rng, 63));
  struct Case {
    const char16_t* type;
    const char16_t* decoder;
  } cases[] = {
      {u"PNG", u"PNG"}, {u"JPEG", u"JPEG"}, {u"TIFF", u"TIFF"}, {u"GIF", u"GIF"}, {u"BMP", u"BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gCString(c.type).ToUtf8().CStr());
    const Bytes bytes = Encode(*image, c.type);
    ASSERT_FALSE(bytes.empty());
    // A name missing from the decoder table gives -1, so this separates an absent codec from a
    // wrong detection.
    EXPECT_NE(DecoderId(c.decoder), -1);
    EXPECT_EQ(Detect(bytes), DecoderId(c.decoder));
  }
  EXPECT_EQ(DecoderId(u"BMP"), kDecoderTypeBase + 0);
  EXPECT_EQ(DecoderId(u"PNG"), kDecoderTypeBase + 4);
  EXPECT_EQ(DecoderId(u"ICO"), kDecoderTypeBase + 5);
}

TEST_F(ImageFormatDetectTest, SignaturesThatDoNotParseAreUnknown) {
  std::mt19937 rng(6);
  auto image = fixtures::Make32(4, 4, fixtures::Noise32(rng, 16));
  const Bytes png = Encode(*image, u"PNG");
  const Bytes jpeg = Encode(*image, u"JPEG");
  const Bytes tiff = Encode(*image, u"TIFF");
  const Bytes gif = Encode(*image, u"GIF");
  const Bytes bmp = Encode(*image, u"BMP");
  // Cut files keep a correct signature but end before the header can be parsed. The PNG cut at 20
  // bytes, for example, has 8 signature bytes, 8 of chunk header and the 4-byte width, but no
  // height. PSD is the exception, where the four signature bytes are enough.
  struct Case {
    const char* name;
    Bytes bytes;
    FileTypeId expected;
  } cases[] = {
      {"empty", {}, 0},
      {"garbage", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 0},
      {"png signature alone", Bytes(png.begin(), png.begin() + 8), 0},
      {"png header cut", Bytes(png.begin(), png.begin() + 20), 0},
      {"jpeg start marker alone", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, 0},
      {"tiff header alone", Bytes(tiff.begin(), tiff.begin() + 8), 0},
      {"gif signature alone", Bytes(gif.begin(), gif.begin() + 6), 0},
      {"bmp signature alone", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, 0},
      {"ico directory alone", Bytes{0, 0, 1, 0, 1, 0}, 0},
      {"damaged psd", Bytes{'8', 'B', 'P', 'S', 0xFF, 0xFF}, kFileTypePsd},
      {"psd signature alone", Bytes{'8', 'B', 'P', 'S'}, kFileTypePsd},
      {"three bytes of psd", Bytes{'8', 'B', 'P'}, 0},
      {"whole png", png, DecoderId(u"PNG")},
      {"whole jpeg", jpeg, DecoderId(u"JPEG")},
      {"whole bmp", bmp, DecoderId(u"BMP")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Detect(c.bytes), c.expected);
    gCMemFile stream;
    Fill(stream, c.bytes);
    // The yes-or-no answer must agree with the id; it gets its own stream, filled afresh.
    EXPECT_EQ(IsKnownImageFormat(&stream), c.expected != 0);
  }
}

TEST_F(ImageFormatDetectTest, DetectionRestoresThePositionAndReadsFromIt) {
  std::mt19937 rng(7);
  auto image = fixtures::Make32(5, 3, fixtures::Noise32(rng, 15));
  ByteWriter w;
  w.Text8("prefix bytes").Append(Encode(*image, u"TIFF"));
  // The prefix is 12 bytes long, so only position 12 meets the TIFF. Its directory offsets count
  // from the start of the file, so detection has to treat the current position as offset 0.
  // Positions 0 and 3 land in the text and answer 0.
  for (uint64_t at : {uint64_t{0}, uint64_t{12}, uint64_t{3}}) {
    gCMemFile stream;
    Fill(stream, w.bytes, at);
    const int64_t length = stream.GetSize();
    EXPECT_EQ(DetectImageFormat(&stream), at == 12 ? DecoderId(u"TIFF") : 0);
    EXPECT_EQ(stream.Tell(), static_cast<int64_t>(at));
    EXPECT_EQ(stream.GetSize(), length);
  }
  // PSD and painting checks restore it as well.
  ByteWriter psd;
  psd.Text8("xx8BPS");
  gCMemFile stream;
  Fill(stream, psd.bytes, 2);
  EXPECT_TRUE(IsPsdStream(&stream));
  EXPECT_EQ(stream.Tell(), 2);
  ByteWriter painting = PaintingHeader("Kolvane 2");
  gCMemFile paintingStream;
  Fill(paintingStream, painting.bytes);
  EXPECT_TRUE(IsPaintingFileStream(&paintingStream));
  EXPECT_EQ(paintingStream.Tell(), 0);
  EXPECT_EQ(DetectImageFormat(&paintingStream), kFileTypePainting);
}

TEST_F(ImageFormatDetectTest, PaintingHeaderGenerations) {
  // The expected position is the 29-byte banner, its line break, the creator line and 4 more
  // bytes. For "Kolvane 2" the line is 9 + 2 = 11 bytes, giving 46; for "Daubware" it is 8 + 2 =
  // 10, giving 45. A negative generation means no painting file: -2 for the banner on its own or a
  // different banner, -1 for a creator that is not known.
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t generation;
    int64_t after;  // the position afterwards, for painting files
  } cases[] = {
      {"generation 2", PaintingHeader("Kolvane 2").bytes, 2, 29 + 2 + 11 + 4},
      {"generation 1", PaintingHeader("Kolvane").U32(0).bytes, 1, 29 + 2 + 9 + 4},
      {"older maker", PaintingHeader("Daubware").U32(0).bytes, 1, 29 + 2 + 10 + 4},
      // Its first seven bytes match, so only nine bytes of the line are skipped.
      {"another digit", PaintingHeader("Kolvane 3").bytes, 1, 29 + 2 + 9 + 4},
      {"unknown maker", PaintingHeader("Paintbox!").bytes, -1, -1},
      {"short", ByteWriter().Text8(PaintingFileBanner).bytes, -2, -1},
      {"other banner",
       ByteWriter().Text8("Qelmar Studios Project file! \r\nKolvane 2\r\n1234").bytes, -2, -1},
      {"nothing after the banner", ByteWriter().Text8(PaintingFileBanner).Text8("\r\nKolv").bytes,
       -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCMemFile stream;
    Fill(stream, c.bytes);
    const int64_t length = stream.GetSize();
    EXPECT_EQ(CheckPaintingFileHeader(&stream), c.generation);
    // Where the header is rejected, after is -1 and the position is left unchecked.
    if (c.after >= 0) {
      EXPECT_EQ(stream.Tell(), c.after);
    }
    EXPECT_EQ(stream.GetSize(), length);  // never grown by a seek
    // The header check has moved the position, and detection reads from wherever the stream
    // stands.
    EXPECT_EQ(kStatusOk, stream.Seek(0));
    EXPECT_EQ(DetectImageFormat(&stream), c.generation > 0 ? kFileTypePainting : 0);
  }
}

TEST_F(ImageFormatDetectTest, HeaderAtTheVeryEndNeverGrowsTheStream) {
  // Ten bytes after the banner: the creator line of "Kolvane 2" would end past the data.
  gCMemFile stream;
  Fill(stream, ByteWriter().Text8(PaintingFileBanner).Text8("\r\nKolvane 2\r").bytes);
  const int64_t length = stream.GetSize();
  // The data is 29 + 2 + 10 = 41 bytes, one short of the 42 where the creator line would end. The
  // creator is still recognised as generation 2.
  EXPECT_EQ(CheckPaintingFileHeader(&stream), 2);
  EXPECT_EQ(stream.GetSize(), length);
}

}  // namespace
