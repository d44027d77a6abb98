// The vector kernels of plain over at every level this processor runs, each held to the over
// operator pixel for pixel: the processor picks only the widest level, so the narrower ones are
// run here on purpose.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

namespace {

std::vector<BlendVectorLevel> RunnableLevels() {
  std::vector<BlendVectorLevel> levels;
  for (uint32_t l = 0; l <= static_cast<uint32_t>(BlendVectorLevelSupported()); ++l)
    levels.push_back(static_cast<BlendVectorLevel>(l));
  return levels;
}

std::string LevelName(const testing::TestParamInfo<BlendVectorLevel>& info) {
  switch (info.param) {
    case BlendVectorLevel::kPortable:
      return "Portable";
    case BlendVectorLevel::kSse2:
      return "Sse2";
    case BlendVectorLevel::kAvx2:
      return "Avx2";
  }
  return "Unknown";
}

class OverKernelTest : public testing::TestWithParam<BlendVectorLevel> {
 protected:
  // Over at this test's level: the vector kernel for the leading pixels, the portable loop for
  // the rest, as BlendSpan splits a span.
  void Over(std::vector<uint32_t>& dst, const std::vector<uint32_t>& src, size_t offset = 0) {
    const size_t n = src.size() - offset;
    const size_t done = BlendSpanVectorAt(GetParam(), BlendMode::kNormal, dst.data() + offset,
                                          src.data() + offset, n);
    ASSERT_LE(done, n);
    if (GetParam() != BlendVectorLevel::kPortable) {
      ASSERT_GE(done + 8, n);
    }
    BlendContext context;
    ASSERT_EQ(BlendSpanPortable(BlendMode::kNormal, dst.data() + offset + done,
                                src.data() + offset + done, n - done, context),
              0u);
  }

  void ExpectOver(const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst) {
    std::vector<uint32_t> result = dst;
    Over(result, src);
    for (size_t i = 0; i < dst.size(); ++i)
      ASSERT_EQ(result[i], ColourOver(dst[i], src[i]))
          << std::hex << "s " << src[i] << " d " << dst[i] << " at " << std::dec << i;
  }
};

INSTANTIATE_TEST_SUITE_P(Levels, OverKernelTest, testing::ValuesIn(RunnableLevels()), LevelName);

TEST_P(OverKernelTest, EveryAlphaPairWithExtremeAndEqualColours) {
  // The reciprocal and the weights depend on the alphas alone, so every pair meets every
  // combined alpha; the widest channel sums and equal colours sit beside random ones.
  std::mt19937 rng(5);
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t colour = static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
      const uint32_t other = static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
      const uint32_t pairs[][2] = {{0xFFFFFF, 0x000000},
                                   {0x000000, 0xFFFFFF},
                                   {0xFFFFFF, 0xFFFFFE},
                                   {colour, colour},
                                   {colour, other}};
      for (const auto& p : pairs) {
        src.push_back(a << 24 | p[0]);
        dst.push_back(b << 24 | p[1]);
      }
    }
  ExpectOver(src, dst);
}

TEST_P(OverKernelTest, EveryChannelPairAtChosenAlphas) {
  // Every (source, destination) channel value, spread over the three channels, at alphas that
  // reach each path: skipped, source wins, opaque base, both partial at the ends of their ranges.
  const uint32_t alphas[][2] = {{0, 77},    {255, 77}, {77, 0},  {1, 255}, {128, 255},
                                {254, 255}, {1, 1},    {1, 254}, {254, 1}, {128, 128},
                                {254, 254}, {77, 200}, {200, 77}};
  std::vector<uint32_t> src, dst;
  for (const auto& ab : alphas) {
    uint32_t colourS = 0, colourD = 0;
    int channel = 0;
    for (uint32_t s = 0; s < 256; ++s)
      for (uint32_t d = 0; d < 256; ++d) {
        colourS |= s << (8 * channel);
        colourD |= d << (8 * channel);
        if (++channel == 3) {
          src.push_back(ab[0] << 24 | colourS);
          dst.push_back(ab[1] << 24 | colourD);
          colourS = colourD = 0;
          channel = 0;
        }
      }
  }
  ExpectOver(src, dst);
}

TEST_P(OverKernelTest, SpansOfEveryShortLengthAndOffset) {
  // Tails shorter than a vector and loads from any alignment.
  std::mt19937 rng(11);
  for (size_t n = 0; n <= 40; ++n)
    for (size_t offset = 0; offset < 4; ++offset) {
      SCOPED_TRACE(testing::Message() << "n " << n << " offset " << offset);
      std::vector<uint32_t> src(n + offset), dst(n + offset);
      for (size_t i = 0; i < src.size(); ++i) {
        src[i] = static_cast<uint32_t>(rng());
        dst[i] = static_cast<uint32_t>(rng());
        if (i % 3 == 0) dst[i] |= 0xFF000000u;
        if (i % 5 == 0) src[i] &= 0x00FFFFFFu;
      }
      std::vector<uint32_t> expected = dst;
      for (size_t i = offset; i < src.size(); ++i) expected[i] = ColourOver(dst[i], src[i]);
      Over(dst, src, offset);
      ASSERT_EQ(dst, expected);
    }
}

