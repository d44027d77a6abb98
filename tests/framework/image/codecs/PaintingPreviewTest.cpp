// The painting file's stored preview: which record is the picture in each generation, when it
// is flattened onto the background colour, and every way a damaged file ends the walk.
#include <gtest/gtest.h>

#include "framework/image/codecs/gCKVPtgIO.h"
#include "framework/image/ops/BlendModes.h"
#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using namespace imagefiles;

// Neither generation's walk recognises this tag, so its records are stepped over by their stated
// size.
constexpr uint32_t kOther = 0xFF003100;
// Appears in neither test picture, so finding it afterwards shows that the target was left alone.
constexpr uint32_t kUntouched = 0x12345678u;

// Builds painting files in memory and runs the stored-preview reader over them. A file is a
// header, whose program name selects the generation, followed by records of tag, 64-bit size and
// payload; the reader walks them, notes the background colour and loads the chosen picture. Walk
// calls the reader directly on a prefilled target, so a test sees both the status and whether the
// target was written. Flattened gives the pixels expected over a background.
class PaintingPreviewTest : public CodecTablesTest {
 protected:
  void SetUp() override {
    // Picture A has transparent, half-transparent and opaque pixels; B is opaque.
    a_ = fixtures::Make32(
        3, 2, {0x00000000u, 0x80FF0000u, 0xFF00FF00u, 0x00123456u, 0xFF102030u, 0x40FFFFFFu});
    b_ = fixtures::Make32(2, 2, {0xFF0000FFu, 0xFF00FFFFu, 0xFFFFFF00u, 0xFF808080u});
    // PNG keeps alpha and the colour under fully transparent pixels such as 0x00123456, so decoded
    // pixels can be compared exactly.
    pngA_ = Encode(*a_, u"PNG");
    pngB_ = Encode(*b_, u"PNG");
  }

  static Bytes Colour(uint32_t colour) { return ByteWriter().U32(colour).bytes; }

  // The walker's status and what it left in a 3 x 1 image filled with kUntouched.
  struct Result {
    gCStatus status;
    std::vector<uint32_t> pixels;
  };
  static Result Walk(const Bytes& file) {
    // 3 x 1 matches neither A (3 x 2) nor B (2 x 2), so a loaded picture also has to replace the
    // size.
    auto image = fixtures::Make32(3, 1, {kUntouched, kUntouched, kUntouched});
    gCMemFile stream;
    Fill(stream, file);
    gCKVPtgIO reader;
    const gCStatus status = reader.Read(&stream, image.get());
    return {status, fixtures::Read32(image.get())};
  }

  std::vector<uint32_t> Flattened(const CImage& picture, uint32_t background) {
    std::vector<uint32_t> out = fixtures::Read32(const_cast<CImage*>(&picture));
    // Uses the library's own ColourOver, so the tests check when and over which colour flattening
    // happens, not the blend arithmetic.
    for (uint32_t& p : out) p = ColourOver(background, p);
    return out;
  }

  std::unique_ptr<CImage> a_, b_;
  Bytes pngA_, pngB_;
  const std::vector<uint32_t> untouched_{kUntouched, kUntouched, kUntouched};
};

