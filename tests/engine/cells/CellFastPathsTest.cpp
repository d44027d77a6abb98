#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/cells/CellMixReference.h"
#include "engine/cells/CellTestSupport.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/SharedDivisor.h"

namespace mix28test {
namespace {

uint64_t Bits(const PaintCell& c) {
  return static_cast<uint64_t>(c.colour) | static_cast<uint64_t>(c.amount) << 32 |
         static_cast<uint64_t>(c.surface) << 48 | static_cast<uint64_t>(c.metallic) << 56;
}

// Cells whose every byte is random, a quarter of them with a telling value in place of the
// colour or of the rest.
PaintCell RandomCell(Rng& rng) {
  const uint32_t extremes[] = {0u, 0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu, 0x01000000u, 0xFE808080u};
  const uint32_t colour = rng() % 4 == 0 ? extremes[rng() % 6] : rng();
  const uint32_t bits = rng() % 4 == 0 ? extremes[rng() % 6] : rng();
  return Cell(colour, static_cast<uint16_t>(bits), static_cast<uint8_t>(bits >> 16),
              static_cast<uint8_t>(bits >> 24));
}

PaintCell WithAlphaByte(PaintCell c, uint32_t alpha) {
  c.colour = (c.colour & 0x00FFFFFFu) | alpha << 24;
  return c;
}

// The quotient without a division: every divisor, against the numerators where a floor is
// most easily missed (multiples and one below them, from 0 to the top of the range).
TEST(SharedDivisor, EqualsTheIntegerQuotientForEveryDivisor) {
  Rng rng(5);
  uint32_t mismatches = 0, firstN = 0, firstD = 0;
  auto check = [&](uint32_t n, uint32_t d) {
    if (cellmath::SharedDivisor(d).Quotient(n) != n / d && mismatches++ == 0) {
      firstN = n;
      firstD = d;
    }
  };
  constexpr uint32_t kTop = 0x7FFFFFFFu;
  for (uint32_t d = 1; d <= 65535; ++d) {
    const uint32_t topQuotient = kTop / d;
    for (uint32_t q :
         {0u, 1u, 2u, 255u, 4095u, topQuotient - 1, topQuotient,
          static_cast<uint32_t>(rng() % (topQuotient + 1)), static_cast<uint32_t>(rng() % 4096)}) {
      if (q > topQuotient) continue;
      const uint32_t n = q * d;
      check(n, d);
      if (n > 0) check(n - 1, d);
      if (n <= kTop - (d - 1)) check(n + d - 1, d);
    }
    check(kTop, d);
  }
  EXPECT_EQ(mismatches, 0u) << firstN << " / " << firstD;
}

TEST(CellSteps, BranchFreeStepsEqualTheBranchedOnes) {
  uint32_t mismatches = 0;
  for (uint32_t x = 0; x < 256; ++x)
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t w = 0; w <= 256; ++w) {
        mismatches += cellmath::TowardBranchFree(x, y, w, 0) != Toward(x, y, w);
        mismatches += cellmath::TowardBranchFree(x, y, w, 127) != TowardRounded(x, y, w);
      }
  // Amounts are 16-bit.
  for (uint32_t x : {0u, 1u, 300u, 32767u, 65534u, 65535u})
    for (uint32_t y : {0u, 2u, 555u, 40000u, 65535u})
      for (uint32_t w = 0; w <= 256; ++w)
        mismatches += cellmath::TowardBranchFree(x, y, w, 127) != TowardRounded(x, y, w);
  EXPECT_EQ(mismatches, 0u);
}

// The cell arithmetic against its first form: every pair of alphas with random cells, then
// random cells with telling values and every byte weight.
TEST(CellArithmeticFastPaths, EqualTheFirstForms) {
  Rng rng(77);
  struct Counts {
    uint32_t colourOnto = 0, over = 0, byteMix = 0;
  } bad;
  auto check = [&](const PaintCell& a, const PaintCell& b, uint32_t w) {
    PaintCell fast = a, plain = a;
    ::CompositeColourOntoPaintCell(&fast, b.colour, b.surface, b.metallic);
    mix28test::CompositeColourOntoPaintCell(&plain, b.colour, b.surface, b.metallic);
    bad.colourOnto += Bits(fast) != Bits(plain);
    fast = plain = a;
    ::CompositePaintCellOver(&fast, b);
    mix28test::CompositePaintCellOver(&plain, b);
    bad.over += Bits(fast) != Bits(plain);
    fast = plain = a;
    ::MixPaintCellsByte(&fast, b, w);
    mix28test::MixPaintCellsByte(&plain, b, w);
    bad.byteMix += Bits(fast) != Bits(plain);
  };
  for (uint32_t alphaA = 0; alphaA < 256; ++alphaA)
    for (uint32_t alphaB = 0; alphaB < 256; ++alphaB)
      for (int i = 0; i < 4; ++i)
        check(WithAlphaByte(RandomCell(rng), alphaA), WithAlphaByte(RandomCell(rng), alphaB),
              rng() % 257);
  for (int i = 0; i < 300000; ++i) check(RandomCell(rng), RandomCell(rng), rng() % 300);
  EXPECT_EQ(bad.colourOnto, 0u);
  EXPECT_EQ(bad.over, 0u);
  EXPECT_EQ(bad.byteMix, 0u);
}

// The cell mixes against their first forms in both regimes, with weights at and beyond the
// ends of the range, NaN and infinities included.
TEST(CellMixFastPaths, EqualTheFirstForms) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> telling = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      std::nextafter(1.0f, 0.0f),
                                      1e-8f,
                                      0.5f,
                                      0.25f,
                                      2.0f,
                                      -1.0f,
                                      inf,
                                      -inf,
                                      nan,
                                      std::numeric_limits<float>::denorm_min()};
  Rng rng(3);
  auto weight = [&] {
    return rng() % 4 == 0 ? telling[rng() % telling.size()]
                          : static_cast<float>(rng() % 1000001) / 1000000.0f;
  };
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    const bool on = real != 0;
    struct Counts {
      uint32_t into = 0, withAlpha = 0, cells = 0, towards = 0, weighted = 0;
    } bad;
    const int rounds = on ? 150000 : 400000;
    for (int i = 0; i < rounds; ++i) {
      PaintCell a = RandomCell(rng), b = RandomCell(rng);
      if (i % 3 == 0) a = WithAlphaByte(a, 255);
      if (i % 5 == 0) b = WithAlphaByte(b, 255);
      const float w = weight();
      PaintCell fast = a, plain = a;
      ::MixColourIntoPaintCell(&fast, b.colour, b.surface & 0xFEu, b.metallic);
      mix28test::MixColourIntoPaintCell(&plain, b.colour, b.surface & 0xFEu, b.metallic, on);
      bad.into += Bits(fast) != Bits(plain);
      fast = plain = a;
      ::MixPaintCellsWithAlpha(&fast, b, w);
      mix28test::MixPaintCellsWithAlpha(&plain, b, w, on);
      bad.withAlpha += Bits(fast) != Bits(plain);
      fast = plain = a;
      ::MixPaintCells(&fast, b, w);
      mix28test::MixPaintCells(&plain, b, w, on);
      bad.cells += Bits(fast) != Bits(plain);
      const uint32_t target = rng();
      bad.towards += ::MixCompositeTowards(a.colour, b.colour, target, w) !=
                     mix28test::MixCompositeTowards(a.colour, b.colour, target, w, on);
      bad.weighted += ::MixColoursWeighted(a.colour, b.colour, w) !=
                      mix28test::MixColoursWeighted(a.colour, b.colour, w, on);
    }
    EXPECT_EQ(bad.into, 0u) << real;
    EXPECT_EQ(bad.withAlpha, 0u) << real;
    EXPECT_EQ(bad.cells, 0u) << real;
    EXPECT_EQ(bad.towards, 0u) << real;
    EXPECT_EQ(bad.weighted, 0u) << real;
  }
  SetRealBlending(0);
}

