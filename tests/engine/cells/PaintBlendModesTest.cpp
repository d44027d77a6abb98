#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/cells/CellTestSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/cells/detail/PaintBlendKernels.h"

namespace {

uint32_t Grey(uint32_t alpha, uint32_t v) { return alpha << 24 | v << 16 | v << 8 | v; }

// The widths of vector form the spans are held to, in bits; the 32-bit build takes none.
#if defined(__x86_64__)
constexpr uint32_t kSpanVectorLimits[] = {512, 256, 0};
#else
constexpr uint32_t kSpanVectorLimits[] = {0};
#endif

// A pass over the composite operation of a kind, as a compositor sets it up.
struct Pass {
  explicit Pass(uint32_t kind = 2) {
    pass.gamma = &GetGammaTables();
    (void)GetPaintBlendFunction(0, kind, &pass);  // only the composite operation is wanted
  }
  uint32_t Blend(uint32_t mode, uint32_t d, uint32_t s, uint32_t seed = 0) {
    PaintBlendPass p = pass;
    p.dissolveSeed = seed;
    uint32_t result = 0;
    GetPaintBlendFunction(mode, kind(), &p)(&result, &d, &s, &p);
    return result;
  }
  uint32_t kind() const {
    return pass.compositeOp == CompositeReplace ? 0u : pass.compositeOp == BlendNormal ? 1u : 2u;
  }
  PaintBlendPass pass;
};

TEST(PaintBlendModes, FunctionsByModeAndKind) {
  PaintBlendPass pass;
  for (uint32_t kind : {0u, 1u, 2u, 9u}) {
    const PaintBlendFunction op = kind == 0   ? CompositeReplace
                                  : kind == 1 ? BlendNormal
                                              : CompositeOver;
    EXPECT_EQ(GetPaintBlendFunction(0, kind, &pass), op);
    EXPECT_EQ(pass.compositeOp, op);
    EXPECT_EQ(GetPaintBlendFunction(26, kind, &pass), op);
    EXPECT_EQ(GetPaintBlendFunction(28, kind, &pass), op);
    EXPECT_EQ(GetPaintBlendFunction(7, kind, &pass), &BlendMultiply);
  }
  EXPECT_EQ(GetPaintBlendFunction(25, 2, &pass), &BlendMultiply);
  EXPECT_EQ(GetPaintBlendFunction(23, 2, &pass), &BlendScreen);
  EXPECT_EQ(GetPaintBlendFunction(24, 2, &pass), &BlendLinearBurn);
  EXPECT_EQ(GetPaintBlendFunction(9, 2, &pass), &BlendDissolve);
  EXPECT_EQ(GetPaintBlendFunction(27, 2, &pass), &BlendAlphaBurn);
}

// Opaque over opaque: the result is the blend itself, channel by channel.
TEST(PaintBlendModes, PerChannelTable) {
  struct Case {
    uint32_t mode, d, s, want;
  };
  const Case cases[] = {
      {1, 100, 50, 50},    {2, 100, 50, 100},   {7, 255, 128, 128},  {7, 128, 128, 64},
      {8, 128, 128, 192},  {10, 100, 200, 157}, {10, 200, 100, 188}, {11, 100, 200, 188},
      {11, 200, 100, 157}, {12, 100, 200, 135}, {12, 100, 0, 39},    {13, 100, 200, 100},
      {14, 100, 200, 144}, {15, 100, 200, 255}, {15, 50, 100, 82},   {15, 0, 255, 255},
      {16, 100, 200, 57},  {16, 50, 100, 0},    {16, 255, 0, 0},     {17, 100, 200, 45},
      {17, 50, 100, 0},    {18, 100, 200, 255}, {18, 50, 100, 150},  {19, 100, 50, 0},
      {19, 200, 100, 185}, {19, 100, 200, 232}, {19, 100, 0, 0},     {19, 100, 255, 255},
      {20, 100, 200, 245}, {20, 100, 50, 0},    {21, 100, 30, 60},   {21, 100, 200, 145},
      {21, 0, 255, 255},   {21, 0, 128, 1},     {22, 100, 200, 255}, {22, 100, 100, 0},
  };
  Pass over;
  for (const Case c : cases)
    EXPECT_EQ(over.Blend(c.mode, Grey(255, c.d), Grey(255, c.s)), Grey(255, c.want))
        << "mode " << c.mode << " d " << c.d << " s " << c.s;
}

TEST(PaintBlendModes, TransparentSidesSkipTheBlend) {
  Rng rng(2);
  Pass over;
  for (uint32_t mode = 0; mode < 30; ++mode) {
    for (int i = 0; i < 200; ++i) {
      const uint32_t d = rng(), s = rng() & 0x00FFFFFFu;
      EXPECT_EQ(over.Blend(mode, d, s, rng()), d) << mode;
      if (mode == kLayerBlendDissolve) continue;
      const uint32_t s2 = rng() | 0x01000000u, d2 = rng() & 0x00FFFFFFu;
      EXPECT_EQ(over.Blend(mode, d2, s2), s2) << mode;
    }
  }
}

TEST(PaintBlendModes, NeutralSourcesLeaveOpaqueColoursAlone) {
  Rng rng(3);
  Pass over;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t d = rng() | 0xFF000000u;
    EXPECT_EQ(over.Blend(kLayerBlendMultiply, d, 0xFFFFFFFFu), d);
    EXPECT_EQ(over.Blend(kLayerBlendScreen, d, 0xFF000000u), d);
    // A grey source has no hue: the destination stays, even where it is partly covered.
    const uint32_t grey = Grey(rng() & 255, rng() & 255) | 0x01000000u;
    const uint32_t partial = (rng() & 0x00FFFFFFu) | 0x40000000u;
    EXPECT_EQ(over.Blend(kLayerBlendHue, partial, grey), partial);
    // An opaque alpha burn lays its own colour, as normal does.
    const uint32_t s = rng() | 0xFF000000u, any = rng();
    EXPECT_EQ(over.Blend(kLayerBlendAlphaBurn, any, s), over.Blend(kLayerBlendNormal, any, s));
  }
}

