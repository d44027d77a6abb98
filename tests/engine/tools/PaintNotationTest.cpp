#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "ToolStrokeScripts.h"
#include "engine/tools/detail/PaintNotation.h"

namespace {

TEST(PaintNotation, RoundTakesHalvesAwayFromZeroAndHoldsItsRange) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {{0.5f, 1}, {-0.5f, -1},        {1.49f, 1},          {-1.5f, -2},       {2.5f, 3},
               {0.0f, 0}, {1e12f, INT32_MAX}, {-1e12f, INT32_MIN}, {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(paint::Round(c.in), c.out) << c.in;
}

TEST(PaintNotation, NoiseCoordKeepsTheLowBitsOfALargeCoordinate) {
  // 564 450 x 4737 x 3 (a large head's streaks) overflows i32; the low 32 bits go on.
  const double big = 564450.0 * 4737.0 * 3.0;
  const int64_t whole = static_cast<int64_t>(big);
  EXPECT_EQ(paint::NoiseCoord(big), static_cast<int32_t>(static_cast<uint32_t>(whole)));
  EXPECT_EQ(paint::NoiseCoord(-2.5), -3);
  EXPECT_EQ(paint::NoiseCoord(2.5), 3);
  EXPECT_EQ(paint::NoiseCoord(std::nan("")), 0);
  // Past the i64 range it is still a number, not undefined behaviour.
  (void)paint::NoiseCoord(1e30);
  (void)paint::NoiseCoord(-std::numeric_limits<double>::infinity());
}

TEST(PaintNotation, Lerp8StepsAlikeInBothDirections) {
  const struct {
    int32_t a, b, w, out;
  } cases[] = {
      {0, 255, 128, 127},  // (255 x 128 + 127) / 256 = 127
      {255, 0, 128, 128},  // the same magnitude taken away
      {100, 101, 1, 100},  // (1 + 127) / 256 = 0
      {100, 99, 129, 99},  // (129 + 127) / 256 = 1 towards b
      {-40, 40, 256, 40}, {7, 7, 200, 7}, {0, 65535, 255, 65279},
  };
  for (const auto& c : cases)
    EXPECT_EQ(paint::Lerp8(c.a, c.b, c.w), c.out) << c.a << " " << c.b << " " << c.w;
}

TEST(PaintNotation, Wrap01StaysInsideOneTurn) {
  const struct {
    float in, out;
  } cases[] = {{0.25f, 0.25f}, {1.25f, 0.25f}, {-0.25f, 0.75f}, {-1.0f, 0.0f}, {3.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(paint::Wrap01(c.in), c.out) << c.in;
  const float tiny = paint::Wrap01(-1e-9f);
  EXPECT_GE(tiny, 0.0f);
  EXPECT_LT(tiny, 1.0f);
}

TEST(PaintNotation, ScaleAlphaKeepsTheColour) {
  const struct {
    uint32_t colour, n, out;
  } cases[] = {
      {0xFF123456u, 255u, 0xFF123456u},
      {0xFF123456u, 13u, 0x0D123456u},  // 14 / 256 of 255 (bits 24 to 31 of 14 x 0xFF1234)
      {0x80ABCDEFu, 127u, 0x40ABCDEFu},
      {0x00ABCDEFu, 200u, 0x00ABCDEFu},
      {0xFFFFFFFFu, 0u, 0x00FFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(paint::ScaleAlpha(c.colour, c.n), c.out) << c.n;
}

TEST(PaintNotation, SaturateU16HoldsSumsToTheAmountRange) {
  EXPECT_EQ(paint::SaturateU16(-5), 0u);
  EXPECT_EQ(paint::SaturateU16(65535), 65535u);
  EXPECT_EQ(paint::SaturateU16(5600000 / 20), 65535u);
  EXPECT_EQ(paint::SaturateU16(1234), 1234u);
}

// RoundHeld is llround held to [0, most] as the knife's scrape held it: halves on both sides of
// a whole number, the ends of the range, and values no i64 holds.
TEST(PaintNotation, RoundHeldIsTheLibraryRoundingHeldToItsRange) {
  const double kHuge = 9223372036854775808.0;  // 2^63
  const struct {
    double x;
    int64_t most, want;
  } cases[] = {
      {0.0, 100, 0},
      {-0.0, 100, 0},
      {0.49999999999999994, 100, 0},  // x + 0.5 rounds to 1 in doubles; llround keeps 0
      {0.5, 100, 1},
      {2.5, 100, 3},
      {3.4999999, 100, 3},
      {99.5, 100, 100},
      {99.49, 100, 99},
      {100.0, 100, 100},
      {70000.7, 65530, 65530},
      {1e18, 65530, 65530},
      {-0.4, 100, 0},
      {-7.0, 100, 0},
      {12.0, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 100, 0},
      {std::numeric_limits<double>::infinity(), 100, 0},
      {-std::numeric_limits<double>::infinity(), 100, 0},
      {kHuge, 100, 0},
      {std::nextafter(kHuge, 0.0), 100, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(paint::RoundHeld(c.x, c.most), c.want) << c.x;
  // Against the library itself over fine steps across halves.
  for (int32_t k = -400; k <= 40000; ++k) {
    const double x = k * 0.25 + (k % 3 == 0 ? 1e-9 : 0.0);
    int64_t want = std::llround(x);
    want = want > 9000 ? 9000 : (want < 0 ? 0 : want);
    ASSERT_EQ(paint::RoundHeld(x, 9000), want) << x;
  }
}

// A tool with one pressure list and nothing else, to read factors through.
class CFactorTool final : public CToolBase {
 public:
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 2.0f; }
  float GetDabSpacing(float) override { return 1.0f; }
  void SetUpHead() override {}
};

TEST(PaintNotation, FactorFollowsTheModifierAmount) {
  CFactorTool tool;
  const ToolModifier list[] = {{1u, 0.5f}, {2u, -1.0f}, {3u, 0.0f}, {4u, -0.25f}};
  ASSERT_EQ(tool.SetModifierList(kModifiersPressure, list, 4), kStatusOk);
  const struct {
    uint32_t id;
    float x, out;
  } cases[] = {
      {1u, 0.8f, 0.4f},   // x m
      {2u, 0.8f, 0.2f},   // 1 - x |m|
      {3u, 0.8f, 1.0f},   // m = 0 counts with the negatives: x 0 + 1
      {4u, 0.4f, 0.9f},   //
      {99u, 0.3f, 1.0f},  // no entry
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(paint::Factor(tool, kModifiersPressure, c.id, c.x), c.out) << c.id;
  EXPECT_FLOAT_EQ(paint::Factor(tool, kModifiersTwist, 1u, 0.7f), 1.0f);
}

// The scripts themselves, with the stand's own painting tool: a stroke paints, each script adds
// to the layer, and a hash that differs is reported with the planes written for review.
CToolBase* MakeScriptTool() {
  auto* tool = new toolbench::CBenchTool(kToolTube);
  tool->mode = toolbench::CBenchTool::DabMode::kPaint;
  tool->minSize = 4.0f;
  tool->maxSize = 20.0f;
  return tool;
}

TEST(ToolStrokeScripts, EachScriptPaintsAndTheHashesRepeat) {
  const strokescripts::ScriptHashes a =
      strokescripts::RunScripts(kToolTube, MakeScriptTool, nullptr);
  ASSERT_EQ(a.status, kStatusOk);
  toolbench::ToolBench blank(strokescripts::kScriptSide, strokescripts::kScriptSide);
  strokescripts::PrepareScriptBench(blank);
  EXPECT_NE(a.hash[0], blank.Hash());
  EXPECT_NE(a.hash[1], a.hash[0]);
  EXPECT_NE(a.hash[2], a.hash[1]);
  const strokescripts::ScriptHashes b =
      strokescripts::RunScripts(kToolTube, MakeScriptTool, nullptr);
  for (int32_t k = 0; k < strokescripts::kScriptCount; ++k) EXPECT_EQ(a.hash[k], b.hash[k]);
}

TEST(ToolStrokeScripts, AWrongHashFailsAndWritesThePlanes) {
  const strokescripts::ScriptHashes a =
      strokescripts::RunScripts(kToolTube, MakeScriptTool, nullptr);
  ASSERT_EQ(a.status, kStatusOk);
  const uint64_t wrong[strokescripts::kScriptCount] = {a.hash[0], a.hash[1] ^ 1u, a.hash[2]};
  // Other tests' review planes may lie beside ours: only the stand's own are cleared.
  auto clearOwn = [] {
    std::error_code ignored;  // no folder yet: nothing to clear
    for (const auto& entry : std::filesystem::directory_iterator("stroke-review", ignored)) {
      if (entry.path().filename().string().rfind("bench-", 0) == 0)
        std::filesystem::remove(entry.path(), ignored);
    }
  };
  clearOwn();
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    strokescripts::ExpectGoldenStrokes("bench", kToolTube, MakeScriptTool, nullptr, wrong);
  }
  EXPECT_GT(failures.size(), 0);
  for (const char* run : {"off", "2", "8"}) {
    const std::string stem = std::string("stroke-review/bench-s-curve-") + run;
    EXPECT_TRUE(std::filesystem::exists(stem + "-colour.actual.png")) << stem;
    EXPECT_TRUE(std::filesystem::exists(stem + "-amount.actual.png")) << stem;
    EXPECT_FALSE(std::filesystem::exists(std::string("stroke-review/bench-line-") + run +
                                         "-colour.actual.png"));
  }
  clearOwn();
}

}  // namespace

namespace oil47test {

// The library's fmin where it is defined: a NaN gives way to the other value, two NaNs stay
// NaN; of two zeros either may come back, which rounding cannot tell apart.
TEST(PaintNotation, MinOrOtherIsTheLibraryMinimum) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f, 1.0f, -1.0f, 2.5f, 1e30f, -1e30f, kInf, -kInf, kNaN, 1e-40f};
  for (const float a : values) {
    for (const float b : values) {
      const float want = std::fmin(a, b), got = paint::MinOrOther(a, b);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << a << ", " << b;
      } else {
        EXPECT_EQ(got, want) << a << ", " << b;
      }
    }
  }
  EXPECT_EQ(paint::Round(paint::MinOrOther(-0.0f, 0.0f)), 0);
  EXPECT_EQ(paint::Round(paint::MinOrOther(0.0f, -0.0f)), 0);
}

}  // namespace oil47test
