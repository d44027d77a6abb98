#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "ToolBench.h"
#include "ToolTestSupport.h"
#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/LoadWindowMemo.h"
#include "engine/tools/detail/RunBlendLanes.h"
#include "framework/core/Interpolation.h"

namespace {

using toolbench::CBenchTool;

// Entry k holds k + 1, so every entry is told apart and none is 0.
struct RampTable {
  float t[120];
  RampTable() {
    for (int32_t k = 0; k < 120; ++k) t[k] = static_cast<float>(k + 1);
  }
};

TEST(HeadSampling, TableByPointAndByWindow) {
  CBenchTool tool;
  const RampTable table;
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float x, w, expected;
  };
  const Case cases[] = {
      // Wide heads interpolate between neighbouring entries (dividing by 255).
      {"x 0 reads entry 0", 0.0f, 200.0f, 1.0f},
      {"x 1 stops half-way into the last pair", 1.0f, 200.0f, 119.0f + 128.0f / 255.0f},
      {"past 1 the index holds at the last pair", 3.0f, 200.0f, 119.0f + 255.0f / 255.0f},
      {"step 1.2 still interpolates", 0.5f, 100.0f, 60.0f},
      // Narrow heads average the entries under one unit; a cut window gives less.
      {"width 60 at 0: entry 0 alone, halved", 0.0f, 60.0f, 0.5f},
      {"width 60 in the middle", 0.5f, 60.0f, 60.0f},
      {"width 60 at 1: the last two entries once each", 1.0f, 60.0f, (119.0f + 120.0f) / 2.0f},
      {"a window inside entry 0 counts it by its length", 0.0f, 120.0f / 1.8f, 0.5f},
      {"just past 1 the window ends at the table", 1.01f, 60.0f, 0.81f * 120.0f / 2.0f},
      {"far past 1 the window is empty", 1.5f, 60.0f, 0.0f},
      {"a width that is not a number samples as none", 0.5f, kNaN, 0.0f},
      {"an endless width samples as none", 0.5f, kInf, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(tool.SampleTable(table.t, c.x, c.w), c.expected, 1e-3f) << c.what;
  }
}

TEST(HeadSampling, ProfileAddsOnTheAveragingPathOnly) {
  CBenchTool tool;
  for (int32_t k = 0; k < 120; ++k) {
    tool.HeadProfile()[k][0] = static_cast<float>(k + 1);
    tool.HeadProfile()[k][1] = 2.0f * static_cast<float>(k + 1);
  }
  float first = 100.0f, second = 100.0f;
  EXPECT_EQ(tool.SampleHeadProfile(&first, &second, 1.0f, 200.0f), 128);
  EXPECT_NEAR(first, 119.0f + 128.0f / 255.0f, 1e-4f) << "the point path sets the outputs";
  EXPECT_NEAR(second, 2.0f * (119.0f + 128.0f / 255.0f), 1e-4f);
  first = 1.0f;
  second = 2.0f;
  (void)tool.SampleHeadProfile(&first, &second, 0.5f, 60.0f);  // no meaning on this path
  EXPECT_NEAR(first, 1.0f + 60.0f, 1e-4f) << "the averaging path adds to what it finds";
  EXPECT_NEAR(second, 2.0f + 120.0f, 1e-4f);
}

void FillLoad(PaintLoadEntry* load, uint32_t colour, uint16_t amount, uint32_t value,
              uint32_t metallic) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) load[k] = {colour, amount, 0, value, metallic};
}

TEST(HeadSampling, LoadBlendsThePreviousIntoTheCurrent) {
  CBenchTool tool;
  for (int32_t k = 0; k < 120; ++k) tool.HeadProfile()[k][0] = 0.25f;
  FillLoad(tool.PaintLoad(), 0xFF204060u, 400, 100, 30);
  FillLoad(tool.PreviousPaintLoad(), 0x80C0A080u, 200, 60, 90);
  struct Case {
    const char* what;
    float mix, w;
    uint32_t colour;
    uint16_t amount;
    uint8_t surface, metallic;
  };
  const Case cases[] = {
      // Width 100: one unit spans 1.2 entries, so the load is averaged though a table is not.
      {"averaged, mix 1: the current load exactly", 1.0f, 100.0f, 0xFF204060u, 400, 100, 30},
      {"averaged, mix 0: the previous load exactly", 0.0f, 100.0f, 0x80C0A080u, 200, 60, 90},
      {"averaged, half-way", 0.5f, 100.0f, 0xC0707070u, 300, 80, 60},
      {"point, mix 0: the previous row only", 0.0f, 200.0f, 0x80C0A080u, 200, 60, 90},
      {"point, mix 1: the previous keeps 1/256 at most", 1.0f, 200.0f, 0xFF204060u, 399, 100, 30},
  };
  for (const Case& c : cases) {
    PaintCell out{0, 0, kPaintCellWet, 0};
    float value = 0.0f;
    tool.SamplePaintLoad(&out, &value, c.mix, 0.5f, c.w);
    EXPECT_NEAR(static_cast<double>(out.colour >> 24), c.colour >> 24, 1) << c.what;
    for (uint32_t s = 0; s <= 16; s += 8)
      EXPECT_NEAR(static_cast<double>((out.colour >> s) & 255u), (c.colour >> s) & 255u, 1)
          << c.what;
    EXPECT_NEAR(out.amount, c.amount, 1) << c.what;
    EXPECT_EQ(out.surface, c.surface | kPaintCellWet) << c.what << ": the wet mark stays";
    EXPECT_NEAR(out.metallic, c.metallic, 1) << c.what;
    EXPECT_NEAR(value, 0.25f, 1e-5f) << c.what;
  }
}

