// The watercolour's pickup walked with the deposit against the pickup over the whole run first
// and the deposit after it: the run kernel on random cells, and whole dabs on a layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ToolStrokeScripts.h"
#include "WaterColourProbe.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterColourMix.h"
#include "engine/tools/brushes/WaterColourWide.h"

namespace picklaytest {

struct RealBlendingScope {
  explicit RealBlendingScope(uint32_t on) : saved(GetRealBlending()) { SetRealBlending(on); }
  ~RealBlendingScope() { SetRealBlending(saved); }
  uint32_t saved;
};

}  // namespace picklaytest

// Random canvas and head cells (clear, faint and opaque, wet and dry, heads already picked
// into), masks at 0, full and around half the reach, grain about its range, distances from the
// middle to past the radius, runs with and without a tail past a multiple of eight, plain and
// flat, and a second walk over the first's cells: the same head, canvas and laid ends as the
// pickup run followed by the deposit run, and the cells past the run untouched.
TEST(WaterColourPickLay, RunMatchesThePickupThenTheDeposit) {
  if (!waterwide::Available()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  const struct {
    float ar, tw;
    int32_t u0, metal;
    bool flat, grain;
    int32_t g0, gR;
    float radius, dy;
  } cases[] = {
      {20.0f / 65535.0f, 10.0f / 255.0f, 65536, 0, false, false, 0, 0, 16.0f, 0.0f},
      {180.0f / 65535.0f, 0.0f, 64536, 255, false, true, 100, 20000, 33.0f, 20.0f},
      {100.0f / 65535.0f, 5.0f / 255.0f, 40000, 128, false, true, -5000, 60000, 24.0f, 3.5f},
      {60.0f / 65535.0f, 1.0f, 65536, 200, false, true, 0, 1, 39.0f, 38.5f},
      {0.0f, 0.5f, 1, 77, false, false, 0, 0, 12.0f, 1.0f},
      {40.0f / 65535.0f, 2.0f / 255.0f, 0, 255, true, false, 0, 0, 20.0f, 6.0f},
      {3.0f / 65535.0f, 0.25f, 65536, 9, true, false, 0, 0, 8.0f, 0.0f},
  };
  uint64_t seed = 17;
  auto randomCell = [&](int32_t k) { return watertest::RandomLaneCell(&seed, k); };
  for (const auto& c : cases)
    for (const int32_t count : {61, 16, 5})
      for (int32_t round = 0; round < 8; ++round) {
        // Eight cells past the run, which neither form may touch.
        const auto n = static_cast<size_t>(count) + 8;
        std::vector<PaintCell> canvas(n), head(n);
        std::vector<uint16_t> mask(n);
        std::vector<int32_t> grain(n);
        std::vector<float> dx2(n);
        for (int32_t k = 0; k < count + 8; ++k) {
          const auto at = static_cast<size_t>(k);
          canvas[at] = randomCell(k + round);
          PaintCell h = randomCell(k + 3 * round + 1);
          h.surface = static_cast<uint8_t>(k % 6 == 5 ? 1u : 0u);
          head[at] = h;
          const uint32_t r = watertest::NextRandom(&seed);
          mask[at] = static_cast<uint16_t>(k % 5 == 0   ? 0u
                                           : k % 5 == 1 ? 65535u
                                           : k % 5 == 2 ? 32768u + (r & 3u)
                                                        : r >> 16);
          grain[at] = c.g0 + static_cast<int32_t>(r % 70000u) - 5000;
          const float dx = c.radius * 1.2f * (static_cast<float>(k) / count - 0.5f) * 2.0f;
          dx2[at] = dx * dx;
        }
        const watermix::Tint tint(0xFF000000u | watertest::NextRandom(&seed), c.tw);
        const waterwide::PickShared pick{tint.target, tint.w256, tint.whole, c.flat,
                                         c.ar,        c.u0,      c.metal};
        const float r2 = c.radius * c.radius;
        const waterwide::DepositShared lay{c.dy * c.dy, c.radius, r2 / 4.0f, 0.35f, 0.5f,
                                           c.u0,        c.flat,   c.grain,   c.g0,  c.gR};
        std::vector<PaintCell> ourHead = head, ourCanvas = canvas;
        std::vector<PaintCell> theirHead = head, theirCanvas = canvas;
        for (int32_t pass = 0; pass < 2; ++pass) {
          int32_t lo = 0, hi = -1, theirLo = 0, theirHi = -1;
          waterwide::PickUpAndDepositRun(ourHead.data(), ourCanvas.data(), mask.data(),
                                         grain.data(), dx2.data(), count, pick, lay, &lo, &hi);
          waterwide::PickUpRun(theirHead.data(), theirCanvas.data(), mask.data(), count, pick);
          waterwide::DepositRun(theirCanvas.data(), theirHead.data(), mask.data(), grain.data(),
                                dx2.data(), count, lay, &theirLo, &theirHi);
          for (int32_t k = 0; k < count + 8; ++k) {
            const auto at = static_cast<size_t>(k);
            ASSERT_EQ(ourHead[at], theirHead[at])
                << "head cell " << k << " of " << count << " pass " << pass << " round " << round
                << " flat " << c.flat << " u0 " << c.u0;
            ASSERT_EQ(ourCanvas[at], theirCanvas[at])
                << "canvas cell " << k << " of " << count << " pass " << pass << " round " << round
                << " flat " << c.flat << " u0 " << c.u0;
          }
          EXPECT_EQ(hi, theirHi) << "pass " << pass << " round " << round;
          if (theirHi >= 0) {
            EXPECT_EQ(lo, theirLo) << "pass " << pass << " round " << round;
          }
        }
      }
}

// Strokes of one-to-one heads (and a scaled one, which keeps its own passes) across wet and dry
// patches, clear and single-unit paint and tile edges, over grain: the same layer whether the
// pickup walks with the deposit or over every band first, inline and in bands on three workers,
// in plain and flat mode, at full pickup, none and the default, and with real blending, where
// each band picks on its own before it lays.
TEST(WaterColourPickLay, PickingWithTheDepositKeepsTheDabs) {
  const struct {
    float setting;
    bool pooled, flat, real;
  } cases[] = {
      {27.0f / 117.0f, false, false, false}, {27.0f / 117.0f, true, false, false},
      {27.0f / 117.0f, false, true, false},  {27.0f / 117.0f, true, true, false},
      {9.0f / 117.0f, false, false, false},  {72.0f / 117.0f, false, false, false},
      {27.0f / 117.0f, false, false, true},  {27.0f / 117.0f, true, false, true},
  };
  for (const auto& c : cases)
    for (const float resist : {0.0f, 0.5f, 1.0f}) {
      uint64_t hashes[2] = {};
      for (const bool together : {true, false}) {
        picklaytest::RealBlendingScope blending(c.real ? 1u : 0u);
        toolbench::ThreadingScope threads(c.pooled, c.pooled ? 3 : 1);
        tooltest::ToolFakes fakes;
        toolbench::ToolBench bench(300, 200);
        bench.SetGrain(64, 7, 200);
        watertest::PaintPatchyLayer(bench, 100, 300, 200, 3, 5, true);
        watertest::WaterColourProbe tool;
        tool.FixSize(c.setting);
        (void)tool.SetProperty(kPropFlatWash, c.flat ? 1.0f : 0.0f);
        (void)tool.SetProperty(kPropPickupResist, resist);
        if (c.pooled) tool.PoolEveryDab();
        if (!together) tool.PickBeforeDeposit();
        // Steps of a fraction of a cell and of many, so the kept mask is taken and remade.
        ASSERT_EQ(tool.LayStroke(bench, 14, 96.7f, 5.2f, 14.37f, 13.9f), kStatusHandled);
        hashes[together ? 0 : 1] = bench.Hash();
      }
      EXPECT_EQ(hashes[0], hashes[1])
          << "size setting " << c.setting << " pooled " << c.pooled << " flat " << c.flat
          << " real " << c.real << " resist " << resist;
    }
}

// Head rectangles from one cell to the whole head, of every width and height parity and below
// three lines either way, random cells with runs of the byte extremes, with the 256-bit lanes
// and without: the head blurred rows and columns together is the head blurred by the row pass
// and then the column pass.
TEST(WaterColourPickLay, HeadBlurTogetherMatchesTheTwoPasses) {
  const IRect heads[] = {{10, 10, 11, 11}, {10, 10, 12, 17}, {10, 10, 17, 12}, {10, 10, 13, 13},
                         {10, 10, 14, 15}, {34, 34, 46, 46}, {1, 1, 80, 80},   {0, 0, 80, 80},
                         {5, 7, 74, 72},   {0, 3, 3, 80}};
  for (const IRect& head : heads)
    for (const bool wide : {true, false}) {
      watertest::WaterColourProbe together, passes;
      if (!wide) {
        together.NarrowLanesOnly();
        passes.NarrowLanesOnly();
      }
      uint64_t seed = 29u + static_cast<uint64_t>(head.right * 7 + head.bottom);
      for (int32_t y = 0; y < kWaterHeadSide; ++y)
        for (int32_t x = 0; x < kWaterHeadSide; ++x) {
          const uint32_t r = watertest::NextRandom(&seed), s = watertest::NextRandom(&seed);
          PaintCell cell{r, static_cast<uint16_t>(s), static_cast<uint8_t>(s >> 16),
                         static_cast<uint8_t>(s >> 24)};
          if ((x + 3 * y) % 7 == 0) cell = PaintCell{0xFFFFFFFFu, 0xFFFF, 0xFF, 0xFF};
          if ((2 * x + y) % 11 == 0) cell = PaintCell{};
          together.HeadCell(x, y) = passes.HeadCell(x, y) = cell;
        }
      ASSERT_EQ(together.BlurHead(head), kStatusOk);
      ASSERT_EQ(passes.BlurHeadRows(head, 0, head.bottom - head.top), kStatusOk);
      ASSERT_EQ(passes.BlurHeadColumns(head, 0, head.right - head.left), kStatusOk);
      for (int32_t y = 0; y < kWaterHeadSide; ++y)
        for (int32_t x = 0; x < kWaterHeadSide; ++x)
          ASSERT_EQ(together.HeadCell(x, y), passes.HeadCell(x, y))
              << "wide " << wide << " head " << head.left << "," << head.top << " " << head.right
              << "," << head.bottom << " at " << x << "," << y;
    }
}