TEST(PaintBlendModes, PartlyTransparentDestinationsGiveWayToTheSource) {
  Pass over;
  const uint32_t d = 0x80204060u, s = 0xFFA0C0E0u;
  // Difference gives (0x80, 0x80, 0x80); pulled 129/256 of the way back to the source.
  auto back = [](uint32_t b, uint32_t sc) { return b + (((sc - b) * 129u) >> 8); };
  const uint32_t blended =
      0xFF000000u | back(0x80, 0xA0) << 16 | back(0x80, 0xC0) << 8 | back(0x80, 0xE0);
  uint32_t expected;
  CompositeOver(&expected, &d, &blended, &over.pass);
  EXPECT_EQ(over.Blend(kLayerBlendDifference, d, s), expected);
}

TEST(PaintBlendModes, TwinModesGiveIdenticalPixels) {
  Rng rng(4);
  for (uint32_t kind : {0u, 1u, 2u}) {
    Pass pass(kind);
    for (int i = 0; i < 20000; ++i) {
      const uint32_t d = rng(), s = rng();
      EXPECT_EQ(pass.Blend(7, d, s), pass.Blend(25, d, s));
      EXPECT_EQ(pass.Blend(8, d, s), pass.Blend(23, d, s));
      EXPECT_EQ(pass.Blend(17, d, s), pass.Blend(24, d, s));
    }
  }
}

