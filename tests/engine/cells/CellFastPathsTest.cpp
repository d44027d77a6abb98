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

}  // namespace
}  // namespace mix28test
