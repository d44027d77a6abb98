/*
 * Checks that text and images survive a trip over the clipboard and that the bitmap reader refuses
 * blocks it cannot decode. The clipboard tests share a fixture that installs an in-memory
 * clipboard and an empty codec set, both global settings, and puts them back afterwards. Codec
 * tests install fake or real loaders and savers on top of that. The reader tests need no
 * clipboard: a small description of a bitmap becomes bytes, goes to ReadClipboardBitmap, and the
 * status and pixels are compared. Pixels are compared as top-down 0xAARRGGBB words, whatever row
 * order the bytes had.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppClipboard.h"
#include "framework/shell/ClipboardImage.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"

namespace {

using plat::ClipboardItem;

// Reads a little-endian word. The top byte is widened to unsigned before the shift, because as a
// plain int a value of 0x80 or more would move into the sign bit. There is no bounds check, so the
// caller must know that at + 3 lies inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// An in-memory clipboard installed as the active one, and no codecs.
class ClipboardTest : public ::testing::Test {
 protected:
  // The member clipboard_ is already constructed when this body runs, so its address can be handed
  // out here.
  ClipboardTest() {
    plat::SetActiveClipboard(&clipboard_);
    SetClipboardImageCodecs({});
  }
  // This body runs before clipboard_ is destroyed, so the global pointer is cleared while the
  // object it names still exists.
  ~ClipboardTest() override {
    plat::SetActiveClipboard(nullptr);
    SetClipboardImageCodecs(DefaultClipboardImageCodecs());
  }
  plat::MemoryClipboard clipboard_;
};

// Copies the image into one tight top-down vector, so pixel (x, y) is at y * width + x. Going
// through RowBytes for each row avoids assuming that rows follow each other in memory.
std::vector<uint32_t> Pixels(CImage& image) {
  std::vector<uint32_t> out;
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(nav.RowBytes(y));
    out.insert(out.end(), row, row + nav.GetWidth());
  }
  return out;
}

// The reverse of Pixels. The vector must hold at least width * height values, since the copy takes
// a full row for each y without checking.
void Fill(CImage& image, const std::vector<uint32_t>& pixels) {
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    std::memcpy(nav.RowBytes(y), pixels.data() + y * nav.GetWidth(), nav.GetWidth() * 4u);
  }
}

TEST_F(ClipboardTest, TextRoundTripsAsUtf16) {
  // The brush character lies outside the 16-bit range and takes a surrogate pair, so the text is
  // 13 UTF-16 units long and is stored as 13 * 2 + 2 = 28 bytes, the last two being the
  // terminator. The CR LF must come back unchanged as well.
  const gCString text(u"caf\u00E9 \U0001F58C\r\nline");
  ASSERT_EQ(SetClipboardText(text), 0u);
  ASSERT_EQ(clipboard_.Items().size(), 1u);
  EXPECT_EQ(clipboard_.Items()[0].format, plat::kClipboardText);
  EXPECT_EQ(clipboard_.Items()[0].bytes.size(), static_cast<size_t>(text.GetLength()) * 2 + 2);
  gCString back;
  ASSERT_EQ(GetClipboardText(back), 0u);
  EXPECT_EQ(back, text);
}

TEST_F(ClipboardTest, EightBitTextIsReadAsWindows1252AndNoTextLeavesTheOutAlone) {
  // In Windows-1252 the byte 0x80 is the euro sign, U+20AC, which a plain Latin-1 widening would
  // get wrong. The zero byte ends the text, so the x after it must not appear.
  clipboard_.Set({ClipboardItem{plat::kClipboardText8, {'a', 0x80, 0xE9, 0, 'x'}}});
  gCString text(u"old");
  ASSERT_EQ(GetClipboardText(text), 0u);
  EXPECT_EQ(text, u"a\u20AC\u00E9");

  clipboard_.Set({ClipboardItem{plat::kClipboardBitmap, {1, 2, 3}}});
  text = u"old";
  EXPECT_EQ(GetClipboardText(text), 2u);
  EXPECT_EQ(text, u"old");
}

TEST_F(ClipboardTest, AClipboardThatCannotBeTakenIs24) {
  // A proper UTF-16 "h" with its terminator is on offer, so the status 24 below can only come from
  // the failing clipboard and not from missing text.
  clipboard_.Set({ClipboardItem{plat::kClipboardText, {'h', 0, 0, 0}}});
  clipboard_.failing = true;
  gCString text(u"old");
  EXPECT_EQ(GetClipboardText(text), 24u);
  EXPECT_EQ(text, u"old");
  EXPECT_EQ(SetClipboardText(gCString(u"new")), 24u);
  CImage image(2, 2);
  EXPECT_EQ(SetClipboardImage(&image), 24u);
  clipboard_.failing = false;
  // An item is placed before failing is switched on again, because an empty offer gives status 2
  // and would hide the difference.
  clipboard_.Set({ClipboardItem{plat::kClipboardBitmap, {1}}});
  clipboard_.failing = true;
  EXPECT_EQ(GetClipboardImage(&image), 24u);
}

TEST_F(ClipboardTest, ImagesTravelAsVersion5BitmapsWithAlpha) {
  CImage image(3, 2);
  // The second pixel has alpha 0 but a green value. It must return as 0x0000FF00, so the copy may
  // neither multiply colour by alpha nor treat zero alpha as opaque.
  const std::vector<uint32_t> pixels = {0x80FF0000, 0x0000FF00, 0xFF0000FF,
                                        0x12345678, 0xFFFFFFFF, 0x00000000};
  Fill(image, pixels);
  ASSERT_EQ(SetClipboardImage(&image), 0u);
  ASSERT_EQ(clipboard_.Items().size(), 1u);  // no encoders installed
  const std::vector<uint8_t>& b = clipboard_.Items()[0].bytes;
  EXPECT_EQ(clipboard_.Items()[0].format, plat::kClipboardBitmap);
  // File header, info header and 3 * 2 pixels of 4 bytes: 14 + 124 + 24 = 162. U32At relies on
  // this check, which ends the test if the block is shorter.
  ASSERT_EQ(b.size(), 14u + 124u + 24u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32At(b, 2), 162u);
  // Pixels start right after the two headers, 14 + 124 = 138, with no masks or colour table
  // between them.
  EXPECT_EQ(U32At(b, 10), 138u);
  const size_t h = 14;
  // Offsets count from the info header, which follows the 14-byte file header. The word at 12
  // packs two 16-bit fields, one plane and 32 bits per pixel. Compression 3 means the masks at 40
  // to 52 say where red, green, blue and alpha sit.
  const std::pair<size_t, uint32_t> fields[] = {
      {0, 124},         {4, 3},           {8, 2},           {12, 0x00200001}, {16, 3},
      {20, 24},         {24, 0},          {32, 0},          {40, 0x00FF0000}, {44, 0x0000FF00},
      {48, 0x000000FF}, {52, 0xFF000000}, {56, 0x57696E20}, {108, 4},         {120, 0}};
  for (const auto& [at, value] : fields) EXPECT_EQ(U32At(b, h + at), value) << at;
  // The first image row is stored last.
  EXPECT_EQ(U32At(b, 138), 0x12345678u);
  // A stored row is 3 * 4 = 12 bytes, so the second stored row, which is the top image row, begins
  // at 150.
  EXPECT_EQ(U32At(b, 138 + 12), 0x80FF0000u);

  CImage back;
  ASSERT_EQ(GetClipboardImage(&back), 0u);
  EXPECT_EQ(back.GetWidth(), 3);
  EXPECT_EQ(back.GetHeight(), 2);
  EXPECT_EQ(Pixels(back), pixels);
}

TEST_F(ClipboardTest, ImagesThatCannotBeCopied) {
  CImage empty;
  EXPECT_EQ(SetClipboardImage(nullptr), 2u);
  EXPECT_EQ(SetClipboardImage(&empty), 2u);
  CImage compressed(64, 64);
  // One flat colour gives the image something that compresses. The IsCompressed check below makes
  // sure the refusal is really tried on a compressed image.
  Fill(compressed, std::vector<uint32_t>(64 * 64, 0xFF102030));
  ASSERT_EQ(compressed.Compress(), 0u);
  ASSERT_TRUE(compressed.IsCompressed());
  EXPECT_EQ(SetClipboardImage(&compressed), 2u);
  // A refused copy must not leave a partial item behind.
  EXPECT_TRUE(clipboard_.Items().empty());
  EXPECT_EQ(GetClipboardImage(nullptr), 2u);
  EXPECT_EQ(GetClipboardImage(&empty), 2u);  // nothing offered
}

// Stand-ins for the image-file codecs: "load" takes the bytes as a 1 x 1 image whose pixel
// holds the byte count; "save" writes a fixed tag.
gCStatus FakeLoad(gCStream* stream, CImage* image) {
  const int64_t length = stream->GetLength();
  if (image->Resize(1, 1) != 0) return 5;
  // The byte count becomes the pixel, so a test can tell from the image which item was loaded and
  // that its whole length arrived.
  Fill(*image, {static_cast<uint32_t>(length)});
  return length > 0 ? 0 : 17;
}
gCStatus FakeSavePng(CImage*, gCStream* stream) { return stream->WriteBytes("png!", 4); }
gCStatus FakeSaveTiff(CImage*, gCStream* stream) { return stream->WriteBytes("tiff", 4); }

TEST_F(ClipboardTest, InstalledCodecsAddPngAndTiffAndReadTiffFirst) {
  // The set holds the loader, the PNG saver and the TIFF saver, in that order. On copying, the
  // bitmap comes first, then PNG, then TIFF.
  SetClipboardImageCodecs({&FakeLoad, &FakeSavePng, &FakeSaveTiff});
  CImage image(2, 2);
  Fill(image, {1, 2, 3, 4});
  ASSERT_EQ(SetClipboardImage(&image), 0u);
  ASSERT_EQ(clipboard_.Items().size(), 3u);
  EXPECT_EQ(clipboard_.Items()[1].format, plat::PngClipboardFormat());
  EXPECT_EQ(clipboard_.Items()[1].bytes, (std::vector<uint8_t>{'p', 'n', 'g', '!'}));
  EXPECT_EQ(clipboard_.Items()[2].format, plat::kClipboardTiff);

  // A TIFF on offer wins over the bitmap; one of 16 bytes or less holds nothing.
  clipboard_.Set(
      {ClipboardItem{plat::kClipboardTiff, std::vector<uint8_t>(17, 1)}, clipboard_.Items()[0]});
  CImage back;
  ASSERT_EQ(GetClipboardImage(&back), 0u);
  // The value 17 is the TIFF's length as FakeLoad recorded it, which proves the TIFF was read and
  // not the bitmap. It is also the smallest TIFF size that is accepted.
  EXPECT_EQ(Pixels(back), std::vector<uint32_t>{17});
  std::vector<ClipboardItem> items = clipboard_.Items();
  // At 16 bytes the TIFF is still picked first and then refused. The good bitmap behind it is not
  // tried, so the result is status 2.
  items[0].bytes.resize(16);
  clipboard_.Set(items);
  EXPECT_EQ(GetClipboardImage(&back), 2u);

  // Without codecs the TIFF is passed over for the bitmap.
  SetClipboardImageCodecs({});
  ASSERT_EQ(GetClipboardImage(&back), 0u);
  // The copied pixels have alpha 0, and the bitmap path brings them back without forcing them
  // opaque.
  EXPECT_EQ(Pixels(back), (std::vector<uint32_t>{1, 2, 3, 4}));

  // A PNG alone needs the codecs.
  clipboard_.Set({ClipboardItem{plat::PngClipboardFormat(), std::vector<uint8_t>(5, 0)}});
  EXPECT_EQ(GetClipboardImage(&back), 2u);
  // Reading needs only the loader, so the savers may be null. The 5-byte PNG loads, which shows
  // that the 16-byte limit is for TIFF alone.
  SetClipboardImageCodecs({&FakeLoad, nullptr, nullptr});
  ASSERT_EQ(GetClipboardImage(&back), 0u);
  EXPECT_EQ(Pixels(back), std::vector<uint32_t>{5});
}

TEST_F(ClipboardTest, TheImageLibrarysCodecsCarryAlphaThroughPngAndTiff) {
  // The order matters: the provider is installed, its codecs are enumerated, and then the
  // clipboard gets the default set that the fixture had emptied.
  InstallImageCodecs();
  ASSERT_EQ(EnumerateImageCodecs(), 0u);
  SetClipboardImageCodecs(DefaultClipboardImageCodecs());
  CImage image(3, 2);
  // The last pixel has alpha 1 and small colours. Multiplying colour by alpha would round 2, 3 and
  // 4 down to 0, so equality shows that colours are carried unmultiplied. No pixel here is fully
  // transparent.
  const std::vector<uint32_t> pixels = {0x80FF0000, 0x4000FF00, 0xFF0000FF,
                                        0x12345678, 0xFFFFFFFF, 0x01020304};
  Fill(image, pixels);
  ASSERT_EQ(SetClipboardImage(&image), 0u);
  ASSERT_EQ(clipboard_.Items().size(), 3u);
  for (const ClipboardItem& item : clipboard_.Items()) {
    // Each format alone reads back the same pixels.
    plat::MemoryClipboard single;
    // A separate clipboard holds just this item, so no other format can stand in for it. The list
    // being walked belongs to clipboard_ and stays untouched meanwhile.
    single.Set({item});
    plat::SetActiveClipboard(&single);
    CImage back;
    ASSERT_EQ(GetClipboardImage(&back), 0u) << item.format;
    EXPECT_EQ(Pixels(back), pixels) << item.format;
    // The active clipboard is switched back before single goes out of scope at the end of the
    // turn.
    plat::SetActiveClipboard(&clipboard_);
  }
  // The codec tables and the provider are global and not covered by the fixture, so they are
  // emptied here for the tests that follow.
  ClearImageCodecTables();
  SetImageCodecProvider(nullptr);
}

TEST(RichTextClipboardFormat, IsRegisteredByName) {
  EXPECT_GE(gRichTextClipboardFormat, plat::kFirstRegisteredClipboardFormat);
  // Names match without regard to case: this spelling yields the same id, and the name reported
  // afterwards is still the first spelling.
  EXPECT_EQ(gRichTextClipboardFormat, plat::RegisterClipboardFormat("rich TEXT format"));
  EXPECT_EQ(plat::ClipboardFormatName(gRichTextClipboardFormat), "Rich Text Format");
}

// ---- The bitmap reader ----

struct DibSpec {
  uint32_t headerSize = 124;
  // A negative height marks rows stored from the top down; a positive one means the bottom row
  // comes first.
  int32_t width = 2, height = 2;
  uint16_t bits = 32;
  // The table uses 0 for plain pixels, 1 and 2 for RLE8 and RLE4, 3 for bit fields, 5 for an
  // embedded PNG and 6 for a kind the reader refuses.
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
  // Zero stands for the full table of the bit depth, as the 1-bit case relies on with its two
  // entries.
  uint32_t clrUsed = 0;
  // Red, green, blue, alpha. They are written only into headers of 56 bytes or more.
  uint32_t masks[4] = {0, 0, 0, 0};
  std::vector<uint8_t> afterHeader;  // masks of a short header, colour table
  std::vector<uint8_t> pixels;
  bool fileHeader = false;
};

// Writes in place, little-endian, and never grows the vector, so at + 4 must not exceed its size.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Lays out an optional file header, the info header, whatever follows the header, then the pixels.
// Nothing is checked, so a spec can describe a block that contradicts itself. The header must be
// at least 36 bytes, because the colour count is written to bytes 32 to 35.
std::vector<uint8_t> MakeDib(const DibSpec& s) {
  std::vector<uint8_t> dib(s.headerSize, 0);
  Put32(dib, 0, s.headerSize);
  Put32(dib, 4, static_cast<uint32_t>(s.width));
  Put32(dib, 8, static_cast<uint32_t>(s.height));
  dib[12] = 1;
  dib[14] = static_cast<uint8_t>(s.bits);
  Put32(dib, 16, s.compression);
  Put32(dib, 20, s.sizeImage);
  Put32(dib, 32, s.clrUsed);
  // Four masks of 4 bytes from offset 40 end at 56. A shorter header has no room for them and
  // takes its masks through afterHeader.
  if (s.headerSize >= 56) {
    for (int i = 0; i < 4; ++i) Put32(dib, 40 + 4 * i, s.masks[i]);
  }
  dib.insert(dib.end(), s.afterHeader.begin(), s.afterHeader.end());
  dib.insert(dib.end(), s.pixels.begin(), s.pixels.end());
  if (!s.fileHeader) return dib;
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B', file[1] = 'M';
  Put32(file, 2, static_cast<uint32_t>(14 + dib.size()));
  // Counted from the start of the file. With a 40-byte header and three masks after it the pixels
  // are at 14 + 40 + 12 = 66.
  Put32(file, 10, static_cast<uint32_t>(14 + s.headerSize + s.afterHeader.size()));
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

// Stores each word low byte first, so a 32-bit pixel can be written as 0xAARRGGBB and a colour
// entry as 0x00RRGGBB.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t at = 0;
  for (uint32_t w : words) Put32(out, at, w), at += 4;
  return out;
}

// The size and pixels are looked at only when status is 0. A successful case with an empty pixel
// list has one fixed pixel checked instead.
struct DecodeCase {
  const char* what;
  DibSpec spec;
  gCStatus status;
  int32_t width, height;
  std::vector<uint32_t> pixels;  // top-down
};

// Starts from the defaults and lets a case name only what differs. The plain function pointer
// accepts lambdas without captures.
DibSpec Spec(void (*change)(DibSpec&)) {
  DibSpec s;
  change(s);
  return s;
}

TEST(ReadClipboardBitmap, DecodeTable) {
  const DecodeCase cases[] = {
      {"32-bit RGB: alpha forced, rows bottom-up",
       Spec([](DibSpec& s) {
         // The third word opens the second stored row, so it is the top left pixel. Its high byte
         // 03 is ignored and replaced by FF.
         s.pixels = Words({0x01000001, 0x02000002, 0x03000003, 0x04000004});
       }),
       0,
       2,
       2,
       {0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}},
      {"bit fields with an alpha mask, channels swapped",
       Spec([](DibSpec& s) {
         s.compression = 3;
         // With red in the low byte, 0x80332211 reads as red 11, green 22, blue 33 and alpha 80,
         // giving 0x80112233 at the bottom left.
         s.masks[0] = 0x000000FF, s.masks[1] = 0x0000FF00, s.masks[2] = 0x00FF0000;
         s.masks[3] = 0xFF000000;
         s.pixels = Words({0x80332211, 0x00000000, 0xFF0000FF, 0x7F00FF00});
       }),
       0,
       2,
       2,
       {0xFFFF0000, 0x7F00FF00, 0x80112233, 0x00000000}},
      {"bit fields without an alpha mask are opaque",
       Spec([](DibSpec& s) {
         s.compression = 3;
         s.masks[0] = 0x00FF0000, s.masks[1] = 0x0000FF00, s.masks[2] = 0x000000FF;
         s.pixels = Words({0x11223344, 0, 0, 0});
       }),
       0,
       2,
       2,
       {0xFF000000, 0xFF000000, 0xFF223344, 0xFF000000}},
      {"low nibble masks never shift negatively",
       Spec([](DibSpec& s) {
         s.compression = 3;
         // Each 4-bit value moves to the top of its byte and the low bits stay zero: 0x9ABC has
         // alpha 9, red A, green B and blue C, giving 0x90A0B0C0. Blue's mask ends at bit 3, so it
         // has to shift left by 4, not right.
         s.masks[0] = 0x0F00, s.masks[1] = 0x00F0, s.masks[2] = 0x000F, s.masks[3] = 0xF000;
         s.height = 1;
         s.pixels = Words({0x9ABC, 0xF123});
       }),
       0,
       2,
       1,
       {0x90A0B0C0, 0xF0102030}},
      {"red and green in one place: default places",
       Spec([](DibSpec& s) {
         s.compression = 3;
         s.masks[0] = 0xFF, s.masks[1] = 0xFF, s.masks[3] = 0xFF000000;
         s.height = 1;
         s.pixels = Words({0x80112233, 0x01020304});
       }),
       0,
       2,
       1,
       {0x80112233, 0x01020304}},
      {"no red mask: default places, alpha from its mask",
       Spec([](DibSpec& s) {
         s.compression = 3;
         // Taken literally, these masks would read green as 33 and blue as 22. The expected
         // 0x80112233 shows that they are dropped while the alpha mask still counts.
         s.masks[1] = 0xFF, s.masks[2] = 0xFF00, s.masks[3] = 0xFF000000;
         s.height = 1;
         s.pixels = Words({0x80112233, 0x01020304});
       }),
       0,
       2,
       1,
       {0x80112233, 0x01020304}},
      {"negative height is top-down",
       Spec([](DibSpec& s) {
         s.height = -2;
         s.pixels = Words({1, 2, 3, 4});
       }),
       0,
       2,
       2,
       {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}},
      {"24-bit with row padding",
       Spec([](DibSpec& s) {
         s.bits = 24;
         // Two 3-byte pixels fill 6 bytes and rows are padded to a multiple of 4, so each takes 8.
         // The EE bytes are padding and must not show up. Bytes run blue, green, red: 01 02 03
         // becomes 0xFF030201.
         s.pixels = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xEE, 0xEE,
                     0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0xEE, 0xEE};
       }),
       0,
       2,
       2,
       {0xFF131211, 0xFF161514, 0xFF030201, 0xFF060504}},
      {"8-bit with a colour table",
       Spec([](DibSpec& s) {
         s.bits = 8, s.clrUsed = 2, s.height = 1;
         s.afterHeader = Words({0x00112233, 0x00445566});
         s.pixels = {1, 0, 0, 0};
       }),
       0,
       2,
       1,
       {0xFF445566, 0xFF112233}},
      {"4-bit, an index past the table is black",
       Spec([](DibSpec& s) {
         s.bits = 4, s.clrUsed = 2, s.height = 1, s.width = 3;
         s.afterHeader = Words({0x000000FF, 0x0000FF00});
         // The high nibble is the left pixel: 0x10 gives indexes 1 and 0, and 0x70 gives 7, which
         // lies past the two entries. The low nibble of 0x70 is beyond the width of 3.
         s.pixels = {0x10, 0x70, 0, 0};
       }),
       0,
       3,
       1,
       {0xFF00FF00, 0xFF0000FF, 0xFF000000}},
      {"1-bit",
       Spec([](DibSpec& s) {
         s.bits = 1, s.height = 1, s.width = 3;
         s.afterHeader = Words({0x00000000, 0x00FFFFFF});
         // 0xA0 is 1010 0000 in binary and the highest bit is the left pixel, so the first three
         // indexes are 1, 0, 1.
         s.pixels = {0xA0, 0, 0, 0};
       }),
       0,
       3,
       1,
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
      {"16-bit 5-5-5",
       Spec([](DibSpec& s) {
         s.bits = 16, s.height = 1;
         s.pixels = {0x00, 0x7C, 0x1F, 0x00};
       }),
       0,
       2,
       1,
       {0xFFFF0000, 0xFF0000FF}},
      {"16-bit 5-6-5 bit fields",
       Spec([](DibSpec& s) {
         s.bits = 16, s.height = 1, s.compression = 3;
         s.masks[0] = 0xF800, s.masks[1] = 0x07E0, s.masks[2] = 0x001F;
         // The second pixel is blue 16 of 31. Widened to 8 bits it becomes 0x84, its top bits
         // repeated below, and not 0x80. Full green, 63 of 63, reaches FF.
         s.pixels = {0xE0, 0x07, 0x10, 0x00};
       }),
       0,
       2,
       1,
       {0xFF00FF00, 0xFF000084}},
      {"RLE8",
       Spec([](DibSpec& s) {
         s.bits = 8, s.compression = 1, s.clrUsed = 3, s.width = 5;
         s.afterHeader = Words({0x000000, 0x0000FF, 0x00FF00});
         // Bottom row: two of 1, then the literal 2, 1, 2 padded to a word; the top row is
         // skipped by the end of line and stays black.
         s.pixels = {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 0, 1};
       }),
       0,
       5,
       2,
       {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF,
        0xFF00FF00, 0xFF0000FF, 0xFF00FF00}},
      {"RLE8 move",
       Spec([](DibSpec& s) {
         s.bits = 8, s.compression = 1, s.clrUsed = 2, s.width = 3, s.height = 2;
         s.afterHeader = Words({0x000000, 0x0000FF});
         s.pixels = {0, 2, 2, 1, 1, 1, 0, 1};  // move right 2 and up 1, one pixel, end
       }),
       0,
       3,
       2,
       {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000}},
      {"RLE4",
       Spec([](DibSpec& s) {
         s.bits = 4, s.compression = 2, s.clrUsed = 2, s.width = 3, s.height = 1;
         s.afterHeader = Words({0x0000FF, 0x00FF00});
         // A run of 3 alternates the two nibbles, high one first, so 0x10 gives 1, 0, 1. The pair
         // 0, 1 ends the bitmap.
         s.pixels = {3, 0x10, 0, 1};
       }),
       0,
       3,
       1,
       {0xFF00FF00, 0xFF0000FF, 0xFF00FF00}},
      {"RLE8 without its end mark",
       Spec([](DibSpec& s) {
         s.bits = 8, s.compression = 1, s.clrUsed = 1, s.width = 2, s.height = 1;
         s.afterHeader = Words({0});
         // The run of 2 fills the whole 2 x 1 image, yet without the closing 0, 1 the block is
         // refused.
         s.pixels = {2, 0};
       }),
       2,
       0,
       0,
       {}},
      {"40-byte header with masks after it and a file header",
       Spec([](DibSpec& s) {
         s.headerSize = 40, s.compression = 3, s.fileHeader = true, s.width = 9, s.height = 3;
         // At 40 bytes the masks follow the header. They put red in bits 8 to 15, green above it
         // and blue on top, so 0x44332211 reads as 0xFF223344, and the low byte is dropped.
         s.afterHeader = Words({0x0000FF00, 0x00FF0000, 0xFF000000});
         s.pixels = Words({0x44332211, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0,          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
       }),
       0,
       9,
       3,
       {}},
      {"truncated pixels",
       Spec([](DibSpec& s) {
         s.pixels = Words({1, 2, 3});
       }),
       2,
       0,
       0,
       {}},
      {"huge size, small block",
       Spec([](DibSpec& s) {
         // A row would take 2^32 bytes and the image 2^62. In 32-bit arithmetic both wrap to 0,
         // which would seem to fit the 16 bytes supplied.
         s.width = 1 << 30, s.height = 1 << 30;
         s.pixels = Words({1, 2, 3, 4});
       }),
       2,
       0,
       0,
       {}},
      {"huge run-length size, small block",
       Spec([](DibSpec& s) {
         s.bits = 8, s.compression = 1, s.width = 100000, s.height = 100000;
         s.pixels = {0, 1};
       }),
       2,
       0,
       0,
       {}},
      {"width of INT_MIN",
       Spec([](DibSpec& s) {
         // This value has no positive counterpart in 32 bits, so it must be refused before
         // anything negates it.
         s.width = INT32_MIN;
         s.pixels = Words({1, 2, 3, 4});
       }),
       2,
       0,
       0,
       {}},
      {"colour table past the block",
       Spec([](DibSpec& s) {
         // 0x40000000 entries of 4 bytes make 2^32 bytes, which wraps to 0 in 32 bits and would
         // pass for an empty table.
         s.bits = 8, s.clrUsed = 0x40000000;
         s.pixels = Words({0, 0});
       }),
       2,
       0,
       0,
       {}},
      {"a header shorter than 40 bytes",
       Spec([](DibSpec& s) {
         s.headerSize = 36;
         // 36 + 104 = 140 bytes, as long as a sound 124-byte header with 16 bytes of pixels. The
         // refusal therefore comes from the stated header size and not from a short block.
         s.pixels = Words({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                           14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26});
       }),
       2,
       0,
       0,
       {}},
      {"32-bit alpha bit fields (6) are not understood",
       Spec([](DibSpec& s) {
         s.compression = 6;
         s.pixels = Words({1, 2, 3, 4});
       }),
       2,
       0,
       0,
       {}},
      {"embedded PNG past the block",
       Spec([](DibSpec& s) {
         s.compression = 5, s.bits = 0, s.sizeImage = 100;
         // Only 62 bytes follow the header while sizeImage claims 100, so the embedded data would
         // run past the end.
         s.pixels = std::vector<uint8_t>(12 + 50, 0);
       }),
       2,
       0,
       0,
       {}},
  };
  for (const DecodeCase& c : cases) {
    const std::vector<uint8_t> bytes = MakeDib(c.spec);
    // An exact-size copy: the sanitizer catches any read past the block.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    CImage image;
    // An assertion, because the size and pixel checks mean nothing after a wrong status; it also
    // ends the whole table.
    ASSERT_EQ(ReadClipboardBitmap(exact.get(), bytes.size(), &image), c.status) << c.what;
    if (c.status != 0) continue;
    EXPECT_EQ(image.GetWidth(), c.width) << c.what;
    EXPECT_EQ(image.GetHeight(), c.height) << c.what;
    if (!c.pixels.empty()) {
      EXPECT_EQ(Pixels(image), c.pixels) << c.what;
    } else {
      // The image is 9 wide and 3 high, so the first stored pixel is the start of the last row,
      // index 18.
      EXPECT_EQ(Pixels(image)[2 * 9], 0xFF223344u) << c.what;  // the first stored pixel
    }
  }
}

TEST(ReadClipboardBitmap, EveryCutOfAValidBlockIsRefusedWithoutOverRead) {
  for (bool fileHeader : {false, true}) {
    DibSpec spec;
    spec.fileHeader = fileHeader;
    spec.compression = 3;
    spec.masks[0] = 0xFF0000, spec.masks[1] = 0xFF00, spec.masks[2] = 0xFF,
    spec.masks[3] = 0xFF000000;
    spec.pixels = Words({1, 2, 3, 4});
    const std::vector<uint8_t> bytes = MakeDib(spec);
    // Tries each prefix from empty up to one byte short: 140 bytes without a file header, 154 with
    // it.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // Keeps at least one byte allocated for the empty cut, while the reader is still told a size
      // of 0.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[cut ? cut : 1]);
      std::memcpy(exact.get(), bytes.data(), cut);
      CImage image;
      EXPECT_EQ(ReadClipboardBitmap(exact.get(), cut, &image), 2u) << cut;
    }
    // Header fields that point outside the block.
    std::vector<uint8_t> bad = bytes;
    const size_t h = fileHeader ? 14 : 0;
    // Adding 16 or more to this size wraps round in 32 bits, so a careless sum would land back
    // inside the block.
    Put32(bad, h, 0xFFFFFFF0);  // header size
    CImage image;
    EXPECT_EQ(ReadClipboardBitmap(bad.data(), bad.size(), &image), 2u);
    if (fileHeader) {
      // Starts again from good bytes, so that the pixel offset is the only wrong field.
      bad = bytes;
      Put32(bad, 10, 0xFFFFFF00);  // pixel offset
      EXPECT_EQ(ReadClipboardBitmap(bad.data(), bad.size(), &image), 2u);
      Put32(bad, 10, 3);  // inside the file header
      EXPECT_EQ(ReadClipboardBitmap(bad.data(), bad.size(), &image), 2u);
    }
  }
}

TEST(ReadClipboardBitmap, EmbeddedDataGoesToTheCodecsWithItsOwnSize) {
  // Static, so that the loader lambda can reach it without a capture.
  static std::vector<uint8_t> seen;
  SetClipboardImageCodecs({[](gCStream* stream, CImage* image) -> gCStatus {
                             seen.assign(static_cast<size_t>(stream->GetLength()), 0);
                             EXPECT_EQ(kStatusOk, stream->ReadBytes(seen.data(), seen.size()));
                             return image->Resize(1, 1);
                           },
                           nullptr, nullptr});
  DibSpec spec;
  spec.compression = 5, spec.bits = 0, spec.sizeImage = 6;
  // The reader skips 12 bytes after the header and then takes sizeImage = 6 bytes. The trailing x
  // and y show that the length comes from that field and not from the end of the block.
  spec.pixels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'P', 'N', 'G', '1', '2', '3', 'x', 'y'};
  const std::vector<uint8_t> bytes = MakeDib(spec);
  CImage image;
  ASSERT_EQ(ReadClipboardBitmap(bytes.data(), bytes.size(), &image), 0u);
  EXPECT_EQ(seen, (std::vector<uint8_t>{'P', 'N', 'G', '1', '2', '3'}));
  SetClipboardImageCodecs({});
  // The same block without a loader is refused, since the reader cannot decode embedded data by
  // itself.
  EXPECT_EQ(ReadClipboardBitmap(bytes.data(), bytes.size(), &image), 2u);
  // This test has no fixture to put the global codec set back, so it does so itself.
  SetClipboardImageCodecs(DefaultClipboardImageCodecs());
}

}  // namespace
