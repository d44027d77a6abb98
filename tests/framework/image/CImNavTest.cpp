/*
 * Checks the navigators through which an image's pixels are reached. Building one takes a lock on
 * the image, clips an optional rectangle to it, and leaves a first-pixel address, a size and a
 * stride from which rows, fills and samplers work. One that gets no pixels, or pixels of the wrong
 * depth, stays unlocked, so IsLocked is the test to make before use. The sampler tests set a few
 * pixels by hand, so that each result follows from four neighbours and two weights.
 */
#include <gtest/gtest.h>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

TEST(CImNavTest, NoImageOrNoPixelsStaysUnlocked) {
  CImNav none(nullptr);
  EXPECT_FALSE(none.IsLocked());
  CImage empty;
  CImNav nav(&empty);
  EXPECT_FALSE(nav.IsLocked());
  EXPECT_EQ(nav.GetFirst(), nullptr);
  // Release has to be harmless on a navigator that never got a lock, and again when repeated.
  nav.Release();
  nav.Release();
  EXPECT_FALSE(nav.IsLocked());
}

// Depth is checked when the navigator is built: reading 8-bit rows as 32-bit pixels would run past
// their end.
TEST(CImNavTest, WrongDepthIsRefused) {
  CImage i32(4, 4);
  CImage8 i8(4, 4);
  CImage16 i16(4, 4);
  EXPECT_FALSE(CImNav8(&i32).IsLocked());
  EXPECT_FALSE(CImNav16(&i32).IsLocked());
  EXPECT_FALSE(CImNav24(&i32).IsLocked());
  EXPECT_FALSE(CImNav(&i8).IsLocked());
  EXPECT_FALSE(CImNav(&i16).IsLocked());
  EXPECT_TRUE(CImNav(&i32).IsLocked());
  EXPECT_TRUE(CImNav8(&i8).IsLocked());
  EXPECT_TRUE(CImNav16(&i16).IsLocked());
  // The depth-neutral base takes any.
  EXPECT_TRUE(CImNavBase(&i16, nullptr).IsLocked());
}

TEST(CImNavTest, ClippingTable) {
  struct Case {
    IRect rect;
    IPoint origin;
    IRect expected;  // in image coordinates
  };
  // The origin is added to the rectangle first, and the result is then clipped to 0..100. In the
  // second case -10..5 plus 20 gives columns 10..25, and plus 30 gives rows 20..35. A rectangle
  // starting exactly on the right edge keeps its place with no width, while one wholly beyond an
  // edge collapses to all zeros.
  const Case cases[] = {
      {{-10, -10, 5, 5}, {0, 0}, {0, 0, 5, 5}},
      {{-10, -10, 5, 5}, {20, 30}, {10, 20, 25, 35}},
      {{90, 95, 120, 130}, {0, 0}, {90, 95, 100, 100}},
      {{-20, 0, -5, 10}, {0, 0}, {0, 0, 0, 0}},          // ends left of the image
      {{0, -20, 10, -1}, {0, 0}, {0, 0, 0, 0}},          // ends above it
      {{101, 0, 110, 10}, {0, 0}, {0, 0, 0, 0}},         // starts right of it
      {{0, 120, 10, 130}, {0, 0}, {0, 0, 0, 0}},         // starts below it
      {{100, 10, 110, 20}, {0, 0}, {100, 10, 100, 20}},  // starts on the right edge
      {{5, 5, 3, 8}, {0, 0}, {0, 0, 0, 0}},              // inverted
      {{0, 0, 100, 100}, {-50, -50}, {0, 0, 50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom
                 << " origin " << c.origin.x << "," << c.origin.y);
    CImage image(100, 100);
    image.SetOrigin(c.origin);
    CImNav nav(&image, &c.rect);
    ASSERT_TRUE(nav.IsLocked());
    EXPECT_EQ(nav.GetRect(), c.expected);
    EXPECT_EQ(nav.GetWidth(), c.expected.right - c.expected.left);
    EXPECT_EQ(nav.GetHeight(), c.expected.bottom - c.expected.top);
    // Four bytes to a pixel and 400 to a row: for the rectangle at (10, 20) that is 40 + 8000 =
    // 8040 bytes in.
    EXPECT_EQ(nav.GetFirst(), image.GetPixels() + c.expected.left * 4 + c.expected.top * 400);
    // The stride stays that of the whole image, however narrow the rectangle, since stepping down
    // a row must skip the pixels outside it.
    EXPECT_EQ(nav.GetStride(), 400);
    EXPECT_EQ(nav.GetPixelsPerRow(), 100);
    // Fills stay inside the rectangle.
    const uint32_t ink = 0xFF00FF00u;
    // A new image is all zeros, so each pixel holding the ink was written by this fill. The count
    // must equal the clipped area: 25 pixels in the first case, 225 in the second, none for the
    // empty ones.
    nav.Fill(&ink);
    CImNav whole(&image);
    int inked = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) inked += whole.Row(y)[x] == ink;
    EXPECT_EQ(inked, nav.GetWidth() * nav.GetHeight());
  }
}

