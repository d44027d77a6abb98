#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/cells/PaintMixing.h"
#include "engine/tools/detail/AlphaCellMix.h"

namespace wc52test {

// Every byte of a cell from a small generator, so cases spread over colours, amounts and the
// wet bit without a table of thousands.
PaintCell CellFrom(uint32_t* seed, uint32_t alpha) {
  auto next = [seed] {
    *seed = *seed * 1664525u + 1013904223u;
    return *seed >> 8;
  };
  return PaintCell{(next() & 0xFFFFFFu) | alpha << 24, static_cast<uint16_t>(next()),
                   static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
}

// Restores the switch whatever the test does.
struct RealBlendingScope {
  explicit RealBlendingScope(uint32_t on) : saved(GetRealBlending()) { SetRealBlending(on); }
  ~RealBlendingScope() { SetRealBlending(saved); }
  uint32_t saved;
};

}  // namespace wc52test

namespace {

using wc52test::CellFrom;

// The inline mix must give the library's bytes for every alpha pair, weight and switch, the
// weights held to 0..1 and NaN counting as none.
TEST(AlphaCellMix, MatchesTheLibraryMix) {
  const uint32_t alphas[] = {0, 1, 2, 85, 127, 128, 200, 254, 255};
  const float weights[] = {-0.5f,   0.0f,         std::numeric_limits<float>::quiet_NaN(),
                           1.0e-6f, 0.001953125f, 0.1f,
                           0.25f,   1.0f / 3.0f,  0.5f,
                           0.8f,    0.99609375f,  0.9999f,
                           1.0f,    1.5f,         std::numeric_limits<float>::infinity()};
  int32_t checked = 0;
  for (const uint32_t real : {0u, 1u}) {
    wc52test::RealBlendingScope scope(real);
    uint32_t seed = 12345u + real;
    for (const uint32_t alphaD : alphas)
      for (const uint32_t alphaS : alphas)
        for (const float w : weights)
          for (int32_t k = 0; k < 6; ++k) {
            const PaintCell dst = CellFrom(&seed, alphaD);
            PaintCell src = CellFrom(&seed, alphaS);
            if (k == 0) src.colour = (dst.colour & 0xFFFFFFu) | alphaS << 24;  // same colour
            PaintCell expected = dst, got = dst;
            MixPaintCellsWithAlpha(&expected, src, w);
            cellmix::MixWithAlpha(&got, src, cellmix::AlphaMixWeight(w), real != 0);
            ASSERT_EQ(PaintCellBits(got), PaintCellBits(expected))
                << "alphas " << alphaD << "/" << alphaS << " w " << w << " real " << real
                << " case " << k;
            ++checked;
          }
  }
  EXPECT_EQ(checked, 2 * 9 * 9 * 15 * 6);
}

// A weight is worked out once and reused for many cells: reusing it must not drift.
TEST(AlphaCellMix, OneWeightServesManyCells) {
  uint32_t seed = 7u;
  for (const float w : {0.2f, 0.8f, 0.37f}) {
    const cellmix::AlphaMixWeight weight(w);
    PaintCell expected = CellFrom(&seed, 255), got = expected;
    for (int32_t i = 0; i < 200; ++i) {
      const PaintCell src = CellFrom(&seed, (i % 3) == 0 ? 255u : static_cast<uint32_t>(i & 255));
      MixPaintCellsWithAlpha(&expected, src, w);
      cellmix::MixWithAlpha(&got, src, weight, false);
      ASSERT_EQ(PaintCellBits(got), PaintCellBits(expected)) << w << " step " << i;
    }
  }
}

#if defined(__SSE2__)
// Two opaque cells at a time, by one weight or each by its own, give each cell's own mix, over
// amounts and surfaces from one end of their range to the other and weights from none to just
// below whole.
TEST(AlphaCellMix, OpaquePairsMatchTheCellByCellMix) {
  uint32_t seed = 424242u;
  const uint16_t amounts[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65280, 65534, 65535};
  for (const float w :
       {0.0f, 1.0e-6f, 0.001953125f, 0.2f, 0.5f, 0.75f, 0.8f, 0.99609375f, 0.9999f}) {
    const cellmix::AlphaMixWeight weight(w);
    for (int32_t k = 0; k < 400; ++k) {
      PaintCell d[2] = {CellFrom(&seed, 255), CellFrom(&seed, 255)};
      PaintCell s[2] = {CellFrom(&seed, 255), CellFrom(&seed, 255)};
      if (k < 121) {  // every pair of extreme amounts, either way round
        d[0].amount = amounts[k % 11];
        s[0].amount = amounts[k / 11];
        d[1].amount = amounts[k / 11];
        s[1].amount = amounts[k % 11];
      }
      if (k % 7 == 0) s[1] = d[1];  // nothing to move
      __m128i dv, sv;
      std::memcpy(&dv, d, sizeof dv);
      std::memcpy(&sv, s, sizeof sv);
      PaintCell got[2];
      const cellmix::AlphaMixWeight other((k & 1) != 0 ? w : 0.37f);
      const __m128i out = cellmix::MixedOpaquePair(dv, sv, weight, other);
      std::memcpy(got, &out, sizeof got);
      for (int32_t i = 0; i < 2; ++i)
        ASSERT_EQ(PaintCellBits(got[i]), PaintCellBits(cellmix::MixedWithAlpha(
                                             d[i], s[i], i == 0 ? weight : other, false)))
            << "w " << w << " case " << k << " cell " << i;
    }
  }
}
#endif

}  // namespace