TEST(PaintBlendModes, DissolveIsDeterministic) {
  Pass over, replace(0);
  int wins = 0;
  for (uint32_t seed = 0; seed < 4096; ++seed) {
    const uint32_t r = over.Blend(kLayerBlendDissolve, 0x80102030u, 0x80FFFFFFu, seed);
    EXPECT_EQ(r, over.Blend(kLayerBlendDissolve, 0x80102030u, 0x80FFFFFFu, seed));
    EXPECT_TRUE(r == 0xFFFFFFFFu || r == 0x80102030u);
    wins += r == 0xFFFFFFFFu;
    const uint32_t rr = replace.Blend(kLayerBlendDissolve, 0x80102030u, 0x80FFFFFFu, seed);
    EXPECT_EQ(rr, r == 0xFFFFFFFFu ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(over.Blend(kLayerBlendDissolve, 0xFF000000u, 0xFF00FF00u, seed), 0xFF00FF00u);
    EXPECT_EQ(over.Blend(kLayerBlendDissolve, 0xFF000000u, 0x0000FF00u, seed), 0xFF000000u);
    EXPECT_EQ(replace.Blend(kLayerBlendDissolve, 0xFF000000u, 0x0000FF00u, seed), 0u);
  }
  // Alpha 128 wins about half the time.
  EXPECT_NEAR(wins, 2048, 200);
}

// Straight-alpha over in linear light, against the same sum in doubles.
TEST(PaintBlendModes, CompositeOverMatchesADoubleReference) {
  const GammaTables& g = GetGammaTables();
  Rng rng(5);
  PaintBlendPass pass{&g, CompositeOver, 0};
  for (int i = 0; i < 200000; ++i) {
    const uint32_t d = rng(), s = rng();
    uint32_t got;
    CompositeOver(&got, &d, &s, &pass);
    const double aS = (s >> 24) / 255.0, aD = (d >> 24) / 255.0;
    if ((s >> 24) == 0 || (s >> 24) == 255 || (d >> 24) == 0) continue;
    const double out = aS + aD * (1.0 - aS);
    EXPECT_NEAR(static_cast<double>(got >> 24), out * 255.0, 1.0);
    for (int shift : {16, 8, 0}) {
      const double lin =
          (g.ToLinear[Ch(d, shift)] * aD * (1.0 - aS) + g.ToLinear[Ch(s, shift)] * aS) / out;
      // Back through the table, as the integer form goes; it steps by two at the very bottom
      // (1 never comes out of it).
      const double want = g.FromLinear[std::min(4095, static_cast<int>(lin))];
      EXPECT_NEAR(static_cast<double>(Ch(got, shift)), want, want <= 2.0 ? 2.0 : 1.0)
          << std::hex << d << " " << s;
    }
  }
}

TEST(PaintBlendModes, BumpCombiners) {
  EXPECT_EQ(BumpMax(10, 20, 0), 20);
  EXPECT_EQ(BumpLerp(1000, 3000, 255), 3000);
  EXPECT_EQ(BumpLerp(1000, 3000, 0), 1000);
  EXPECT_EQ(BumpLerp(3000, 1000, 128), 3000 - ((129 * 2000 + 127) >> 8));
  // Amounts store back as u16: the sum saturates instead of wrapping.
  EXPECT_EQ(BumpAdd(40000, 40000, 0), 65535);
  EXPECT_EQ(BumpAdd(100, 200, 0), 300);
  EXPECT_EQ(GetPaintBumpFunction(0), &BumpMax);
  EXPECT_EQ(GetPaintBumpFunction(1), &BumpLerp);
  EXPECT_EQ(GetPaintBumpFunction(2), &BumpAdd);
  EXPECT_EQ(GetPaintBumpFunction(3), &BumpMax);
}

TEST(PaintBlendModes, PsdKeys) {
  auto key = [](const char* k) {
    return static_cast<uint32_t>(k[0]) << 24 | static_cast<uint32_t>(k[1]) << 16 |
           static_cast<uint32_t>(k[2]) << 8 | static_cast<uint32_t>(k[3]);
  };
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("mul ")), 25u);
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("scrn")), 23u);
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("lbrn")), 24u);
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("pass")), 26u);
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("hMix")), 22u);
  EXPECT_EQ(LayerBlendModeFromPsdKey(key("xxxx")), 0u);
  EXPECT_EQ(PsdKeyFromLayerBlendMode(0), key("norm"));
  EXPECT_EQ(PsdKeyFromLayerBlendMode(27), key("norm"));
  EXPECT_EQ(PsdKeyFromLayerBlendMode(99), key("norm"));
  EXPECT_EQ(PsdKeyFromLayerBlendMode(14), key("smud"));
  for (uint32_t mode = 0; mode < 27; ++mode) {
    const uint32_t back = LayerBlendModeFromPsdKey(PsdKeyFromLayerBlendMode(mode));
    const uint32_t twin = mode == 7 ? 25 : mode == 8 ? 23 : mode == 17 ? 24 : mode;
    EXPECT_EQ(back, twin) << mode;
  }
}

