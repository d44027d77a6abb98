#include <gtest/gtest.h>

#include <random>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCellArithmetic.h"

namespace {

// Blocks of each kind the prepared form tells apart, each interpolated at several places after
// a block of another kind, so no state of the last block can leak into the next.
TEST(OneAlphaBlock, EveryPlaceMatchesTheCellByCellInterpolation) {
  enum Kind { kOpaque, kSharedAlpha, kMixedAlphas, kNoPaint, kAllWet, kNoneWet, kKinds };
  std::mt19937 rng(47);
  cellinterp::OneAlphaBlock block;
  for (int i = 0; i < 60000; ++i) {
    const auto kind = static_cast<Kind>(rng() % kKinds);
    const uint32_t shared = kind == kOpaque ? 255u : 1u + rng() % 255u;
    PaintCell c[4];
    for (PaintCell& cell : c) {
      const uint32_t a = rng(), b = rng();
      uint32_t alpha = shared;
      if (kind == kMixedAlphas) alpha = (a >> 24) % 3u;  // 0, 1 and 2 side by side
      if (kind == kNoPaint) alpha = 0;
      // Amounts at their ends too: a step across the whole range must floor as the general one.
      uint16_t amount = static_cast<uint16_t>(b);
      if (b % 5 == 0) amount = (b & 8) != 0 ? 65535 : 0;
      uint8_t surface = static_cast<uint8_t>(b >> 16);
      if (kind == kAllWet) surface |= kPaintCellWet;
      if (kind == kNoneWet) surface &= kPaintSurfaceMask;
      cell = PaintCell{(a & 0x00FFFFFFu) | alpha << 24, amount, surface,
                       static_cast<uint8_t>(b >> 24)};
    }
    block.Set(c[0], c[1], c[2], c[3]);
    for (int place = 0; place < 6; ++place) {
      // The corners and the middle first, then random steps.
      static const uint32_t kEdges[][2] = {{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 127}};
      uint32_t fx = rng() % 256u, fy = rng() % 256u;
      if (place < 5 && i % 7 == 0) fx = kEdges[place][0], fy = kEdges[place][1];
      PaintCell one, general, prepared;
      cellinterp::InterpolateOneAlpha(&one, c[0], c[1], c[2], c[3], fx, fy);
      SamplePaintCellsBilinear(&general, c[0], c[1], c[2], c[3], fx, fy);
      block.At(&prepared, fx, fy);
      ASSERT_EQ(PaintCellBits(prepared), PaintCellBits(one))
          << "block " << i << " kind " << kind << " fx " << fx << " fy " << fy;
      ASSERT_EQ(PaintCellBits(prepared), PaintCellBits(general)) << "block " << i;
    }
  }
}

}  // namespace
