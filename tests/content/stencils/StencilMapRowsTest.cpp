// The map rows the screen-image rebuild writes: coverage cleared under the selection's byte,
// and raised to the widget pixels' alpha, eight values at a time or one by one alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "content/stencils/StencilMapMath.h"

namespace stencilmaprows {
namespace {

uint32_t Scramble(uint32_t i) {
  uint32_t v = i * 2654435761u + 0x9E3779B9u;
  v ^= v >> 15;
  return v * 2246822519u;
}

TEST(StencilMapRows, RaisingKeepsTheSelectionAndTheLargerCoverage) {
  for (int32_t n : {0, 1, 7, 8, 9, 16, 61}) {
    SCOPED_TRACE(n);
    std::vector<uint16_t> map(static_cast<size_t>(n)), want;
    std::vector<uint32_t> pixels(static_cast<size_t>(n));
    std::vector<uint8_t> ruler(static_cast<size_t>(n)), rulerWant;
    for (int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<size_t>(i);
      const uint32_t r = Scramble(static_cast<uint32_t>(i + 31 * n));
      map[k] = static_cast<uint16_t>(r);
      // Alphas of 0, 255, equal to the coverage, and any.
      const uint32_t pick = (r >> 16) % 4u;
      const uint32_t alpha = pick == 0 ? 0u : pick == 1 ? 255u : pick == 2 ? (r & 255u) : r >> 24;
      pixels[k] = alpha << 24 | (Scramble(r) & 0xFFFFFFu);
      ruler[k] = static_cast<uint8_t>(r >> 8);
    }
    want = map;
    rulerWant = ruler;
    for (size_t k = 0; k < want.size(); ++k) {
      const uint32_t a = pixels[k] >> 24;
      if (a > (want[k] & 0xFFu)) want[k] = static_cast<uint16_t>((want[k] & 0xFF00u) | a);
      if (a > rulerWant[k]) rulerWant[k] = static_cast<uint8_t>(a);
    }
    RaiseStencilCoverage(map.data(), pixels.data(), n);
    RaiseRulerCoverage(ruler.data(), pixels.data(), n);
    EXPECT_EQ(map, want);
    EXPECT_EQ(ruler, rulerWant);
    ClearStencilCoverage(map.data(), n);
    for (size_t k = 0; k < map.size(); ++k) EXPECT_EQ(map[k], want[k] & 0xFF00u) << k;
  }
}

}  // namespace
}  // namespace stencilmaprows