// The span forms equal the pixel functions for every mode and kind, over random and extreme
// pixels (the sanitizers watch the arithmetic).
TEST(PaintBlendModes, SpansEqualPixelFunctions) {
  Rng rng(6);
  const uint32_t extremes[] = {0u,          0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu,
                               0x01000000u, 0xFE010101u, 0x80808080u};
  constexpr int32_t kCount = 3000;
  std::vector<uint32_t> dst(kCount), src(kCount), expected(kCount);
  // The canvas below is mostly opaque: long opaque runs take the vector forms where there are.
  for (uint32_t limit : kSpanVectorLimits)
    for (bool opaqueBelow : {false, true})
      for (uint32_t kind : {0u, 1u, 2u}) {
        paintblend::ScopedSpanVectorLimit vectors(limit);
        Pass pass(kind);
        for (uint32_t mode = 0; mode < 29; ++mode) {
          for (int32_t i = 0; i < kCount; ++i) {
            dst[static_cast<size_t>(i)] = rng() % 4 ? rng() : extremes[rng() % 7];
            if (opaqueBelow && rng() % 64) dst[static_cast<size_t>(i)] |= 0xFF000000u;
            src[static_cast<size_t>(i)] = rng() % 4 ? rng() : extremes[rng() % 7];
            expected[static_cast<size_t>(i)] =
                pass.Blend(mode, dst[static_cast<size_t>(i)], src[static_cast<size_t>(i)],
                           1000u + static_cast<uint32_t>(i));
          }
          PaintBlendPass spanPass = pass.pass;
          spanPass.dissolveSeed = 1000;
          const std::vector<uint32_t> below = dst;
          PaintBlendSpan(mode, dst.data(), src.data(), kCount, spanPass);
          for (int32_t i = 0; i < kCount; ++i)
            ASSERT_EQ(dst[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                << "vectors " << limit << " mode " << mode << " kind " << kind << " at " << i
                << std::hex << ": " << below[static_cast<size_t>(i)] << " under "
                << src[static_cast<size_t>(i)];
        }
      }
}

// PaintBlendSpan over `dst` gives `expected`; else the first pixel that differs.
testing::AssertionResult SpanGives(uint32_t mode, std::vector<uint32_t>& dst,
                                   const std::vector<uint32_t>& src,
                                   const std::vector<uint32_t>& expected,
                                   const PaintBlendPass& pass) {
  const std::vector<uint32_t> below = dst;
  PaintBlendSpan(mode, dst.data(), src.data(), static_cast<int32_t>(dst.size()), pass);
  for (size_t i = 0; i < dst.size(); ++i)
    if (dst[i] != expected[i])
      return testing::AssertionFailure()
             << "at " << i << std::hex << ": " << below[i] << " under " << src[i] << " gives "
             << dst[i] << ", not " << expected[i];
  return testing::AssertionSuccess();
}

// Over an even canvas: opaque destinations in runs of one colour (short and long, across the
// vector forms' blocks, a colour coming back after another), under random sources, as paint
// over plain paper gives them; the spans still equal the pixel functions.
TEST(PaintBlendModes, SpansOverEvenDestinationRunsEqualPixelFunctions) {
  Rng rng(11);
  constexpr int32_t kCount = 2000;
  const uint32_t papers[] = {0xFFF4EEE0u, 0xFF000000u, 0xFFFFFFFFu, 0xFF102030u};
  std::vector<uint32_t> dst(kCount), src(kCount), expected(kCount);
  for (uint32_t limit : kSpanVectorLimits)
    for (uint32_t kind : {1u, 2u}) {
      paintblend::ScopedSpanVectorLimit vectors(limit);
      Pass pass(kind);
      for (uint32_t mode : {uint32_t{kLayerBlendNormal}, 2u, 13u}) {
        for (int32_t i = 0; i < kCount;) {
          const uint32_t paper = rng() % 5 ? papers[rng() % 4] : rng() | 0xFF000000u;
          const int32_t run = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 40), kCount - i);
          for (int32_t k = 0; k < run; ++k, ++i) {
            dst[static_cast<size_t>(i)] = paper;
            src[static_cast<size_t>(i)] = rng();
            expected[static_cast<size_t>(i)] = pass.Blend(mode, paper, src[static_cast<size_t>(i)]);
          }
        }
        ASSERT_TRUE(SpanGives(mode, dst, src, expected, pass.pass))
            << "vectors " << limit << " mode " << mode << " kind " << kind;
      }
    }
}

