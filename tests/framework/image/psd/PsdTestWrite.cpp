/*
 * Checks the PSD writer by saving small images and examining the bytes. WriteFile saves an image
 * to memory, PartsOf walks the sections of the result so that a test can look at one part, and
 * ReadBack loads the same bytes to compare pixels. Further tests call the resource writer, the
 * layer reader and the thumbnail size function directly. The thumbnail encoder and the last
 * resolution read are program-wide state, so tests that change them put them back for those that
 * follow.
 */
#include <gtest/gtest.h>

#include <random>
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

using psdtest::ByteVector;

// Returns 32 bits although it reads two bytes, so that Be32 can shift the upper half by 16 without
// overflowing a signed int.
uint32_t Be16(const ByteVector& b, size_t at) { return b[at] << 8 | b[at + 1]; }
uint32_t Be32(const ByteVector& b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

struct Resource {
  uint32_t id;
  ByteVector data;  // as stored, pad included
};

// The parts of a written file, found by walking its sections.
struct FileParts {
  uint32_t channels = 0, height = 0, width = 0, depth = 0, mode = 0;
  std::vector<Resource> resources;
  ByteVector layerSection;
  uint32_t compression = 0;
  // Offset just past the compression word, where the row counts or the raw pixels begin.
  size_t mergedAt = 0;
};

// Needs a complete file. The header fields sit at fixed offsets up to 26; from there each section
// starts with its own length, so one can be found only by stepping over those before it.
FileParts PartsOf(const ByteVector& file) {
  FileParts p;
  p.channels = Be16(file, 12);
  p.height = Be32(file, 14);
  p.width = Be32(file, 18);
  p.depth = Be16(file, 22);
  p.mode = Be16(file, 24);
  size_t at = 26;
  at += 4 + Be32(file, at);  // colour mode data
  const size_t resourcesEnd = at + 4 + Be32(file, at);
  at += 4;
  while (at < resourcesEnd) {
    EXPECT_EQ(Be32(file, at), 0x3842494Du);
    Resource r;
    r.id = Be16(file, at + 4);
    EXPECT_EQ(Be16(file, at + 6), 0u);  // empty name
    // The stored size already includes the pad byte, so the walk moves on by 12 + size without
    // rounding up to an even number.
    const uint32_t size = Be32(file, at + 8);
    r.data.assign(file.begin() + at + 12, file.begin() + at + 12 + size);
    p.resources.push_back(r);
    at += 12 + size;
  }
  // Fails if the last resource runs past the length that the section declares.
  EXPECT_EQ(at, resourcesEnd);
  const uint32_t sectionLength = Be32(file, at);
  p.layerSection.assign(file.begin() + at + 4, file.begin() + at + 4 + sectionLength);
  at += 4 + sectionLength;
  p.compression = Be16(file, at);
  p.mergedAt = at + 2;
  return p;
}

// Hands back the stream's contents even when the write fails, which is how the tests prove that
// nothing was written.
ByteVector WriteFile(CImageBase* image, const PsdResolutionInfo& resolution, gCStatus* status) {
  gCMemFile stream;
  gCPsdIO io;
  *status = io.Write(&stream, image, &resolution);
  return psdtest::Contents(stream);
}

// A template so that the same bytes can be loaded as an 8-bit or a 32-bit image.
template <typename Image>
gCStatus ReadBack(const ByteVector& file, Image* image) {
  gCMemFile stream;
  psdtest::Load(stream, file);
  gCPsdIO io;
  return io.Read(&stream, image);
}

// Takes the pixels row by row from the top; the list must hold at least width x height values.
void PsdWriteFill(CImageBase& image, const std::vector<uint32_t>& pixels) {
  CImNav nav(&image);
  size_t i = 0;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = pixels[i++];
}

// The two resolutions differ so that swapping horizontal and vertical would be noticed.
const PsdResolutionInfo kRes = MakePsdResolutionInfo(300, 150);

TEST(PsdWriteTest, OpaqueRgbRoundTripsWithoutALayerSection) {
  std::mt19937 rng(5);
  // Widths 130 and 301 are longer than the 127 bytes of one packed run, while 1 and 7 cover very
  // short rows.
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {130, 4}, {301, 2}}) {
    CImage image(w, h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    // Alpha is 255 throughout, which is what keeps the fourth channel and the layer section out of
    // the file. The fixed seed makes a failure repeatable.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0xFF000000u | (i % 3 == 0 ? 0x123456u : (rng() & 0xFFFFFFu));
    PsdWriteFill(image, pixels);
    gCStatus status = 1;
    const ByteVector file = WriteFile(&image, kRes, &status);
    ASSERT_EQ(status, 0u);
    const FileParts p = PartsOf(file);
    EXPECT_EQ(p.channels, 3u);
    EXPECT_EQ(p.width, static_cast<uint32_t>(w));
    EXPECT_EQ(p.height, static_cast<uint32_t>(h));
    EXPECT_EQ(p.depth, 8u);
    EXPECT_EQ(p.mode, 3u);
    EXPECT_TRUE(p.layerSection.empty());
    CImage back;
    ASSERT_EQ(ReadBack(file, &back), 0u);
    EXPECT_EQ(fixtures::Read32(&back), pixels) << w << "x" << h;
  }
}