TEST(HeadSampling, LoadWithoutPaintSamplesTransparent) {
  CBenchTool tool;
  FillLoad(tool.PaintLoad(), 0x00FFFFFFu, 500, 40, 40);
  FillLoad(tool.PreviousPaintLoad(), 0xFF102030u, 500, 40, 40);
  for (const float w : {100.0f, 200.0f}) {
    PaintCell out{0x12345678u, 9, 0, 0};
    float value = 0.0f;
    tool.SamplePaintLoad(&out, &value, 1.0f, 0.3f, w);
    EXPECT_EQ(out.colour >> 24, 0u) << "width " << w;
    EXPECT_EQ(out.amount, 0u) << "width " << w << ": no paint, no amount";
  }
}

// A head profile and two loads that differ entry by entry, some entries bare.
void FillVariedLoads(CBenchTool& tool) {
  for (int32_t k = 0; k < 120; ++k) {
    tool.HeadProfile()[k][0] = 0.01f * static_cast<float>((k * 37) % 101);
    const uint32_t alpha = k % 7 == 3 ? 0u : 40u + static_cast<uint32_t>(k * 13 % 215);
    tool.PaintLoad()[k] = {alpha << 24 | static_cast<uint32_t>(k * 2654435761u & 0xFFFFFFu),
                           static_cast<uint16_t>(100 + k * 31), 0, static_cast<uint8_t>(k * 5),
                           static_cast<uint8_t>(k * 3)};
    tool.PreviousPaintLoad()[k] = {(255u - alpha) << 24 | static_cast<uint32_t>(k * 40503u),
                                   static_cast<uint16_t>(900 - k * 7), 0,
                                   static_cast<uint8_t>(250 - k), static_cast<uint8_t>(k)};
  }
}

// Inside a scope a place is read once per width, averaged or interpolated: every call still
// returns what a call outside any scope returns, when the place, the width or the mix move on
// alone or together, and the averaged value is added to what the caller holds.
TEST(HeadSampling, RememberedWindowsSampleAsFreshOnes) {
  CBenchTool tool;
  FillVariedLoads(tool);
  struct Call {
    float x, w, mix;
  };
  const Call calls[] = {
      {0.30f, 16.0f, 0.0f},  {0.30f, 16.0f, 0.25f},
      {0.30f, 16.0f, 1.0f},  {0.31f, 16.0f, 1.0f},
      {0.31f, 40.0f, 1.0f},  {0.31f, 40.0f, 0.5f},
      {0.31f, 16.0f, 0.5f},  {0.0f, 64.0f, 0.3f},
      {0.0f, 64.0f, 0.7f},   {1.0f, 64.0f, 0.7f},
      {0.5f, 200.0f, 0.7f},  {0.5f, 200.0f, 0.2f},
      {0.5f, 64.0f, 0.2f},   {0.5f, std::numeric_limits<float>::quiet_NaN(), 0.2f},
      {0.5f, 64.0f, 0.9f},   {0.25f, 300.0f, 0.1f},
      {0.25f, 300.0f, 0.9f}, {0.5f, 300.0f, 0.9f},
      {0.5f, 300.0f, 0.0f},  {0.5f, 64.0f, 0.0f},
  };
  auto sample = [&](const Call& c, float* value) {
    PaintCell out{0, 0, kPaintCellWet, 0};
    *value = 0.5f;
    tool.SamplePaintLoad(&out, value, c.mix, c.x, c.w);
    return out;
  };
  std::vector<PaintCell> fresh;
  std::vector<float> freshValues;
  for (const Call& c : calls) {
    float value = 0.0f;
    fresh.push_back(sample(c, &value));
    freshValues.push_back(value);
  }
  const LoadWindowScope scope(&tool);
  for (size_t i = 0; i < std::size(calls); ++i) {
    float value = 0.0f;
    const PaintCell out = sample(calls[i], &value);
    EXPECT_EQ(PaintCellBits(out), PaintCellBits(fresh[i])) << "call " << i;
    EXPECT_EQ(std::memcmp(&value, &freshValues[i], sizeof value), 0) << "call " << i;
  }
}

// Inside a scope a run takes again the window or place its last run sampled, as the two parts
// of a row cut at a tile's edge do. Runs in turn at one place, at the same place with another
// width, at another place and back, narrow and wide heads, against each cell's own sample taken
// before the scope opened.
TEST(HeadSampling, RunsInAScopeSampleAsFreshOnes) {
  CBenchTool tool;
  FillVariedLoads(tool);
  struct Run {
    float x, w;
    int32_t count;
  };
  const Run runs[] = {{0.30f, 16.0f, 2},  {0.30f, 16.0f, 14},  {0.30f, 40.0f, 9},
                      {0.31f, 40.0f, 12}, {0.30f, 40.0f, 5},   {0.30f, 16.0f, 8},
                      {0.5f, 200.0f, 2},  {0.5f, 200.0f, 62},  {0.5f, 64.0f, 16},
                      {0.5f, 300.0f, 16}, {0.52f, 300.0f, 16}, {0.5f, 300.0f, 7}};
  std::vector<std::vector<float>> places;
  std::vector<std::vector<PaintCell>> fresh;
  std::vector<std::vector<float>> freshValues;
  for (const Run& r : runs) {
    std::vector<float> alongAcross(2 * static_cast<size_t>(r.count));
    for (int32_t k = 0; k < r.count; ++k) {
      alongAcross[2 * static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(r.count);
      alongAcross[2 * static_cast<size_t>(k) + 1] = r.x;
    }
    std::vector<PaintCell> want;
    std::vector<float> wantValues;
    for (int32_t k = 0; k < r.count; ++k) {
      PaintCell out{};
      float value = 0.0f;
      tool.SamplePaintLoad(&out, &value, alongAcross[2 * static_cast<size_t>(k)], r.x, r.w);
      want.push_back(out);
      wantValues.push_back(value);
    }
    places.push_back(alongAcross);
    fresh.push_back(want);
    freshValues.push_back(wantValues);
  }
  const LoadWindowScope scope(&tool);
  for (size_t i = 0; i < std::size(runs); ++i) {
    std::vector<float> widths(static_cast<size_t>(runs[i].count), runs[i].w);
    DabRun run;
    run.count = runs[i].count;
    run.alongAcross = places[i].data();
    run.width = widths.data();
    std::vector<PaintCell> got(widths.size(), {0xDEADBEEFu, 0xBEEF, 0xAD, 0xDE});
    std::vector<float> gotValues(widths.size(), -7.5f);
    tool.SampleRunLoads(run, got.data(), gotValues.data());
    for (size_t k = 0; k < widths.size(); ++k) {
      EXPECT_EQ(PaintCellBits(got[k]), PaintCellBits(fresh[i][k])) << "run " << i << ", cell " << k;
      EXPECT_EQ(std::memcmp(&gotValues[k], &freshValues[i][k], sizeof(float)), 0)
          << "run " << i << ", cell " << k;
    }
  }
}

}  // namespace