// Strokes as a layer lays them: sources in runs of one colour whose alpha is all 0, all 255 or
// varied (runs long and short, across the vector forms' blocks), over opaque destinations that
// are even or varied; the spans still equal the pixel functions.
TEST(PaintBlendModes, SpansOfStrokeRunsEqualPixelFunctions) {
  Rng rng(23);
  constexpr int32_t kCount = 3000;
  std::vector<uint32_t> dst(kCount), src(kCount), expected(kCount);
  for (uint32_t limit : kSpanVectorLimits)
    for (bool evenBelow : {false, true})
      for (uint32_t kind : {1u, 2u}) {
        paintblend::ScopedSpanVectorLimit vectors(limit);
        Pass pass(kind);
        for (uint32_t mode : {uint32_t{kLayerBlendNormal}, 2u, 13u}) {
          const uint32_t paper = rng() | 0xFF000000u;
          for (int32_t i = 0; i < kCount;) {
            const uint32_t colour = rng() & 0x00FFFFFFu;
            // 0 transparent, 1 opaque, 2 and 3 alpha varying (now and then 0 or 255).
            const uint32_t alphas = rng() % 4;
            const int32_t run = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 40), kCount - i);
            for (int32_t k = 0; k < run; ++k, ++i) {
              const uint32_t pick = rng() % 8;
              const uint32_t a = alphas == 0   ? 0u
                                 : alphas == 1 ? 255u
                                 : pick == 0   ? 0u
                                 : pick == 1   ? 255u
                                               : rng() & 255u;
              const auto at = static_cast<size_t>(i);
              dst[at] = evenBelow ? paper : rng() | 0xFF000000u;
              src[at] = a << 24 | colour;
              expected[at] = pass.Blend(mode, dst[at], src[at]);
            }
          }
          ASSERT_TRUE(SpanGives(mode, dst, src, expected, pass.pass))
              << "vectors " << limit << " mode " << mode << " kind " << kind;
        }
      }
}

// A row of `columns` pixels' linear channels, as a compositor keeps one for its rows.
struct KeptRow {
  explicit KeptRow(int32_t columns) : keys(columns, 0u), linear(3, std::vector<uint16_t>(columns)) {
    cache.columns = columns;
    cache.keys = keys.data();
    for (int k = 0; k < 3; ++k) cache.linear[k] = linear[static_cast<size_t>(k)].data();
  }
  // Where the keys are pixels the blends looked up, their channels through the forward table;
  // answers how many keys there are, or -1 at the first entry that is not its key's.
  int32_t KeptEntries() const {
    const GammaTables& g = GetGammaTables();
    int32_t count = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if ((keys[i] >> 24) == 0) continue;
      for (int k = 0; k < 3; ++k)
        if (linear[static_cast<size_t>(k)][i] != g.ToLinear[(keys[i] >> (8 * k)) & 255u]) return -1;
      ++count;
    }
    return count;
  }
  std::vector<uint32_t> keys;
  std::vector<std::vector<uint16_t>> linear;
  LinearRowCache cache;
};