TEST(PsdWriteTest, TransparencyAddsTheBackgroundLayerAndAFourthChannel) {
  CImage image(3, 2);
  const std::vector<uint32_t> pixels = {0xFF102030, 0x00FFFFFF, 0x80405060,
                                        0xFF000000, 0x01020304, 0xFEFEFEFE};
  PsdWriteFill(image, pixels);
  gCStatus status = 1;
  const ByteVector file = WriteFile(&image, kRes, &status);
  ASSERT_EQ(status, 0u);
  const FileParts p = PartsOf(file);
  EXPECT_EQ(p.channels, 4u);
  ASSERT_FALSE(p.layerSection.empty());
  // The 8 bytes taken off are the length word itself and the empty global mask's length at the
  // end.
  EXPECT_EQ(Be32(p.layerSection, 0), p.layerSection.size() - 8);   // layer information length
  EXPECT_EQ(Be32(p.layerSection, p.layerSection.size() - 4), 0u);  // global mask

  CImage back;
  ASSERT_EQ(ReadBack(file, &back), 0u);
  EXPECT_EQ(fixtures::Read32(&back), pixels);  // colour kept under alpha 0

  gCMemFile section;
  // The layer reader starts after the length word, so those 4 bytes are dropped.
  psdtest::Load(section, ByteVector(p.layerSection.begin() + 4, p.layerSection.end()));
  gCArray<gCPsdIO::CLayerRecord*> layers;
  uint32_t mergedAlpha = 0;
  ASSERT_EQ(ReadPsdLayerInfo(&section, &layers, 3, &mergedAlpha), 0u);
  ASSERT_EQ(layers.Count(), 1);
  const gCPsdIO::CLayerRecord& layer = *layers[0];
  EXPECT_EQ(mergedAlpha, 1u);
  EXPECT_EQ(std::u16string(layer.name.Text()), u"Background ");
  EXPECT_EQ(layer.flags, 8);
  EXPECT_EQ(layer.opacity, 255);
  EXPECT_EQ(layer.blendKey, 0x6E6F726Du);
  EXPECT_EQ(layer.bounds.right, 3);
  EXPECT_EQ(layer.bounds.bottom, 2);
  ASSERT_EQ(layer.channels.Count(), 4);
  // The channel data follows the record: each channel's patched length covers exactly its
  // compression word and rows, ending where the global mask begins.
  uint64_t total = 0;
  for (int32_t c = 0; c < 4; ++c) {
    // Channels are numbered from -1, so alpha comes first and the three colours follow as 0, 1 and
    // 2.
    EXPECT_EQ(layer.channels[c].id, c - 1);
    total += layer.channels[c].length;
  }
  // After reading the records the stream stands at the first channel's data. The loaded copy is 4
  // bytes shorter than the section and ends with the 4-byte mask length, so the channel data must
  // end at size - 8.
  EXPECT_EQ(section.Tell() + static_cast<int64_t>(total),
            static_cast<int64_t>(p.layerSection.size() - 8));
  for (gCPsdIO::CLayerRecord* l : layers) delete l;
}

TEST(PsdWriteTest, GreyImagesWriteOneChannel) {
  CImage8 image(4, 2);
  {
    // The inner block ends the navigator's life before the image is written.
    CImNav8 nav(&image);
    const uint8_t values[8] = {0, 1, 2, 3, 250, 251, 252, 255};
    for (int i = 0; i < 8; ++i) nav.Row(i / 4)[i % 4] = values[i];
  }
  gCStatus status = 1;
  const ByteVector file = WriteFile(&image, kRes, &status);
  ASSERT_EQ(status, 0u);
  const FileParts p = PartsOf(file);
  EXPECT_EQ(p.channels, 1u);
  EXPECT_EQ(p.mode, 1u);
  EXPECT_EQ(p.compression, 0u);  // all different: raw is smaller
  CImage8 back;
  ASSERT_EQ(ReadBack(file, &back), 0u);
  CImNav8 a(&image), b(&back);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(a.Row(y)[x], b.Row(y)[x]);
  CImage colour;
  ASSERT_EQ(ReadBack(file, &colour), 0u);
  // Pixel 4 is the grey value 250, or FA, which a 32-bit image receives in its three colour
  // channels with full alpha.
  EXPECT_EQ(fixtures::Read32(&colour)[4], 0xFFFAFAFAu);
}

