/*
 * Holds the pixel blend functions to worked values, to rules checked over random pixels and to the
 * span functions that blend whole runs. A pixel is a 32-bit word with alpha in the top byte and
 * three colour channels below it. The per-pixel function found through GetBlendFunction is the
 * yardstick: the span tests run it over a copy of the destination and then demand the same words
 * from the span. BlendContext carries the state between calls, namely the dissolve generator and
 * the current over pair, so two runs agree only if their contexts start alike and see the pixels
 * in the same order.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

namespace {

// Starts from a new context on every call, so no result depends on an earlier one. The function
// pointer is called without a test, so mode must be below 28, where the table ends.
uint32_t Blend(uint32_t mode, uint32_t s, uint32_t d) {
  BlendContext context;
  return GetBlendFunction(mode)(s, d, context);
}

// The shift is 0, 8 or 16 for a colour channel and 24 for alpha: ChannelOf(0x40102030, 16) is
// 0x10.
uint32_t ChannelOf(uint32_t c, int shift) { return (c >> shift) & 255u; }

TEST(BlendModesTest, TableHasTwentyEightModes) {
  // Both sides of the table's end are probed, then 0xFFFFFFFF, which a signed bounds test would
  // let through as -1.
  for (uint32_t mode = 0; mode < 28; ++mode) EXPECT_NE(GetBlendFunction(mode), nullptr) << mode;
  EXPECT_EQ(GetBlendFunction(28), nullptr);
  EXPECT_EQ(GetBlendFunction(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(GetBlendFunction(5), &PixelBlendMultiply);
  EXPECT_EQ(GetBlendFunction(27), &PixelBlendLabColour);
  BlendContext context;
  uint32_t pixel = 0;
  // A span with an unknown mode reports status 6 instead of calling through the null entry.
  EXPECT_EQ(BlendSpan(28, &pixel, &pixel, 1, context), 6u);
}

TEST(BlendModesTest, ExamplesTable) {
  struct Case {
    uint32_t mode, s, d, expected;
    const char* why;
  };
  // Results are exact words, so rounding counts as well. Multiply of 0x80 and 0x40 is 128 x 64 /
  // 256 = 32, hence 0x20. Equal colours at alphas 128 and 64 combine to 128 + 64 - 128 x 64 / 255,
  // about 160, hence 0xA0.
  const Case cases[] = {
      {0, 0xFF123456u, 0x80ABCDEFu, 0xFF123456u, "opaque source wins exactly"},
      {0, 0x80123456u, 0x00ABCDEFu, 0x80123456u, "over transparent: the source, alpha too"},
      {0, 0x80112233u, 0x40112233u, 0xA0112233u, "equal colours: only the alpha changes"},
      {0, 0x00123456u, 0x40ABCDEFu, 0x40ABCDEFu, "transparent source"},
      {1, 0xFF000000u, 0x00FFFFFFu, 0xFF000000u, "behind a transparent destination"},
      {1, 0x00123456u, 0x00ABCDEFu, 0x00123456u, "behind: both transparent gives the source"},
      {2, 0xFF112233u, 0x00445566u, 0x00445566u, "atop paints nothing on b = 0"},
      {2, 0xFF112233u, 0xFF445566u, 0xFF112233u, "atop an opaque destination"},
      {3, 0x00123456u, 0xFFABCDEFu, 0x00123456u, "replace ignores alpha"},
      {5, 0xFF808080u, 0x7F404040u, 0x7F202020u, "multiply keeps b"},
      {6, 0xFFFF0000u, 0xFFC80000u, 0xFFFF0000u, "multiply double clamps 255 x 200"},
      {8, 0xFF000000u, 0xFF000000u, 0xFF000000u, "screen double of 0 over 0"},
      {11, 0xFFFF0000u, 0xFF808080u, 0xFFFF8080u, "dodge of 255 is 255"},
      {12, 0xFF00FFFFu, 0xFF808080u, 0xFF008080u, "burn of 0 is 0"},
      {11, 0x80000000u, 0x00000000u, 0xFF000000u, "dodge is opaque over transparent"},
      {12, 0x01FFFFFFu, 0x00102030u, 0xFF102030u, "burn is opaque over transparent"},
      {26, 0x20102030u, 0x00000000u, 0xFF060606u, "brightness is opaque: 0 + (48 x 32) / 256"},
      {13, 0x00FF0000u, 0xFF808080u, 0xFF818080u, "soft light moves 128 by one at alpha 0"},
      {14, 0xFF7F8080u, 0xFF3366CCu, 0xFF3366CCu, "hard light of 127 and 128 is neutral"},
      {19, 0xFF7F8080u, 0xFF3366CCu, 0xFF3366CCu, "overlay of 127 and 128 is neutral"},
      {17, 0xFFC8C8C8u, 0xFF646464u, 0xFF010101u, "extrapolate: 100 - 99"},
      {18, 0xFFC8C8C8u, 0xFF646464u, 0xFFFFFFFFu, "mix double: 100 + 199 clamps"},
      {24, 0xFF808080u, 0x80123456u, 0x80123456u, "hue of a grey source"},
      {25, 0xFF123456u, 0x80777777u, 0x80777777u, "saturation of a grey destination"},
      {20, 0xFF102030u, 0xFF302010u, 0xFF200020u, "difference"},
      {21, 0xFF102030u, 0xFF302010u, 0xFFDFFFDFu, "inverse difference"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Blend(c.mode, c.s, c.d), c.expected) << "mode " << c.mode << ": " << c.why;
  // The plain and the source-weighted pairs differ.
  EXPECT_NE(Blend(14, 0xFF7F7F7Fu, 0xFF3366CCu), Blend(16, 0xFF7F7F7Fu, 0xFF3366CCu));
  EXPECT_NE(Blend(19, 0xFF7F7F7Fu, 0xFF3366CCu), Blend(15, 0xFF7F7F7Fu, 0xFF3366CCu));
}

TEST(BlendModesTest, PropertiesOverRandomSamples) {
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 rng(2024);
  // Indexed by mode: 4 to 10 and 13 to 23 must return the destination's alpha for any source. The
  // others are false because at least some inputs change the alpha, such as hue over a transparent
  // destination, which comes out opaque.
  const bool keepsDestinationAlpha[28] = {
      false, false, false, false, true, true, true, true, true, true, true,  false, false, true,
      true,  true,  true,  true,  true, true, true, true, true, true, false, false, false, false};
  for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
    SCOPED_TRACE(mode);
    for (int i = 0; i < 4000; ++i) {
      const uint32_t s = rng(), d = rng();
      // Only the alpha is cleared. The colour bits stay random, so a function that lets the colour
      // of a fully transparent source leak into the result is caught.
      const uint32_t clear = s & 0x00FFFFFFu;
      BlendContext context;
      const uint32_t atZero = GetBlendFunction(mode)(clear, d, context);
      switch (mode) {
        case 3:
          EXPECT_EQ(atZero, clear);
          break;
        // Dissolve may let a pixel through even at alpha 0. It then shows the source colour under
        // the destination's alpha, so both outcomes are accepted.
        case 4:
          EXPECT_TRUE(atZero == d || atZero == ((clear) | (d & 0xFF000000u)));
          break;
        // Soft light may move a channel by one step here, as in the table above where 0x80 becomes
        // 0x81.
        case 13:
          for (int shift = 0; shift < 24; shift += 8)
            EXPECT_LE(std::abs(int(ChannelOf(atZero, shift)) - int(ChannelOf(d, shift))), 1);
          break;
        // Behind keeps a destination that has any alpha at all. Only at destination alpha 0 does
        // the source show, even though it is transparent itself.
        case 1:
          EXPECT_EQ(atZero, (d >> 24) ? d : clear);
          break;
        default:
          EXPECT_EQ(atZero, d) << std::hex << s << " " << d;
      }
      const uint32_t r = GetBlendFunction(mode)(s, d, context);
      if (keepsDestinationAlpha[mode]) {
        EXPECT_EQ(r >> 24, d >> 24);
      }
      // A source alpha of 0 is left out because these three modes then return the destination
      // whole, its alpha included, as the default case above checks.
      if ((mode == 11 || mode == 12 || mode == 26) && (s >> 24)) {
        EXPECT_EQ(r >> 24, 255u);
      }
      if (mode == 27 && (s >> 24) && (s >> 24) < 255) {
        EXPECT_EQ(r >> 24, d >> 24);
      }
      // An opaque source fully decides the colour of the mixed modes.
      if ((s >> 24) == 255 && mode == 5) {
        // The product is divided by 256, not 255, so white on white gives 65025 / 256 = 254 and
        // not 255. Dividing by 255 would fail here.
        for (int shift = 0; shift < 24; shift += 8)
          EXPECT_EQ(ChannelOf(r, shift), ChannelOf(s, shift) * ChannelOf(d, shift) / 256);
      }
    }
  }
}

TEST(BlendModesTest, HueAndSaturationKeepTheirRangesOpaque) {
  // Over a destination of alpha 0 a half transparent source still gives full alpha, which is why
  // modes 24 and 25 are marked false in the alpha table above. A grey source has no hue to lend
  // and leaves even the zero alpha as it was.
  EXPECT_EQ(Blend(24, 0x80FF0000u, 0x00336699u) >> 24, 255u);
  EXPECT_EQ(Blend(25, 0x80FF0000u, 0x00336699u) >> 24, 255u);
  EXPECT_EQ(Blend(24, 0x80777777u, 0x00336699u), 0x00336699u);
}

TEST(BlendModesTest, OverOperatorNeverOverflowsThirtyTwoBits) {
  // The weighted sum of the widest channels times the reciprocal stays within a u32.
  for (uint64_t a = 1; a < 255; ++a) {
    // Alphas 0 and 255 are left out of both loops. With both at least 1 the combined alpha is
    // never zero, so the division below is defined.
    for (uint64_t b = 1; b < 255; ++b) {
      // Multiplying by 257 spreads 0..255 over 0..65535 exactly, since 255 x 257 = 65535.
      const uint64_t at = a * 257, ab = b * 257;
      // Combined alpha, one minus the product of the two transparencies. For a = b = 128 both
      // transparencies are 32639, their product shifted by 16 is 16255, and ao is 49280.
      const uint64_t ao = 65535 - (((65535 - ab) * (65535 - at)) >> 16);
      const uint64_t wb = ((65535 - at) * ab) >> 16;
      // Both channels are at 255, the largest sum possible. For a = b = 128, wb is 16383 and the
      // sum 255 x 49279; times 16843009 / 49280 = 341 that gives 4285055445, just under 2^32. The
      // 64-bit types let an excess show instead of wrapping.
      ASSERT_LE((255 * wb + 255 * at) * (16843009 / ao), 0xFFFFFFFFull) << a << "," << b;
    }
  }
}

TEST(BlendModesTest, PlainOverOperations) {
  uint32_t d = 0x00FFFFFFu;
  // The opaque variant blends the colour but leaves the destination's alpha byte alone, here 0.
  // The alpha variant below works out a new alpha, so over a transparent pixel the source comes
  // back whole.
  PixelOverOpaque(d, 0x80000000u);
  EXPECT_EQ(d >> 24, 0u);
  EXPECT_NE(d, 0x00FFFFFFu);
  d = 0x00FFFFFFu;
  PixelOverAlpha(d, 0x80000000u);
  EXPECT_EQ(d, 0x80000000u);

  d = 0x40102030u;
  ColourOverOpaque(d, 255, 0x00ABCDEFu);
  EXPECT_EQ(d, 0x00ABCDEFu) << "alpha 255 copies the colour, its alpha byte included";
  d = 0x40102030u;
  // The separate alpha argument decides, not the top byte of the colour: 0 changes nothing
  // although the colour carries 0xFF.
  ColourOverOpaque(d, 0, 0xFFABCDEFu);
  EXPECT_EQ(d, 0x40102030u);
  ColourOverOpaque(d, 128, 0x00FFFFFFu);
  EXPECT_EQ(d >> 24, 0x40u);
  // Worked through: 128 x 4227199 >> 22 is 129, (255 - 16) x 129 + 127 is 30958, and divided by
  // 256 that is 120, so the channel goes from 16 to 136.
  EXPECT_EQ(ChannelOf(d, 16), 0x10u + ((0xFFu - 0x10u) * ((128u * 4227199u) >> 22) + 127) / 256);

  d = 0x00112233u;
  // Over a transparent pixel the alpha argument becomes the result's alpha, 77 being 0x4D, and the
  // colour's own 0xFF is dropped. At 255 the word is copied whole instead, so its 0x12 survives.
  ColourOverAlpha(d, 77, 0xFFABCDEFu);
  EXPECT_EQ(d, 0x4DABCDEFu);
  d = 0x80112233u;
  ColourOverAlpha(d, 255, 0x12ABCDEFu);
  EXPECT_EQ(d, 0x12ABCDEFu);
  // Over an opaque pixel the two pairs agree.
  uint32_t a = 0xFF336699u, b = 0xFF336699u;
  PixelOverOpaque(a, 0x9AFEDCBAu);
  PixelOverAlpha(b, 0x9AFEDCBAu);
  EXPECT_EQ(a, b);
}

TEST(BlendModesTest, ContextCarriesTheCurrentOverPair) {
  BlendContext context;
  uint32_t d = 0x00FFFFFFu;
  // A new context starts with the opaque pair, which is why the alpha stays 0 here and becomes
  // 0x80 inside the scope below.
  CurrentPixelOver(context, d, 0x80000000u);
  EXPECT_EQ(d >> 24, 0u);
  {
    ScopedAlphaOver alpha(context);
    d = 0x00FFFFFFu;
    CurrentPixelOver(context, d, 0x80000000u);
    EXPECT_EQ(d, 0x80000000u);
    d = 0x00FFFFFFu;
    CurrentColourOver(context, d, 0x80, 0xFF000000u);
    EXPECT_EQ(d, 0x80000000u);
  }
  // Leaving the scope must put both pointers back, or later blends through this context would go
  // on writing alpha.
  EXPECT_EQ(context.currentPixelOver, &PixelOverOpaque);
  EXPECT_EQ(context.currentColourOver, &ColourOverOpaque);
}

TEST(BlendModesTest, DissolveFollowsItsOwnGenerator) {
  BlendContext context;
  // The generator moves on between calls, so 300 draws show that an opaque source passes whatever
  // byte is drawn. The result takes the colour from the source and the alpha 0x7F from the
  // destination.
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(PixelBlendDissolve(0xFF123456u, 0x7F000000u, context), 0x7F123456u);
  BlendContext fresh;
  // Pins the generator's state after one step from a new context. Dissolved pixels follow from
  // this sequence, so changing its constants or start would change the pictures.
  NextDissolveByte(fresh);
  EXPECT_EQ(fresh.dissolveX, 214013u);
  EXPECT_EQ(fresh.dissolveY, 2654435769u);
  // Alpha 0 still lets about one pixel in 256 through.
  BlendContext sparse;
  // 16384 draws at about one in 256 should pass some 64 pixels. The bounds 20 and 140 are wide,
  // since only the rough rate matters.
  int through = 0;
  for (int i = 0; i < 256 * 64; ++i)
    through += PixelBlendDissolve(0x00FFFFFFu, 0xFF000000u, sparse) != 0xFF000000u;
  EXPECT_GT(through, 20);
  EXPECT_LT(through, 140);
}

// The context is local, so equal lengths must give equal bands however often or wherever this
// runs.
std::vector<uint32_t> DissolveBand(size_t n) {
  std::vector<uint32_t> dst(n, 0xFF000000u), src(n, 0x80FFFFFFu);
  BlendContext context;
  EXPECT_EQ(kStatusOk, BlendSpan(4, dst.data(), src.data(), n, context));
  return dst;
}

TEST(BlendModesTest, BandsOnDifferentThreadsGetTheSamePixels) {
  // Each band carries its own generator, so pixels do not depend on which thread ran first.
  const std::vector<uint32_t> alone = DissolveBand(50000);
  std::vector<uint32_t> results[4];
  std::vector<std::thread> threads;
  // The lambda refers to the array element itself, not to the loop's name for it, so it stays
  // valid after the iteration. Each thread writes only its own element, and the joins come before
  // the first read.
  for (auto& r : results) threads.emplace_back([&r] { r = DissolveBand(50000); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, alone);
}

TEST(BlendModesTest, LabColourKeepsTheDestinationsLightness) {
  // A grey source lends no chroma: the destination's own grey comes back.
  const uint32_t r = Blend(27, 0xFF404040u, 0xFF808080u);
  // The way through Lab and back may round a channel by one, hence the tolerance.
  for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int(ChannelOf(r, shift)), 0x80, 1);
  EXPECT_EQ(r >> 24, 255u);
  // A colour onto itself stays itself, within the Lab round trip.
  const uint32_t self = Blend(27, 0xFF3366CCu, 0xFF3366CCu);
  for (int shift = 0; shift < 24; shift += 8)
    EXPECT_NEAR(int(ChannelOf(self, shift)), int(ChannelOf(0xFF3366CCu, shift)), 1);
  // A red source onto grey gives a reddish colour.
  const uint32_t red = Blend(27, 0xFFFF0000u, 0xFF808080u);
  EXPECT_GT(ChannelOf(red, 16), ChannelOf(red, 8));
  EXPECT_GT(ChannelOf(red, 16), ChannelOf(red, 0));
  // Partly transparent: between the destination and that colour, the destination alpha kept.
  const uint32_t half = Blend(27, 0x80FF0000u, 0x40808080u);
  EXPECT_EQ(half >> 24, 0x40u);
  EXPECT_GT(ChannelOf(half, 16), 0x80u);
  EXPECT_LT(ChannelOf(half, 16), ChannelOf(red, 16));
  EXPECT_EQ(Blend(27, 0x00FF0000u, 0x40808080u), 0x40808080u);
}

using SpanFunction = gCStatus (*)(uint32_t, uint32_t*, const uint32_t*, size_t, BlendContext&);

// The span as callers get it (vector kernels where the processor has them) and the portable
// loops alone, which other processors run.
class SpanTest : public testing::TestWithParam<SpanFunction> {};

// Runs every TEST_P of this suite once per function, so the two paths are held to the same
// expected pixels and therefore to each other.
INSTANTIATE_TEST_SUITE_P(BothPaths, SpanTest, testing::Values(&BlendSpan, &BlendSpanPortable));

TEST_P(SpanTest, SpansEqualThePerPixelFunctions) {
  const SpanFunction span = GetParam();
  std::mt19937 rng(77);
  const size_t n = 4099;  // not a multiple of any vector width
  for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> src(n), dst(n);
    for (size_t i = 0; i < n; ++i) {
      src[i] = rng();
      dst[i] = rng();
      // Plenty of the special alphas and of equal colours.
      switch (i % 8) {
        case 0:
          src[i] |= 0xFF000000u;
          break;
        case 1:
          src[i] &= 0x00FFFFFFu;
          break;
        case 2:
          dst[i] |= 0xFF000000u;
          break;
        case 3:
          dst[i] &= 0x00FFFFFFu;
          break;
        case 4:
          dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
          break;
        default:
          break;
      }
    }
    std::vector<uint32_t> expected = dst;
    // Two contexts that start alike. With a single one, the span would take up the dissolve
    // generator where the per-pixel loop left it, and mode 4 would differ.
    BlendContext a, b;
    const BlendFunction fn = GetBlendFunction(mode);
    for (size_t i = 0; i < n; ++i) expected[i] = fn(src[i], expected[i], a);
    ASSERT_EQ(span(mode, dst.data(), src.data(), n, b), 0u);
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(dst[i], expected[i]) << std::hex << "s " << src[i] << " at " << std::dec << i;
  }
}

TEST_P(SpanTest, NormalSpanEqualsTheOverOperatorForEveryAlphaPair) {
  std::mt19937 rng(99);
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      for (int k = 0; k < 3; ++k) {
        // The first of three pixels per alpha pair has equal colours on both sides, the other two
        // random ones, making 196608 pixels in all.
        const uint32_t colour = rng() & 0x00FFFFFFu;
        src.push_back(a << 24 | colour);
        dst.push_back(b << 24 | (k == 0 ? colour : rng() & 0x00FFFFFFu));
      }
  std::vector<uint32_t> expected(dst.size());
  for (size_t i = 0; i < dst.size(); ++i) expected[i] = ColourOver(dst[i], src[i]);
  BlendContext context;
  ASSERT_EQ(GetParam()(0, dst.data(), src.data(), dst.size(), context), 0u);
  for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], expected[i]) << i;
}

TEST_P(SpanTest, SeparableSpansEqualForEveryChannelAndAlpha) {
  // Every source channel value against every destination value, at a spread of alphas.
  for (uint32_t mode : {5u, 7u, 9u, 10u, 14u, 15u, 16u, 19u, 20u, 21u, 22u, 23u}) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> src, dst;
    for (uint32_t a : {0u, 1u, 127u, 128u, 200u, 254u, 255u})
      for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
          // Each channel runs through all 256 values as s does, in a different order, so one pixel
          // tests three pairs. The destination does the same with d, where multiplying by the odd
          // number 7 modulo 256 repeats no value.
          src.push_back(a << 24 | s << 16 | (255 - s) << 8 | (s ^ 0x55));
          dst.push_back((d ^ 0x3C) << 24 | d << 16 | (255 - d) << 8 | ((d * 7) & 255));
        }
    std::vector<uint32_t> expected(dst.size());
    BlendContext context;
    for (size_t i = 0; i < dst.size(); ++i)
      expected[i] = GetBlendFunction(mode)(src[i], dst[i], context);
    ASSERT_EQ(GetParam()(mode, dst.data(), src.data(), dst.size(), context), 0u);
    ASSERT_EQ(dst, expected);
  }
}

TEST_P(SpanTest, OverlappingSpansBlendPixelByPixel) {
  std::vector<uint32_t> buffer = {0x80FF0000u, 0x8000FF00u, 0x800000FFu, 0xFF000000u, 0x40FFFFFFu};
  std::vector<uint32_t> expected = buffer;
  BlendContext context;
  // The destination starts one pixel after the source, so each result is the source of the next
  // pixel. Code that loads several source pixels before storing would read old values and fail.
  for (size_t i = 0; i < 4; ++i) expected[i + 1] = ColourOver(expected[i + 1], expected[i]);
  ASSERT_EQ(GetParam()(0, buffer.data() + 1, buffer.data(), 4, context), 0u);
  EXPECT_EQ(buffer, expected);
}

}  // namespace
