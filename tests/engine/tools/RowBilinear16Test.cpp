#include <gtest/gtest.h>

#include <cstdint>

#include "engine/tools/detail/RowBilinear16.h"
#include "framework/image/CImage.h"

namespace {

// Every height and position from two pixels outside to two past the far edge, in steps that
// hit whole pixels and odd fractions, against the navigator's own sampling.
TEST(RowBilinear16, MatchesTheNavigatorsSample) {
  const struct { int32_t width, height; } sizes[] = {{1, 1}, {2, 3}, {7, 5}, {80, 80}, {13, 1}};
  for (const auto& size : sizes) {
    CImage16 image(size.width, size.height);
    CImNav16 nav(&image);
    ASSERT_TRUE(nav.IsLocked());
    uint32_t seed = 99u;
    for (int32_t y = 0; y < size.height; ++y)
      for (int32_t x = 0; x < size.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // Some zeros and some full values among the noise: the edges of the mask.
        const uint32_t v = seed >> 16;
        nav.Row(y)[x] = static_cast<uint16_t>((v & 7u) == 0 ? 0u : (v & 7u) == 1 ? 65535u : v);
      }
    const int32_t step = 0x3A51;  // 0.227 of a pixel
    for (int32_t y = -(3 << 16); y <= (size.height + 2) << 16; y += step) {
      const RowBilinear16 row(nav, y);
      for (int32_t x = -(3 << 16); x <= (size.width + 2) << 16; x += step)
        ASSERT_EQ(row.At(x), nav.SampleBilinear(x, y))
            << size.width << "x" << size.height << " at " << x << "," << y;
      for (const int32_t x : {-65536, -65535, -1, 0, 1, 65535, 65536, (size.width - 1) << 16,
                              ((size.width - 1) << 16) + 128, size.width << 16})
        ASSERT_EQ(row.At(x), nav.SampleBilinear(x, y))
            << size.width << "x" << size.height << " at " << x << "," << y;
    }
  }
}

}  // namespace