TEST(PsdWriteTest, PackedWhenSmallerRawOtherwise) {
  CImage flat(200, 3);
  PsdWriteFill(flat, std::vector<uint32_t>(600, 0xFF336699));
  gCStatus status = 1;
  ByteVector file = WriteFile(&flat, kRes, &status);
  ASSERT_EQ(status, 0u);
  FileParts p = PartsOf(file);
  ASSERT_EQ(p.compression, 1u);
  // Nine row counts (3 channels x 3 rows), each 200 equal bytes packed as 127 + 73: 4 bytes.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Be16(file, p.mergedAt + 2 * i), 4u);
  // Packed, the image takes 18 bytes of row counts and 36 of data, against 200 x 3 x 3 = 1800 raw.
  EXPECT_EQ(file.size(), p.mergedAt + 9 * 2 + 9 * 4);

  CImage noise(50, 2);
  std::mt19937 rng(3);
  std::vector<uint32_t> pixels(100);
  for (uint32_t& v : pixels) v = rng() | 0xFF000000u;
  PsdWriteFill(noise, pixels);
  file = WriteFile(&noise, kRes, &status);
  ASSERT_EQ(status, 0u);
  p = PartsOf(file);
  EXPECT_EQ(p.compression, 0u);
  // Raw data has no row counts: 3 channels of 50 x 2 = 100 bytes directly after the compression
  // word.
  EXPECT_EQ(file.size(), p.mergedAt + 3 * 100);
}

TEST(PsdWriteTest, ResourcesAreResolutionCountsAndThumbnailInOrder) {
  CImage image(4, 4);
  PsdWriteFill(image, std::vector<uint32_t>(16, 0xFF808080));
  gCStatus status = 1;
  const FileParts p = PartsOf(WriteFile(&image, kRes, &status));
  ASSERT_EQ(status, 0u);
  ASSERT_EQ(p.resources.size(), 3u);  // no thumbnail encoder installed
  EXPECT_EQ(p.resources[0].id, 1005u);
  // Resolutions are 16.16 fixed point, so 300 is stored as 300 << 16, and each is followed by two
  // unit numbers: 16 bytes in total.
  EXPECT_EQ(p.resources[0].data,
            psdtest::Bytes().U32(300u << 16).U16(1).U16(5).U32(150u << 16).U16(1).U16(5).data);
  EXPECT_EQ(p.resources[1].id, 1037u);
  EXPECT_EQ(p.resources[1].data, (ByteVector{0, 0, 0, 30}));
  EXPECT_EQ(p.resources[2].id, 1034u);
  EXPECT_EQ(p.resources[2].data, (ByteVector{0, 0}));  // one byte and its pad

  // Asks for single resources by number. With no encoder installed, 1036 still writes a header
  // with size 0 here, whereas a whole file leaves that resource out.
  gCMemFile stream;
  for (uint16_t id :
       {uint16_t{1011}, uint16_t{1036}, uint16_t{1044}, uint16_t{10000}, uint16_t{4000}})
    ASSERT_EQ(WritePsdImageResources(&stream, id, &image, &kRes), 0u);
  const ByteVector bytes = psdtest::Contents(stream);
  EXPECT_EQ(bytes, psdtest::Bytes()
                       .Key("8BIM")
                       .U16(1011)
                       .U16(0)
                       .U32(8)
                       .U32(0)
                       .U32(0)
                       .Key("8BIM")
                       .U16(1036)
                       .U16(0)
                       .U32(0)
                       .Key("8BIM")
                       .U16(1044)
                       .U16(0)
                       .U32(4)
                       .U32(0)
                       .Key("8BIM")
                       .U16(10000)
                       .U16(0)
                       .U32(10)
                       .U16(1)
                       .U16(0)
                       .U32(0)
                       .U16(2)
                       .Key("8BIM")
                       .U16(4000)
                       .U16(0)
                       .U32(0)
                       .data);
  gCMemFile none;
  // Resource 1005 is built from the resolution record, so a null one is refused.
  EXPECT_EQ(WritePsdImageResources(&none, 1005, &image, nullptr), kStatusBadParameter);
}

