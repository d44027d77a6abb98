// Bitmap and icon layouts our writers never produce (bit fields, top-down rows, run-length
// data, small palettes, icon masks, PNG icons), built byte by byte, and the first frame of
// multi-image files.
#include <gtest/gtest.h>

#include "support/ImageFileFixtures.h"
#include "support/ImageFixtures.h"

namespace {

using namespace imagefiles;

// Adds nothing to the shared fixture; it gives the tests below their own suite name under TEST_F.
class BitmapIconTest : public CodecTablesTest {};

// The fields of a bitmap header plus the data that follows it. The defaults describe an
// uncompressed 24-bit image with a 40-byte header. A negative height marks rows stored top first.
struct Dib {
  uint32_t headerSize = 40;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 24;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;  // in the header (56-byte headers) or after a 40-byte one
  // Entries are 0xRRGGBB numbers; DibBytes splits them into blue, green and red bytes.
  std::vector<uint32_t> palette;
  Bytes pixels;
};

// Serialises header, masks, palette and pixels in that order, without the 14-byte file header, so
// icons can embed the result as it is. The values are written unchecked, which lets a test
// describe a header that must be refused.
Bytes DibBytes(const Dib& d) {
  ByteWriter w;
  // The 12-byte header has 16-bit sizes and ends after the bit count, so compression and masks are
  // not written for it.
  if (d.headerSize == 12) {
    w.U32(12).U16(d.width).U16(d.height).U16(1).U16(d.bits);
  } else {
    w.U32(d.headerSize).U32(d.width).U32(d.height).U16(1).U16(d.bits).U32(d.compression);
    w.U32(static_cast<uint32_t>(d.pixels.size())).U32(2835).U32(2835);
    w.U32(static_cast<uint32_t>(d.palette.size())).U32(0);
    // Longer headers hold the masks inside themselves, so the space is filled exactly: 56 bytes
    // leave (56 - 40) / 4 = 4 masks, with 0 for those not given. After a 40-byte header just the
    // listed masks follow.
    if (d.headerSize >= 52) {
      for (size_t i = 0; i < (d.headerSize - 40) / 4; ++i)
        w.U32(i < d.masks.size() ? d.masks[i] : 0);
    } else {
      for (uint32_t m : d.masks) w.U32(m);
    }
  }
  for (uint32_t c : d.palette) {
    w.U8(c).U8(c >> 8).U8(c >> 16);
    // Palette entries take three bytes after a 12-byte header and four after the longer ones.
    if (d.headerSize != 12) w.U8(0);
  }
  return w.Append(d.pixels).bytes;
}

Bytes BmpFile(const Dib& d) {
  const Bytes dib = DibBytes(d);
  // Pixels come last, so their offset is whatever precedes them: a 40-byte header without masks or
  // palette gives 14 + 40 = 54.
  const uint32_t offset = 14 + static_cast<uint32_t>(dib.size() - d.pixels.size());
  return ByteWriter()
      .Text8("BM")
      .U32(14 + static_cast<uint32_t>(dib.size()))
      .U32(0)
      .U32(offset)
      .Append(dib)
      .bytes;
}

// A failed load gives an empty list, which differs from the non-empty expectations and so fails
// the comparison without a separate status check.
std::vector<uint32_t> Loaded(const Bytes& bytes) {
  CImage image;
  if (Load(bytes, image) != 0) return {};
  return fixtures::Read32(&image);
}

TEST_F(BitmapIconTest, BitmapLayouts) {
  struct Case {
    const char* name;
    Dib dib;
    // Top row first, as 0xAARRGGBB, whichever way the file stores its rows. In the run-length
    // case, pixels that the data skips stay 0, fully transparent, instead of taking palette entry
    // 0, which would be 0xFF000000.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"32-bit bit fields with alpha, top-down",
       {56,
        2,
        -2,
        32,
        3,
        {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {},
        ByteWriter().U32(0x11223344).U32(0x00556677).U32(0x80FFFFFF).U32(0xFF000000).bytes},
       {0x11223344, 0x00556677, 0x80FFFFFF, 0xFF000000}},
      {"32-bit plain is opaque, bottom-up",
       {40,
        2,
        2,
        32,
        0,
        {},
        {},
        ByteWriter().U32(0x00000001).U32(0x12000002).U32(0x00000003).U32(0x00000004).bytes},
       {0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}},
      {"16-bit 565 fields after the header",
       {40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, ByteWriter().U16(0xF800).U16(0x07FF).bytes},
       {0xFFFF0000, 0xFF00FFFF}},
      {"16-bit plain 555",
       {40, 1, 1, 16, 0, {}, {}, ByteWriter().U16(0x7C1F).U16(0).bytes},
       {0xFFFF00FF}},
      {"1-bit palette, rows padded",
       {40, 10, 1, 1, 0, {}, {0x000000, 0xFFFFFF}, Bytes{0xA5, 0x80, 0, 0}},
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
        0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
      {"4-bit run lengths: runs, absolute, delta, line and bitmap ends",
       {40,
        6,
        2,
        4,
        2,
        {},
        {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
        // Bottom row: a run 1,2,1, a run 3,3, end of line. Top row: a move of (2, 0), three
        // pixels 3,1,2 given one by one, end of bitmap.
        Bytes{3, 0x12, 2, 0x33, 0, 0, 0, 2, 2, 0, 0, 3, 0x31, 0x20, 0, 1}},
       {0, 0, 0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF,
        0xFF0000FF, 0}},
      {"8-bit run past the row is clipped",
       {40, 2, 1, 8, 1, {}, {0x000000, 0x123456}, Bytes{5, 1, 0, 1}},
       {0xFF123456, 0xFF123456}},
      {"core header, 24-bit",
       {12, 1, 2, 24, 0, {}, {}, Bytes{1, 2, 3, 0, 4, 5, 6, 0}},
       {0xFF060504, 0xFF030201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = BmpFile(c.dib);
    // Detection and loading are checked separately, since a layout could be recognised and still
    // decode to the wrong pixels.
    EXPECT_EQ(Detect(file), DecoderId(u"BMP"));
    EXPECT_EQ(Loaded(file), c.expected);
  }
}

TEST_F(BitmapIconTest, BitmapHeadersThatDoNotParse) {
  // A minimal valid file: one 24-bit pixel, its row padded from three bytes to four.
  const Dib good{40, 1, 1, 24, 0, {}, {}, Bytes{1, 2, 3, 0}};
  // Copies the good header and applies one change, so a refusal can be put down to that change.
  auto with = [&](auto change) {
    Dib d = good;
    change(d);
    return BmpFile(d);
  };
  const Bytes cases[] = {
      with([](Dib& d) { d.headerSize = 41; }),
      with([](Dib& d) { d.width = 0; }),
      with([](Dib& d) { d.height = 0; }),
      with([](Dib& d) { d.bits = 7; }),
      with([](Dib& d) { d.compression = 1; }),  // run lengths need 8 bits
      with([](Dib& d) { d.compression = 4; }),  // JPEG inside
      with([](Dib& d) { d.bits = 8, d.palette.assign(300, 0); }),
  };
  // Detect gives 0 when no decoder claims the data. The 300-entry palette is refused because 8-bit
  // pixels can address at most 256 colours.
  for (const Bytes& file : cases) EXPECT_EQ(Detect(file), 0);
  // Without this check the refusals above would also pass if the base file itself were broken.
  EXPECT_EQ(Detect(BmpFile(good)), DecoderId(u"BMP"));
}

// Writes the 6-byte directory head, one 16-byte entry per image, then the images in the same
// order. With two images the first one starts at 6 + 2 * 16 = 38.
Bytes IconFile(const std::vector<Bytes>& images) {
  ByteWriter w;
  w.U16(0).U16(1).U16(static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const Bytes& image : images) {
    // The entry claims 16 x 16 at 32 bits whatever the image is. The tests expect the true pixel
    // counts, so the size has to come from the image's own header.
    w.U8(16).U8(16).U8(0).U8(0).U16(1).U16(32).U32(static_cast<uint32_t>(image.size())).U32(offset);
    offset += static_cast<uint32_t>(image.size());
  }
  for (const Bytes& image : images) w.Append(image);
  return w.bytes;
}

TEST_F(BitmapIconTest, IconsTakeTheirFirstImageAndItsMask) {
  // 8-bit 2 x 2 icon: the stored height counts the mask; mask rows are 4 bytes, bottom first.
  Dib paletted{40, 2, 4, 8, 0, {}, {0x102030, 0x405060}, Bytes{0, 1, 0, 0, 1, 0, 0, 0}};
  // Mask bits run from the high bit down, and a set bit makes its pixel transparent. 0x40 clears
  // the second pixel of the bottom row and 0x80 the first of the top row. These are the two pixels
  // with index 1, so 0x405060 does not show in the result.
  paletted.pixels.insert(paletted.pixels.end(), {0x40, 0, 0, 0, 0x80, 0, 0, 0});
  // 32-bit icon with its own alpha: the mask does not apply.
  Dib alpha{40, 1, 2, 32, 0, {}, {}, ByteWriter().U32(0x80112233).U32(0xFFFFFFFF).bytes};
  // 32-bit icon whose alpha is all 0: the mask decides.
  Dib masked{40, 2,  2,  32,
             0,  {}, {}, ByteWriter().U32(0x112233).U32(0x445566).U8(0x80).U8(0).U8(0).U8(0).bytes};

  std::mt19937 rng(41);
  auto picture = fixtures::Make32(3, 3, fixtures::Noise32(rng, 9));
  const Bytes png = Encode(*picture, u"PNG");
  struct Case {
    const char* name;
    Bytes file;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"paletted with mask",
       IconFile({DibBytes(paletted)}),
       {0x00000000, 0xFF102030, 0xFF102030, 0x00000000}},
      {"32-bit relying on its mask", IconFile({DibBytes(masked)}), {0x00000000, 0xFF445566}},
      {"own alpha", IconFile({DibBytes(alpha), DibBytes(paletted)}), {0x80112233}},
      {"png inside, first of two", IconFile({png, DibBytes(paletted)}),
       fixtures::Read32(picture.get())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Detect(c.file), DecoderId(u"ICO"));
    EXPECT_EQ(Loaded(c.file), c.expected);
  }
  // Not icons: a cursor directory, no entries, data outside the file.
  ByteWriter cursor;
  // Type 2 in the second word marks a cursor. The entry's offset of 22 = 6 + 16 points at the 8
  // bytes that really follow.
  cursor.U16(0).U16(2).U16(1).U8(1).U8(1).U8(0).U8(0).U16(1).U16(32).U32(8).U32(22).Append(
      Bytes(8, 0));
  EXPECT_EQ(Detect(cursor.bytes), 0);
  EXPECT_EQ(Detect(ByteWriter().U16(0).U16(1).U16(0).Append(Bytes(20, 0)).bytes), 0);
  Bytes outside = IconFile({DibBytes(paletted)});
  // The offset field is the last four bytes of the first entry, at 6 + 12 = 18. The two bytes
  // change it from 22 to 0xFFF0 = 65520, far past the end of this 86-byte file.
  outside[18] = 0xF0;  // the offset's low byte
  outside[19] = 0xFF;
  EXPECT_EQ(Detect(outside), 0);
}

TEST_F(BitmapIconTest, GifTakesItsFirstFrame) {
  std::mt19937 rng(42);
  std::vector<uint32_t> first(5 * 4), second(5 * 4);
  for (size_t i = 0; i < first.size(); ++i) {
    // Three greys here and four in the second picture, so the frames differ from the second pixel
    // on and a decoder that took the later frame would be noticed.
    first[i] = 0xFF000000u | (i % 3) * 0x404040u;
    second[i] = 0xFF000000u | (i % 4) * 0x101010u;
  }
  auto a = fixtures::Make32(5, 4, first);
  auto b = fixtures::Make32(5, 4, second);
  const Bytes gifA = Encode(*a, u"GIF");
  const Bytes gifB = Encode(*b, u"GIF");
  // The second file's image block (after its header and 4-entry palette), appended as a frame.
  const size_t imageB = 13 + 3 * 4;
  // Guards the computed position: 6 signature bytes, 7 of screen description and 12 of palette put
  // the image separator at 25. If the encoder laid the file out differently, the splice below
  // would be meaningless, so the test stops here.
  ASSERT_EQ(gifB[imageB], ',');
  // Drops the one-byte trailer that would end the file after the first frame; the second file's
  // own trailer closes the joined one.
  Bytes two(gifA.begin(), gifA.end() - 1);
  two.insert(two.end(), gifB.begin() + static_cast<ptrdiff_t>(imageB), gifB.end());
  EXPECT_EQ(Loaded(two), first);
}

}  // namespace
