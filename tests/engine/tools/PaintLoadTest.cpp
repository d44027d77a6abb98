#include <gtest/gtest.h>

#include <iterator>

#include "ToolBench.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintCellArithmetic.h"

namespace {

using toolbench::CBenchTool;
using toolbench::ToolBench;

void ClearLoad(PaintLoadEntry* load) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) load[k] = {};
}

TEST(PaintLoad, ResetFillsTheCurrentColourOnly) {
  ToolBench bench(16, 16);
  tooltest::CFakeEngineHost& engine = bench.Fakes().engine;
  CBenchTool tool;
  tool.PreviousPaintLoad()[3] = {0xFF010203u, 9, 9, 9, 9};
  engine.colour = {1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  tool.ResetPaintLoad();
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const PaintLoadEntry& e = tool.PaintLoad()[k];
    ASSERT_EQ(e.colour, 0xFFFF8000u) << k;
    ASSERT_EQ(e.amount, 5u);
    ASSERT_EQ(e.reserve + e.value + e.metallic, 0u);
  }
  EXPECT_EQ(tool.PreviousPaintLoad()[3].colour, 0xFF010203u) << "the previous load is left";
  engine.colour.alpha = 0.0f;
  tool.ResetPaintLoad();
  EXPECT_EQ(tool.PaintLoad()[60].colour >> 24, 0u) << "a transparent colour holds no paint";
  EXPECT_EQ(tool.PaintLoad()[60].amount, 5u);
}

TEST(PaintLoad, OnePaintedEntryRunsToItsNeighbours) {
  for (const int32_t k : {0, 60, 119}) {
    CBenchTool tool;
    PaintLoadEntry* load = tool.PaintLoad();
    ClearLoad(load);
    load[k] = {0xFF40C020u, 77, 100, 50, 80};
    tool.UpdatePaintLoad();
    // The end entries are their own outer neighbour, so they keep three quarters.
    const bool end = k == 0 || k == 119;
    EXPECT_EQ(load[k].colour, end ? 0xBF40C020u : 0x7F40C020u) << k << ": the same colour";
    EXPECT_EQ(load[k].amount, 77u) << "amounts never move";
    EXPECT_EQ(load[k].reserve, 100u) << "alone it keeps its own";
    for (const int32_t n : {k - 1, k + 1}) {
      if (n < 0 || n >= kPaintLoadEntries) continue;
      EXPECT_EQ(load[n].colour, 0x3F40C020u) << k << " -> " << n << ": a quarter";
      EXPECT_EQ(load[n].reserve, 50u) << k << " -> " << n;
      EXPECT_EQ(load[n].value, 50u);
      EXPECT_EQ(load[n].metallic, 80u);
    }
    const int32_t far = k < 60 ? k + 2 : k - 2;
    EXPECT_EQ(load[far].colour, 0u) << "two away nothing arrives in one pass";
  }
}

TEST(PaintLoad, SmoothingWeighsPaintedNeighbours) {
  CBenchTool tool;
  PaintLoadEntry* load = tool.PaintLoad();
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) load[k] = {0xFF808080u, 5, 90, 90, 90};
  tool.UpdatePaintLoad();
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    ASSERT_EQ(load[k].colour, 0xFF808080u) << k << ": a uniform load stays";
    ASSERT_EQ(load[k].reserve, 90u) << k;
  }
  // A painted centre with one painted neighbour: (L + 2C) / 3; with both: (L + 2C + R) / 4.
  ClearLoad(load);
  load[10] = {0xFF000000u, 5, 30, 30, 30};
  load[11] = {0xFF000000u, 5, 90, 90, 90};
  load[12] = {0xFF000000u, 5, 60, 60, 60};
  tool.UpdatePaintLoad();
  EXPECT_EQ(load[10].reserve, (90u + 60u) / 3u);
  EXPECT_EQ(load[11].value, (30u + 180u + 60u) / 4u);
  EXPECT_EQ(load[12].metallic, (90u + 120u) / 3u);
  EXPECT_EQ(load[9].reserve, 15u) << "an empty entry beside paint takes half";
}

// The edge lies along row 20 from x = 10, one cell per entry.
void PlaceEdge(CBenchTool& tool, float x0, float y0, float x1, float y1) {
  tool.PlaceEdges({x0, y0}, {x1, y1}, {x0, y0}, {x1, y1});
}

