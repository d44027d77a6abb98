// The held-back mix of a whole row must give every cell exactly what the one-cell mix gives
// it at the weight of its map value, whichever of the mix's cases the cell falls in, and leave
// the cells of weight 0 as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"

namespace holdback {
namespace {

uint32_t NextWord(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

// Cells that reach every case: no paint on either side, equal colours, the wet bit, the
// thickest paint, and plain random ones.
PaintCell SomeCell(uint32_t* state) {
  const uint32_t r = NextWord(state);
  PaintCell c{NextWord(state), static_cast<uint16_t>(NextWord(state) >> 16),
              static_cast<uint8_t>(NextWord(state) >> 24), static_cast<uint8_t>(r >> 8)};
  switch (r % 7u) {
    case 0:
      c.colour &= 0x00FFFFFFu;
      break;
    case 1:
      c.colour = 0xFF336699u;
      break;
    case 2:
      c.colour = (c.colour & 0xFF000000u) | 0x336699u;
      break;
    case 3:
      c.amount = 65535;
      break;
    default:
      break;
  }
  return c;
}

uint32_t WeightOf(uint16_t value) {
  const uint32_t hi = value >> 8, lo = value & 255u;
  return 255u - ((255u - hi) * (255u - lo)) / 255u;
}

TEST(HoldBackPaintRow, EveryCellAsTheOneCellMixGivesIt) {
  // Map values by their two bytes: nothing held, all held by either byte, and between.
  const uint16_t edges[] = {0x0000, 0x00FF, 0xFF00, 0x0001, 0x0100, 0x00FE,
                            0xFE00, 0x8080, 0x0080, 0x4000, 0xFFFF, 0x01FE};
  for (int32_t n : {0, 1, 2, 3, 7, 64, 129}) {
    SCOPED_TRACE(n);
    uint32_t state = 12345u + static_cast<uint32_t>(n);
    std::vector<PaintCell> to, from, want;
    std::vector<uint16_t> map;
    for (int32_t round = 0; round < 40; ++round) {
      to.clear();
      from.clear();
      map.clear();
      for (int32_t x = 0; x < n; ++x) {
        to.push_back(SomeCell(&state));
        from.push_back(SomeCell(&state));
        // Every other round all paint, mostly of different colours: the common case.
        if ((round & 1) != 0) {
          to.back().colour |= 0x01000000u;
          from.back().colour = (from.back().colour | 0x01000000u) ^ 0x00010000u;
        }
        const uint32_t pick = NextWord(&state);
        map.push_back(pick % 3u == 0 ? edges[(pick >> 8) % 12u]
                                     : static_cast<uint16_t>(pick >> 16));
      }
      want = to;
      for (int32_t x = 0; x < n; ++x) {
        const uint32_t w = WeightOf(map[static_cast<size_t>(x)]);
        if (w != 0)
          MixPaintCellsByte(&want[static_cast<size_t>(x)], from[static_cast<size_t>(x)], w);
      }
      HoldBackPaintRow(to.data(), from.data(), map.data(), n);
      for (int32_t x = 0; x < n; ++x) {
        const PaintCell& got = to[static_cast<size_t>(x)];
        const PaintCell& exp = want[static_cast<size_t>(x)];
        ASSERT_TRUE(got == exp) << "cell " << x << " map " << map[static_cast<size_t>(x)]
                                << ": colour " << std::hex << got.colour << " vs " << exp.colour
                                << ", amount " << std::dec << got.amount << " vs " << exp.amount
                                << ", surface " << int{got.surface} << " vs " << int{exp.surface}
                                << ", metallic " << int{got.metallic} << " vs "
                                << int{exp.metallic};
      }
    }
  }
}

TEST(HoldBackPaintRow, FullAndNoWeightCopyOrKeep) {
  const PaintCell a{0xFF102030u, 500, 0x81, 9}, b{0x80A0B0C0u, 7, 0x20, 200};
  PaintCell row[4] = {a, a, a, a};
  const PaintCell from[4] = {b, b, b, b};
  // Weight 0 (nothing held back), 255 by the low byte, by the high byte, and both.
  const uint16_t map[4] = {0x0000, 0x00FF, 0xFF00, 0xFFFF};
  HoldBackPaintRow(row, from, map, 4);
  EXPECT_TRUE(row[0] == a);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(row[i] == b) << i;
}

}  // namespace
}  // namespace holdback
