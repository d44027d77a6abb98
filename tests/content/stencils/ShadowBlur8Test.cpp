/*
 * Checks the 8-bit mask blur at three levels: whole planes by radius, single rows and columns by
 * spacing and weight, and the four-column routine against the one-column routine. Small planes are
 * built from a formula, blurred in place and compared with values worked by hand or with a twin
 * plane. Quartering a rectangle is checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeStencilHost.h"
#include "content/stencils/ShadowBlur8.h"
#include "framework/image/CImage.h"

namespace {

std::vector<uint8_t> Row(CImage8& image, int32_t y) {
  std::vector<uint8_t> out;
  for (int32_t x = 0; x < image.GetWidth(); ++x) out.push_back(PixelAt(image, x, y));
  return out;
}

TEST(ShadowBlur8, RadiusZeroLeavesThePlaneAndRadiusOneIsOneNeighbourPass) {
  std::unique_ptr<CImage8> plane(MakeMask(8, 1, [](int x, int) { return x == 3 ? 255 : 0; }));
  ASSERT_EQ(BlurMask8(*plane, 0.0f), 1u);
  EXPECT_EQ(Row(*plane, 0), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 0}));
  // An identity pass at spacing 2, then [1 2 1] at spacing 1; the single row's columns stay.
  ASSERT_EQ(BlurMask8(*plane, 1.0f), 1u);
  // The lone 255 is shared out as a quarter, a half and a quarter: 63.75 rounds to 64 and 127.5 to
  // 128.
  EXPECT_EQ(Row(*plane, 0), (std::vector<uint8_t>{0, 0, 64, 128, 64, 0, 0, 0}));

  // Columns blur as rows do: a spot in a 5 x 8 plane spreads the same way down.
  std::unique_ptr<CImage8> tall(
      MakeMask(5, 8, [](int x, int y) { return x == 2 && y == 3 ? 255 : 0; }));
  ASSERT_EQ(BlurMask8(*tall, 1.0f), 1u);
  std::vector<uint8_t> column;
  for (int32_t y = 0; y < 8; ++y) column.push_back(PixelAt(*tall, 2, y));
  // Both directions apply here, so the centre is halved twice, 255 to 128 to 64; a direct
  // neighbour gets 32 and a diagonal one 16.
  EXPECT_EQ(column, (std::vector<uint8_t>{0, 0, 32, 64, 32, 0, 0, 0}));
  EXPECT_EQ(PixelAt(*tall, 1, 3), 32);
  EXPECT_EQ(PixelAt(*tall, 1, 2), 16);
}

TEST(ShadowBlur8, ASpacingWiderThanTheRowIsHalvedWithFullWeight) {
  uint8_t scratch[8];
  uint8_t row[5] = {10, 20, 30, 40, 50};
  // Spacing 8 exceeds the 5 pixels, so it drops to 4 and the given weight of 0 gives way to full
  // weight, matching the second call's explicit 4 and 65536.
  BlurRow8(row, 1, 8, 0, 5, scratch);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 5), (std::vector<uint8_t>{19, 25, 30, 36, 42}));
  uint8_t same[5] = {10, 20, 30, 40, 50};
  BlurRow8(same, 1, 4, 65536, 5, scratch);
  EXPECT_EQ(std::vector<uint8_t>(same, same + 5), (std::vector<uint8_t>{19, 25, 30, 36, 42}));
}

TEST(ShadowBlur8, FourColumnsAtOnceMatchOneByOne) {
  std::unique_ptr<CImage8> a(MakeMask(6, 9, [](int x, int y) { return (x * 37 + y * 91) % 256; }));
  std::unique_ptr<CImage8> b(MakeMask(6, 9, [](int x, int y) { return (x * 37 + y * 91) % 256; }));
  uint8_t* pa = nullptr;
  uint8_t* pb = nullptr;
  ASSERT_EQ(a->LockAll(&pa), 0);
  ASSERT_EQ(b->LockAll(&pb), 0);
  const ptrdiff_t stride = a->GetLockedStride();
  uint8_t scratch[64];
  // Columns 1 to 4 are blurred and 0 and 5 left alone, so comparing entire rows also catches a
  // write outside the four.
  BlurColumns8x4(pa + 1, stride, 4, 30000, 9, scratch);
  for (int32_t x = 1; x < 5; ++x) BlurColumn8(pb + x, stride, 4, 30000, 9, scratch);
  for (int32_t y = 0; y < 9; ++y) EXPECT_EQ(Row(*a, y), Row(*b, y)) << y;
  // Guards against both routines doing nothing: this pixel began as 438 % 256 = 182 and must have
  // changed.
  EXPECT_NE(PixelAt(*a, 2, 4), (2 * 37 + 4 * 91) % 256);
}

TEST(ShadowBlur8, RectQuarterRoundsTowardsZero) {
  // Negative edges tell truncation from flooring: -5 / 4 gives -1 rather than -2, and -9 / 4 gives
  // -2 rather than -3.
  EXPECT_EQ(RectQuarter({-5, 7, 13, -9}), (IRect{-1, 1, 3, -2}));
  EXPECT_EQ(RectQuarter({4, 10, 14, 44}), (IRect{1, 2, 3, 11}));
}

}  // namespace