TEST(PaintLoad, PickupSamplesTheCellUnderEveryEntry) {
  ToolBench bench(200, 64);
  CBenchTool tool;
  bench.Attach(tool);
  tool.pickup = 1;
  for (int32_t x = 0; x < 200; ++x)
    bench.PutCell(x, 20, {0xFF000000u | static_cast<uint32_t>(x), static_cast<uint16_t>(x), 0, 0});
  for (const uint32_t alternate : {0u, 1u}) {
    tool.SetAlternate(alternate);
    tool.exchanges.clear();
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) tool.PaintLoad()[k] = {0x11000000u, 1, 0, 0, 0};
    PlaceEdge(tool, 10.0f, 20.0f, 130.0f, 20.0f);
    tool.PickUpPaint(&bench.Target());
    ASSERT_EQ(tool.exchanges.size(), 120u);
    EXPECT_EQ(tool.PreviousPaintLoad()[5].colour, 0x11000000u) << "the load before the pickup";
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      const auto& e = tool.exchanges[static_cast<size_t>(k)];
      ASSERT_TRUE(e.sampled);
      EXPECT_EQ(e.cell.amount, 10 + k) << "entry " << e.index;
      EXPECT_EQ(e.index, alternate ? 119 - k : k) << "after a corner the load runs backwards";
    }
  }
}

TEST(PaintLoad, PickupHandsOverNothingWhereItCannotSample) {
  ToolBench bench(64, 64);
  bench.EnableMask();
  CBenchTool tool;
  bench.Attach(tool);
  tool.pickup = 1;
  bench.SetMask(5, 10, 0xFF00);  // either channel at 255 blocks
  bench.SetMask(5, 11, 0x00FF);
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    size_t calls, nulls;
  };
  const Case cases[] = {
      {"the last row counts as outside", 0.0f, 63.0f, 40.0f, 63.0f, 120, 120},
      {"the last column counts as outside", 63.0f, 0.0f, 63.0f, 40.0f, 120, 120},
      {"left of the canvas", -60.0f, 5.0f, 60.0f, 5.0f, 120, 60},
      // Points every 0.2 rows: only those on a blocked pixel's own row sample 255.
      {"masked pixels", 5.0f, 0.0f, 5.0f, 24.0f, 120, 2},
      {"an edge 1.001 long picks nothing up", 3.0f, 3.0f, 4.0f, 3.0f, 0, 0},
  };
  for (const Case& c : cases) {
    tool.exchanges.clear();
    PlaceEdge(tool, c.x0, c.y0, c.x1, c.y1);
    tool.PickUpPaint(&bench.Target());
    size_t nulls = 0;
    for (const auto& e : tool.exchanges) nulls += e.sampled ? 0 : 1;
    EXPECT_EQ(tool.exchanges.size(), c.calls) << c.what;
    EXPECT_EQ(nulls, c.nulls) << c.what;
  }
}

TEST(PaintLoad, ApplyDabSmoothsOnlyForToolsThatPickUp) {
  ToolBench bench(64, 64);
  CBenchTool tool;
  bench.Attach(tool);
  PlaceEdge(tool, 3.0f, 3.0f, 4.0f, 3.0f);  // too short to pick up
  for (const uint32_t pickup : {0u, 1u}) {
    tool.pickup = pickup;
    ClearLoad(tool.PaintLoad());
    tool.PaintLoad()[50] = {0xFF0000FFu, 5, 0, 0, 0};
    tool.exchanges.clear();
    tool.ApplyDab(&bench.Target());
    EXPECT_TRUE(tool.exchanges.empty());
    EXPECT_EQ(tool.PaintLoad()[50].colour >> 24, pickup ? 127u : 255u) << "pickup " << pickup;
  }
}

}  // namespace