// Without a rectangle the origin plays no part. Were it added here, a 10 x 10 area moved by (20,
// 30) would be clipped away entirely.
TEST(CImNavTest, WholeImageIgnoresTheOrigin) {
  CImage image(10, 10);
  image.SetOrigin(IPoint{20, 30});
  CImNav nav(&image);
  ASSERT_TRUE(nav.IsLocked());
  EXPECT_EQ(nav.GetFirst(), image.GetPixels());
  EXPECT_EQ(nav.GetWidth(), 10);
  EXPECT_EQ(nav.GetRect(), (IRect{0, 0, 10, 10}));
}

TEST(CImNavTest, AlphaHelpers) {
  CImage image(4, 3);
  CImNav nav(&image);
  const uint32_t opaque = 0xFF102030u;
  nav.Fill(&opaque);
  EXPECT_EQ(nav.HasTransparency(), 0u);
  // An alpha of 0xFE is one short of opaque, and it sits in the very last pixel, so the scan must
  // cover every row to its end.
  nav.Row(2)[3] = 0xFE102030u;
  EXPECT_EQ(nav.HasTransparency(), 1u);
  nav.SetAlpha(0x40);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(nav.Row(y)[x], 0x40102030u);
  // All pixels now have alpha 0x40, yet an empty rectangle covers none of them and so reports no
  // transparency.
  const IRect none{0, 0, 0, 0};
  EXPECT_EQ(CImNav(&image, &none).HasTransparency(), 0u);
}

TEST(CImNavTest, EightAndSixteenBitFills) {
  CImage8 i8(5, 4);
  // The right and bottom edges are exclusive: columns 1 to 3 and rows 1 to 2 make the 6 pixels
  // counted below.
  const IRect inner{1, 1, 4, 3};
  CImNav8(&i8, &inner).Fill(9);
  CImNav8 all8(&i8);
  int nines = 0;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) nines += all8.Row(y)[x] == 9;
  EXPECT_EQ(nines, 6);
  // Three 16-bit pixels take 6 bytes, padded to 8 in a presentable image, so the last row starts
  // 16 bytes in, not 12.
  CImage16 i16(3, 3, true);
  CImNav16 nav16(&i16);
  nav16.Fill(0xBEEF);
  EXPECT_EQ(nav16.Row(2)[2], 0xBEEF);
}

// Sampler coordinates are 16.16 fixed point: 1 << 16 is one whole pixel, and a half becomes the
// weight 128 out of 256.
constexpr int32_t kHalf = 1 << 15;
constexpr int32_t kOne = 1 << 16;

TEST(CImNavTest, ThirtyTwoBitSamplerTable) {
  CImage image(3, 2);
  CImNav nav(&image);
  const uint32_t px[2][3] = {{0xFF204060u, 0xFFA0C0E0u, 0x80FF0000u},
                             {0xFF000000u, 0xFFFFFFFFu, 0x00000000u}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) nav.Row(y)[x] = px[y][x];
  struct Case {
    int32_t x, y;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, px[0][0]},
      {kOne, kOne, px[1][1]},
      {kHalf, 0, BilerpColour(px[0][0], px[0][1], px[1][0], px[1][1], 128, 0)},
      {kHalf, kHalf, BilerpColour(px[0][0], px[0][1], px[1][0], px[1][1], 128, 128)},
      // Column -1 is transparent black: the first pixel fades in.
      {-kHalf, 0, BilerpColour(0, px[0][0], 0, px[1][0], 128, 0)},
      {-kOne - kHalf, 0, 0u},
      {0, -kOne - kHalf, 0u},
      {3 * kOne, 0, 0u},
      {0, 2 * kOne, 0u},
      // The last column fades out over the pixel beyond the edge.
      {2 * kOne + kHalf, 0, BilerpColour(px[0][2], 0, px[1][2], 0, 128, 0)},
  };
  for (const Case& c : cases) {
    // The output starts as a value no case expects, so a sampler that returned without writing its
    // 0 would be caught.
    uint32_t out = 0xDEADBEEFu;
    nav.SampleBilinear(&out, c.x, c.y);
    EXPECT_EQ(out, c.expected) << c.x << "," << c.y;
  }
  // Wrapping: the last column meets the first pixel of its own row, the last row row 0.
  uint32_t out = 0;
  nav.SampleBilinearWrapped(&out, 2 * kOne + kHalf, 0);
  EXPECT_EQ(out, BilerpColour(px[0][2], px[0][0], px[1][2], px[1][0], 128, 0));
  nav.SampleBilinearWrapped(&out, -kHalf, kOne + kHalf);
  EXPECT_EQ(out, BilerpColour(px[1][2], px[1][0], px[0][2], px[0][0], 128, 128));
  // Column 5 of 3 wraps to 2 and row -3 of 2 wraps to 1. C++'s % gives -1 for the latter, so
  // negative coordinates need a correction.
  nav.SampleBilinearWrapped(&out, 5 * kOne, -3 * kOne);
  EXPECT_EQ(out, px[1][2]);
  // With no columns or rows there is nothing to wrap round, and a remainder by the width would
  // divide by zero; the sample must come out as 0.
  const IRect empty{0, 0, 0, 0};
  CImNav none(&image, &empty);
  out = 1;
  none.SampleBilinearWrapped(&out, 0, 0);
  EXPECT_EQ(out, 0u);
}