namespace tools47test {

// A head wider than the table reads its colour between two entries of the previous and the
// current load: whether the four alphas agree (the blends along are kept for the place) or
// not, it is BilerpColour of the four at the place's fraction and the mix, in a scope or not.
TEST(HeadSampling, PointColoursBlendAsBilerpColour) {
  const struct {
    const char* what;
    uint32_t alpha[4];  // current and previous, alternating by entry
  } loads[] = {
      {"opaque", {255, 255, 255, 255}},
      {"one shared alpha", {90, 90, 90, 90}},
      {"transparent", {0, 0, 0, 0}},
      {"current thinner", {255, 255, 120, 120}},
      {"every entry its own", {10, 200, 0, 255}},
  };
  for (const auto& load : loads) {
    SCOPED_TRACE(load.what);
    CBenchTool tool;
    for (int32_t k = 0; k < 120; ++k) {
      const uint32_t rgb = static_cast<uint32_t>(k) * 2654435761u & 0xFFFFFFu;
      tool.PaintLoad()[k] = {load.alpha[k & 1] << 24 | rgb, 300, 0, 100, 7};
      tool.PreviousPaintLoad()[k] = {load.alpha[2 + (k & 1)] << 24 | (rgb ^ 0x5A3C96u), 500, 0, 40,
                                     9};
    }
    auto expected = [&](float x, float mix) {
      int32_t i =
          static_cast<int32_t>(std::lround((static_cast<double>(x * 119.0f) - 0.5) * 256.0));
      i = std::clamp(i, 0, 0x76FF);
      const int32_t k = i / 256;
      const uint32_t f = static_cast<uint32_t>(i % 256);
      const uint32_t down = static_cast<uint32_t>(std::lround(static_cast<double>(mix) * 255.0));
      return BilerpColour(tool.PreviousPaintLoad()[k].colour,
                          tool.PreviousPaintLoad()[k + 1].colour, tool.PaintLoad()[k].colour,
                          tool.PaintLoad()[k + 1].colour, f, down);
    };
    for (const bool scoped : {false, true}) {
      std::optional<LoadWindowScope> scope;
      if (scoped) scope.emplace(&tool);
      for (const float x : {0.0f, 0.0031f, 0.2f, 0.37f, 0.5f, 0.999f, 1.0f}) {
        for (const float mix : {0.0f, 0.1f, 0.5f, 0.83f, 1.0f}) {
          PaintCell out{0, 0, 0, 0};
          float value = 0.0f;
          tool.SamplePaintLoad(&out, &value, mix, x, 300.0f);
          EXPECT_EQ(out.colour, expected(x, mix))
              << "at " << x << ", mix " << mix << (scoped ? ", in a scope" : "");
        }
      }
    }
  }
}

}  // namespace tools47test

