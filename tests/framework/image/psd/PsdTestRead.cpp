/*
 * Feeds built PSD bytes to the reader and checks pixels, layer records, resolution data and the
 * status of each refusal. Most tests start from a small valid description, change one or two
 * fields, let the builder turn it into bytes and read those through ReadInto or ReadLayers.
 * ReadInto takes a whole file, while ReadLayers starts directly at the layer information and so
 * has to be told the colour mode. Several tests also check the stream position, because whatever
 * is read next depends on where the previous part stopped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/image/psd/PsdLayers.h"
#include "support/ImageFixtures.h"
#include "support/PsdTestBuilder.h"
#include "support/ScopedAllocFailure.h"

namespace {

using psdtest::Build;
using psdtest::ByteVector;
using psdtest::File;
using psdtest::Layer;
using psdtest::LayerRecords;
using psdtest::LayerSection;

// Each call gets its own stream and reader, so a failed read leaves no state behind for the next
// case.
gCStatus ReadInto(const ByteVector& bytes, CImageBase* image) {
  gCMemFile stream;
  psdtest::Load(stream, bytes);
  gCPsdIO io;
  return io.Read(&stream, image);
}

// A 2 x 2 RGB file with the given compression and planes.
File Rgb2x2(uint16_t compression) {
  File f;
  f.width = f.height = 2;
  f.compression = compression;
  // One plane per channel, in the order red, green, blue, each with its top row first. The first
  // pixel is therefore 10, 50, 90, or 0xFF0A325A once read.
  f.planes = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
  return f;
}

// Layers owned by the test, deleted at its end.
struct LayerList {
  gCArray<gCPsdIO::CLayerRecord*> records;
  ~LayerList() {
    for (gCPsdIO::CLayerRecord* r : records) delete r;
  }
  gCPsdIO::CLayerRecord& operator[](int32_t i) { return *records[i]; }
};

// No file header comes before these bytes, so the caller supplies the mode: 3 for RGB, 1 for grey.
// The end position lets a test check that the reader consumed the records exactly.
gCStatus ReadLayers(const ByteVector& bytes, LayerList* list, uint32_t mode = 3,
                    uint32_t* mergedAlpha = nullptr, int64_t* endPosition = nullptr) {
  gCMemFile stream;
  psdtest::Load(stream, bytes);
  uint32_t alpha = 0;
  const gCStatus status = ReadPsdLayerInfo(&stream, &list->records, mode, &alpha);
  if (mergedAlpha) *mergedAlpha = alpha;
  if (endPosition) *endPosition = stream.Tell();
  return status;
}

std::u16string Name(const gCPsdIO::CLayerRecord& layer) {
  return std::u16string(layer.name.Text(), static_cast<size_t>(layer.name.GetLength()));
}

TEST(PsdReadTest, RgbRawAndPackedGiveTheSamePixels) {
  for (uint16_t compression : {0, 1}) {
    CImage image;
    ASSERT_EQ(ReadInto(Build(Rgb2x2(compression)), &image), 0u);
    EXPECT_EQ(fixtures::Read32(&image),
              (std::vector<uint32_t>{0xFF0A325A, 0xFF143C64, 0xFF1E466E, 0xFF285078}))
        << compression;
  }
}

TEST(PsdReadTest, GreyFillsTheColoursAndSixteenBitsTakeTheHighByte) {
  File grey;
  grey.mode = 1;
  grey.channels = 1;
  grey.width = 3;
  grey.planes = {{0, 128, 255}};
  CImage image;
  ASSERT_EQ(ReadInto(Build(grey), &image), 0u);
  EXPECT_EQ(fixtures::Read32(&image), (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF}));

  grey.depth = 16;
  grey.compression = 1;
  // Each sample is two bytes with the high one first. The low byte is dropped without rounding:
  // 0x12FF becomes 0x12, not 0x13.
  grey.planes = {{0x12, 0xFF, 0x80, 0x01, 0xFE, 0x77}};
  CImage8 image8;
  ASSERT_EQ(ReadInto(Build(grey), &image8), 0u);
  EXPECT_EQ(fixtures::Read8(&image8), (std::vector<uint8_t>{0x12, 0x80, 0xFE}));

  File rgb16 = Rgb2x2(0);
  rgb16.depth = 16;
  rgb16.width = 1;
  rgb16.height = 1;
  rgb16.planes = {{0xAB, 0x01}, {0xCD, 0x02}, {0xEF, 0x03}};
  CImage image16;
  ASSERT_EQ(ReadInto(Build(rgb16), &image16), 0u);
  EXPECT_EQ(fixtures::Read32(&image16), (std::vector<uint32_t>{0xFFABCDEF}));
}

TEST(PsdReadTest, RgbIntoEightBitsFoldsTheColoursAsTheyArrive) {
  File f = Rgb2x2(0);
  f.planes = {{0, 255, 7, 200}, {255, 0, 8, 100}, {1, 254, 9, 0}};
  CImage8 image;
  ASSERT_EQ(ReadInto(Build(f), &image), 0u);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 4; ++i) {
    const int r = f.planes[0][i], g = f.planes[1][i], b = f.planes[2][i];
    // Red and green are averaged first, and that average then weighs twice as much as blue, with
    // integer division at both steps. The first pixel has 0, 255 and 1: the average is 127, and (1
    // + 254) / 3 = 85. Folding in another order could round differently.
    expected.push_back(static_cast<uint8_t>((b + 2 * ((r + g) / 2)) / 3));
  }
  EXPECT_EQ(fixtures::Read8(&image), expected);
}

TEST(PsdReadTest, NegativeLayerCountMakesTheFourthChannelAlpha) {
  Layer layer;
  layer.name = "L";
  File f = Rgb2x2(1);
  f.channels = 4;
  f.planes.push_back({0, 85, 170, 255});
  // The count of -1 still means one layer; its sign says that the merged image carries alpha. The
  // second pixel then takes 85 = 0x55 from the fourth plane.
  f.layerSection = LayerSection(LayerRecords(-1, {layer}));
  CImage image;
  ASSERT_EQ(ReadInto(Build(f), &image), 0u);
  EXPECT_EQ(fixtures::Read32(&image),
            (std::vector<uint32_t>{0x000A325A, 0x55143C64, 0xAA1E466E, 0xFF285078}));

  // Without the negative count the fourth channel is not read: the image is opaque.
  f.layerSection = LayerSection(LayerRecords(1, {layer}));
  ASSERT_EQ(ReadInto(Build(f), &image), 0u);
  for (uint32_t p : fixtures::Read32(&image)) EXPECT_EQ(p >> 24, 0xFFu);

  // Grey with merged alpha: the second channel.
  File grey;
  grey.mode = 1;
  grey.channels = 2;
  grey.planes = {{77}, {33}};
  grey.layerSection = LayerSection(LayerRecords(-1, {layer}));
  ASSERT_EQ(ReadInto(Build(grey), &image), 0u);
  // The grey value 77 = 0x4D fills all three colours, and 33 = 0x21 from the second channel
  // becomes the alpha.
  EXPECT_EQ(fixtures::Read32(&image), (std::vector<uint32_t>{0x214D4D4D}));
}

TEST(PsdReadTest, UnknownCompressionLeavesThePreparedImage) {
  File f = Rgb2x2(2);
  f.planes = {{1, 2, 3}};  // never read
  CImage image;
  // An unknown compression value still counts as success. The caller gets an image of the right
  // size, opaque black here and fully transparent once the layer count announces merged alpha.
  ASSERT_EQ(ReadInto(Build(f), &image), 0u);
  EXPECT_EQ(fixtures::Read32(&image), std::vector<uint32_t>(4, 0xFF000000));

  f.channels = 4;
  f.layerSection = LayerSection(LayerRecords(-1, {Layer{}}));
  ASSERT_EQ(ReadInto(Build(f), &image), 0u);
  EXPECT_EQ(fixtures::Read32(&image), std::vector<uint32_t>(4, 0));
}

TEST(PsdReadTest, HeaderRefusalsFollowTheirOrder) {
  struct Case {
    const char* what;
    void (*damage)(File&);
    gCStatus status;
  };
  // A damaged header gives kStatusInvalidFile, while a kind of image the reader does not handle
  // gives kStatusNotWritten. The last two cases break two fields at once to fix the order: CMYK
  // with a height of 90000 must report the mode, and 32 bits with 90 channels must report the
  // depth.
  const Case cases[] = {
      {"signature", [](File& f) { f.signature = "8BPX"; }, kStatusInvalidFile},
      {"version", [](File& f) { f.version = 2; }, kStatusInvalidFile},
      {"25 channels", [](File& f) { f.channels = 25; }, kStatusInvalidFile},
      {"height over 30000", [](File& f) { f.height = 30001; }, kStatusInvalidFile},
      {"width over 30000", [](File& f) { f.width = 30001; }, kStatusInvalidFile},
      {"height 0", [](File& f) { f.height = 0; }, kStatusNotWritten},
      {"negative width", [](File& f) { f.width = -4; }, kStatusNotWritten},
      {"1 bit", [](File& f) { f.depth = 1; }, kStatusNotWritten},
      {"32 bits", [](File& f) { f.depth = 32; }, kStatusNotWritten},
      {"bitmap", [](File& f) { f.mode = 0; }, kStatusNotWritten},
      {"indexed", [](File& f) { f.mode = 2; }, kStatusNotWritten},
      {"CMYK", [](File& f) { f.mode = 4; }, kStatusNotWritten},
      {"Lab", [](File& f) { f.mode = 9; }, kStatusNotWritten},
      {"mode before size", [](File& f) { f.mode = 4, f.height = 90000; }, kStatusNotWritten},
      {"depth before channels", [](File& f) { f.depth = 32, f.channels = 90; }, kStatusNotWritten},
  };
  for (const Case& c : cases) {
    File f = Rgb2x2(0);
    c.damage(f);
    CImage image;
    EXPECT_EQ(ReadInto(Build(f), &image), c.status) << c.what;
  }
}

TEST(PsdReadTest, TargetsOtherThanThirtyTwoAndEightBitsAreRefused) {
  const ByteVector file = Build(Rgb2x2(0));
  CImage16 image16;
  CImage24 image24;
  EXPECT_EQ(ReadInto(file, &image16), kStatusNotWritten);
  EXPECT_EQ(ReadInto(file, &image24), kStatusNotWritten);
  // The refusal comes before any pixel memory is allocated, so the caller's image is left as it
  // was.
  EXPECT_FALSE(image16.IsAllocated());
  EXPECT_EQ(ReadInto(file, nullptr), kStatusBadParameter);

  CImage image;
  gCMemFile stream;
  psdtest::Load(stream, file);
  EXPECT_EQ(ReadPsdImage(&stream, &image), 0u);
  EXPECT_EQ(image.GetWidth(), 2);
}

// Damaged outside files: each gets its status and no read beyond the data.
TEST(PsdReadTest, DamagedFilesAreRefusedWithTheirStatus) {
  Layer good;
  good.name = "ok";
  struct Case {
    const char* what;
    File file;
    gCStatus status;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh packed 2 x 2 file, so the damage made for one cannot carry over
  // into another.
  auto add = [&](const char* what, gCStatus status, auto damage) {
    File f = Rgb2x2(1);
    damage(f);
    cases.push_back({what, f, status});
  };
  add("colour mode data longer than the file", kStatusInvalidFile,
      [](File& f) { f.colourModeLength = 1000; });
  add("resources longer than the file", kStatusInvalidFile,
      [](File& f) { f.resourcesLength = 0x7FFFFFFF; });
  add("layer section longer than the file", kStatusInvalidFile,
      [](File& f) { f.layerSectionLength = 0xFFFFFFF0u; });
  add("layer information longer than its section", kStatusInvalidFile, [&](File& f) {
    f.layerSection = LayerSection(LayerRecords(1, {good}));
    psdtest::Bytes b;
    b.data = f.layerSection;
    // The inner length now counts its own four bytes as well, so it reaches past the end of the
    // section.
    b.Put32(0, static_cast<uint32_t>(f.layerSection.size()));
    f.layerSection = b.data;
  });
  // RGB needs three colour channels, and merged alpha in the next case needs a fourth, so
  // declaring two and three channels is refused.
  add("merged data needs more channels than declared", kStatusInvalidFile,
      [](File& f) { f.channels = 2; });
  add("merged alpha without its channel", kStatusInvalidFile,
      [&](File& f) { f.layerSection = LayerSection(LayerRecords(-1, {good})); });
  add("row-count table cut short", kStatusReadWrite, [](File& f) { f.planes.clear(); });
  add("a large image in a short file", kStatusReadWrite, [](File& f) {
    f.width = f.height = 30000;
    f.compression = 0;
  });
  add("literal past the row", kStatusReadWrite, [](File& f) {
    // There is one count per row per plane, six in all. The first row's four bytes, 0x02 1 2 3,
    // unpack to three values where the image is only two pixels wide.
    f.rowCounts = std::vector<uint16_t>{4, 3, 3, 3, 3, 3};
    f.packedRows = ByteVector{0x02, 1, 2,    3, 0x01, 1,    2, 0x01, 1,    2, 0x01,
                              1,    2, 0x01, 1, 2,    0x01, 1, 2,    0x01, 1, 2};
  });
  add("literal past its packed bytes", kStatusReadWrite, [](File& f) {
    // The first row has two packed bytes, 0x01 1, but its literal needs two values. The next byte
    // in the file belongs to another row and must not be used to fill the gap.
    f.rowCounts = std::vector<uint16_t>{2, 3, 3, 3, 3, 3};
    f.packedRows = ByteVector{0x01, 1, 0x01, 1, 2, 0x01, 1, 2, 0x01, 1, 2, 0x01, 1, 2, 0x01, 1, 2};
  });
  add("packed count of zero", kStatusNoMemory,
      [](File& f) { f.rowCounts = std::vector<uint16_t>{0, 3, 3, 3, 3, 3}; });
  add("raw rows cut short", kStatusReadWrite, [](File& f) {
    f.compression = 0;
    // The blue plane is the last one and loses its final byte, so the read fails only at the very
    // end of the data.
    f.planes[2].resize(3);
  });
  for (const Case& c : cases) {
    CImage image;
    EXPECT_EQ(ReadInto(Build(c.file), &image), c.status) << c.what;
  }
}

TEST(PsdReadTest, EveryTruncationFailsAndNoByteFlipCrashes) {
  Layer layer;
  layer.name = "Layer";
  layer.blocks = psdtest::Block("luni", psdtest::Bytes().Unicode(u"Wide").data);
  File f = Rgb2x2(1);
  // With the layer count of -1 below, this plane is read as alpha. That makes the last byte of the
  // file necessary, so even a file that is one byte short has to fail.
  f.channels = 4;
  f.planes.push_back({1, 2, 3, 4});
  f.resources = psdtest::Bytes()
                    .Key("8BIM")
                    .U16(1005)
                    .U16(0)
                    .U32(16)
                    .U32(72 << 16)
                    .U16(1)
                    .U16(5)
                    .U32(72 << 16)
                    .U16(1)
                    .U16(5)
                    .data;
  f.layerSection = LayerSection(LayerRecords(-1, {layer}));
  const ByteVector file = Build(f);
  CImage image;
  ASSERT_EQ(ReadInto(file, &image), 0u);
  for (size_t n = 0; n < file.size(); ++n) {
    CImage cut;
    EXPECT_NE(ReadInto(ByteVector(file.begin(), file.begin() + n), &cut), 0u) << n;
  }
  // The fixed seed makes the same damage on each run, so a crash can be reproduced.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 2000; ++trial) {
    ByteVector damaged = file;
    // Past the header, whose refusals have their own table.
    for (int k = 0; k < 3; ++k)
      damaged[26 + rng() % (damaged.size() - 26)] = static_cast<uint8_t>(rng());
    CImage any;
    CImage8 any8;
    (void)ReadInto(damaged, &any);  // random damage: only survival is checked
    (void)ReadInto(damaged, &any8);
  }
}

TEST(PsdLayerReadTest, RecordsCarryBoundsChannelsBlendOpacityFlagsAndName) {
  Layer a;
  // The values are written in the file's order of top, left, bottom, right; the check below lists
  // them as left, top, right, bottom.
  a.top = 5, a.left = 6, a.bottom = 25, a.right = 46;
  a.channels = {{-1, 100}, {0, 101}, {1, 102}, {2, 103}};
  a.blend = "mul ";
  a.opacity = 128;
  a.flags = 0x0A;
  // In Windows-1252 the byte 0x80 is the euro sign, U+20AC, so copying bytes straight to UTF-16
  // would give the wrong character. The explicit length of 6 counts both escaped bytes as one
  // each.
  a.name = std::string("Caf\xE9 \x80", 6);  // Windows-1252
  Layer b;
  // A bottom above the top does not fail the read. The record gets an empty rectangle with all
  // four sides 0, which the check below tests by combining them with OR.
  b.top = 10, b.bottom = 5;  // inverted
  b.channels = {{0, 7}};
  b.extra = false;
  LayerList list;
  int64_t end = 0;
  const ByteVector bytes = LayerRecords(2, {a, b});
  ASSERT_EQ(ReadLayers(bytes, &list, 3, nullptr, &end), 0u);
  ASSERT_EQ(list.records.Count(), 2);
  EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
  const IRect& r = list[0].bounds;
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
            (std::vector<int32_t>{6, 5, 46, 25}));
  ASSERT_EQ(list[0].channels.Count(), 4);
  EXPECT_EQ(list[0].channels[0].id, -1);
  EXPECT_EQ(list[0].channels[3].id, 2);
  EXPECT_EQ(list[0].channels[3].length, 103u);
  EXPECT_EQ(list[0].blendKey, 0x6D756C20u);
  EXPECT_EQ(list[0].opacity, 128);
  EXPECT_EQ(list[0].flags, 0x0A);
  EXPECT_EQ(Name(list[0]), u"Caf\u00E9 \u20AC");
  EXPECT_EQ(list[0].textData, nullptr);
  const IRect& z = list[1].bounds;
  EXPECT_EQ(z.left | z.top | z.right | z.bottom, 0);
  EXPECT_EQ(list[1].channels[0].id, 0);

  LayerList grey;
  ASSERT_EQ(ReadLayers(bytes, &grey, 1), 0u);
  EXPECT_EQ(grey[1].channels[0].id, 3);  // a grey channel 0 is kept as 3
}

TEST(PsdLayerReadTest, AdditionalBlocksRenameSectionAndEndTheWalk) {
  Layer layer;
  layer.name = "ansi";
  layer.blocks = psdtest::Block("luni", psdtest::Bytes().Unicode(u"\u00C5ngstr\u00F6m").data);
  // Twelve bytes: the section type, a signature and a blend key. In this form the key replaces the
  // one in the layer record, so 'norm' turns into 'diss'.
  psdtest::Bytes sectionWithKey;
  sectionWithKey.U32(3).Key("8BIM").Key("diss");
  ByteVector blocks = layer.blocks;
  // The unknown block comes last and must be stepped over without failing the read.
  for (const ByteVector& more :
       {psdtest::Block("lsct", sectionWithKey.data), psdtest::Block("zzzz", {1, 2, 3, 4})})
    blocks.insert(blocks.end(), more.begin(), more.end());
  layer.blocks = blocks;

  LayerList list;
  ASSERT_EQ(ReadLayers(LayerRecords(1, {layer}), &list), 0u);
  EXPECT_EQ(Name(list[0]), u"\u00C5ngstr\u00F6m");
  EXPECT_EQ(list[0].sectionType, 3u);
  EXPECT_EQ(list[0].blendKey, 0x64697373u);  // 'diss'

  struct Case {
    const char* what;
    ByteVector blocks;
    uint32_t section;
    uint32_t blend;
  };
  const uint32_t norm = 0x6E6F726Du, pass = 0x70617373u;
  // The section type is taken in the first three cases, but the blend key varies: types 1 and 2
  // with lengths of 16 and 4 give 'pass', and a wrong inner signature leaves 'norm'. In the last
  // two cases the walk stops before the type is used, so it stays 0.
  const Case cases[] = {
      {"16-byte lsct passes through",
       psdtest::Block("lsct", psdtest::Bytes().U32(1).Key("8BIM").Key("diss").U32(0).data), 1,
       pass},
      {"4-byte lsct passes through", psdtest::Block("lsct", psdtest::Bytes().U32(2).data), 2, pass},
      {"12-byte lsct without signature",
       psdtest::Block("lsct", psdtest::Bytes().U32(2).Key("xxxx").Key("diss").data), 2, norm},
      {"a foreign signature ends the walk",
       psdtest::Block("lsct", psdtest::Bytes().U32(5).data, "8B64"), 0, norm},
      {"a block longer than the extra data ends the walk",
       psdtest::Block("lsct", psdtest::Bytes().U32(5).data, "8BIM", 400), 0, norm},
  };
  for (const Case& c : cases) {
    Layer l;
    l.blocks = c.blocks;
    LayerList one;
    int64_t end = 0;
    const ByteVector bytes = LayerRecords(1, {l});
    ASSERT_EQ(ReadLayers(bytes, &one, 3, nullptr, &end), 0u) << c.what;
    EXPECT_EQ(one[0].sectionType, c.section) << c.what;
    EXPECT_EQ(one[0].blendKey, c.blend) << c.what;
    // However the walk over the blocks ends, the stream must stand after the whole extra data, or
    // a following record would be read from the wrong place.
    EXPECT_EQ(end, static_cast<int64_t>(bytes.size())) << c.what;
  }
}

TEST(PsdLayerReadTest, ARecordWithoutSignatureEndsTheReading) {
  Layer first;
  first.name = "first";
  Layer broken;
  broken.signature = "XXXX";
  broken.name = "never";
  LayerList list;
  uint32_t alpha = 0;
  // Three layers are announced but the second has a bad signature. The read still succeeds and
  // keeps three records; the last two hold their defaults, an empty name and the blend key 'norm'.
  // The negative count still reports merged alpha.
  ASSERT_EQ(ReadLayers(LayerRecords(-3, {first, broken}), &list, 3, &alpha), 0u);
  EXPECT_EQ(alpha, 1u);
  ASSERT_EQ(list.records.Count(), 3);
  EXPECT_EQ(Name(list[0]), u"first");
  EXPECT_EQ(Name(list[1]), u"");
  EXPECT_EQ(list[2].blendKey, 0x6E6F726Du);
}

TEST(PsdLayerReadTest, WithoutMemoryTheRecordsMadeAreDeleted) {
  LayerList list;
  // This record is in the list before the call. When making the five new ones fails, those already
  // made are removed and this one must remain, still owned by the list.
  gCPsdIO::CLayerRecord* kept = new gCPsdIO::CLayerRecord;
  ASSERT_EQ(list.records.Add(kept), 0u);
  gCMemFile stream;
  psdtest::Load(stream, LayerRecords(5, {Layer{}}));
  uint32_t alpha = 0;
  gCStatus status;
  {
    ScopedAllocFailure fail(4);
    status = ReadPsdLayerInfo(&stream, &list.records, 3, &alpha);
  }
  EXPECT_EQ(status, kStatusNoMemory);
  ASSERT_EQ(list.records.Count(), 1);
  EXPECT_EQ(list.records[0], kept);
}

TEST(PsdLayerReadTest, MostNegativeLayerCountIsWidenedBeforeNegating) {
  Layer broken;
  // The bad signature ends the reading at the second record, so the stream need not hold tens of
  // thousands of them.
  broken.signature = "none";
  LayerList list;
  uint32_t alpha = 0;
  ASSERT_EQ(ReadLayers(LayerRecords(-32768, {Layer{}, broken}), &list, 3, &alpha), 0u);
  EXPECT_EQ(alpha, 1u);
  // A signed 16-bit number goes up to 32767, so 32768 exists only if the count is widened before
  // its sign is changed.
  EXPECT_EQ(list.records.Count(), 32768);
}

TEST(PsdLayerReadTest, LengthsBeyondWhatRemainsAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(Layer&);
  };
  // Each entry makes one declared length or count too large, or too small for the fields it must
  // hold. A name of three letters needs more than the 10 bytes left to it after the two length
  // fields, and luni and lsct both need four bytes for their leading number.
  const Case cases[] = {
      {"channel length beyond the stream",
       [](Layer& l) {
         l.channels = {{0, 0x10000}};
       }},
      {"1001 channels",
       [](Layer& l) {
         l.channels.assign(1001, {0, 1});
       }},
      {"extra data beyond the stream", [](Layer& l) { l.extraLength = 5000; }},
      {"mask data beyond the extra data", [](Layer& l) { l.maskLength = 40; }},
      {"blending ranges beyond the extra data", [](Layer& l) { l.rangesLength = 0x7FFFFFFF; }},
      {"name beyond the extra data", [](Layer& l) { l.name = "abc", l.extraLength = 10; }},
      {"extra data too short for its lengths", [](Layer& l) { l.extraLength = 3; }},
      {"luni shorter than 4",
       [](Layer& l) {
         l.blocks = psdtest::Block("luni", {0, 0});
       }},
      {"lsct shorter than 4",
       [](Layer& l) {
         l.blocks = psdtest::Block("lsct", {0, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    Layer layer;
    layer.name = "n";
    c.damage(layer);
    LayerList list;
    EXPECT_EQ(ReadLayers(LayerRecords(1, {layer}), &list), kStatusInvalidFile) << c.what;
  }
  // A count of 900 channels with only one present.
  ByteVector bytes = LayerRecords(1, {Layer{}});
  // The channel count follows the 2-byte layer count and 16 bytes of bounds, so it sits at offset
  // 18. The bytes 0x03 0x84 make 900.
  bytes[18] = 0x03, bytes[19] = 0x84;
  LayerList channels;
  EXPECT_EQ(ReadLayers(bytes, &channels), kStatusInvalidFile);

  // A Unicode name longer than its block allows.
  Layer layer;
  // The name claims three UTF-16 units, but the block holds one. The length prefix is complete, so
  // the failure comes while reading the text and has a different status from the cases above.
  layer.blocks = psdtest::Block("luni", psdtest::Bytes().U32(3).U16('a').data);
  LayerList list;
  EXPECT_EQ(ReadLayers(LayerRecords(1, {layer}), &list), kStatusReadWrite);
}

TEST(PsdResourceTest, ResolutionResourceIsReadAndShortOnesRefused) {
  // The resolution lives in a global, so the test keeps the old value and puts it back after the
  // successful read.
  const PsdResolutionInfo saved = LastPsdResolutionInfo;
  EXPECT_EQ(saved.horizontalResolution, 75u << 16);
  gCMemFile stream;
  psdtest::Load(stream, psdtest::Bytes()
                            .U32(300u << 16)
                            .U16(1)
                            .U16(5)
                            .U32(150u << 16)
                            .U16(2)
                            .U16(3)
                            .U16(0xABCD)
                            .data);
  // The fields take 16 bytes and the resource declares 18. The two extra bytes are skipped, which
  // leaves the stream at the end of the resource.
  ASSERT_EQ(ReadPsdImageResource(&stream, 1005, 18), 0u);
  EXPECT_EQ(stream.Tell(), 18);
  EXPECT_EQ(LastPsdResolutionInfo.horizontalResolution, 300u << 16);
  EXPECT_EQ(LastPsdResolutionInfo.widthUnit, 5);
  EXPECT_EQ(LastPsdResolutionInfo.verticalResolution, 150u << 16);
  EXPECT_EQ(LastPsdResolutionInfo.verticalUnit, 2);
  EXPECT_EQ(LastPsdResolutionInfo.heightUnit, 3);
  LastPsdResolutionInfo = saved;

  EXPECT_EQ(kStatusOk, stream.Rewind());
  // One byte less than the fields need is refused, and the global keeps its value instead of being
  // partly overwritten.
  EXPECT_EQ(ReadPsdImageResource(&stream, 1005, 15), kStatusInvalidFile);
  EXPECT_EQ(LastPsdResolutionInfo.horizontalResolution, saved.horizontalResolution);
  EXPECT_EQ(ReadPsdImageResource(&stream, 1005, 0), kStatusBadParameter);
  // Only 18 bytes are in the stream, so a declared size of 19 cannot be met.
  EXPECT_EQ(ReadPsdImageResource(&stream, 1005, 19), kStatusInvalidFile);
  EXPECT_EQ(ReadPsdImageResource(&stream, 1036, 10), 0u);  // other ids are stepped over
  // There was one rewind before the three refusals, so ending at 10 also shows that none of them
  // moved the stream.
  EXPECT_EQ(stream.Tell(), 10);
}

}  // namespace