TEST_F(PaintingPreviewTest, PictureRecordsOfEachGeneration) {
  const uint32_t blue = 0xFF0000FFu;
  const std::vector<uint32_t> plainA = fixtures::Read32(a_.get());
  const std::vector<uint32_t> plainB = fixtures::Read32(b_.get());
  const std::vector<uint32_t> flatA = Flattened(*a_, blue);
  // Each assignment to w discards the previous case's file. Record calls nest, so the innermost
  // one comes first in the file.
  ByteWriter w;
  // The choice depends on record order. A plain picture is taken as soon as it is met and
  // flattened over an opaque background. A flat picture makes the reader look at the next record:
  // a picture there wins and stays unflattened, while another tag or the end of the file leaves
  // the flat picture itself. "Kolvane" and "Daubware" headers select the first generation, which
  // has its own picture tag, and "Kolvane 2" the second.
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"transparent background: unchanged",
       Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(0x00FFFFFFu)),
              kPaintingPictureTag, pngA_)
           .bytes,
       plainA},
      {"opaque background: flattened",
       Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(blue)),
              kPaintingPictureTag, pngA_)
           .bytes,
       flatA},
      {"flat picture followed by the picture: the picture, unflattened",
       Record(Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(blue)),
                     kPaintingFlatPictureTag, pngA_),
              kPaintingPictureTag, pngB_)
           .bytes,
       plainB},
      {"flat picture followed by something else: itself, unflattened",
       Record(Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(blue)),
                     kPaintingFlatPictureTag, pngA_),
              kOther, pngB_)
           .bytes,
       plainA},
      {"flat picture last in the file: itself",
       Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(blue)),
              kPaintingFlatPictureTag, pngA_)
           .bytes,
       plainA},
      {"a lone picture before a flat one is flattened",
       Record(Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(blue)),
                     kPaintingPictureTag, pngA_),
              kPaintingFlatPictureTag, pngB_)
           .bytes,
       flatA},
      {"first generation",
       Record(Record(Record(w = PaintingHeader("Kolvane"), kPaintingBackgroundTag, Colour(blue)),
                     kOther, Bytes(40, 7)),
              kPaintingPictureTagGen1, pngA_)
           .bytes,
       flatA},
      {"first generation ignores the later tags",
       Record(Record(w = PaintingHeader("Daubware"), kPaintingPictureTag, pngA_),
              kPaintingFlatPictureTag, pngA_)
           .bytes,
       untouched_},
      {"second generation ignores the older tag",
       Record(w = PaintingHeader("Kolvane 2"), kPaintingPictureTagGen1, pngA_).bytes, untouched_},
      {"no picture", Record(w = PaintingHeader("Kolvane 2"), kOther, Bytes(9, 1)).bytes,
       untouched_},
      {"header only", PaintingHeader("Kolvane 2").bytes, untouched_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Walk(c.file);
    // Status 0 does not mean that a picture was loaded: files without a usable one also give it
    // and leave the target as it was.
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.pixels, c.expected);
  }
}

TEST_F(PaintingPreviewTest, BackgroundRecordAlwaysContinuesAtItsEnd) {
  const uint32_t red = 0xFFFF0000u;
  ByteWriter w;
  // A longer background record: only its first word is the colour, the rest is skipped.
  const Bytes longer = ByteWriter().U32(red).U32(kPaintingPictureTag).I64(5).bytes;
  // The bytes after the colour imitate the header of a picture record of size 5. A walk resuming
  // after 4 bytes, instead of at the record's end at 16, would take them for the picture. In the
  // second file the two-byte record sets no background, so the picture stays unflattened.
  EXPECT_EQ(Walk(Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, longer),
                        kPaintingPictureTag, pngA_)
                     .bytes)
                .pixels,
            Flattened(*a_, red));
  // One too short for a colour is skipped without reading past it.
  EXPECT_EQ(Walk(Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag,
                               Bytes{0xFF, 0xFF}),
                        kPaintingPictureTag, pngA_)
                     .bytes)
                .pixels,
            fixtures::Read32(a_.get()));
}

TEST_F(PaintingPreviewTest, DamagedRecordsEndTheWalk) {
  const Bytes header = PaintingHeader("Kolvane 2").bytes;
  // Takes the stated size apart from the payload, so that the two can disagree.
  auto withRecord = [&](uint32_t tag, int64_t size, const Bytes& payload) {
    return ByteWriter().Append(header).U32(tag).I64(size).Append(payload).bytes;
  };
  // A bad size ends the walk with status 0, while a header cut after 8 of its 12 bytes is a read
  // error. The size 20 + 12 = 32 equals the record with its header, but 20 payload bytes follow,
  // so the limit has to be counted from the payload's start. A whole flat picture followed by a
  // bad size is not loaded either, unlike one that ends the file.
  struct Case {
    const char* name;
    Bytes file;
    gCStatus status;
  } cases[] = {
      {"size 0", withRecord(kPaintingPictureTag, 0, pngA_), 0},
      {"negative size", withRecord(kPaintingPictureTag, -1, pngA_), 0},
      {"size past the end", withRecord(kOther, 1000, Bytes(20, 0)), 0},
      {"size past the end by the header", withRecord(kOther, 20 + 12, Bytes(20, 0)), 0},
      {"largest size", withRecord(kOther, INT64_MAX, Bytes(20, 0)), 0},
      {"picture size past the end", withRecord(kPaintingPictureTag, 1 << 20, pngA_), 0},
      {"flat picture, then a bad size",
       ByteWriter()
           .Append(withRecord(kPaintingFlatPictureTag, static_cast<int64_t>(pngA_.size()), pngA_))
           .U32(kPaintingPictureTag)
           .I64(99999)
           .Append(pngB_)
           .bytes,
       0},
      // A header cut short is a failed read, as the stream reports it.
      {"record header cut short", ByteWriter().Append(header).U32(kOther).U32(0).bytes,
       kStatusReadWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Walk(c.file);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.pixels, untouched_);
  }
  // A picture record whose bytes are no image answers the loader's status.
  EXPECT_EQ(Walk(withRecord(kPaintingPictureTag, 12, Bytes(12, 'x'))).status, kStatusBadParameter);
}

