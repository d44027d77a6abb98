#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ToolBench.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/dabs/GrainMemo.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace {

using toolbench::CBenchTool;
using toolbench::ThreadingScope;
using toolbench::ToolBench;

// A grain of w x h random texels and a stroke target reading it.
class MemoGrain {
 public:
  MemoGrain(int32_t w, int32_t h, uint32_t seed) {
    (void)image_.Resize(w, h);  // checked through the navigator by the tests
    nav_ = std::make_unique<CImNav8>(&image_);
    Scramble(seed);
    target.paper = nav_.get();
  }
  bool Ready() const { return nav_->IsLocked(); }
  // New texels in the same image.
  void Scramble(uint32_t seed) {
    uint32_t r = seed * 2654435761u + 1u;
    for (int32_t y = 0; y < nav_->GetHeight(); ++y)
      for (int32_t x = 0; x < nav_->GetWidth(); ++x) {
        r = r * 1664525u + 1013904223u;
        nav_->Row(y)[x] = static_cast<uint8_t>(r >> 24);
      }
  }
  StrokeTarget target;

 private:
  CImage8 image_;
  std::unique_ptr<CImNav8> nav_;
};

int32_t SampledAt(const GrainSampler& s, int32_t x, int32_t y) {
  return s.Value(s.PhaseU(x), s.PhaseV(y));
}

struct MemoCase {
  const char* name;
  int32_t grainW, grainH;
  int32_t inverseScale, strength, shift;
  int32_t offsetX, offsetY;
  int32_t canvasW, canvasH;
};

// Cells at random over a wide area, so slots are taken over again and again, with the cells
// either side of block edges and a cell revisited after its slot went to another block.
std::vector<std::pair<int32_t, int32_t>> MemoCells() {
  std::vector<std::pair<int32_t, int32_t>> cells = {{0, 0},   {127, 7},  {128, 7},  {127, 8},
                                                    {128, 8}, {255, 15}, {256, 16}, {5, 3},
                                                    {5, 131}, {5, 3}};
  uint32_t r = 0x9E3779B9u;
  for (int32_t i = 0; i < 3000; ++i) {
    r = r * 1664525u + 1013904223u;
    const int32_t x = static_cast<int32_t>((r >> 8) % 2500u);
    r = r * 1664525u + 1013904223u;
    const int32_t y = static_cast<int32_t>((r >> 8) % 2500u);
    cells.emplace_back(x, y);
  }
  return cells;
}

// Every cell the memo hands out holds the sampler's own value: texel-a-cell grains on and off
// the texel rows, fractional and coarse steps, strengths of both signs and past the lanes'
// 16 bits, moved by the paper offset, with and without the shift.
TEST(GrainMemo, CellsHoldTheSamplersValues) {
  const MemoCase cases[] = {
      {"texel a cell", 256, 256, 65536, 256, 1, 0, 0, 1024, 1024},
      {"texel a cell, offset", 64, 48, 65536, 384, 1, 3, -7, 1001, 777},
      {"fractional step", 64, 64, 40000, 256, 1, 0, 0, 300, 200},
      {"coarse step, dark made light", 50, 70, 3 * 65536 + 5, -300, 1, 11, 2, 640, 480},
      {"strength past 16 bits, no shift", 32, 32, 65536, 40000, 0, 0, 0, 256, 256},
      {"a step past the period", 16, 16, (1 << 22) + 12345, 512, 1, -5, 9, 4000, 3000},
  };
  const auto cells = MemoCells();
  for (const MemoCase& c : cases) {
    MemoGrain grain(c.grainW, c.grainH, 5);
    ASSERT_TRUE(grain.Ready()) << c.name;
    grain.target.inversePaperScale = c.inverseScale;
    grain.target.paperStrength = c.strength;
    grain.target.paperOffsetX = c.offsetX;
    grain.target.paperOffsetY = c.offsetY;
    GrainSampler sampler;
    ASSERT_TRUE(sampler.Init(grain.target, c.canvasW, c.canvasH, c.shift)) << c.name;
    GrainMemo memo;
    ASSERT_TRUE(memo.Bind(sampler, 1)) << c.name;
    for (const auto& [x, y] : cells) {
      const int32_t* row = memo.Row(x, y);
      ASSERT_NE(row, nullptr) << c.name;
      // The rest of the block row too, as the row walk reads a run.
      const int32_t last = std::min((x | (GrainMemo::kBlockWidth - 1)), x + 8);
      for (int32_t k = x; k <= last; ++k)
        ASSERT_EQ(row[k - x], SampledAt(sampler, k, y)) << c.name << " at " << k << "," << y;
    }
    // Runs across one and two block edges.
    for (const auto& [x, count] : {std::pair{120, 20}, std::pair{100, 200}, std::pair{0, 1}}) {
      std::vector<int32_t> out(static_cast<size_t>(count) + 3, -1);
      ASSERT_TRUE(memo.Copy(x, 9, count, out.data())) << c.name;
      for (int32_t k = 0; k < count; ++k)
        ASSERT_EQ(out[static_cast<size_t>(k)], SampledAt(sampler, x + k, 9))
            << c.name << " copy at " << x + k;
    }
  }
}

