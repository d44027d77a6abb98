/*
 * Checks pixel copying from the bottom up: single pixels first, then navigator to navigator, then
 * whole images, and last rolling and tiling. The single-pixel table holds hand-worked values, and
 * once it passes ConvertPixel itself serves as the reference for copies between navigators.
 * Overlapping copies and rolls are compared with slow references that never write into the pixels
 * they still have to read. Tests put known bytes around or under the target first, so a write
 * outside the expected area shows up as well as a missing one. Refused arguments are expected to
 * give status 6, and failed allocations 5.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "support/ScopedAllocFailure.h"

namespace {

// Eight bytes a pixel, as the paint-cell tiles keep them.
class CImage64 : public CImageBase {
 public:
  // The base is told 64 bits a pixel. A failed Create only records a test failure here, so tests
  // that go on to use the pixels check IsLocked first.
  CImage64(int32_t width, int32_t height) : CImageBase(64, false) {
    EXPECT_EQ(kStatusOk, Create(width, height));
  }
  // Both loaders leave the stream alone and answer with a fixed status, since the tests fill these
  // tiles through navigators.
  gCStatus LoadResourceByName(const gCString&, gCStream*, ResourceIndex*) override { return 10; }
  gCStatus LoadResourceById(uint32_t, gCStream*, ResourceIndex*) override { return 10; }
};

// Packs blue, green, red and alpha from the low 16 bits upwards. Nothing is masked, so an argument
// above 65535 would spill into the next channel.
uint64_t Px64(uint64_t b, uint64_t g, uint64_t r, uint64_t a) {
  return b | g << 16 | r << 32 | a << 48;
}

// Splits the value lowest byte first, which is how a little-endian machine lays out the pixel in
// memory. n must not exceed 8, as a shift by 64 bits or more is undefined.
std::vector<uint8_t> Bytes(uint64_t v, uint32_t n) {
  std::vector<uint8_t> out(n);
  for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

TEST(PixelCopyTest, DepthConversionTable) {
  struct Case {
    uint32_t from, to;
    uint64_t in, out;
  };
  // Widening multiplies by 257, so 128 becomes 32896 and 255 becomes 65535. Narrowing a 2-byte
  // grey divides by 257 and drops the remainder: 65534 gives 254, where its high byte would be
  // 255. The 8 to 4 row instead keeps each channel's high byte: 0x8000 gives 0x80, where the
  // truncated division would give 127. Colour to grey is the plain mean of three channels with
  // alpha ignored, so pure red gives 255 / 3 = 85, and in 16 bits 65535 / 3 = 21845.
  const Case cases[] = {
      {1, 1, 128, 128},
      {1, 2, 128, 32896},
      {1, 4, 128, 0xFF808080u},
      {1, 8, 128, Px64(32896, 32896, 32896, 65535)},
      {2, 1, 65535, 255},
      {2, 1, 65534, 254},
      {2, 2, 4321, 4321},
      {2, 4, 65534, 0xFFFEFEFEu},
      {2, 8, 4321, Px64(4321, 4321, 4321, 65535)},
      {4, 1, 0x80FF0000u, 85},
      {4, 2, 0x80FF0000u, 21845},
      {4, 4, 0x80FF0000u, 0x80FF0000u},
      {4, 8, 0x80FF0000u, Px64(0, 0, 65535, 32896)},
      {4, 1, 0x00FFFFFFu, 255},
      {4, 2, 0xFF010203u, 6u * 257 / 3},
      {8, 1, Px64(65535, 0, 0, 1), 85},
      {8, 2, Px64(65535, 0, 0, 1), 21845},
      {8, 4, Px64(0x1234, 0xABCD, 0xFFFF, 0x8000), 0x80FFAB12u},
      {8, 8, Px64(1, 2, 3, 4), Px64(1, 2, 3, 4)},
      {3, 3, 0x123456, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " bytes, in " << c.in);
    const std::vector<uint8_t> in = Bytes(c.in, c.from);
    // Starting from 0xEE makes a byte that the conversion leaves unwritten differ from the
    // expected value.
    std::vector<uint8_t> out(c.to, 0xEE);
    ASSERT_TRUE(ConvertPixel(out.data(), c.to, in.data(), c.from));
    EXPECT_EQ(out, Bytes(c.out, c.to));
  }
  // 24-bit pixels only copy to 24-bit pixels; other pairs write nothing.
  for (uint32_t other : {1u, 2u, 4u, 8u}) {
    uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(ConvertPixel(out, 3, in, other));
    EXPECT_FALSE(ConvertPixel(out, other, in, 3));
    for (uint8_t b : out) EXPECT_EQ(b, 9);
  }
}

// One image of each depth, 3 x 2, and a filler for each.
struct AnyImage {
  // Takes bytes a pixel, not bits. Any count other than 1 to 4 yields the 64-bit image, so a
  // mistyped depth is not caught here.
  explicit AnyImage(uint32_t bytes, int32_t w = 3, int32_t h = 2) {
    switch (bytes) {
      case 1:
        image = new CImage8(w, h);
        break;
      case 2:
        image = new CImage16(w, h);
        break;
      case 3:
        // This class is built empty and sized by a separate Create, unlike the others, which take
        // their size in the constructor.
        image = new CImage24();
        EXPECT_EQ(kStatusOk, image->Create(w, h));
        break;
      case 4:
        image = new CImage(w, h);
        break;
      default:
        image = new CImage64(w, h);
        break;
    }
  }
  ~AnyImage() { delete image; }
  // Owned and deleted by the destructor, so an AnyImage must not be copied. Declare navigators
  // after it, so that they are destroyed before the image they point into.
  CImageBase* image;
};

// Pairs of 3 bytes with another depth are part of the loop: CopyNavPixels must still return 0 for
// them and leave the target as it was.
TEST(PixelCopyTest, CopyNavPixelsConvertsEveryPairOfDepths) {
  const uint32_t depths[] = {1, 2, 3, 4, 8};
  for (uint32_t from : depths) {
    for (uint32_t to : depths) {
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      AnyImage source(from), target(to);
      CImNavBase s(source.image, nullptr), t(target.image, nullptr);
      ASSERT_TRUE(s.IsLocked());
      ASSERT_TRUE(t.IsLocked());
      for (int32_t y = 0; y < 2; ++y)
        for (uint32_t i = 0; i < 3 * from; ++i)
          s.RowBytes(y)[i] = static_cast<uint8_t>(7 * i + y * 50 + 1);
      // The same 0xAB fills the expected pixel below. Where ConvertPixel refuses a pair, both
      // sides therefore keep 0xAB and the comparison demands an untouched target.
      std::memset(t.RowBytes(0), 0xAB, 3 * to);
      std::memset(t.RowBytes(1), 0xAB, 3 * to);
      ASSERT_EQ(CopyNavPixels(&t, &s), 0u);
      for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
          std::vector<uint8_t> want(to, 0xAB);
          ConvertPixel(want.data(), to, s.RowBytes(y) + x * from, from);
          EXPECT_EQ(std::vector<uint8_t>(t.RowBytes(y) + x * to, t.RowBytes(y) + (x + 1) * to),
                    want)
              << x << "," << y;
        }
      }
    }
  }
}

TEST(PixelCopyTest, SizeMismatchesAndUnlockedNavigators) {
  CImage a(4, 4), b(5, 4);
  CImage8 c(5, 5);
  CImNav na(&a), nb(&b);
  CImNav8 nc(&c);
  // The sizes differ in width only, 4 x 4 against 5 x 4; the next line differs in both directions
  // and in depth.
  EXPECT_EQ(CopyNavPixels(&na, &nb), 6u);
  EXPECT_EQ(CopyNavPixels(&na, &nc), 6u);
  EXPECT_EQ(CopyNavRows(&na, &nb), 6u);
  CImage empty;
  // An image without pixels gives a navigator that holds no lock, which is refused as source and
  // as target alike.
  CImNav unlocked(&empty);
  EXPECT_EQ(CopyNavPixels(&na, &unlocked), 6u);
  EXPECT_EQ(CopyNavPixels(nullptr, &na), 6u);
  EXPECT_EQ(CopyNavRows(&unlocked, &na), 6u);
  const IRect none{0, 0, 0, 0};
  CImNav zero(&a, &none);
  // An empty target rectangle is a finished copy, not a size mismatch, although the source is 5 x
  // 4.
  EXPECT_EQ(CopyNavPixels(&zero, &nb), 0u);
}

TEST(PixelCopyTest, OverlappingCopiesMatchACopyFirstReference) {
  std::mt19937 rng(5);
  const int32_t size = 16;
  // The 9 x 7 rectangle leaves room for shifts of 3 each way: columns stay within 0 to 15 and rows
  // within 1 to 14 of the 16 x 16 image.
  const IRect sourceRect{3, 4, 12, 11};
  for (int32_t dy = -3; dy <= 3; ++dy) {
    for (int32_t dx = -3; dx <= 3; ++dx) {
      for (uint32_t bytes : {1u, 4u}) {
        SCOPED_TRACE(testing::Message()
                     << "shift " << dx << "," << dy << ", " << bytes << " bytes");
        AnyImage image(bytes, size, size);
        CImNavBase all(image.image, nullptr);
        for (int32_t y = 0; y < size; ++y)
          for (int32_t i = 0; i < size * static_cast<int32_t>(bytes); ++i)
            all.RowBytes(y)[i] = static_cast<uint8_t>(rng());
        // The reference: copy the source rectangle aside, then write it at the target.
        std::vector<uint8_t> expected;
        for (int32_t y = 0; y < size; ++y)
          expected.insert(expected.end(), all.RowBytes(y), all.RowBytes(y) + size * bytes);
        // The reference reads from this untouched snapshot. Reading from expected while writing it
        // would smear overlapping pixels, the very error the test looks for.
        const std::vector<uint8_t> before = expected;
        for (int32_t y = sourceRect.top; y < sourceRect.bottom; ++y)
          for (int32_t x = sourceRect.left; x < sourceRect.right; ++x)
            std::memcpy(&expected[((y + dy) * size + x + dx) * bytes],
                        &before[(y * size + x) * bytes], bytes);
        const IRect targetRect = RectOffset(sourceRect, IPoint{dx, dy});
        // Both navigators look at the same image. Shifts of either sign on both axes mean that no
        // single order of rows and bytes suits every case.
        CImNavBase source(image.image, &sourceRect), target(image.image, &targetRect);
        ASSERT_EQ(CopyNavPixels(&target, &source), 0u);
        // Whole rows of the image are compared, so stray writes outside the target rectangle fail
        // too.
        for (int32_t y = 0; y < size; ++y)
          ASSERT_EQ(0, std::memcmp(all.RowBytes(y), &expected[y * size * bytes], size * bytes))
              << y;
      }
    }
  }
}

// Returns a densely packed copy, pixel (x, y) at y * width + x, which stays valid when the image
// changes later. The image must be 32-bit and not compressed, so callers decompress first.
std::vector<uint32_t> Read32(CImageBase* image) {
  CImNav nav(image);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

// With runs set, each row holds stretches of ten equal pixels that compress well: row 3 starts
// with ten of 0xFF000003, then ten of 0xFF010206. Otherwise the pixels are opaque noise, and only
// then does the seed matter.
void Fill32(CImage& image, uint32_t seed, bool runs) {
  std::mt19937 rng(seed);
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      nav.Row(y)[x] = runs ? 0xFF000000u | ((x / 10) * 0x10203u + y) : rng() | 0xFF000000u;
}

TEST(PixelCopyTest, ConvertImageWritesTheCommonRectangleOnly) {
  CImage wide(100, 50), tall(50, 100);
  Fill32(wide, 1, false);
  const uint32_t keep = 0xFF123456u;
  CImNav(&tall).Fill(&keep);
  tall.SetOrigin(IPoint{7, 9});  // the drawing origin plays no part
  // The images share a 50 x 50 area, so rows 50 to 99 of the tall one must keep their fill.
  ASSERT_EQ(ConvertImage(&tall, &wide), 0u);
  const std::vector<uint32_t> w = Read32(&wide), t = Read32(&tall);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 50; ++x)
      ASSERT_EQ(t[y * 50 + x], y < 50 ? w[y * 100 + x] : keep) << x << "," << y;
  CImage empty;
  // An empty target or a null source leaves nothing to do and counts as success.
  EXPECT_EQ(ConvertImage(&empty, &wide), 0u);
  EXPECT_EQ(ConvertImage(&tall, nullptr), 0u);
}

TEST(PixelCopyTest, ConvertImageKeepsACompressedTargetCompressed) {
  CImage target(100, 100), source(100, 100);
  Fill32(target, 0, true);
  Fill32(source, 0, true);
  // Both images were filled alike. This one changed pixel tells a real conversion from a target
  // that merely kept its old coded data.
  CImNav(&source).Row(0)[0] = 0xFF000001u;
  ASSERT_EQ(target.Compress(), 0u);
  ASSERT_TRUE(target.IsCompressed());
  ASSERT_EQ(ConvertImage(&target, &source), 0u);
  EXPECT_TRUE(target.IsCompressed());
  ASSERT_EQ(target.Decompress(), 0u);
  EXPECT_EQ(Read32(&target), Read32(&source));
}

TEST(PixelCopyTest, CompressedSourcesConvertLikeTheirPixels) {
  CImage source(60, 40);
  Fill32(source, 0, true);
  // The same source is converted twice, once raw and once compressed, and the two grey results
  // must agree byte for byte.
  CImage8 plain8(60, 40), fromPlane8(60, 40);
  ASSERT_EQ(ConvertImage(&plain8, &source), 0u);
  ASSERT_EQ(source.Compress(), 0u);
  ASSERT_TRUE(source.IsCompressed());
  ASSERT_EQ(ConvertImage(&fromPlane8, &source), 0u);
  CImNav8 a(&plain8), b(&fromPlane8);
  for (int32_t y = 0; y < 40; ++y) ASSERT_EQ(0, std::memcmp(a.Row(y), b.Row(y), 60)) << y;
  // Smaller than the 60 x 40 source, so only the left 40 pixels of each coded row and the first 30
  // rows may come out. The comparison below covers 160 bytes, 40 pixels of 4.
  CImage copy(40, 30);
  ASSERT_EQ(ConvertImage(&copy, &source), 0u);
  CImNav nc(&copy);
  ASSERT_EQ(source.Decompress(), 0u);
  CImNav ns(&source);
  for (int32_t y = 0; y < 30; ++y) ASSERT_EQ(0, std::memcmp(nc.Row(y), ns.Row(y), 160)) << y;

  // An 8-bit plane into a 32-bit image: opaque grey.
  CImNav8(&plain8).Fill(200);
  ASSERT_EQ(plain8.Compress(), 0u);
  ASSERT_TRUE(plain8.IsCompressed());
  CImage grey(60, 40);
  ASSERT_EQ(ConvertImage(&grey, &plain8), 0u);
  for (uint32_t p : Read32(&grey)) ASSERT_EQ(p, 0xFFC8C8C8u);
  EXPECT_EQ(DecodeRunLengthToNav(&nc, &grey), 6u) << "not compressed";
}

// Naive reference: the pixel at (x, y) moves to ((x + ox) mod w, (y + oy) mod h).
std::vector<uint32_t> RollReference(const std::vector<uint32_t>& in, int32_t w, int32_t h,
                                    IPoint o) {
  std::vector<uint32_t> out(in.size());
  // The 64-bit counters keep x + o.x from overflowing when the offset is INT32_MAX or INT32_MIN.
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      // The remainder takes the sign of the sum, so w is added and reduced again: x = 0 moved by
      // -7 in a width of 5 gives -2, then 3.
      const int64_t nx = ((x + o.x) % w + w) % w;
      const int64_t ny = ((y + o.y) % h + h) % h;
      out[ny * w + nx] = in[y * w + x];
    }
  return out;
}

TEST(PixelCopyTest, RollNavMatchesTheModularReference) {
  std::mt19937 rng(11);
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {4, 1},  {1, 5}, {5, 3},
                                               {7, 7}, {10, 4}, {6, 9}};
  // The offsets include both signs, whole multiples of some sizes, and the int limits, where
  // negating INT32_MIN would overflow. Some share a factor with the size: moving by 4 in a width
  // of 6 splits a row into two separate cycles of three pixels, so following one cycle does not
  // reach them all.
  const IPoint offsets[] = {{1, 0},
                            {-1, 0},
                            {0, 1},
                            {0, -1},
                            {3, 2},
                            {-7, 5},
                            {4, -9},
                            {6, 6},
                            {10, 4},
                            {2, 12},
                            {INT32_MIN, INT32_MAX},
                            {INT32_MAX, INT32_MIN},
                            {0, 0}};
  for (auto [w, h] : sizes) {
    for (const IPoint& o : offsets) {
      SCOPED_TRACE(testing::Message() << w << " x " << h << " by " << o.x << "," << o.y);
      // The navigator covers an inner rectangle; pixels around it must not move.
      CImage image(w + 2, h + 2);
      CImNav all(&image);
      for (int32_t y = 0; y < h + 2; ++y)
        for (int32_t x = 0; x < w + 2; ++x) all.Row(y)[x] = rng();
      const std::vector<uint32_t> before = Read32(&image);
      std::vector<uint32_t> inner;
      for (int32_t y = 1; y <= h; ++y)
        inner.insert(inner.end(), all.Row(y) + 1, all.Row(y) + 1 + w);
      const std::vector<uint32_t> want = RollReference(inner, w, h, o);
      // Right and bottom are exclusive, so this covers exactly w x h pixels inside a border one
      // pixel wide.
      const IRect rect{1, 1, w + 1, h + 1};
      CImNav nav(&image, &rect);
      ASSERT_EQ(RollNav(&nav, o), 0u);
      const std::vector<uint32_t> after = Read32(&image);
      for (int32_t y = 0; y < h + 2; ++y)
        for (int32_t x = 0; x < w + 2; ++x) {
          const bool in = x >= 1 && x <= w && y >= 1 && y <= h;
          ASSERT_EQ(after[y * (w + 2) + x],
                    in ? want[(y - 1) * w + x - 1] : before[y * (w + 2) + x])
              << x << "," << y;
        }
    }
  }
}

TEST(PixelCopyTest, RollNavExamplesAndRefusals) {
  CImage8 row(4, 2);
  CImNav8 nav(&row);
  // Rolls change the pixels in place, so each example starts by restoring rows 1 to 4 and 11 to
  // 14.
  auto set = [&] {
    for (int i = 0; i < 4; ++i) {
      nav.Row(0)[i] = static_cast<uint8_t>(i + 1);
      nav.Row(1)[i] = static_cast<uint8_t>(i + 11);
    }
  };
  auto rowOf = [&](int y) { return std::vector<uint8_t>(nav.Row(y), nav.Row(y) + 4); };
  set();
  ASSERT_EQ(RollNav(&nav, IPoint{1, 0}), 0u);
  EXPECT_EQ(rowOf(0), (std::vector<uint8_t>{4, 1, 2, 3}));
  set();
  ASSERT_EQ(RollNav(&nav, IPoint{-1, 0}), 0u);
  EXPECT_EQ(rowOf(0), (std::vector<uint8_t>{2, 3, 4, 1}));
  set();
  // With two rows, moving down by one wraps the lower row round to the top.
  ASSERT_EQ(RollNav(&nav, IPoint{0, 1}), 0u);
  EXPECT_EQ(rowOf(0), (std::vector<uint8_t>{11, 12, 13, 14}));
  set();
  // Whole multiples of the width and height bring every pixel back to its place.
  ASSERT_EQ(RollNav(&nav, IPoint{4, 2}), 0u);
  EXPECT_EQ(rowOf(0), (std::vector<uint8_t>{1, 2, 3, 4}));

  // An empty rectangle has no modulus: refused, not divided by zero.
  const IRect none{0, 0, 0, 0};
  CImNav8 empty(&row, &none);
  EXPECT_EQ(RollNav(&empty, IPoint{1, 1}), 6u);
  CImage8 blank;
  CImNav8 unlocked(&blank);
  EXPECT_EQ(RollNav(&unlocked, IPoint{1, 0}), 6u);
  set();
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(RollNav(&nav, IPoint{1, 0}), 5u);
  }
  {
    ScopedAllocFailure fail(2);  // the row marks
    // Moving on both axes makes the roll need a second allocation. Since the pixels must survive
    // either failure, all memory has to be obtained before the first pixel moves.
    EXPECT_EQ(RollNav(&nav, IPoint{1, 1}), 5u);
  }
  EXPECT_EQ(rowOf(0), (std::vector<uint8_t>{1, 2, 3, 4})) << "failures leave the pixels";
}

TEST(PixelCopyTest, TileNavRepeatsThePattern) {
  CImage pattern(2, 2);
  CImNav p(&pattern);
  const uint32_t src[2][2] = {{0xFF000001u, 0xFF000002u}, {0xFF000003u, 0xFF000004u}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) p.Row(y)[x] = src[y][x];
  for (uint32_t mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    CImage target(5, 3);
    CImNav t(&target);
    ASSERT_EQ(TileNav(&t, &p, mode), 0u);
    // W mod w = 1, H mod h = 1.
    const int32_t sx0 = (mode == 1 || mode == 3) ? 2 - 1 - 1 : mode == 4 ? 2 - 0 - 1 : 0;
    const int32_t sy0 = (mode == 2 || mode == 3) ? 2 - 1 - 1 : mode == 4 ? 2 - 0 - 1 : 0;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(t.Row(y)[x], src[(sy0 + y) % 2][(sx0 + x) % 2]) << x << "," << y;
  }
  CImage target(5, 3);
  CImNav t(&target);
  EXPECT_EQ(TileNav(&t, &p, 5), 6u);
  const IRect none{0, 0, 0, 0};
  CImNav emptySource(&pattern, &none);
  EXPECT_EQ(TileNav(&t, &emptySource, 0), 6u) << "an empty pattern is refused";
}

TEST(PixelCopyTest, TileNavStartsEachModeWhereItsAlignmentSays) {
  CImage pattern(3, 3);
  CImNav p(&pattern);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 3; ++x) p.Row(static_cast<int32_t>(y))[x] = 0xFF000000u | y << 4 | x;
  // A 7 x 4 target: W mod w = 1 and H mod h = 1, so every mode starts somewhere of its own:
  // 3 - 1 - 1 = 1 for the far edges, 3 - floor(1 / 2) - 1 = 2 for the centred mode.
  const struct {
    uint32_t mode;
    uint32_t sx0, sy0;
  } starts[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {4, 2, 2}};
  // Each pattern pixel holds its own row and column in its low byte, so a wrong value names the
  // pixel that was read. In mode 4 the first target pixel must be 0xFF000022, and the next one
  // wraps to column 0, 0xFF000020.
  for (const auto& c : starts) {
    SCOPED_TRACE(c.mode);
    CImage target(7, 4);
    CImNav t(&target);
    ASSERT_EQ(TileNav(&t, &p, c.mode), 0u);
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 7; ++x)
        EXPECT_EQ(t.Row(static_cast<int32_t>(y))[x],
                  0xFF000000u | ((c.sy0 + y) % 3) << 4 | ((c.sx0 + x) % 3))
            << x << "," << y;
  }
}

TEST(PixelCopyTest, TileImageConvertsBetweenEightAndThirtyTwoBits) {
  CImage8 grey(3, 1);
  CImNav8 g(&grey);
  g.Row(0)[0] = 10;
  g.Row(0)[1] = 20;
  g.Row(0)[2] = 30;
  g.Release();
  CImage colour(4, 2);
  ASSERT_EQ(TileImage(&colour, &grey, 0), 0u);
  const std::vector<uint32_t> c = Read32(&colour);
  EXPECT_EQ(c[0], 0xFF0A0A0Au);
  // Column 3 wraps round to the first grey, 10. Index 6 is column 2 of the second row, which
  // repeats the single pattern row and gives 30, or 0x1E.
  EXPECT_EQ(c[3], 0xFF0A0A0Au);
  EXPECT_EQ(c[6], 0xFF1E1E1Eu);
  CImage8 back(2, 2);
  ASSERT_EQ(TileImage(&back, &colour, 0), 0u);
  // The grey 20 went out as three equal channels, so their mean brings back exactly 20.
  EXPECT_EQ(CImNav8(&back).Row(1)[1], 20);
  // Pairs outside 8 and 32 bits leave the target as it was.
  CImage16 wide(2, 2);
  CImNav16(&wide).Fill(7);
  ASSERT_EQ(TileImage(&wide, &grey, 0), 0u);
  EXPECT_EQ(CImNav16(&wide).Row(1)[1], 7);
  CImage empty;
  EXPECT_EQ(TileImage(&colour, &empty, 0), 5u);
}

}  // namespace