// A prepared colour laid on runs of cells, as a brush lays it: colours and cells drawn from small
// pools so that both repeat (the prepared colour and its last mix are reused), with random ones
// between, every alpha of colour and cell at the pools' ends, in both regimes; each cell against
// the plain deposit and its first form.
TEST(PreparedDeposit, EqualsTheDepositOfTheColour) {
  Rng rng(28);
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    const bool on = real != 0;
    const uint32_t alphas[] = {0u, 1u, 2u, 127u, 128u, 200u, 254u, 255u};
    std::vector<PaintCell> pool;
    for (int i = 0; i < 12; ++i) pool.push_back(RandomCell(rng));
    for (const uint32_t alpha : alphas) pool.push_back(WithAlphaByte(RandomCell(rng), alpha));
    pool.push_back(WithAlphaByte(pool[0], 255));
    std::vector<uint32_t> colours;
    for (int i = 0; i < 6; ++i) colours.push_back(rng());
    // The same red, green and blue as pooled cells: the paths without a colour mix.
    for (int i = 0; i < 4; ++i) colours.push_back((pool[i].colour & 0x00FFFFFFu) | rng() << 24);
    PreparedPaintColour prepared{};
    uint32_t bad = 0, badFirst = 0, cells = 0;
    auto lay = [&](const PaintCell& a, uint32_t colour, uint32_t surface, uint32_t metallic) {
      PaintCell fast = a, plain = a, first = a;
      ::MixColourIntoPaintCell(&fast, &prepared, colour, surface, metallic);
      ::MixColourIntoPaintCell(&plain, colour, surface, metallic);
      mix28test::MixColourIntoPaintCell(&first, colour, surface, metallic, on);
      bad += Bits(fast) != Bits(plain);
      badFirst += Bits(fast) != Bits(first);
      ++cells;
    };
    for (int run = 0; run < (on ? 6000 : 20000); ++run) {
      uint32_t colour = rng() % 4 == 0 ? rng() : colours[rng() % colours.size()];
      if (rng() % 2 == 0) colour = (colour & 0x00FFFFFFu) | alphas[rng() % 8] << 24;
      const uint32_t length = 1 + rng() % 24;
      for (uint32_t i = 0; i < length; ++i) {
        const PaintCell a = rng() % 5 == 0 ? RandomCell(rng) : pool[rng() % pool.size()];
        const uint32_t bits = rng();
        // The brushes lay colours whose alpha changes within a run, now and then.
        if (rng() % 8 == 0) colour = (colour & 0x00FFFFFFu) | (rng() & 255u) << 24;
        lay(a, colour, bits & 0xFEu, (bits >> 8) & 255u);
      }
    }
    for (uint32_t alphaA = 0; alphaA < 256; ++alphaA)
      for (uint32_t alphaB = 0; alphaB < 256; ++alphaB) {
        const PaintCell a = WithAlphaByte(RandomCell(rng), alphaA);
        const uint32_t bits = rng();
        const uint32_t rgb = bits % 3 == 0 ? a.colour & 0x00FFFFFFu : rng() & 0x00FFFFFFu;
        lay(a, rgb | alphaB << 24, bits & 0xFEu, (bits >> 8) & 255u);
      }
    // Surface and metallic alone, on an opaque cell of the colour's own red, green and blue:
    // every pair of alpha and cell byte, where a floor by the union is easily missed.
    for (uint32_t alphaB = 1; alphaB < 255; ++alphaB)
      for (uint32_t x = 0; x < 256; ++x)
        for (const uint32_t y : {0u, 0xFEu, 0xFFu, rng() & 255u}) {
          const uint32_t rgb = rng() & 0x00FFFFFFu;
          lay(Cell(0xFF000000u | rgb, 3, static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x)),
              alphaB << 24 | rgb, y & 0xFEu, y);
        }
    EXPECT_EQ(bad, 0u) << real << " of " << cells;
    EXPECT_EQ(badFirst, 0u) << real << " of " << cells;
  }
  SetRealBlending(0);
}