TEST(CImNavTest, EightBitSamplerTable) {
  CImage8 image(2, 2);
  CImNav8 nav(&image);
  nav.Row(0)[0] = 0;
  nav.Row(0)[1] = 255;
  nav.Row(1)[0] = 100;
  nav.Row(1)[1] = 50;
  struct Case {
    int32_t x, y;
    uint8_t expected;
  };
  // An exact half goes to the value started from: 0 to 255 gives 127, but 255 to 0 gives 128. The
  // step's size is rounded first, then added or subtracted.
  const Case cases[] = {
      {kHalf, 0, 127},         // floor((255 * 128 + 127) / 256)
      {0, kHalf, 50},          // 0 -> 100 at one half
      {kOne, kHalf, 153},      // 255 -> 50 at one half: 255 - floor((205 * 128 + 127) / 256)
      {kOne + kHalf, 0, 128},  // the right edge fades to 0: 255 - floor((255 * 128 + 127) / 256)
      {-kHalf, kOne, 50},      // the left edge fades in
      {-2 * kOne, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nav.SampleBilinear(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Inverting is done per pixel before blending, not on the finished sample. At column 1.5 of row 1
// the blend runs from 205 to an outside 0 and gives 103; 255 minus the plain sample of 25 would
// give 230.
TEST(CImNavTest, EightBitInvertedSamplerTable) {
  CImage8 image(2, 2);
  CImNav8 nav(&image);
  nav.Row(0)[0] = 0;
  nav.Row(0)[1] = 255;
  nav.Row(1)[0] = 100;
  nav.Row(1)[1] = 50;
  struct Case {
    int32_t x, y;
    uint8_t expected;
  };
  // Inside the image each pixel counts as 255 minus itself: 255, 0, 155, 205.
  const Case cases[] = {
      {0, 0, 255},
      {kHalf, 0, 128},            // 255 - floor((255 * 128 + 127) / 256)
      {0, kHalf, 205},            // 255 -> 155 at one half
      {-kHalf, 0, 127},           // the first column fades in from 0, as the plain sample does
      {kOne + kHalf, kOne, 103},  // beyond the last column counts as 0, not as 255
      {0, -kHalf, 127},           // and above the first row
      {-2 * kOne, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nav.SampleBilinearInverted(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(CImNavTest, SixteenBitSamplers) {
  CImage16 image(2, 1);
  CImNav16 nav(&image);
  nav.Row(0)[0] = 0x0010;
  nav.Row(0)[1] = 0xFF20;
  uint16_t p00, p10, p01, p11;
  // GetNeighbours takes whole pixel positions, not fixed-point ones. The image has a single row,
  // so both lower neighbours lie outside and read 0.
  nav.GetNeighbours(&p00, &p10, &p01, &p11, 0, 0);
  EXPECT_EQ(p00, 0x0010);
  EXPECT_EQ(p10, 0xFF20);
  EXPECT_EQ(p01, 0);
  EXPECT_EQ(p11, 0);
  nav.GetNeighbours(&p00, &p10, &p01, &p11, -2, 0);
  EXPECT_EQ(p00 | p10 | p01 | p11, 0);
  // From (-1, -1) only the lower right neighbour falls inside, on pixel (0, 0).
  nav.GetNeighbours(&p00, &p10, &p01, &p11, -1, -1);
  EXPECT_EQ(p11, 0x0010);
  // Halfway along the row: the whole values and each byte on its own.
  EXPECT_EQ(nav.SampleBilinear(kHalf, 0), 0x0010 + ((0xFF20 - 0x0010) * 128 + 127) / 256);
  EXPECT_EQ(nav.SampleBilinearByte(kHalf, 0, true), (0xFF * 128 + 127) / 256);
  EXPECT_EQ(nav.SampleBilinearByte(kHalf, 0, false), 0x10 + ((0x20 - 0x10) * 128 + 127) / 256);
  // Each byte is blended apart and packed again, giving 0x7F18. Blending the whole value gives
  // 0x7F98, because half of the high byte's odd step carries down into the low byte.
  EXPECT_EQ(nav.SampleBilinearBytes(kHalf, 0), (127 << 8) | 0x18);
  EXPECT_EQ(nav.SampleBilinear(5 * kOne, 0), 0);
}

}  // namespace