// Blocks filled for one grain are never read for another: a new stroke over texels changed
// in place, another strength, another paper offset, or a drop, each reads the grain afresh.
TEST(GrainMemo, ANewStrokeOrGrainIsSampledAfresh) {
  MemoGrain grain(64, 64, 1);
  ASSERT_TRUE(grain.Ready());
  grain.target.paperStrength = 256;
  GrainMemo memo;
  auto holds = [&](const GrainSampler& s, const char* what) {
    for (const auto& [x, y] : {std::pair{3, 4}, std::pair{130, 9}, std::pair{64, 63}})
      ASSERT_EQ(memo.Row(x, y)[0], SampledAt(s, x, y)) << what << " at " << x << "," << y;
  };
  GrainSampler first;
  ASSERT_TRUE(first.Init(grain.target, 300, 200, 1));
  ASSERT_TRUE(memo.Bind(first, 7));
  holds(first, "first stroke");

  grain.Scramble(2);
  GrainSampler same;
  ASSERT_TRUE(same.Init(grain.target, 300, 200, 1));
  ASSERT_TRUE(memo.Bind(same, 8));
  holds(same, "next stroke over new texels");

  grain.Scramble(3);
  memo.Drop();
  ASSERT_TRUE(memo.Bind(same, 8));
  holds(same, "after a drop");

  grain.target.paperStrength = -512;
  GrainSampler stronger;
  ASSERT_TRUE(stronger.Init(grain.target, 300, 200, 1));
  ASSERT_TRUE(memo.Bind(stronger, 8));
  holds(stronger, "another strength");

  grain.target.paperOffsetX = 17;
  GrainSampler moved;
  ASSERT_TRUE(moved.Init(grain.target, 300, 200, 1));
  ASSERT_TRUE(memo.Bind(moved, 8));
  holds(moved, "another offset");
}

TEST(GrainMemo, CellsLeftOrAboveTheCanvasAndNoRoomAreRefused) {
  MemoGrain grain(16, 16, 4);
  ASSERT_TRUE(grain.Ready());
  grain.target.paperStrength = 256;
  GrainSampler sampler;
  ASSERT_TRUE(sampler.Init(grain.target, 64, 64, 1));
  {
    ScopedAllocFailure noRoom(1, true);
    GrainMemo memo;
    EXPECT_FALSE(memo.Bind(sampler, 1));
  }
  GrainMemo memo;
  ASSERT_TRUE(memo.Bind(sampler, 1));
  EXPECT_EQ(memo.Row(-1, 0), nullptr);
  EXPECT_EQ(memo.Row(0, -1), nullptr);
  int32_t out[8] = {};
  EXPECT_FALSE(memo.Copy(-3, 2, 5, out));
}

// A stroke that starts over texels changed in place since the last one hands its dabs the new
// grain, as a tool that never painted would.
TEST(GrainMemo, AToolsNextStrokeReadsTexelsChangedInPlace) {
  ThreadingScope inlineOnly(false, 1);
  ToolBench bench(64, 64);
  bench.SetGrain(64, 5, 256);
  CBenchTool tool;
  bench.Attach(tool);
  const FPoint p1{10, 10}, p2{30, 10}, e1{10, 16}, e2{30, 16};
  ASSERT_EQ(bench.LayQuad(tool, p1, p2, e1, e2), kStatusOk);
  {
    CImNav8 nav(&bench.Grain());
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x)
        nav.Row(y)[x] = static_cast<uint8_t>(255 - nav.Row(y)[x]);
  }
  tool.dabs.clear();
  tool.PreviousState().grainRange[0] = tool.PreviousState().grainRange[1] = -1;  // pen down
  ASSERT_EQ(bench.LayQuad(tool, p1, p2, e1, e2), kStatusOk);
  ASSERT_FALSE(tool.dabs.empty());
  CImNav8 nav(&bench.Grain());
  for (const auto& d : tool.dabs)
    ASSERT_EQ(d.grain, nav.Row(d.y & 63)[d.x & 63]) << "at " << d.x << "," << d.y;
}

}  // namespace