// A prepared colour kept while the switch or the palette changes mixes by the new ones, though
// colour and cell are those of its last mix.
TEST(PreparedDeposit, FollowsTheSwitchAndThePalette) {
  const PaintCell under = Cell(0xFF2040C0u, 9, 0x40, 7), half = Cell(0x902040C0u, 9, 0x41, 7);
  const uint32_t colour = 0x80E0C020u;
  uint32_t swapped[kReferenceColourCount];
  for (uint32_t i = 0; i < kReferenceColourCount; ++i)
    swapped[i] = kDefaultReferenceColours[kReferenceColourCount - 1 - i];
  PreparedPaintColour prepared{};
  for (const PaintCell& a : {under, half}) {
    auto both = [&] {
      PaintCell fast = a, plain = a;
      ::MixColourIntoPaintCell(&fast, &prepared, colour, 0x80, 100);
      ::MixColourIntoPaintCell(&plain, colour, 0x80, 100);
      return std::make_pair(fast, plain);
    };
    SetRealBlending(0);
    const auto off = both();
    EXPECT_EQ(off.first, off.second);
    SetRealBlending(1);
    const auto realMix = both();
    EXPECT_EQ(realMix.first, realMix.second);
    EXPECT_NE(realMix.first, off.first);
    SetPaintMixPalette(swapped);
    const auto otherPalette = both();
    EXPECT_EQ(otherPalette.first, otherPalette.second);
    EXPECT_NE(otherPalette.first, realMix.first);
    InitPaintMixPalette();
    const auto reset = both();
    EXPECT_EQ(reset.first, off.first);
  }
  InitPaintMixPalette();
}

}  // namespace
}  // namespace mix28test