// A stand-in encoder: the thumbnail's size and first pixel as bytes.
gCStatus FakeJpeg(gCStream* stream, CImageBase* thumbnail) {
  // Writes 2 + 2 + 4 + 1 = 9 bytes. The odd number matters: it forces the writer to add a pad
  // byte.
  CImNav nav(thumbnail);
  const ByteVector bytes = psdtest::Bytes()
                               .U16(thumbnail->GetWidth())
                               .U16(thumbnail->GetHeight())
                               .U32(nav.Row(0)[0])
                               .U8(0xD9)
                               .data;
  return stream->WriteBytes(bytes.data(), bytes.size());
}

gCStatus FailingJpeg(gCStream*, CImageBase*) { return kStatusReadWrite; }

TEST(PsdWriteTest, ThumbnailCarriesItsHeaderAndTheEncodedBytes) {
  // The encoder stays installed for the whole program, and a failed ASSERT leaves the test early.
  // The destructor removes it on that path too, as other tests count on having no thumbnail.
  struct Restore {
    ~Restore() { SetPsdThumbnailEncoder(nullptr); }
  } restore;
  SetPsdThumbnailEncoder(FakeJpeg);
  CImage image(300, 200);
  PsdWriteFill(image, std::vector<uint32_t>(60000, 0xFF2040A0));
  gCStatus status = 1;
  const FileParts p = PartsOf(WriteFile(&image, kRes, &status));
  ASSERT_EQ(status, 0u);
  ASSERT_EQ(p.resources.size(), 4u);
  EXPECT_EQ(p.resources[3].id, 1036u);
  const ByteVector& d = p.resources[3].data;
  ASSERT_EQ(d.size(), 28u + 9u + 1u);  // header, 9 bytes, pad
  // Rows of 24-bit pixels are rounded up to 4 bytes: 112 x 24 = 2688 bits, giving 84 x 4 = 336
  // bytes, and 336 x 75 = 25200 for the whole thumbnail.
  const uint32_t rowBytes = (112 * 24 + 31) / 32 * 4;
  EXPECT_EQ(Be32(d, 0), 1u);
  EXPECT_EQ(Be32(d, 4), 112u);
  EXPECT_EQ(Be32(d, 8), 75u);  // 200 x 112 / 300 = 74.67
  EXPECT_EQ(Be32(d, 12), rowBytes);
  EXPECT_EQ(Be32(d, 16), rowBytes * 75);
  // The encoded length leaves out the pad, unlike the resource size that covers header, data and
  // pad.
  EXPECT_EQ(Be32(d, 20), 9u);
  EXPECT_EQ(Be16(d, 24), 24u);
  EXPECT_EQ(Be16(d, 26), 1u);
  EXPECT_EQ(ByteVector(d.begin() + 28, d.end()),
            (ByteVector{0, 112, 0, 75, 0xFF, 0x20, 0x40, 0xA0, 0xD9, 0}));

  // A failing encoder fails the save before anything is written.
  SetPsdThumbnailEncoder(FailingJpeg);
  // An empty result means that the thumbnail is encoded before the first byte of the file goes
  // out.
  EXPECT_TRUE(WriteFile(&image, kRes, &status).empty());
  EXPECT_EQ(status, kStatusReadWrite);
}