namespace oil47test {

using toolbench::CBenchTool;

// Every head row at half strength, holding `now` and `before` as its two loads.
void LoadEveryRow(CBenchTool& tool, const PaintLoadEntry& now, const PaintLoadEntry& before) {
  for (int32_t k = 0; k < 120; ++k) {
    tool.HeadProfile()[k][0] = 0.5f;
    tool.PaintLoad()[k] = now;
    tool.PreviousPaintLoad()[k] = before;
  }
}

// A run sampled whole against each cell's own SamplePaintLoad, bit for bit: the first cell or
// value that differs. The run's cells and values start as litter: it must write each whole.
testing::AssertionResult RunEqualsEachCellsOwnSample(CBenchTool& tool,
                                                     const std::vector<float>& alongAcross,
                                                     const std::vector<float>& widths) {
  DabRun run;
  run.count = static_cast<int32_t>(widths.size());
  run.alongAcross = alongAcross.data();
  run.width = widths.data();
  std::vector<PaintCell> got(widths.size(), {0xDEADBEEFu, 0xBEEF, 0xAD, 0xDE});
  std::vector<float> gotValues(widths.size(), -7.5f);
  tool.SampleRunLoads(run, got.data(), gotValues.data());
  for (size_t k = 0; k < widths.size(); ++k) {
    PaintCell want{};
    float wantValue = 0.0f;
    tool.SamplePaintLoad(&want, &wantValue, alongAcross[2 * k], alongAcross[2 * k + 1], widths[k]);
    if (PaintCellBits(got[k]) != PaintCellBits(want))
      return testing::AssertionFailure() << "cell " << k << " of " << widths.size();
    if (std::memcmp(&gotValues[k], &wantValue, sizeof wantValue) != 0)
      return testing::AssertionFailure() << "value " << k << " of " << widths.size();
  }
  return testing::AssertionSuccess();
}

// A run's samples are each cell's own SamplePaintLoad from an empty cell and a value of 0, bit
// for bit: over loads where either or both are empty and a damaged one, places held for
// stretches and moved, widths on both sides of the averaging threshold, mixes at the ends, -0
// and NaN, odd run lengths and the alternate quad.
TEST(HeadSampling, RunSamplesEqualEachCellsOwnSample) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  enum Fill { kBoth, kNowEmpty, kBeforeEmpty, kPatchy, kDamaged };
  for (const Fill fill : {kBoth, kNowEmpty, kBeforeEmpty, kPatchy, kDamaged}) {
    CBenchTool tool;
    for (int32_t k = 0; k < 120; ++k) {
      tool.HeadProfile()[k][0] = 0.013f * static_cast<float>((k * 29) % 83);
      const uint32_t rgb = static_cast<uint32_t>(k) * 2654435761u & 0xFFFFFFu;
      uint32_t now = 30u + static_cast<uint32_t>(k * 17 % 226), before = 255u - now / 2;
      if (fill == kNowEmpty) now = 0;
      if (fill == kBeforeEmpty) before = 0;
      if (fill == kPatchy && k % 9 < 4) now = 0;
      if (fill == kPatchy && k % 7 < 3) before = 0;
      tool.PaintLoad()[k] = {now << 24 | rgb, static_cast<uint16_t>(65535 - k * 301), 0,
                             static_cast<uint32_t>(k * 2), static_cast<uint32_t>(255 - k)};
      tool.PreviousPaintLoad()[k] = {before << 24 | (rgb ^ 0x3C965Au),
                                     static_cast<uint16_t>(k * 97), 0, 250, 17};
      if (fill == kDamaged && k % 5 == 0) {
        tool.PaintLoad()[k].metallic = 0xFFFFFFFFu;
        tool.PreviousPaintLoad()[k].value = 0x7FFFFFF0u;
      }
    }
    for (const uint32_t alternate : {0u, 1u}) {
      tool.SetAlternate(alternate);
      for (const float width : {0.0f, 9.0f, 16.0f, 64.0f, 119.9f, 120.0f, 300.0f, kNaN}) {
        for (const int32_t count : {1, 3, 4, 37, 64}) {
          SCOPED_TRACE(testing::Message() << "fill " << fill << ", alternate " << alternate
                                          << ", width " << width << ", " << count << " cells");
          std::vector<float> alongAcross(2 * static_cast<size_t>(count));
          std::vector<float> widths(static_cast<size_t>(count), width);
          const float mixes[] = {0.0f, -0.0f, 1.0f, 0.37f, kNaN, 0.999f, 0.5f};
          for (int32_t k = 0; k < count; ++k) {
            alongAcross[2 * static_cast<size_t>(k)] = mixes[k % 7];
            // Held for six cells, then moved; one stretch past the head's end.
            alongAcross[2 * static_cast<size_t>(k) + 1] = k / 6 == 3 ? 1.2f : 0.017f * (k / 6);
          }
          if (count > 10) widths[7] = width * 0.5f;
          DabRun run;
          run.count = count;
          run.alongAcross = alongAcross.data();
          run.width = widths.data();
          // Filled with litter first: the run writes every cell and value whole.
          std::vector<PaintCell> got(static_cast<size_t>(count), {0xDEADBEEFu, 0xBEEF, 0xAD, 0xDE});
          std::vector<float> gotValues(static_cast<size_t>(count), -7.5f);
          tool.SampleRunLoads(run, got.data(), gotValues.data());
          for (int32_t k = 0; k < count; ++k) {
            const float v = alongAcross[2 * static_cast<size_t>(k) + 1];
            PaintCell want{};
            float wantValue = 0.0f;
            tool.SamplePaintLoad(&want, &wantValue, alongAcross[2 * static_cast<size_t>(k)],
                                 alternate != 0 ? 1.0f - v : v, widths[static_cast<size_t>(k)]);
            EXPECT_EQ(PaintCellBits(got[static_cast<size_t>(k)]), PaintCellBits(want))
                << "cell " << k;
            EXPECT_EQ(std::memcmp(&gotValues[static_cast<size_t>(k)], &wantValue, sizeof wantValue),
                      0)
                << "cell " << k;
          }
        }
      }
    }
  }
}