// Layer on layer over two rows that share one kept linear row (row after row, as a band's
// display rows do), each layer's spans laid in pieces of random length: every row equals the
// pixel functions layer after layer, and every kept entry holds its own key's channels. With
// tables other than the process-wide ones the kept row is left alone.
TEST(PaintBlendModes, SpansKeepingLinearRowsEqualPixelFunctionsLayerOnLayer) {
  Rng rng(31);
  constexpr int32_t kCount = 1500, kLayers = 8;
  const GammaTables copy = GetGammaTables();
  for (uint32_t limit : kSpanVectorLimits)
    for (bool ownTables : {false, true})
      for (uint32_t kind : {1u, 2u}) {
        paintblend::ScopedSpanVectorLimit vectors(limit);
        Pass pass(kind);
        if (ownTables) pass.pass.gamma = &copy;
        for (uint32_t mode : {uint32_t{kLayerBlendNormal}, 2u, 13u}) {
          KeptRow kept(kCount);
          std::vector<uint32_t> rows[2], expected[2];
          for (auto& row : rows) {
            row.resize(kCount);
            const uint32_t paper = rng() | 0xFF000000u;
            for (uint32_t& p : row) p = rng() % 3 ? paper : rng() | 0xFF000000u;
          }
          expected[0] = rows[0];
          expected[1] = rows[1];
          std::vector<uint32_t> src(kCount);
          for (int32_t layer = 0; layer < kLayers; ++layer) {
            for (int32_t i = 0; i < kCount;) {
              const uint32_t colour = rng() & 0x00FFFFFFu;
              const uint32_t alphas = rng() % 4;
              const int32_t run =
                  std::min<int32_t>(1 + static_cast<int32_t>(rng() % 60), kCount - i);
              for (int32_t k = 0; k < run; ++k, ++i) {
                const uint32_t a = alphas == 0 ? 0u : alphas == 1 ? 255u : rng() & 255u;
                src[static_cast<size_t>(i)] = a << 24 | (rng() % 4 ? colour : rng() & 0xFFFFFFu);
              }
            }
            for (int32_t r = 0; r < 2; ++r) {
              std::vector<uint32_t>& row = rows[r];
              for (int32_t i = 0; i < kCount; ++i)
                expected[r][static_cast<size_t>(i)] = pass.Blend(
                    mode, expected[r][static_cast<size_t>(i)], src[static_cast<size_t>(i)]);
              kept.cache.base = reinterpret_cast<uintptr_t>(row.data());
              PaintBlendPass keeping = pass.pass;
              keeping.linearRow = &kept.cache;
              for (int32_t at = 0; at < kCount;) {
                const int32_t n =
                    std::min<int32_t>(1 + static_cast<int32_t>(rng() % 300), kCount - at);
                PaintBlendSpan(mode, row.data() + at, src.data() + at, n, keeping);
                at += n;
              }
              for (int32_t i = 0; i < kCount; ++i)
                ASSERT_EQ(row[static_cast<size_t>(i)], expected[r][static_cast<size_t>(i)])
                    << "vectors " << limit << " own tables " << ownTables << " mode " << mode
                    << " kind " << kind << " layer " << layer << " row " << r << " at " << i;
            }
          }
          const int32_t entries = kept.KeptEntries();
          ASSERT_GE(entries, 0) << "vectors " << limit << " mode " << mode << " kind " << kind;
          if (ownTables || limit < 256) EXPECT_EQ(entries, 0);
#if defined(__x86_64__)
          // Only the eight-pixel form keeps a row (the sixteen-pixel one takes every block
          // first), and the normal blend of kind 1 takes no vector form.
          const bool vectorForm = kind == 2 || mode != kLayerBlendNormal;
          if (!ownTables && vectorForm && limit == 256 && __builtin_cpu_supports("avx2"))
            EXPECT_GT(entries, 0) << "mode " << mode << " kind " << kind;
#endif
        }
      }
}

}  // namespace

namespace {

// Every pair of channel values at every source alpha, over an opaque destination and over one
// partly transparent: the span of the composite operations equals the pixel function in each
// vector form the processor has (the 32-bit build takes none). Three pairs ride in each pixel.
TEST(PaintBlendModes, CompositeSpansEqualPixelFunctionsForEveryChannelPair) {
  constexpr int32_t kPairs = 65536;
  constexpr int32_t kCount = (kPairs + 2) / 3;
  std::vector<uint32_t> below(kCount), src(kCount), expected(kCount), dst(kCount);
  // The pixel functions take no vector form, so one reference serves every limit.
  for (uint32_t kind : {1u, 2u}) {
    Pass pass(kind);
    for (uint32_t under : {0xFFu, 0xC0u})
      for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (int32_t i = 0; i < kCount; ++i) {
          uint32_t d = under << 24, s = alpha << 24;
          for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t pair = static_cast<uint32_t>(3 * i) + c;
            d |= (pair & 255u) << (8 * c);
            s |= ((pair >> 8) & 255u) << (8 * c);
          }
          below[static_cast<size_t>(i)] = d;
          src[static_cast<size_t>(i)] = s;
          expected[static_cast<size_t>(i)] = pass.Blend(kLayerBlendNormal, d, s);
        }
        for (uint32_t limit : kSpanVectorLimits) {
          paintblend::ScopedSpanVectorLimit vectors(limit);
          // Plain, and keeping a linear row (whose table gives every channel's lookup too).
          for (bool keeping : {false, true}) {
            KeptRow kept(keeping ? kCount : 0);
            dst = below;
            kept.cache.base = reinterpret_cast<uintptr_t>(dst.data());
            PaintBlendPass p = pass.pass;
            if (keeping) p.linearRow = &kept.cache;
            PaintBlendSpan(kLayerBlendNormal, dst.data(), src.data(), kCount, p);
            for (int32_t i = 0; i < kCount; ++i)
              ASSERT_EQ(dst[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                  << "vectors " << limit << " kind " << kind << " alpha " << alpha << " below "
                  << under << " at " << i << " keeping " << keeping;
            ASSERT_GE(kept.KeptEntries(), 0) << "vectors " << limit << " alpha " << alpha;
          }
        }
      }
  }
}

}  // namespace