TEST(PsdWriteTest, ThumbnailSidesAreRoundedAndNeverZero) {
  struct Case {
    int32_t w, h, tw, th;
  };
  // The longer side becomes 112 and the other is scaled, rounded and held at 1 or more: 448 x 2
  // gives 2 x 112 / 448 = 0.5, so 1, while 3000 x 10 gives 0.37, which would be 0 without the
  // lower bound. Small images are enlarged, as 10 x 10 shows.
  const Case cases[] = {{112, 112, 112, 112}, {224, 100, 112, 50}, {300, 200, 112, 75},
                        {1, 1000, 1, 112},    {3000, 10, 112, 1},  {448, 2, 112, 1},
                        {10, 10, 112, 112},   {224, 1, 112, 1}};
  for (const Case& c : cases) {
    const IPoint size = PsdThumbnailSize(c.w, c.h);
    EXPECT_EQ(size.x, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(size.y, c.th) << c.w << "x" << c.h;
  }
  // A strip whose thumbnail height would round to 0 saves.
  SetPsdThumbnailEncoder(FakeJpeg);
  // The height would be 112 / 20000, far below one half, so the save depends on the lower bound of
  // 1.
  CImage strip(20000, 1);
  PsdWriteFill(strip, std::vector<uint32_t>(20000, 0xFF000000));
  gCStatus status = 1;
  const FileParts p = PartsOf(WriteFile(&strip, kRes, &status));
  // Uninstalled before the assertions, so that a failing one cannot leave the encoder behind.
  SetPsdThumbnailEncoder(nullptr);
  ASSERT_EQ(status, 0u);
  EXPECT_EQ(Be32(p.resources[3].data, 8), 1u);
}

TEST(PsdWriteTest, WhatCannotBeWrittenIsRefusedBeforeAnyByte) {
  gCStatus status = 1;
  // The limit is 30000 on either side: two images exceed it by one pixel and the third meets it
  // exactly.
  CImage wide(30001, 1), tall(1, 30001), edge(30000, 1);
  EXPECT_TRUE(WriteFile(&wide, kRes, &status).empty());
  EXPECT_EQ(status, kStatusNotWritten);
  EXPECT_TRUE(WriteFile(&tall, kRes, &status).empty());
  EXPECT_EQ(status, kStatusNotWritten);
  PsdWriteFill(edge, std::vector<uint32_t>(30000, 0xFF000000));
  EXPECT_FALSE(WriteFile(&edge, kRes, &status).empty());
  EXPECT_EQ(status, 0u);

  CImage16 deep(2, 2);
  EXPECT_TRUE(WriteFile(&deep, kRes, &status).empty());
  EXPECT_EQ(status, kStatusNotWritten);

  // An image without pixels, like a null one, leaves the stream empty and still counts as success.
  CImage empty;
  EXPECT_TRUE(WriteFile(&empty, kRes, &status).empty());
  EXPECT_EQ(status, 0u);
  EXPECT_TRUE(WriteFile(nullptr, kRes, &status).empty());
  EXPECT_EQ(status, 0u);

  CImage image(2, 2);
  gCMemFile stream;
  gCPsdIO io;
  EXPECT_EQ(io.Write(&stream, &image, nullptr), kStatusBadParameter);
  EXPECT_EQ(stream.GetSize(), 0);

  ASSERT_EQ(image.Compress(), 0u);
  // Compress may succeed and yet leave the image uncompressed, so the refusal is checked only if
  // it took effect.
  if (image.IsCompressed()) {
    EXPECT_EQ(io.Write(&stream, &image, &kRes), kStatusNoMemory);
    EXPECT_EQ(stream.GetSize(), 0);
  }
}

TEST(PsdWriteTest, RunningOutOfMemoryFailsWithFive) {
  CImage image(40, 40);
  std::vector<uint32_t> pixels(1600);
  // The multiplication spreads the values over the 32 bits. Pixel 0 becomes 0, which is
  // transparent, so the layer section is written and its allocations are exercised as well.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
  PsdWriteFill(image, pixels);
  SetPsdThumbnailEncoder(FakeJpeg);
  bool written = false;
  // Makes a later allocation fail on each pass until the save needs fewer than nth and succeeds.
  // The bound of 1000 stops the loop if that never happens.
  for (uint64_t nth = 1; nth < 1000 && !written; ++nth) {
    gCMemFile stream;
    gCStatus status;
    {
      // Lives only as long as the save, so the checks below can allocate normally.
      ScopedAllocFailure fail(nth);
      gCPsdIO io;
      status = io.Write(&stream, &image, &kRes);
    }
    written = status == 0;
    if (!written) {
      EXPECT_EQ(status, kStatusNoMemory) << nth;
    }
  }
  SetPsdThumbnailEncoder(nullptr);
  // Shows that the loop ended with a successful save and not by running into its bound.
  EXPECT_TRUE(written);
}

TEST(PsdWriteTest, WrittenResolutionReadsBackIntoTheProgramWideRecord) {
  CImage image(2, 2);
  gCStatus status = 1;
  const FileParts p = PartsOf(WriteFile(&image, MakePsdResolutionInfo(96, 200), &status));
  ASSERT_EQ(status, 0u);
  // Reading the resource overwrites this program-wide record, so its old value is kept here and
  // put back at the end.
  const PsdResolutionInfo saved = LastPsdResolutionInfo;
  gCMemFile stream;
  psdtest::Load(stream, p.resources[0].data);
  // The data is passed without its 12-byte resource header, so the number and the size of 16 are
  // given as arguments.
  ASSERT_EQ(ReadPsdImageResource(&stream, 1005, 16), 0u);
  EXPECT_EQ(LastPsdResolutionInfo.horizontalResolution, 96u << 16);
  EXPECT_EQ(LastPsdResolutionInfo.verticalResolution, 200u << 16);
  EXPECT_EQ(LastPsdResolutionInfo.horizontalUnit, 1);
  EXPECT_EQ(LastPsdResolutionInfo.heightUnit, 5);
  LastPsdResolutionInfo = saved;
}

}  // namespace