// Each way of blending a run's grouped cells, cell by cell, SSE2 pairs and AVX2 where the
// processor has it, against each cell's own SamplePaintLoad over random loads (some empty on
// either side, some damaged past the lanes' range), narrow heads whose places hold for long
// stretches, and mixes that are mostly finite so most cells go in groups of four, some past the
// ends.
TEST(HeadSampling, GroupedRunBlendsEqualEachCellsOwnSample) {
  using headsampling::RunBlendLanes;
  const float kInf = std::numeric_limits<float>::infinity();
  tooltest::XorShift next{0x9E3779B9u};
  const RunBlendLanes widest = headsampling::WidestRunBlendLanes();
  for (const RunBlendLanes lanes :
       {RunBlendLanes::kCells, RunBlendLanes::kPairs, RunBlendLanes::kWide}) {
    const RunBlendLanes old = headsampling::SetRunBlendLanes(lanes);
    for (int32_t round = 0; round < 40; ++round) {
      CBenchTool tool;
      for (int32_t k = 0; k < 120; ++k) {
        tool.HeadProfile()[k][0] = static_cast<float>(next() % 1000) / 999.0f;
        auto alpha = [&] {
          const uint32_t r = next() % 8;
          return r == 0 ? 0u : (r == 1 ? 255u : next() % 256);
        };
        tool.PaintLoad()[k] = {alpha() << 24 | (next() & 0xFFFFFFu), static_cast<uint16_t>(next()),
                               0, next() % 256, next() % 256};
        tool.PreviousPaintLoad()[k] = {alpha() << 24 | (next() & 0xFFFFFFu),
                                       static_cast<uint16_t>(next()), 0, next() % 256,
                                       next() % 256};
        // Whole loads empty: the other's alpha and amount are then scaled by the mix.
        if (round % 4 == 1) tool.PaintLoad()[k].colour &= 0xFFFFFFu;
        if (round % 4 == 2) tool.PreviousPaintLoad()[k].colour &= 0xFFFFFFu;
        if (round % 10 == 9 && k % 11 == 0) tool.PaintLoad()[k].metallic = 0xFFFFFF00u;
      }
      const int32_t count = 1 + static_cast<int32_t>(next() % 64);
      const float width = 2.0f + static_cast<float>(next() % 1170) / 10.0f;
      std::vector<float> alongAcross(2 * static_cast<size_t>(count));
      std::vector<float> widths(static_cast<size_t>(count), width);
      float across = static_cast<float>(next() % 1001) / 1000.0f;
      for (int32_t k = 0; k < count; ++k) {
        if (next() % 13 == 0) across = static_cast<float>(next() % 1001) / 1000.0f;
        const uint32_t r = next() % 48;
        float mix = static_cast<float>(next() % 100001) / 100000.0f;
        if (r == 0) mix = std::numeric_limits<float>::quiet_NaN();
        if (r == 1) mix = kInf;
        if (r == 2) mix = -0.0f;
        if (r == 3) mix = 1.0f;
        if (r == 4) mix = 0x1p-30f;
        // Where one load is empty, mixes this near an end leave alpha at 0 but not the amount.
        if (r >= 5 && r < 9) mix = static_cast<float>(next() % 2000) / 1000000.0f;
        if (r >= 9 && r < 13) mix = 1.0f - static_cast<float>(next() % 2000) / 1000000.0f;
        // Past the ends a field may leave the lanes' range though both ends are inside it.
        if (r == 13) mix = -0.3f;
        if (r == 14) mix = 1.7f;
        if (r == 15) mix = 3.0e9f;
        if (r == 16) mix = -0x1p-30f;
        alongAcross[2 * static_cast<size_t>(k)] = mix;
        alongAcross[2 * static_cast<size_t>(k) + 1] = across;
      }
      ASSERT_TRUE(RunEqualsEachCellsOwnSample(tool, alongAcross, widths))
          << "lanes " << static_cast<int32_t>(lanes) << ", round " << round;
    }
    const RunBlendLanes used = headsampling::SetRunBlendLanes(old);
    // Never wider than the processor allows.
    EXPECT_LE(static_cast<int32_t>(used), static_cast<int32_t>(widest));
  }
}