TEST_F(PaintingPreviewTest, RefusalsOfTheReader) {
  gCKVPtgIO reader;
  gCMemFile stream;
  Fill(stream, pngA_);
  CImage image;
  // pngA_ is a valid image without a painting header, and the reader refuses it instead of passing
  // it on to the PNG decoder.
  EXPECT_EQ(reader.Read(&stream, &image), kStatusReadWrite);  // no painting file
  EXPECT_EQ(reader.Read(&stream, nullptr), kStatusBadParameter);
  EXPECT_EQ(reader.Write(&stream, &image), kStatusNotWritten);
  CImage24 deep;
  ByteWriter w;
  gCMemFile painting;
  Fill(painting, Record(w = PaintingHeader("Kolvane 2"), kPaintingPictureTag, pngA_).bytes);
  EXPECT_EQ(reader.Read(&painting, &deep), kStatusBadParameter);
  // A target held only in its run-length copy is filled all the same.
  auto compressed = fixtures::Make32(32, 8, std::vector<uint32_t>(256, 0xFF102030u));
  ASSERT_EQ(compressed->Compress(), 0u);
  Fill(painting,
       Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(0xFF0000FFu)),
              kPaintingPictureTag, pngA_)
           .bytes);
  ASSERT_EQ(reader.Read(&painting, compressed.get()), 0u);
  // Six pixels instead of 256: the picture replaced the 32 x 8 contents, and flattening worked on
  // the new pixels, not on the old run-length copy.
  EXPECT_EQ(fixtures::Read32(compressed.get()), Flattened(*a_, 0xFF0000FFu));
}

TEST_F(PaintingPreviewTest, NestedPaintingFilesStopAtAFixedDepth) {
  ByteWriter w;
  Bytes file = pngB_;
  std::vector<Bytes> levels;
  for (int depth = 0; depth < 8; ++depth) {
    // Each level wraps the one before, so levels[i] holds i + 1 painting files around B.
    file = Record(w = PaintingHeader("Kolvane 2"), kPaintingPictureTag, file).bytes;
    levels.push_back(file);
  }
  // Three painting files inside one another still load; far deeper ones are refused.
  CImage image;
  ASSERT_EQ(Load(levels[2], image), 0u);
  EXPECT_EQ(fixtures::Read32(&image), fixtures::Read32(b_.get()));
  EXPECT_EQ(Load(levels[7], image), kStatusInvalidFile);
  // A file that holds itself forever would recurse without end; here it ends.
  EXPECT_EQ(Walk(levels[7]).status, kStatusInvalidFile);
}

TEST_F(PaintingPreviewTest, FlatteningIntoGreyAndSixteenBitImages) {
  // An opaque background would hide the difference between the colour target, which blends with
  // this alpha, and the grey ones.
  const uint32_t background = 0x80FF8040u;  // half transparent
  ByteWriter w;
  const Bytes file =
      Record(Record(w = PaintingHeader("Kolvane 2"), kPaintingBackgroundTag, Colour(background)),
             kPaintingPictureTag, pngA_)
          .bytes;
  CImage colour;
  CImage8 grey;
  CImage16 wide;
  ASSERT_EQ(Load(file, colour), 0u);
  ASSERT_EQ(Load(file, grey), 0u);
  ASSERT_EQ(Load(file, wide), 0u);
  EXPECT_EQ(fixtures::Read32(&colour), Flattened(*a_, background));
  // Grey targets count the background as opaque.
  const std::vector<uint32_t> opaque = Flattened(*a_, background | 0xFF000000u);
  const std::vector<uint8_t> g = fixtures::Read8(&grey);
  const std::vector<uint16_t> v = fixtures::Read16(&wide);
  for (size_t i = 0; i < opaque.size(); ++i) {
    // The first pixel is fully transparent and becomes the background FF8040: (255 + 128 + 64) / 3
    // = 149 in grey, and 149 x 257 = 38293 in 16 bits. The factor 257 takes 255 to exactly 65535.
    const uint32_t mean =
        (((opaque[i] >> 16) & 0xFF) + ((opaque[i] >> 8) & 0xFF) + (opaque[i] & 0xFF)) / 3;
    EXPECT_EQ(g[i], mean);
    EXPECT_EQ(v[i], mean * 257);
  }
  // Over an opaque background a fully transparent pixel takes the background colour.
  EXPECT_EQ(Flattened(*a_, 0xFF0000FFu)[0], 0xFF0000FFu);
}

}  // namespace
