#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The steps across worked out once and the step down a row at a time give the row sampler's
// value at every position and height: positions before, inside and past the image, heights
// from two rows above to two past, masks with runs of 0 and 65535 beside noise, and row parts
// of every length so both the lanes and the last few cells are used.
TEST(RowBilinear16, StepsAcrossThenDownMatchTheRowSampler) {
  const struct { int32_t width, height; } sizes[] = {{1, 1}, {3, 2}, {9, 7}, {80, 80}, {78, 1}};
  for (const auto& size : sizes) {
    CImage16 image(size.width, size.height);
    CImNav16 nav(&image);
    ASSERT_TRUE(nav.IsLocked());
    uint32_t seed = 7u;
    auto next = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 16;
    };
    for (int32_t y = 0; y < size.height; ++y)
      for (int32_t x = 0; x < size.width; ++x) {
        const uint32_t v = next();
        nav.Row(y)[x] = static_cast<uint16_t>((v & 3u) == 0 ? 0u : (v & 3u) == 1 ? 65535u : v);
      }
    // Positions as a dab's columns lay them: rising by a random step, some whole pixels, from
    // outside the left edge to past the right one.
    std::vector<int64_t> xs;
    for (int64_t x = -(3 << 16); x <= (int64_t{size.width} + 2) << 16;
         x += (next() & 1u) != 0 ? 0x10000 : 1 + (next() & 0x7FFF))
      xs.push_back(x);
    const auto count = static_cast<int32_t>(xs.size());
    std::vector<uint16_t> across(static_cast<size_t>(count) * size.height);
    bilinear16::StepAcross(nav, xs.data(), count, across.data());
    std::vector<uint16_t> row(static_cast<size_t>(count));
    for (int32_t y = -(3 << 16); y <= (size.height + 2) << 16; y += 0x2C71) {
      const RowBilinear16 sampler(nav, y);
      for (int32_t lo = 0; lo < count; lo += 1 + count / 5) {
        const int32_t hi = std::min(count, lo + 1 + static_cast<int32_t>(next() % 40u));
        std::fill(row.begin(), row.end(), uint16_t{0xABCD});
        bilinear16::StepDown(across.data(), count, size.height, y, lo, hi, row.data());
        for (int32_t i = 0; i < count; ++i) {
          const uint32_t want = i >= lo && i < hi
                                    ? sampler.At(static_cast<int32_t>(xs[static_cast<size_t>(i)]))
                                    : 0xABCDu;
          ASSERT_EQ(row[static_cast<size_t>(i)], want)
              << size.width << "x" << size.height << " at " << xs[static_cast<size_t>(i)] << ","
              << y << " of [" << lo << ", " << hi << ")";
        }
      }
    }
  }
}

}  // namespace