// A run's groups of four at the edges of the lanes' range, in every way of blending, against each
// cell's own SamplePaintLoad: fields a little below 0 (which truncate to 0 in the lanes but round
// to -1, a byte of 255, cell by cell), at -0 and 0, and damaged words at and past the top of the
// range. Each row has one group at an edge and one well inside.
TEST(HeadSampling, GroupedRunBlendsAtTheEdgesOfTheirRange) {
  using headsampling::RunBlendLanes;
  const PaintLoadEntry kEmpty{};
  // Alpha, amount, value and metallic alike, so a mix takes all four below 0 together: a field
  // far below 0 would leave the range at the top as a word.
  const PaintLoadEntry kPaint{200u << 24 | 0x102030u, 200, 0, 200, 200};
  auto damaged = [](uint32_t word) { return PaintLoadEntry{0xFF405060u, 500, 0, word, word}; };
  struct Case {
    const char* what;
    PaintLoadEntry now, before;
    float mixes[8];
  };
  const Case cases[] = {
      {"the current load alone, a field near -1",
       kPaint,
       kEmpty,
       {0.5f, -0.005f, 0.25f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"the current load alone, a field near -0.6",
       kPaint,
       kEmpty,
       {0.5f, 0.25f, -0.003f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"the current load alone, a field near -0.4",
       kPaint,
       kEmpty,
       {0.5f, 0.25f, 0.75f, -0.002f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"the previous load alone, a field near -1",
       kEmpty,
       kPaint,
       {1.005f, 0.5f, 0.25f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"fields at -0 and 0", kPaint, kEmpty, {-0.0f, 0.0f, -0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f}},
      {"words just below the top",
       damaged(0x7FFFFFFEu),
       damaged(0x7FFFFFFEu),
       {0.5f, 0.25f, 0.75f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"words at the top",
       damaged(0x7FFFFFFFu),
       damaged(0x7FFFFFFFu),
       {0.5f, 0.25f, 0.75f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"words past the top",
       damaged(0x80000000u),
       damaged(0x80000000u),
       {0.5f, 0.25f, 0.75f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
      {"words at their end",
       damaged(0xFFFFFFFFu),
       damaged(0xFFFFFFFFu),
       {0.5f, 0.25f, 0.75f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f}},
  };
  for (const RunBlendLanes lanes :
       {RunBlendLanes::kCells, RunBlendLanes::kPairs, RunBlendLanes::kWide}) {
    const RunBlendLanes old = headsampling::SetRunBlendLanes(lanes);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "lanes " << static_cast<int32_t>(lanes) << ", " << c.what);
      CBenchTool tool;
      LoadEveryRow(tool, c.now, c.before);
      // A narrow head: the run's cells share one averaged window. A run of one group and one
      // of two, which the lanes take in different ways.
      const float width = 40.0f, across = 0.5f;
      for (const int32_t count : {4, 8}) {
        std::vector<float> alongAcross(2 * static_cast<size_t>(count));
        std::vector<float> widths(static_cast<size_t>(count), width);
        for (int32_t k = 0; k < count; ++k) {
          alongAcross[2 * static_cast<size_t>(k)] = c.mixes[k];
          alongAcross[2 * static_cast<size_t>(k) + 1] = across;
        }
        EXPECT_TRUE(RunEqualsEachCellsOwnSample(tool, alongAcross, widths));
      }
    }
    headsampling::SetRunBlendLanes(old);
  }
}

// Groups whose mixes all lie in [0, 1] skip the look at their fields where the blend is in range
// at both ends of [0, 1]. Blends in range at one end only, damaged words past the top towards the
// other, must still be looked at: against each cell's own SamplePaintLoad, in every way of
// blending, with groups near each end. So must mixes past the ends of a blend that is in range
// over [0, 1] only.
TEST(HeadSampling, GroupedRunBlendsInRangeAtOneEndOfTheMixes) {
  using headsampling::RunBlendLanes;
  auto entry = [](uint32_t alpha, uint32_t word) {
    return PaintLoadEntry{alpha << 24 | 0x405060u, 500, 0, word, word};
  };
  struct Case {
    const char* what;
    PaintLoadEntry now, before;
    float mixes[12];
  };
  const float kNearBoth[12] = {0.0f,  0.01f, 0.02f, 0.03f, 0.5f,  0.45f,
                               0.55f, 0.6f,  0.97f, 0.98f, 0.99f, 1.0f};
  const Case cases[] = {
      {"the previous load's words past the top", entry(200, 100), entry(180, 0xFFFFFFFFu), {}},
      {"the current load's words past the top", entry(200, 0xFFFFFFFFu), entry(180, 100), {}},
      {"the current load alone, its words past the top", entry(200, 0xF0000000u), entry(0, 0), {}},
      {"the previous load alone, its words past the top", entry(0, 0), entry(200, 0xF0000000u), {}},
      {"words just below the top at both ends",
       entry(200, 0x7FFFFFFEu),
       entry(180, 0x7FFFFFFDu),
       {}},
      {"in range over [0, 1], past it beyond the ends",
       entry(200, 2000000000u),
       entry(180, 1000000000u),
       {1.7f, 1.5f, 1.2f, 1.1f, -0.3f, -0.5f, -0.7f, -0.2f, 2.0f, 0.5f, 0.25f, 0.75f}},
  };
  for (const RunBlendLanes lanes :
       {RunBlendLanes::kCells, RunBlendLanes::kPairs, RunBlendLanes::kWide}) {
    const RunBlendLanes old = headsampling::SetRunBlendLanes(lanes);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "lanes " << static_cast<int32_t>(lanes) << ", " << c.what);
      CBenchTool tool;
      LoadEveryRow(tool, c.now, c.before);
      const bool own = c.mixes[0] != 0.0f || c.mixes[1] != 0.0f;
      const float* mixes = own ? c.mixes : kNearBoth;
      std::vector<float> alongAcross(24);
      const std::vector<float> widths(12, 40.0f);
      for (size_t k = 0; k < 12; ++k) {
        alongAcross[2 * k] = mixes[k];
        alongAcross[2 * k + 1] = 0.5f;
      }
      EXPECT_TRUE(RunEqualsEachCellsOwnSample(tool, alongAcross, widths));
    }
    headsampling::SetRunBlendLanes(old);
  }
}

// A wide head's places interpolate: a run's cells at one place, four at a time in lanes where
// the place's colours share one alpha, against each cell's own SamplePaintLoad. Loads of one
// alpha (opaque, part, empty) and of mixed alphas, steps of value and metallic past the lanes'
// range in some rounds, and mixes at the ends, past them and not a number.
TEST(HeadSampling, GroupedPointBlendsEqualEachCellsOwnSample) {
  using headsampling::RunBlendLanes;
  const float kInf = std::numeric_limits<float>::infinity();
  tooltest::XorShift next{0x2545F491u};
  int32_t grouped = 0;  // cells whose place shares one alpha, so the lanes may take them
  for (const RunBlendLanes lanes :
       {RunBlendLanes::kCells, RunBlendLanes::kPairs, RunBlendLanes::kWide}) {
    const RunBlendLanes old = headsampling::SetRunBlendLanes(lanes);
    for (int32_t round = 0; round < 60; ++round) {
      CBenchTool tool;
      // 0: opaque, 1: one alpha, 2: empty, 3: mixed alphas.
      const int32_t kind = round % 4;
      const uint32_t shared = 1 + next() % 254;
      for (int32_t k = 0; k < 120; ++k) {
        tool.HeadProfile()[k][0] = static_cast<float>(next() % 1000) / 999.0f;
        auto alpha = [&]() -> uint32_t {
          if (kind == 0) return 255u;
          if (kind == 1) return shared;
          if (kind == 2) return 0u;
          return next() % 3 == 0 ? 255u : next() % 256;
        };
        for (PaintLoadEntry* e : {&tool.PaintLoad()[k], &tool.PreviousPaintLoad()[k]})
          *e = {alpha() << 24 | (next() & 0xFFFFFFu), static_cast<uint16_t>(next()), 0,
                next() % 256, next() % 256};
        if (round % 10 == 9 && k % 7 == 0) tool.PaintLoad()[k].metallic = 0xFFFFFF00u;
        if (round % 10 == 8 && k % 5 == 0) tool.PreviousPaintLoad()[k].value = 0x80000000u;
      }
      const int32_t count = 1 + static_cast<int32_t>(next() % 128);
      const float width = 120.0f + static_cast<float>(next() % 4800) / 10.0f;
      std::vector<float> alongAcross(2 * static_cast<size_t>(count));
      std::vector<float> widths(static_cast<size_t>(count), width);
      float across = static_cast<float>(next() % 1001) / 1000.0f;
      for (int32_t k = 0; k < count; ++k) {
        if (next() % 17 == 0) across = static_cast<float>(next() % 1001) / 1000.0f;
        const uint32_t r = next() % 40;
        float mix = static_cast<float>(next() % 100001) / 100000.0f;
        if (r == 0) mix = std::numeric_limits<float>::quiet_NaN();
        if (r == 1) mix = kInf;
        if (r == 2) mix = -kInf;
        if (r == 3) mix = -0.0f;
        if (r == 4) mix = 1.0f;
        if (r == 5) mix = -0.3f;
        if (r == 6) mix = 1.7f;
        if (r == 7) mix = 3.0e9f;
        // Halfway between two fractions: the rounding's direction shows.
        if (r == 8) mix = (static_cast<float>(next() % 255) + 0.5f) / 255.0f;
        alongAcross[2 * static_cast<size_t>(k)] = mix;
        alongAcross[2 * static_cast<size_t>(k) + 1] = across;
      }
      grouped += kind != 3 ? count : 0;
      DabRun run;
      run.count = count;
      run.alongAcross = alongAcross.data();
      run.width = widths.data();
      std::vector<PaintCell> got(static_cast<size_t>(count), {0xDEADBEEFu, 0xBEEF, 0xAD, 0xDE});
      std::vector<float> gotValues(static_cast<size_t>(count), -7.5f);
      tool.SampleRunLoads(run, got.data(), gotValues.data());
      for (int32_t k = 0; k < count; ++k) {
        SCOPED_TRACE(testing::Message() << "lanes " << static_cast<int32_t>(lanes) << ", round "
                                        << round << ", cell " << k);
        PaintCell want{};
        float wantValue = 0.0f;
        tool.SamplePaintLoad(&want, &wantValue, alongAcross[2 * static_cast<size_t>(k)],
                             alongAcross[2 * static_cast<size_t>(k) + 1], width);
        ASSERT_EQ(PaintCellBits(got[static_cast<size_t>(k)]), PaintCellBits(want));
        ASSERT_EQ(std::memcmp(&gotValues[static_cast<size_t>(k)], &wantValue, sizeof wantValue), 0);
      }
    }
    headsampling::SetRunBlendLanes(old);
  }
  EXPECT_GT(grouped, 1000);
}

// A wide head over paint it has already taken up: where the previous load matches the current
// one at a place, a row's cells mostly round to one cell and are filled as one. Rows of mixes in
// any order (ends, halves between fractions, -0, not a number, past the ends), loads that match
// everywhere, at some places only, or differ by a unit in one field, against each cell's own
// SamplePaintLoad in every way of blending.
TEST(HeadSampling, SteadyPointRunsEqualEachCellsOwnSample) {
  using headsampling::RunBlendLanes;
  tooltest::XorShift next{0x6C078965u};
  int32_t uniformRows = 0, mixedRows = 0;
  for (const RunBlendLanes lanes :
       {RunBlendLanes::kCells, RunBlendLanes::kPairs, RunBlendLanes::kWide}) {
    const RunBlendLanes old = headsampling::SetRunBlendLanes(lanes);
    for (int32_t round = 0; round < 48; ++round) {
      CBenchTool tool;
      const uint32_t alpha = round % 3 == 0 ? 255u : (round % 3 == 1 ? 1 + next() % 254 : 0u);
      for (int32_t k = 0; k < 120; ++k) {
        tool.HeadProfile()[k][0] = static_cast<float>(next() % 1000) / 999.0f;
        PaintLoadEntry e = {alpha << 24 | (next() & 0xFFFFFFu), static_cast<uint16_t>(next()), 0,
                            next() % 256, next() % 256};
        tool.PaintLoad()[k] = e;
        // 0: the same load; 1: a unit apart in one field; 2: some places only.
        const int32_t kind = round / 3 % 3;
        if (kind == 1) {
          switch (next() % 5) {
            case 0:
              e.colour ^= 1u << (8 * (next() % 3));
              break;
            case 1:
              e.amount = static_cast<uint16_t>(e.amount ^ 1u);
              break;
            case 2:
              e.value ^= 2u;
              break;
            case 3:
              e.metallic ^= 1u;
              break;
            default:
              break;
          }
        }
        if (kind == 2 && next() % 3 == 0) e.colour ^= next() & 0xFFFFFFu;
        tool.PreviousPaintLoad()[k] = e;
      }
      const int32_t count = 8 + static_cast<int32_t>(next() % 120);
      const float width = 120.0f + static_cast<float>(next() % 4800) / 10.0f;
      std::vector<float> alongAcross(2 * static_cast<size_t>(count));
      std::vector<float> widths(static_cast<size_t>(count), width);
      const float across = static_cast<float>(next() % 1001) / 1000.0f;
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t r = next() % 64;
        float mix = static_cast<float>(next() % 100001) / 100000.0f;
        if (r == 0 && round % 4 == 3) mix = std::numeric_limits<float>::quiet_NaN();
        if (r == 1) mix = -0.0f;
        if (r == 2) mix = 1.0f;
        if (r == 3) mix = -0.3f;
        if (r == 4) mix = 1.7f;
        if (r == 5) mix = (static_cast<float>(next() % 255) + 0.5f) / 255.0f;
        alongAcross[2 * static_cast<size_t>(k)] = mix;
        alongAcross[2 * static_cast<size_t>(k) + 1] = across;
      }
      DabRun run;
      run.count = count;
      run.alongAcross = alongAcross.data();
      run.width = widths.data();
      std::vector<PaintCell> got(static_cast<size_t>(count), {0xDEADBEEFu, 0xBEEF, 0xAD, 0xDE});
      std::vector<float> gotValues(static_cast<size_t>(count), -7.5f);
      tool.SampleRunLoads(run, got.data(), gotValues.data());
      bool uniform = true;
      for (int32_t k = 0; k < count; ++k) {
        SCOPED_TRACE(testing::Message() << "lanes " << static_cast<int32_t>(lanes) << ", round "
                                        << round << ", cell " << k);
        PaintCell want{};
        float wantValue = 0.0f;
        tool.SamplePaintLoad(&want, &wantValue, alongAcross[2 * static_cast<size_t>(k)], across,
                             width);
        ASSERT_EQ(PaintCellBits(got[static_cast<size_t>(k)]), PaintCellBits(want));
        ASSERT_EQ(std::memcmp(&gotValues[static_cast<size_t>(k)], &wantValue, sizeof wantValue), 0);
        uniform = uniform && PaintCellBits(want) == PaintCellBits(got[0]);
      }
      ++(uniform ? uniformRows : mixedRows);
    }
    headsampling::SetRunBlendLanes(old);
  }
  // Both kinds of row came up, so both ways through were taken.
  EXPECT_GT(uniformRows, 30);
  EXPECT_GT(mixedRows, 30);
}

}  // namespace oil47test

namespace wholesumstest {

// The AVX2 window sums with whole entries added in 32-bit lanes against the same sums added
// entry by entry in doubles, bit for bit: random loads with amounts up to 65535 at full alpha
// (sums past 2^30), words up to and past 2^24, long and short windows whose border shares are
// coarse (a few bits, as on a head's usual places), fine (24 bits) or slivers (bits down to
// 2^-64), where the order of the sums would show in their last bits, and 0, 1, negative and
// past 1.
TEST(HeadSampling, WholeEntrySumsEqualEntryByEntrySums) {
  static float profile[120][2];
  static PaintLoadEntry load[120], previous[120];
  double probe[16];
  float probeSum = 0.0f;
  if (!headsampling::WideWindowSums(profile, load, previous, {0, 5, 0.5f, 0.5f}, probe, &probeSum))
    GTEST_SKIP() << "no 256-bit lanes";
  tooltest::XorShift next{0x6A09E667u};
  auto share = [&] {
    const uint32_t r = next() % 12;
    if (r < 3) return static_cast<float>(next() % 257) / 256.0f;   // coarse
    if (r < 6) return static_cast<float>(next() >> 8) * 0x1p-24f;  // fine
    if (r < 8) return static_cast<float>(next() >> 8) * 0x1p-40f;  // a sliver, finer still
    const float edges[] = {0.0f, 1.0f, -0.25f, 1.5f};
    return edges[r - 8];
  };
  enum Words { kSmall, kNearTop, kPastTop };
  const bool old = headsampling::SetWholeEntrySums(true);
  for (int32_t round = 0; round < 90; ++round) {
    const Words words = static_cast<Words>(round % 3);
    for (int32_t k = 0; k < 120; ++k) {
      profile[k][0] = static_cast<float>(next() % 1000) / 999.0f;
      auto entry = [&] {
        const uint32_t r = next() % 6;
        const uint32_t alpha = r == 0 ? 0u : (r < 4 ? 255u : next() % 256);
        auto word = [&] {
          if (words == kNearTop) return (1u << 24) - 1u - next() % 4;
          return next() % 256;
        };
        const uint32_t colour = alpha << 24 | (next() & 0xFFFFFFu);
        const uint32_t amount = next() % 2 == 0 ? 65535u : next() % 65536;
        return PaintLoadEntry{colour, static_cast<uint16_t>(amount), 0, word(), word()};
      };
      load[k] = entry();
      previous[k] = entry();
    }
    if (words == kPastTop) {
      // Words at 2^24 and damaged ones near 2^32 here and there, which would wrap the 32-bit
      // sums: windows over them add entry by entry.
      for (int32_t i = 0; i < 6; ++i) {
        const int32_t at = static_cast<int32_t>(next() % 120);
        (next() % 2 == 0 ? load[at].value : previous[at].metallic) =
            i % 2 == 0 ? 1u << 24 : 0xFFFFFF00u - next() % 256;
      }
    }
    for (int32_t sample = 0; sample < 300; ++sample) {
      const int32_t first = static_cast<int32_t>(next() % (next() % 2 == 0 ? 8 : 120));
      const int32_t span = static_cast<int32_t>(next() % (next() % 2 == 0 ? 121 : 10));
      const headsampling::WindowShares window{first, std::min(first + span, 119), share(), share()};
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ", window " << window.first << ".." << window.last
                   << " at " << window.firstShare << ", " << window.lastShare);
      double whole[16], single[16];
      float wholeSum = 0.0f, singleSum = 0.0f;
      headsampling::SetWholeEntrySums(true);
      ASSERT_TRUE(headsampling::WideWindowSums(profile, load, previous, window, whole, &wholeSum));
      headsampling::SetWholeEntrySums(false);
      ASSERT_TRUE(
          headsampling::WideWindowSums(profile, load, previous, window, single, &singleSum));
      for (int32_t i = 0; i < 16; ++i)
        ASSERT_EQ(std::memcmp(&whole[i], &single[i], sizeof(double)), 0)
            << "sum " << i << ": " << whole[i] << " against " << single[i];
      ASSERT_EQ(std::memcmp(&wholeSum, &singleSum, sizeof(float)), 0);
    }
  }
  headsampling::SetWholeEntrySums(old);
}

}  // namespace wholesumstest
