// The program's copy of a filter's result: only the out rectangles it answered and the port
// writes come back from the mapping, each rectangle when the next is asked for or the run ends;
// a switch to planes takes the layer's planes; rectangles and planes outside the image are
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/layers/filter/ImageWrappers.h"
#include "plugins/host/FilterWorkingImage.h"

namespace filterworkingimagetest {

constexpr int32_t kW = 6;
constexpr int32_t kH = 4;

// A working image over a block of whole planes' size, as the layer manager's is, filled with 1,
// and a mapping whose image region (interleaved rows, or planes) holds 200 + its byte's index.
struct Stand {
  explicit Stand(bool packed)
      : block(static_cast<size_t>(kW) * kH * 4, 1), mapping(block.size() + 64) {
    if (packed)
      image = std::make_unique<CIm24Wrapper>(kW, kH, block.data());
    else
      image = std::make_unique<CImWrapper>(kW, kH, block.data());
    for (size_t i = 0; i < mapping.size(); ++i) mapping[i] = static_cast<uint8_t>(200 + i % 50);
  }
  uint8_t Pixel(int32_t x, int32_t y, int32_t plane) const {
    return image->GetPixels()[y * image->GetStride() + x * (packedBytes()) + plane];
  }
  int32_t packedBytes() const { return image->GetBitsPerPixel() == 24 ? 3 : 4; }
  uint8_t Mapped(int32_t x, int32_t y, int32_t plane) const {
    return mapping[static_cast<size_t>((y * kW + x) * packedBytes() + plane)];
  }

  std::vector<uint8_t> block;
  std::vector<uint8_t> mapping;
  std::unique_ptr<CImageBase> image;
};

std::vector<uint8_t> NoPlane(int32_t) { return {}; }

TEST(FilterWorkingImage, RectanglesAndPlanesOutsideTheImageAreRefused) {
  struct Case {
    const char* what;
    bool packed;
    IRect rect;
    int32_t lo, hi, planeBytes;
    bool admitted;
  };
  const Case cases[] = {
      {"the whole image", false, {0, 0, kW, kH}, 0, 3, 1, true},
      {"three planes of four", false, {1, 1, 3, 2}, 0, 2, 1, true},
      {"empty", false, {2, 1, 2, 3}, 0, 2, 1, false},
      {"left of the image", false, {-1, 0, 2, 2}, 0, 2, 1, false},
      {"below it", false, {0, 2, 2, kH + 1}, 0, 2, 1, false},
      {"a negative plane", false, {0, 0, 2, 2}, -1, 2, 1, false},
      {"planes the wrong way round", false, {0, 0, 2, 2}, 2, 1, 1, false},
      {"a plane past the channels", false, {0, 0, 2, 2}, 0, 4, 1, false},
      {"two bytes a sample", false, {0, 0, 2, 2}, 0, 2, 2, false},
      {"the fourth plane of a three-byte pixel", true, {0, 0, 2, 2}, 1, 3, 1, false},
      {"three planes of three", true, {0, 0, kW, kH}, 0, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stand s(c.packed);
    FilterWorkingImage working(s.image.get(), kW, kH, 4, true);
    EXPECT_EQ(working.Admit(c.rect, c.lo, c.hi, c.planeBytes, s.mapping.data(), &NoPlane),
              c.admitted);
    EXPECT_FALSE(working.Planar());
  }
}

// The planes asked for of the rectangle asked for come back, when the next rectangle is asked
// for and when the run ends; the rest of the image stays as it was, whatever the mapping holds.
TEST(FilterWorkingImage, OnlyTheAnsweredPlanesOfTheRectangleComeBack) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "three bytes a pixel" : "four bytes a pixel");
    Stand s(packed);
    FilterWorkingImage working(s.image.get(), kW, kH, 4, true);
    ASSERT_TRUE(working.Admit({1, 1, 4, 3}, 1, 2, 1, s.mapping.data(), &NoPlane));
    EXPECT_EQ(s.Pixel(1, 1, 1), 1) << "nothing comes back while the plug-in writes";
    // The next ask, even one refused, ends the plug-in's work on the last rectangle.
    EXPECT_FALSE(working.Admit({0, 0, 0, 0}, 0, 2, 1, s.mapping.data(), &NoPlane));
    const Stand written(packed);
    std::fill(s.mapping.begin(), s.mapping.end(), uint8_t{9});
    working.TakeBack(s.mapping.data());  // nothing is left to take
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int32_t p = 0; p < s.packedBytes(); ++p) {
          const bool asked = x >= 1 && x < 4 && y >= 1 && y < 3 && (p == 1 || p == 2);
          EXPECT_EQ(s.Pixel(x, y, p), asked ? written.Mapped(x, y, p) : 1)
              << x << "," << y << " plane " << p;
        }
  }
}