TEST_P(OverKernelTest, RunsOfSettledPixelsAmongPartialOnes) {
  // Whole vectors that are all skipped, all taken from the source or all over an opaque base,
  // and vectors that mix them with partial pixels.
  std::mt19937 rng(3);
  std::vector<uint32_t> src, dst;
  const uint32_t kinds[][2] = {{0, 0x80}, {255, 0x80}, {0x80, 0}, {0x80, 255}, {0x80, 0x40}};
  for (int run = 0; run < 400; ++run) {
    const auto& kind = kinds[rng() % 5];
    const size_t length = 1 + rng() % 20;
    for (size_t i = 0; i < length; ++i) {
      src.push_back(kind[0] << 24 | (static_cast<uint32_t>(rng()) & 0x00FFFFFFu));
      dst.push_back(kind[1] << 24 | (static_cast<uint32_t>(rng()) & 0x00FFFFFFu));
    }
  }
  ExpectOver(src, dst);
}

TEST_P(OverKernelTest, EqualColoursKeepEveryChannelValueAtEveryAlphaPair) {
  // Equal colours under partial alphas keep their colour and take the combined alpha; the
  // kernels have no case of their own for them and rely on the weighted sum giving back every
  // channel value exactly, which this checks for every alpha pair and every value.
  std::vector<uint32_t> src, dst;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      for (uint32_t v = 0; v < 256; v += 3) {
        const uint32_t colour = v | (v + 1) % 256 << 8 | (v + 2) % 256 << 16;
        src.push_back(a << 24 | colour);
        dst.push_back(b << 24 | colour);
      }
  ExpectOver(src, dst);
}

TEST_P(OverKernelTest, OnePixelApartInRunsOfTheCommonKinds) {
  // Runs of 16 pixels, all partial or all over an opaque base, each with one pixel of another
  // kind at every place in turn: kernels that take whole runs of the common kinds by a shortcut
  // must see the one pixel that does not belong.
  enum Background { kBothPartial, kOpaqueBase };
  struct Odd {
    const char* name;
    int sourceAlpha;  // -1: as the background has it
    int baseAlpha;
    bool sameColour;
  };
  const Odd odds[] = {{"source alpha 0", 0, -1, false},       {"source alpha 255", 255, -1, false},
                      {"base alpha 0", -1, 0, false},         {"base alpha 255", -1, 255, false},
                      {"base alpha 128", -1, 128, false},     {"equal colours", -1, -1, true},
                      {"equal colours, alpha 1", 1, -1, true}};
  std::mt19937 rng(17);
  const auto partialAlpha = [&rng] { return 1u + static_cast<uint32_t>(rng() % 254); };
  const auto colour = [&rng] { return static_cast<uint32_t>(rng()) & 0x00FFFFFFu; };
  for (const Background background : {kBothPartial, kOpaqueBase})
    for (const Odd& odd : odds) {
      SCOPED_TRACE(testing::Message() << odd.name << (background ? " among opaque bases" : ""));
      std::vector<uint32_t> src, dst;
      for (size_t place = 0; place < 16; ++place)
        for (size_t i = 0; i < 16; ++i) {
          const uint32_t sourceColour = colour();
          uint32_t a = partialAlpha();
          uint32_t b = background == kOpaqueBase ? 255u : partialAlpha();
          uint32_t baseColour = sourceColour ^ (1u + static_cast<uint32_t>(rng() % 0xFFFFFE));
          if (i == place) {
            if (odd.sourceAlpha >= 0) a = static_cast<uint32_t>(odd.sourceAlpha);
            if (odd.baseAlpha >= 0) b = static_cast<uint32_t>(odd.baseAlpha);
            if (odd.sameColour) baseColour = sourceColour;
          }
          src.push_back(a << 24 | sourceColour);
          dst.push_back(b << 24 | baseColour);
        }
      ExpectOver(src, dst);
    }
}

TEST(BlendSpanKernelsTest, PortableLevelLeavesEverythingToTheLoops) {
  std::vector<uint32_t> src(64, 0x80FFFFFFu), dst(64, 0x80000000u);
  for (BlendMode mode :
       {BlendMode::kNormal, BlendMode::kMultiply, BlendMode::kScreen, BlendMode::kOverlay})
    EXPECT_EQ(BlendSpanVectorAt(BlendVectorLevel::kPortable, mode, dst.data(), src.data(), 64), 0u);
  EXPECT_EQ(dst, std::vector<uint32_t>(64, 0x80000000u));
}

}  // namespace
