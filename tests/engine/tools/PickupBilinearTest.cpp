// The pickup's block sample is the cells' own bilinear sample, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/tools/detail/PickupBilinear.h"

namespace oil47test {

// Over blocks of equal alphas (none, opaque, between) and unequal ones, channels at 0 and 255
// next to each other both ways, amounts across the whole u16 range, wet votes either way and
// fractions at the ends, the halves and past 255.
TEST(PickupBilinear, BlocksSampleAsTheCellsOwnBilinear) {
  const uint32_t fractions[] = {0, 1, 127, 128, 129, 254, 255, 256, 1000};
  const uint32_t alphas[] = {0, 255, 77, 1};
  uint32_t h = 2463534242u;
  auto next = [&] {
    h ^= h << 13, h ^= h >> 17, h ^= h << 5;
    return h;
  };
  for (int32_t round = 0; round < 400; ++round) {
    PaintCell c[4];
    const bool even = round % 3 != 2;
    const uint32_t alpha = alphas[round % 4];
    for (PaintCell& cell : c) {
      uint32_t rgb = next() & 0xFFFFFFu;
      if (round % 5 == 0) rgb = (next() & 1u) != 0 ? 0xFFFFFFu : 0u;  // the channels' extremes
      const uint32_t a = even ? alpha : next() >> 24;
      uint16_t amount = static_cast<uint16_t>(next());
      if (round % 7 == 0) amount = (next() & 1u) != 0 ? 65535 : 0;
      cell = {a << 24 | rgb, amount, static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
    }
    for (const uint32_t fx : fractions) {
      for (const uint32_t fy : fractions) {
        PaintCell want, got;
        InterpolatePaintCells(&want, c[0], c[1], c[2], c[3], fx, fy);
        paint::InterpolatePickupCells(&got, c[0], c[1], c[2], c[3], fx, fy);
        ASSERT_EQ(PaintCellBits(got), PaintCellBits(want))
            << "round " << round << ", fx " << fx << ", fy " << fy;
      }
    }
  }
}

}  // namespace oil47test
