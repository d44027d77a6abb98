// The watercolour's deposit reading its grain from the stroke's memo, which the probe filled,
// against the deposit sampling the grain image itself: whole strokes on a wet layer.
#include <gtest/gtest.h>

#include <cstdint>

#include "ToolStrokeScripts.h"
#include "WaterColourProbe.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"

// Strokes across the memo's block edges (every 128 columns and 8 rows), off the canvas's left
// and top, small and large dabs (the largest too tall for the memo), a grain of a texel a cell
// and a scaled one, strengths either way, flat, on this thread and on the pool, and a second
// stroke over another grain: the same cells as the deposit that samples the image.
TEST(WaterColourGrainMemo, DepositFromTheMemoKeepsTheDabs) {
  const struct {
    float setting;
    int32_t strength, inverseScale;
    float x, y, dx, dy;
    bool pooled, flat;
  } cases[] = {
      {61.0f / 117.0f, 200, 65536, 90.3f, 40.6f, 9.37f, 5.1f, false, false},
      {61.0f / 117.0f, -150, 65536, 230.5f, 70.2f, 7.1f, 3.3f, false, false},
      {61.0f / 117.0f, 200, 65536, 3.4f, 2.2f, -1.3f, 4.7f, false, false},
      {9.0f / 117.0f, 255, 65536, 120.1f, 10.9f, 1.7f, 2.9f, false, false},
      {27.0f / 117.0f, 90, 65536, 250.6f, 150.3f, 0.35f, 0.6f, false, false},
      {1.0f, 200, 65536, 180.2f, 120.7f, 6.2f, 2.5f, false, false},
      {61.0f / 117.0f, 200, 50000, 90.3f, 40.6f, 9.37f, 5.1f, false, false},
      {61.0f / 117.0f, 200, 65536, 90.3f, 40.6f, 9.37f, 5.1f, true, false},
      {61.0f / 117.0f, 200, 65536, 90.3f, 40.6f, 9.37f, 5.1f, false, true},
  };
  constexpr int32_t kWidth = 400, kHeight = 260;
  for (const auto& c : cases) {
    uint64_t hashes[2] = {};
    uint64_t blank = 0;
    for (const bool fromMemo : {true, false}) {
      toolbench::ThreadingScope threads(c.pooled, c.pooled ? 3 : 1);
      tooltest::ToolFakes fakes;
      toolbench::ToolBench bench(kWidth, kHeight);
      bench.SetGrain(64, 7, c.strength, c.inverseScale);
      // Random wet and dry paint over the whole layer, a few clear blocks.
      watertest::PaintPatchyLayer(bench, 0, kWidth, kHeight, 11, 6, false);
      blank = bench.Hash();
      watertest::WaterColourProbe tool;
      tool.FixSize(c.setting);
      (void)tool.SetProperty(kPropFlatWash, c.flat ? 1.0f : 0.0f);
      if (c.pooled) tool.PoolEveryDab();
      if (!fromMemo) tool.GrainFromImage();
      for (int32_t stroke = 0; stroke < 2; ++stroke) {
        if (stroke == 1) {
          (void)tool.SetStrokeCount(1);
          bench.SetGrain(48, 29, -c.strength, c.inverseScale);
        }
        for (int32_t k = 0; k < 16; ++k) {
          const auto f = static_cast<float>(k);
          tool.Place(c.x + c.dx * f + 11.0f * static_cast<float>(stroke),
                     c.y + c.dy * f + 17.0f * static_cast<float>(stroke), static_cast<uint32_t>(k));
          if (k == 0) tool.Refill(bench);
          ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
        }
      }
      hashes[fromMemo ? 0 : 1] = bench.Hash();
    }
    EXPECT_NE(hashes[1], blank) << "setting " << c.setting << ": the strokes laid nothing";
    EXPECT_EQ(hashes[0], hashes[1])
        << "setting " << c.setting << " strength " << c.strength << " scale " << c.inverseScale
        << " at " << c.x << ", " << c.y << " pooled " << c.pooled << " flat " << c.flat;
  }
}