// One plane of a four-channel image switches it to planes, once: the layer's planes as the
// layer manager gives them (a plane it does not give stays as it was), written into the
// mapping for the plug-in; from then on rectangles and port writes go by planes.
TEST(FilterWorkingImage, OnePlaneSwitchesToTheLayersPlanesOnce) {
  Stand s(false);
  FilterWorkingImage working(s.image.get(), kW, kH, 4, true);
  int reads = 0;
  auto layerPlane = [&](int32_t plane) {
    ++reads;
    if (plane == 2) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(static_cast<size_t>(kW) * kH, static_cast<uint8_t>(10 + plane));
  };
  ASSERT_TRUE(working.Admit({0, 0, kW, kH}, 1, 1, 1, s.mapping.data(), layerPlane));
  EXPECT_TRUE(working.Planar());
  EXPECT_EQ(reads, 4);
  const size_t plane = static_cast<size_t>(kW) * kH;
  for (size_t i = 0; i < plane; ++i) {
    ASSERT_EQ(s.block[i], 10);
    ASSERT_EQ(s.block[plane + i], 11);
    ASSERT_EQ(s.block[2 * plane + i], 1) << "not given: as it was";
    ASSERT_EQ(s.block[3 * plane + i], 13);
  }
  EXPECT_EQ(std::memcmp(s.mapping.data(), s.block.data(), s.block.size()), 0)
      << "the plug-in sees the planes";
  // Plane 3's rows written by the plug-in come back; the switch is not made again.
  for (size_t i = 0; i < plane; ++i) s.mapping[3 * plane + i] = 77;
  ASSERT_TRUE(working.Admit({2, 1, 4, 2}, 3, 3, 1, s.mapping.data(), layerPlane));
  working.TakeBack(s.mapping.data());
  EXPECT_EQ(reads, 4);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      EXPECT_EQ(s.block[3 * plane + static_cast<size_t>(y * kW + x)],
                x >= 2 && x < 4 && y == 1 ? 77 : 13)
          << x << "," << y;
  // Two planes from plane 3 on would reach past the last plane.
  EXPECT_FALSE(working.Admit({0, 0, kW, kH}, 2, 3, 1, s.mapping.data(), layerPlane));
  const uint8_t rows[2] = {5, 6};
  ASSERT_TRUE(working.WritePlane(2, {4, 3, 6, 4}, rows, 2));
  EXPECT_EQ(s.block[2 * plane + 3 * kW + 4], 5);
  EXPECT_EQ(s.block[2 * plane + 3 * kW + 5], 6);
}

// A port's write lands in its plane of the rectangle, and nowhere else; one outside is refused.
TEST(FilterWorkingImage, APortWriteLandsInItsPlaneOnly) {
  Stand s(false);
  FilterWorkingImage working(s.image.get(), kW, kH, 4, true);
  const uint8_t rows[] = {31, 32, 0, 0, 33, 34};  // two rows of two, four bytes apart
  ASSERT_TRUE(working.WritePlane(0, {3, 1, 5, 3}, rows, 4));
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      for (int32_t p = 0; p < 4; ++p) {
        uint8_t expected = 1;
        if (p == 0 && y == 1 && x == 3) expected = 31;
        if (p == 0 && y == 1 && x == 4) expected = 32;
        if (p == 0 && y == 2 && x == 3) expected = 33;
        if (p == 0 && y == 2 && x == 4) expected = 34;
        EXPECT_EQ(s.Pixel(x, y, p), expected) << x << "," << y << " plane " << p;
      }
  EXPECT_FALSE(working.WritePlane(4, {0, 0, 1, 1}, rows, 1));
  EXPECT_FALSE(working.WritePlane(0, {5, 0, 7, 1}, rows, 2));
  Stand packed(true);
  FilterWorkingImage three(packed.image.get(), kW, kH, 4, true);
  EXPECT_FALSE(three.WritePlane(3, {0, 0, 1, 1}, rows, 1)) << "no fourth byte to write";
}

}  // namespace filterworkingimagetest