namespace oil47test {

using toolbench::CBenchTool;
using toolbench::ToolBench;

// Every place samples the 2 x 2 cells under it as four separate reads would: blocks of one
// alpha and of mixed alphas, inside a tile, across a tile's right and bottom edges and its corner,
// in a tile never made, at the canvas's edge, short edges whose places share one block at
// different fractions, and edges reaching far past the canvas.
TEST(PaintLoad, PickupReadsEachBlockAsFourCells) {
  ToolBench bench(300, 280);
  CBenchTool tool;
  bench.Attach(tool);
  tool.pickup = 1;
  // Tiles made from the last on, so that no tile lies in memory just after the one above it.
  for (int32_t y = 279; y >= 0; --y) {
    for (int32_t x = 299; x >= 0; --x) {
      if (x >= 128 && x < 256 && y >= 128 && y < 256) continue;  // that tile is never made
      uint32_t h = static_cast<uint32_t>(x * 73 + y * 151) * 2654435761u;
      // Opaque paint in most rows, so most blocks share one alpha; the others mix alphas.
      if (y % 7 != 3) h |= 0xFF000000u;
      bench.PutCell(x, y,
                    {h | 0x10000000u, static_cast<uint16_t>(h >> 7), static_cast<uint8_t>(h),
                     static_cast<uint8_t>(h >> 11)});
    }
  }
  const struct {
    const char* what;
    float x0, y0, x1, y1;
  } edges[] = {
      {"across a tile corner", 110.3f, 100.7f, 140.9f, 150.2f},
      {"along a tile's last row", 10.0f, 127.5f, 250.0f, 127.6f},
      {"along a tile's last column", 127.7f, 5.0f, 127.2f, 270.0f},
      {"into the missing tile", 100.0f, 120.0f, 200.0f, 170.0f},
      {"over the canvas's edge", 280.0f, 270.0f, 315.0f, 290.0f},
      {"short, inside a tile", 20.1f, 20.2f, 22.3f, 21.9f},
      {"short, across a tile edge", 127.1f, 30.0f, 128.9f, 31.5f},
      // Ends past 2^20 leave the lanes' range: the first place alone lands on the canvas.
      {"one end far to the right", 100.3f, 50.6f, 1.2e8f, 50.9f},
      {"one end far below", 40.7f, 200.2f, 41.9f, 3.0e7f},
  };
  for (const auto& edge : edges) {
    SCOPED_TRACE(edge.what);
    tool.exchanges.clear();
    tool.PlaceEdges({edge.x0, edge.y0}, {edge.x1, edge.y1}, {edge.x0, edge.y0}, {edge.x1, edge.y1});
    tool.PickUpPaint(&bench.Target());
    ASSERT_EQ(tool.exchanges.size(), 120u);
    const double ex = static_cast<double>(edge.x1) - edge.x0;
    const double ey = static_cast<double>(edge.y1) - edge.y0;
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      const double px = edge.x0 + ex * k / kPaintLoadEntries;
      const double py = edge.y0 + ey * k / kPaintLoadEntries;
      const int32_t x = static_cast<int32_t>(px), y = static_cast<int32_t>(py);
      const auto& got = tool.exchanges[static_cast<size_t>(k)];
      if (x >= 299 || y >= 279) {
        EXPECT_FALSE(got.sampled) << "place " << k;
        continue;
      }
      PaintCell want;
      SamplePaintCellsBilinear(&want, bench.CellAt(x, y), bench.CellAt(x + 1, y),
                               bench.CellAt(x, y + 1), bench.CellAt(x + 1, y + 1),
                               static_cast<uint32_t>(px * 256.0) & 255u,
                               static_cast<uint32_t>(py * 256.0) & 255u);
      ASSERT_TRUE(got.sampled) << "place " << k;
      EXPECT_EQ(PaintCellBits(got.cell), PaintCellBits(want)) << "place " << k;
    }
  }
}

// The smoothing's colours are integer alpha-weighted means (divisions truncating) of 16-bit
// channels: worked here from the rule over loads of random colours whose alphas repeat, run to
// the extremes of 1 and 255, and leave gaps.
TEST(PaintLoad, SmoothedColoursAreTheIntegerMeans) {
  struct C16 {
    uint64_t a, r, g, b;
  };
  auto expand = [](uint32_t c) {
    return C16{(c >> 24) * 257ull, ((c >> 16) & 255u) * 257ull, ((c >> 8) & 255u) * 257ull,
               (c & 255u) * 257ull};
  };
  auto mean = [](const C16& p, const C16& q) {
    if (p.a != 0 && q.a != 0) {
      const uint64_t sum = p.a + q.a;
      return C16{sum / 2, (p.r * p.a + q.r * q.a) / sum, (p.g * p.a + q.g * q.a) / sum,
                 (p.b * p.a + q.b * q.a) / sum};
    }
    if (p.a != 0) return C16{p.a / 2, p.r, p.g, p.b};
    if (q.a != 0) return C16{q.a / 2, q.r, q.g, q.b};
    return C16{0, 0, 0, 0};
  };
  const uint32_t alphas[] = {0, 1, 2, 254, 255, 128, 255, 255, 77};
  uint32_t h = 12345;
  for (int32_t round = 0; round < 40; ++round) {
    CBenchTool tool;
    PaintLoadEntry before[kPaintLoadEntries];
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      h = h * 1664525u + 1013904223u;
      const uint32_t alpha = round % 4 == 0 ? 255u : alphas[(h >> 8) % std::size(alphas)];
      before[k] = {alpha << 24 | (h & 0xFFFFFFu), 9, 0, 0, 0};
      tool.PaintLoad()[k] = before[k];
    }
    tool.UpdatePaintLoad();
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      const C16 l = expand(before[k > 0 ? k - 1 : 0].colour);
      const C16 r = expand(before[k < kPaintLoadEntries - 1 ? k + 1 : k].colour);
      const C16 m = mean(mean(l, r), expand(before[k].colour));
      const uint32_t want =
          static_cast<uint32_t>((m.a >> 8) << 24 | (m.r >> 8) << 16 | (m.g >> 8) << 8 | (m.b >> 8));
      EXPECT_EQ(tool.PaintLoad()[k].colour, want) << "round " << round << ", entry " << k;
    }
  }
}

}  // namespace oil47test
