/*
 * Checks that a segment of a stroke, the quad between two edges, paints the right cells, and the
 * same cells however its rows are shared among threads. A tool on a bench canvas either records
 * its dabs, to be compared with plain geometry and grain sums, or paints, so that whole canvases
 * can be compared by hash. Some tests place the edges and call RunDabJobs directly; others go
 * through LayQuad, which also saves for undo, measures the grain and moves the edge on. The tool
 * carries state from quad to quad, so the order of calls within a test matters. Smaller tests
 * check the canvas view and the grain sampler alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "ToolBench.h"
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCell.h"
#include "engine/tools/dabs/GrainSampler.h"
#include "framework/core/Geometry.h"
#include "support/ScopedAllocFailure.h"

namespace {

using toolbench::CBenchTool;
using toolbench::DabRecord;
using toolbench::ThreadingScope;
using toolbench::ToolBench;

// Sums the cross products of neighbouring corners and halves the result. The corners must go round
// the outline in order, but either direction will do, since the sign is dropped. The rectangle
// (10,10), (30,10), (30,16), (10,16) gives a sum of 240 and an area of 120.
float PolygonArea(const std::vector<FPoint>& p) {
  double sum = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const FPoint& a = p[i];
    // The index wraps, so the last corner is paired with the first and the outline closes.
    const FPoint& b = p[(i + 1) % p.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(std::fabs(sum) / 2.0);
}

struct QuadCase {
  const char* what;
  // The earlier edge runs from p1 to p2 and the later one from e1 to e2, so the sides are p1-e1
  // and p2-e2. Going round the outline therefore means p1, p2, e2, e1.
  FPoint p1, p2, e1, e2;
  // -1 paints the whole quad. Where the edges cross, 5 paints the triangle from the fold point to
  // the side p2-e2, and 6 the one to the side p1-e1.
  int32_t mode;
  std::vector<FPoint> painted;  // the part that should be painted
};

std::vector<QuadCase> QuadCases() {
  return {
      {"axis-aligned, travelling down",
       {10, 10},
       {30, 10},
       {10, 16},
       {30, 16},
       -1,
       {{10, 10}, {30, 10}, {30, 16}, {10, 16}}},
      {"horizontal sides, travelling right",
       {10, 10},
       {10, 30},
       {16, 10},
       {16, 30},
       -1,
       {{10, 10}, {16, 10}, {16, 30}, {10, 30}}},
      {"rotated by an eighth",
       {20, 10},
       {30, 20},
       {15, 15},
       {25, 25},
       -1,
       {{20, 10}, {30, 20}, {25, 25}, {15, 15}}},
      {"wedge from a point",
       {20, 10},
       {20, 10},
       {10, 30},
       {30, 30},
       -1,
       {{20, 10}, {30, 30}, {10, 30}}},
      {"fold, second side's half",
       {10, 10},
       {30, 30},
       {10, 30},
       {30, 10},
       5,
       {{20, 20}, {30, 30}, {30, 10}}},
      {"fold, first side's half",
       {10, 10},
       {30, 30},
       {10, 30},
       {30, 10},
       6,
       {{20, 20}, {10, 10}, {10, 30}}},
  };
}

// Clears the earlier records first, so the returned list belongs to this quad alone. It calls
// RunDabJobs directly with the case's mode, where LayQuad would leave the choice of half to the
// tool.
std::vector<DabRecord> RecordQuad(ToolBench& bench, CBenchTool& tool, const QuadCase& c) {
  tool.dabs.clear();
  tool.PlaceEdges(c.p1, c.p2, c.e1, c.e2);
  const FPoint fold = SegmentIntersection(c.p1, c.p2, c.e1, c.e2);
  EXPECT_EQ(tool.RunDabJobs(&bench.Target(), c.mode, fold), kStatusOk) << c.what;
  return tool.dabs;
}

// Compares the recorded dabs with the expected polygon in three ways: no cell twice, no cell more
// than 1.5 outside its bounds, and a total coverage that matches its area.
TEST(DabJobs, RasteriserCoversEachQuadOnce) {
  ThreadingScope inlineOnly(false, 1);
  for (const QuadCase& c : QuadCases()) {
    ToolBench bench(64, 64);
    CBenchTool tool;
    bench.Attach(tool);
    const std::vector<DabRecord> dabs = RecordQuad(bench, tool, c);
    ASSERT_FALSE(dabs.empty()) << c.what;
    std::set<std::pair<int32_t, int32_t>> seen;
    std::map<int32_t, std::vector<DabRecord>> rows;
    double coverage = 0.0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const FPoint& p : c.painted) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    for (const DabRecord& d : dabs) {
      // The insert reports false when the cell is already in the set, which is how a cell painted
      // twice is caught.
      EXPECT_TRUE(seen.insert({d.x, d.y}).second) << c.what << ": cell " << d.x << "," << d.y;
      EXPECT_GE(d.along, 0.0f);
      EXPECT_LE(d.along, 1.0f);
      EXPECT_GE(d.across, 0.0f);
      EXPECT_LE(d.across, 1.0f);
      EXPECT_GE(d.x, minX - 1.5f) << c.what;
      EXPECT_LE(d.x, maxX + 1.5f) << c.what;
      EXPECT_GE(d.y, minY - 1.5f) << c.what;
      EXPECT_LE(d.y, maxY + 1.5f) << c.what;
      // Coverage counts in 256ths of a cell, so a fully covered cell adds 1 and the sum can be
      // compared with an area.
      coverage += d.coverage / 256.0;
      rows[d.y].push_back(d);
    }
    // Along and across are linear across a row, so each runs one way only.
    for (auto& [y, row] : rows) {
      // Sorted by x, because the check of neighbours below means nothing if the records come in
      // another order.
      std::sort(row.begin(), row.end(),
                [](const DabRecord& a, const DabRecord& b) { return a.x < b.x; });
      for (float DabRecord::*field : {&DabRecord::along, &DabRecord::across}) {
        bool up = true, down = true;
        for (size_t i = 1; i < row.size(); ++i) {
          // The small allowance lets equal values that differ only by rounding pass as both rising
          // and falling, as when a place is constant across the row.
          up = up && row[i].*field >= row[i - 1].*field - 1e-5f;
          down = down && row[i].*field <= row[i - 1].*field + 1e-5f;
        }
        EXPECT_TRUE(up || down) << c.what << ": row " << y;
      }
    }
    // Each end of a row is placed to within half a cell.
    EXPECT_NEAR(coverage, PolygonArea(c.painted), static_cast<double>(rows.size())) << c.what;
    if (c.mode != -1) {
      // Both fold triangles are 10 cells wide at y = 20: one runs from x = 10 to 20, the other
      // from 20 to 30. A fill that dropped the row where the two sides meet would still pass the
      // area check, whose allowance is one cell a row.
      double row20 = 0.0;
      for (const DabRecord& d : rows[20]) row20 += d.coverage / 256.0;
      EXPECT_NEAR(row20, 10.0, 1.0) << c.what << ": the row through the fold point is painted";
    }
  }
}

TEST(DabJobs, AdjacentQuadsShareNoCell) {
  ThreadingScope inlineOnly(false, 1);
  struct Pair {
    const char* what;
    // Corners in the order RecordQuad takes them: the two ends of the earlier edge, then the two
    // of the later.
    FPoint a[4], b[4];
  };
  // The first pair shares a whole edge, as successive quads of a stroke do: the later edge of one
  // is the earlier edge of the next. The second pair shares the side y = 20, so a row lying
  // exactly on a boundary must go to one quad only.
  const Pair pairs[] = {
      {"one after the other",
       {{10, 10}, {30, 10}, {10, 16}, {30, 16}},
       {{10, 16}, {30, 16}, {12, 22}, {32, 22}}},
      {"stacked on a horizontal side",
       {{10, 10}, {10, 20}, {16, 10}, {16, 20}},
       {{10, 20}, {10, 30}, {16, 20}, {16, 30}}},
  };
  for (const Pair& p : pairs) {
    ToolBench bench(64, 64);
    CBenchTool tool;
    bench.Attach(tool);
    // One set serves both quads of the pair, so a cell painted by each of them fails the insert.
    // RecordQuad clears the tool's records between them, not this set.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const FPoint* q : {p.a, p.b}) {
      const std::vector<DabRecord> dabs =
          RecordQuad(bench, tool, {p.what, q[0], q[1], q[2], q[3], -1, {}});
      for (const DabRecord& d : dabs)
        EXPECT_TRUE(seen.insert({d.x, d.y}).second) << p.what << ": " << d.x << "," << d.y;
    }
  }
}

TEST(DabJobs, RowBandsFollowTheQuadSize) {
  ThreadingScope fourWorkers(true, 4);
  ToolBench bench(64, 64);
  CBenchTool tool;
  bench.Attach(tool);
  tool.PlaceEdges({10, 10}, {30, 10}, {10, 22}, {30, 22});  // rows 11 to 22
  ASSERT_EQ(tool.RunDabJobs(&bench.Target(), -1, {}), kStatusOk);
  // 12 rows among 4 workers would be 3 rows each; at the minimum of 4 rows a band, 12 / 4 leaves 3
  // bands.
  EXPECT_EQ(tool.GetQueuedRowBands(), 3) << "4 bands of 3 rows, raised to 4";
  std::set<int32_t> rows;
  for (const DabRecord& d : tool.dabs) rows.insert(d.y);
  // All 12 rows arrive exactly once as row numbers, so no band was lost when the bands were made
  // larger.
  EXPECT_EQ(rows.size(), 12u);
  tool.PlaceEdges({10, 10}, {30, 10}, {10, 20}, {30, 20});  // 10 rows
  ASSERT_EQ(tool.RunDabJobs(&bench.Target(), -1, {}), kStatusOk);
  EXPECT_EQ(tool.GetQueuedRowBands(), 0) << "small quads run inline";
}

// A stroke of quads of every kind, painted through LayDabs.
void PaintStroke(ToolBench& bench, CBenchTool& tool) {
  // The first five quads join up, each starting on the edge where the last one ended, and the
  // fifth folds: its edges cross near (107.6, 83.2). The sixth opens from a single point and the
  // seventh has horizontal sides.
  const FPoint path[][4] = {
      {{20, 20}, {60, 20}, {22, 40}, {62, 40}},      {{22, 40}, {62, 40}, {30, 70}, {68, 62}},
      {{30, 70}, {68, 62}, {60, 100}, {90, 80}},     {{60, 100}, {90, 80}, {100, 110}, {110, 75}},
      {{100, 110}, {110, 75}, {90, 70}, {130, 100}}, {{140, 20}, {140, 20}, {120, 60}, {160, 60}},
      {{10, 150}, {10, 190}, {40, 150}, {40, 190}},
  };
  // A failed ASSERT leaves only this helper, not the test that called it; the test runs on but is
  // still marked as failed.
  for (const auto& q : path) ASSERT_EQ(bench.LayQuad(tool, q[0], q[1], q[2], q[3]), kStatusOk);
}

TEST(DabJobs, BytesDoNotDependOnTheWorkers) {
  struct Run {
    bool threading;
    int32_t workers;
  };
  // Zero stands for no hash taken yet, so the first run, with threading off, becomes the reference
  // for the others.
  uint64_t reference = 0;
  for (const Run run : {Run{false, 1}, Run{true, 1}, Run{true, 2}, Run{true, 3}, Run{true, 8}}) {
    ThreadingScope scope(run.threading, run.workers);
    ToolBench bench(200, 200);
    bench.SetGrain(48, 11, 300);
    CBenchTool tool;
    tool.minSize = tool.maxSize = 40.0f;
    tool.mode = CBenchTool::DabMode::kPaint;
    bench.Attach(tool);
    PaintStroke(bench, tool);
    const uint64_t hash = bench.Hash();
    if (reference == 0) reference = hash;
    EXPECT_EQ(hash, reference) << "threading " << run.threading << ", " << run.workers
                               << " workers";
    // Without this the hashes could agree simply because no grain was measured, and the grain
    // probe's split would go unchecked.
    EXPECT_NE(tool.CurrentState().grainRange[1], 0) << "the grain was measured";
  }
}

// Quads on both sides of the size below which the bands run on the calling thread, with heads
// probed there and on the pool: the cells and the band plan never depend on where bands ran.
TEST(DabJobs, SmallQuadsRunTheirBandsHereWithTheSameCells) {
  struct Size {
    // across is the length of the edges in y, along the distance between them in x, and head the
    // fixed size of the tool, which decides how many cells the grain probe visits.
    float across, along, head;
    int32_t bands[3];  // planned with 2, 3 and 8 workers: a band a worker, rows shared out
  };
  // With both end rows counted, 40 across is 41 rows. Among 8 workers that is 6 rows a band,
  // rounded up, and 41 rows fill only 7 such bands; 61 rows at 8 a band fill all 8.
  const Size sizes[] = {
      {10.0f, 4.0f, 10.0f, {0, 0, 0}},  // 11 rows: one piece
      {40.0f, 10.0f, 40.0f, {2, 3, 7}},
      {60.0f, 60.0f, 70.0f, {2, 3, 8}},
      {150.0f, 40.0f, 150.0f, {2, 3, 8}},  // large enough for the pool
  };
  for (const Size& size : sizes) {
    uint64_t reference = 0;
    for (const int32_t workers : {1, 2, 3, 8}) {
      // One worker means threading off, so the first pass gives the plain result the threaded ones
      // must match. The scope comes before the bench and the tool, and so outlives both.
      ThreadingScope scope(workers > 1, workers);
      ToolBench bench(200, 200);
      bench.SetGrain(48, 7, 300);
      CBenchTool tool;
      tool.minSize = tool.maxSize = size.head;
      tool.mode = CBenchTool::DabMode::kPaint;
      bench.Attach(tool);
      const float top = 20.0f, bottom = top + size.across;
      for (int32_t step = 0; step < 3; ++step) {
        // Each quad starts at the x where the last one ended, so the three form one unbroken strip
        // and any cell painted twice at a joint would show in the hash.
        const float x0 = 10.0f + size.along * static_cast<float>(step);
        const float x1 = x0 + size.along;
        ASSERT_EQ(bench.LayQuad(tool, {x0, top}, {x0, bottom}, {x1, top}, {x1, bottom}), kStatusOk);
      }
      // The band count is checked only for threaded runs, as the table has no entry for one
      // worker. It is the count left by the last of the three quads, which are all the same size.
      if (workers > 1) {
        EXPECT_EQ(tool.GetQueuedRowBands(), size.bands[workers == 2   ? 0
                                                       : workers == 3 ? 1
                                                                      : 2])
            << size.across << " x " << size.along;
      }
      const uint64_t hash = bench.Hash();
      if (reference == 0) reference = hash;
      EXPECT_EQ(hash, reference) << size.across << " x " << size.along << ", " << workers
                                 << " workers";
      EXPECT_NE(tool.CurrentState().grainRange[1], 0) << "the grain was measured";
    }
  }
}

// Pins the bytes of a stroke on every build: a changed hash means changed pixels.
TEST(DabJobs, StrokeBytesArePinned) {
  ThreadingScope scope(true, 3);
  ToolBench bench(200, 200);
  // The last argument is the grain step in 16.16 fixed point: 90000 / 65536 is about 1.37 texels a
  // cell, so positions fall between texels. With the negative strength, the pinned bytes cover
  // inverted grain as well.
  bench.SetGrain(48, 11, -300, 90000);
  CBenchTool tool;
  tool.minSize = tool.maxSize = 40.0f;
  tool.mode = CBenchTool::DabMode::kPaint;
  bench.Attach(tool);
  PaintStroke(bench, tool);
  EXPECT_EQ(bench.Hash(), 0x97D7B49F53B1821Dull);
}

}  // namespace

namespace {

// The grain texel under cell (x, y) of a 64 x 64 canvas on a 64 x 64 grain at scale 1.
int32_t TexelAt(ToolBench& bench, int32_t x, int32_t y) {
  CImNav8 nav(&bench.Grain());
  // The mask wraps negative positions too, which ReferenceGrainRange relies on: its head starts at
  // 29, and 29 - 32 = -3 gives texel 61.
  return nav.Row(y & 63)[x & 63];
}

TEST(DabJobs, GrainReachesTheDabScaledByStrength) {
  ThreadingScope inlineOnly(false, 1);
  // 256 is full strength: it passes the texel through unchanged, while 512 doubles it and 0
  // flattens the grain.
  for (const int32_t strength : {0, 256, 512, -256}) {
    ToolBench bench(64, 64);
    bench.SetGrain(64, 5, strength);
    CBenchTool tool;
    bench.Attach(tool);
    ASSERT_EQ(bench.LayQuad(tool, {10, 10}, {30, 10}, {10, 16}, {30, 16}), kStatusOk);
    ASSERT_FALSE(tool.dabs.empty());
    for (const DabRecord& d : tool.dabs) {
      // At -256 a texel of 255 gives 0 and a texel of 0 gives (-255 * -256) >> 8 = 255.
      // Subtracting 255 first keeps the result from going below zero.
      const int32_t texel = TexelAt(bench, d.x, d.y);
      // A negative strength turns dark into light.
      const int32_t expected = ((strength < 0 ? texel - 255 : texel) * strength) >> 8;
      ASSERT_EQ(d.grain, expected) << "strength " << strength << " at " << d.x << "," << d.y;
    }
    const int32_t* range = tool.CurrentState().grainRange;
    if (strength == 0) {
      EXPECT_EQ(range[0], 0);
      EXPECT_EQ(range[1], 0);
    } else {
      EXPECT_LE(range[0], range[1]);
      EXPECT_GT(range[1], 0);
    }
  }
}

// The soft extremes as a plain loop over the same eight bands, merged by max and min, for a
// 64 x 64 grain on a 128 x 128 canvas at scale 1 (so texels are read whole, 32 to the left).
void ReferenceGrainRange(ToolBench& bench, const IRect& head, FPoint centre, float diameter,
                         int32_t strength, int32_t out[2]) {
  const float* falloff = GaussianFalloffTable();
  // Scales distances so that the head's rim lies at 100, and its square at 10000, whatever the
  // diameter. For 140, k is 100 / 70, so a cell 35 from the centre has q = 50 * 50 = 2500. The
  // lower limit of 1 avoids dividing by zero.
  const double k = 100.0 / std::max(1.0, diameter / 2.0);
  const int32_t rows = head.bottom - head.top;
  // The split depends on the number of rows alone, never on the workers. That is what lets every
  // machine reach the same range: 142 rows give 142 / 7 + 1 = 21 rows a band, the last one
  // shorter.
  const int32_t per = std::max(rows / 7 + 1, 4);
  out[0] = 999999999;
  out[1] = 0;
  for (int32_t first = 0; first < rows; first += per) {
    // These start afresh in each band. The soft extremes depend on the order in which cells are
    // met, so carrying them over from one band to the next would change the result.
    int64_t highest = 0, lowest = 999999999;
    for (int32_t y = head.top + first; y < head.top + std::min(first + per, rows); ++y) {
      for (int32_t x = head.left; x < head.right; ++x) {
        const double dx = x - static_cast<double>(centre.x), dy = y - static_cast<double>(centre.y);
        const int32_t q = static_cast<int32_t>(std::lround(dx * dx * k * k + dy * dy * k * k));
        // Drops the corners of the square outside the round head, and keeps q below 10000 where it
        // indexes the falloff table.
        if (q >= 10000) continue;
        const int64_t g = (TexelAt(bench, x - 32, y - 32) * strength) >> 8;
        const int64_t w = std::lround(falloff[q] * 256.0);
        // A highest of 0 also means nothing met yet, so cells of grain 0 at the start of a band
        // leave no mark, and the first other value sets both ends. After that an extreme moves
        // only part of the way: from 100 towards 200 at weight 128 it gains (100 * 128 + 127) /
        // 256 = 50. A new value can move one end only, never both.
        if (highest == 0)
          highest = lowest = g;
        else if (g > highest)
          highest += ((g - highest) * w + 127) / 256;
        else if (g < lowest)
          lowest -= ((lowest - g) * w + 127) / 256;
      }
    }
    // Merging by maximum and minimum gives the same answer in any order, so bands may finish in
    // any order.
    out[1] = std::max(out[1], static_cast<int32_t>(highest));
    out[0] = std::min(out[0], static_cast<int32_t>(lowest));
  }
}

TEST(DabJobs, GrainRangeIsTheSameOnEveryMachine) {
  int32_t reference[2] = {0, 0};
  {
    // The grain is centred: (256 - 64) / 2 = 96 columns in, which is one period of 64 and 32 more.
    // The shift of 32 in ReferenceGrainRange therefore holds for this canvas as well.
    ToolBench bench(256, 256);
    bench.SetGrain(64, 9, 384);
    // The head of radius 70 around (100, 100): its square's corners, widened by 1. Large
    // enough for the pool to take the bands. The grain lies as on a 128-wide canvas.
    ReferenceGrainRange(bench, {29, 29, 171, 171}, {100, 100}, 140.0f, 384, reference);
  }
  // A range whose top is 0 would match a tool that never measured the grain, so the reference has
  // to be above it.
  ASSERT_GT(reference[1], 0);
  for (const int32_t workers : {1, 2, 3, 8}) {
    ThreadingScope scope(workers > 1, workers);
    ToolBench bench(256, 256);
    bench.SetGrain(64, 9, 384);
    CBenchTool tool;
    tool.minSize = tool.maxSize = 140.0f;
    bench.Attach(tool);
    // The later edge has its middle at (100, 100), the centre given to the reference. The edge is
    // only 30 long; the size of the probed head comes from the tool's fixed size of 140.
    ASSERT_EQ(bench.LayQuad(tool, {85, 90}, {115, 90}, {85, 100}, {115, 100}), kStatusOk);
    EXPECT_EQ(tool.CurrentState().grainRange[0], reference[0]) << workers << " workers";
    EXPECT_EQ(tool.CurrentState().grainRange[1], reference[1]) << workers << " workers";
    EXPECT_EQ(tool.PreviousState().grainRange[1], reference[1])
        << "the first quad is its own previous";
  }
}

// Heads the pool probes, a few bands to each worker: every split gives the plain probe's range.
TEST(DabJobs, PooledGrainRangeIsThePlainProbes) {
  struct Case {
    int32_t radius;
    uint32_t seed;
  };
  for (const Case c : {Case{64, 4}, Case{70, 9}, Case{81, 23}, Case{90, 17}}) {
    int32_t reference[2] = {0, 0};
    {
      ToolBench bench(256, 256);
      bench.SetGrain(64, c.seed, 384);
      // The same square as in the test above, one cell wider than the radius, with right and
      // bottom exclusive: radius 70 gives 29 to 171.
      const IRect head{99 - c.radius, 99 - c.radius, 101 + c.radius, 101 + c.radius};
      ReferenceGrainRange(bench, head, {100, 100}, 2.0f * static_cast<float>(c.radius), 384,
                          reference);
    }
    for (const int32_t workers : {2, 3, 5, 8}) {
      ThreadingScope scope(true, workers);
      ToolBench bench(256, 256);
      bench.SetGrain(64, c.seed, 384);
      CBenchTool tool;
      tool.minSize = tool.maxSize = 2.0f * static_cast<float>(c.radius);
      bench.Attach(tool);
      ASSERT_EQ(bench.LayQuad(tool, {85, 90}, {115, 90}, {85, 100}, {115, 100}), kStatusOk);
      EXPECT_EQ(tool.CurrentState().grainRange[0], reference[0])
          << "r " << c.radius << ", " << workers << " workers";
      EXPECT_EQ(tool.CurrentState().grainRange[1], reference[1])
          << "r " << c.radius << ", " << workers << " workers";
    }
  }
}

TEST(DabJobs, MaskBlocksAndKeepsTheTileBeforePaint) {
  ThreadingScope scope(true, 3);
  ToolBench bench(300, 64);
  bench.EnableMask();
  CBenchTool tool;
  tool.mode = CBenchTool::DabMode::kPaint;
  bench.Attach(tool);
  const PaintCell old{0xFF102030u, 300, 8, 9};
  // Laid before the quad, so tile 0 holds paint that the kept copy must show after the cell itself
  // has been painted over.
  bench.PutCell(20, 20, old);
  bench.SetMask(12, 12, 0xFF00);   // blocked by the high channel
  bench.SetMask(13, 12, 0x00FF);   // blocked by the low channel
  bench.SetMask(14, 12, 0x8080);   // partly masked: tile 0 is kept first
  bench.SetMask(200, 30, 0x4000);  // partly masked in tile 1, which has no paint yet
  ASSERT_EQ(bench.LayQuad(tool, {10, 10}, {250, 10}, {10, 40}, {250, 40}), kStatusOk);
  EXPECT_EQ(bench.CellAt(12, 12), PaintCell{}) << "never painted";
  EXPECT_EQ(bench.CellAt(13, 12), PaintCell{}) << "never painted";
  EXPECT_NE(bench.CellAt(14, 12).colour >> 24, 0u) << "a partly masked cell is painted";
  // Shows that the quad really changed this cell; otherwise the comparison with the kept copy
  // below would prove nothing.
  EXPECT_NE(bench.CellAt(20, 20), old);
  // Held by reference, so the checks after the second quad see the same map and would notice a
  // copy taken again.
  CPaintCellMap& before = bench.BeforePaint();
  ASSERT_TRUE(before.HasTile(0));
  EXPECT_EQ(*before.PeekCell(20, 20), old) << "the tile as it was before the quad";
  EXPECT_EQ(*before.PeekCell(14, 12), PaintCell{});
  ASSERT_TRUE(before.HasTile(1)) << "an unpainted tile is kept too, as an empty one";
  EXPECT_EQ(*before.PeekCell(200, 30), PaintCell{});
  EXPECT_FALSE(before.HasTile(2)) << "no partly masked pixel there";
  // A second quad over the same tiles keeps the first copies.
  ASSERT_EQ(bench.LayQuad(tool, {10, 40}, {250, 40}, {10, 10}, {250, 10}), kStatusOk);
  EXPECT_EQ(*before.PeekCell(20, 20), old);
  EXPECT_EQ(*before.PeekCell(200, 30), PaintCell{}) << "paint laid since is not taken as old";
}

TEST(DabJobs, TransparencyLockKeepsEveryAlpha) {
  ThreadingScope inlineOnly(false, 1);
  // One cell as it was, the dab laid over it, and the colour and amount that must result with
  // transparency locked. The alpha in colour is always that of old.
  struct Row {
    const char* what;
    PaintCell old, dab;
    uint32_t colour;
    uint16_t amount;
  };
  const uint32_t paper = 0xFFF0E8D8u;
  // The amount moves by (alpha + 1) / 256 of its change: at alpha 128 that is (800 * 129 + 127) /
  // 256 = 403, so 100 becomes 503. In the thinned rows the share of paper follows the part of the
  // old alpha that was lost: 128 from 255 and 100 from 200 are both about half, so the two colours
  // differ only in the last bit or so of blue.
  const Row rows[] = {
      {"transparent stays transparent",
       {0x00000000u, 100, 0, 0},
       {0xFF3060C0u, 900, 0, 0},
       0x003060C0u,
       100},
      {"half alpha: amount change scaled by 129/256",
       {0x80102030u, 100, 0, 0},
       {0xFF3060C0u, 900, 0, 0},
       0x803060C0u,
       100 + (800 * 129 + 127) / 256},
      {"opaque takes the whole change",
       {0xFF102030u, 100, 0, 0},
       {0xFF3060C0u, 900, 0, 0},
       0xFF3060C0u,
       900},
      // Thinner paint is laid over the paper, which shows through by the alpha lost.
      {"thinned to half over opaque",
       {0xFF102030u, 100, 0, 0},
       {0x803060C0u, 900, 0, 0},
       0xFF8FA3CCu,
       900},
      {"thinned over alpha 200",
       {0xC8102030u, 100, 0, 0},
       {0x643060C0u, 900, 0, 0},
       0xC88FA3CBu,
       100 + (800 * 201 + 127) / 256},
      {"paint thinned away shows the paper",
       {0xFF102030u, 100, 0, 0},
       {0x003060C0u, 0, 0, 0},
       0xFF000000u | (paper & 0xFFFFFFu),
       0},
  };
  for (const Row& r : rows) {
    ToolBench bench(64, 64);
    bench.SetPaperColour(paper);
    bench.Layer().SetLocked(1);
    CBenchTool tool;
    tool.mode = CBenchTool::DabMode::kFixed;
    tool.fixedCell = r.dab;
    bench.Attach(tool);
    // Fills the whole of row 20, which lies well inside the quad's rows 18 to 24, so the cell read
    // at (20, 20) is fully covered and the expected values need no allowance for an edge.
    for (int32_t x = 0; x < 64; ++x) bench.PutCell(x, 20, r.old);
    ASSERT_EQ(bench.LayQuad(tool, {10, 18}, {30, 18}, {10, 24}, {30, 24}), kStatusOk);
    const PaintCell cell = bench.CellAt(20, 20);
    EXPECT_EQ(cell.colour, r.colour) << r.what;
    EXPECT_EQ(cell.amount, r.amount) << r.what;
  }
}

TEST(DabJobs, DirtySpansCoverEveryChangedCell) {
  ThreadingScope scope(true, 3);
  ToolBench bench(200, 200);
  CBenchTool tool;
  tool.minSize = tool.maxSize = 40.0f;
  tool.mode = CBenchTool::DabMode::kPaint;
  bench.Attach(tool);
  PaintStroke(bench, tool);
  const CanvasDirtyRows& spans = bench.Canvas().GetDirtyRows();
  const int32_t* starts = spans.rowMinimum.GetData();
  const int32_t* ends = spans.rowMaximum.GetData();
  int32_t painted = 0;
  for (int32_t y = 0; y < 200; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // The canvas starts empty, so a cell that differs from an empty one was painted by the
      // stroke.
      if (bench.CellAt(x, y) == PaintCell{}) continue;
      ++painted;
      // The dirty span must reach one cell past the paint on either side, except at the canvas's
      // own edges: at x = 0 it need only start at 0, and at x = 199 only end there.
      ASSERT_LE(starts[y], x - (x > 0 ? 1 : 0)) << x << "," << y;
      ASSERT_GE(ends[y], x + (x < 199 ? 1 : 0)) << x << "," << y;
      // Rows need no such exception at the canvas's edges, as the stroke stays between about y =
      // 20 and 190.
      ASSERT_LE(spans.firstRow, y - 1);
      ASSERT_GE(spans.lastRow, y + 1);
      ASSERT_LE(spans.firstColumn, x);
      ASSERT_GE(spans.lastColumn, x);
    }
  }
  // Guards against an empty stroke, for which the loop above would check nothing and pass.
  EXPECT_GT(painted, 1000);
}

TEST(DabJobs, LayDabsSavesForUndoAndMovesTheEdgeOn) {
  ThreadingScope inlineOnly(false, 1);
  ToolBench bench(64, 64);
  CBenchTool tool;
  tool.mode = CBenchTool::DabMode::kPaint;
  bench.Attach(tool);
  IRect dirty;
  ASSERT_EQ(bench.LayQuad(tool, {10.4f, 10}, {30, 10}, {10, 16}, {30, 16.6f}, &dirty), kStatusOk);
  // The corners span 10 to 30 in x and 10 to 16.6 in y. Rounded outwards, with 2 more on each
  // side, that is 8 to 32 and 8 to 19.
  EXPECT_EQ(dirty, (IRect{8, 8, 32, 19}));
  ASSERT_EQ(bench.Journal().saves.size(), 1u);
  EXPECT_EQ(bench.Journal().saves[0], dirty);
  EXPECT_EQ(bench.Journal().lastLayer, &bench.Layer());
  // The corners are stored as x, y of the first end and then of the second, so index 3 is the
  // second end's y, and index 0, checked below, the first end's x.
  EXPECT_EQ(tool.PreviousState().corners[3], 16.6f) << "the previous edge takes the current";
  EXPECT_NEAR(tool.GetStrokeLength(), 0.0f, 1e-6f) << "the first segment starts the length";

  // Outside the canvas: nothing saved or painted, but the edge still moves on.
  const uint64_t before = bench.Hash();
  ASSERT_EQ(bench.LayQuad(tool, {100, 100}, {120, 100}, {100, 110}, {120, 110}), kStatusOk);
  EXPECT_EQ(bench.Journal().saves.size(), 1u);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_EQ(tool.PreviousState().corners[0], 100.0f);

  // What cannot be undone is not painted.
  bench.Journal().status = kStatusNoMemory;
  // The save must come before the paint: a refused save is passed on to the caller with the
  // canvas's hash unchanged.
  EXPECT_EQ(bench.LayQuad(tool, {10, 30}, {30, 30}, {10, 36}, {30, 36}), kStatusNoMemory);
  EXPECT_EQ(bench.Hash(), before);

  // A head of no size paints nothing and saves nothing.
  bench.Journal().status = kStatusOk;
  tool.minSize = tool.maxSize = 0.0f;
  EXPECT_EQ(bench.LayQuad(tool, {10, 30}, {30, 30}, {10, 36}, {30, 36}), kStatusOk);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_EQ(bench.Journal().saves.size(), 1u);
}

TEST(DabJobs, TargetsWithoutCellsOrGrainAreRefused) {
  ThreadingScope inlineOnly(false, 1);
  ToolBench bench(64, 64);
  CBenchTool tool;
  bench.Attach(tool);
  tool.PlaceEdges({10, 10}, {30, 10}, {10, 16}, {30, 16});
  // Copies of the bench's target, each with one pointer taken away, so that each refusal is seen
  // by itself and the bench keeps its own target whole.
  StrokeTarget noGrain = bench.Target();
  noGrain.paper = nullptr;
  StrokeTarget noCells = bench.Target();
  noCells.cells = nullptr;
  for (StrokeTarget* target : {&noGrain, &noCells}) {
    EXPECT_EQ(tool.RunDabJobs(target, -1, {}), kStatusNoMemory);
    // RasteriseSegment is tried on rows 10 to 20 as well, since it can be called without
    // RunDabJobs and so has to refuse by itself.
    EXPECT_EQ(tool.RasteriseSegment(target, -1, {}, 10, 20), kStatusNoMemory);
  }
  EXPECT_TRUE(tool.dabs.empty());
}

TEST(DabJobs, RefusedBandsRunOnTheCallingThread) {
  uint64_t reference = 0;
  // 0 refuses no allocation, 1 only the first, and 2 the first and every later one. The run
  // without refusal comes first and sets the reference hash.
  for (const uint64_t refuse : {0u, 1u, 2u}) {
    ThreadingScope scope(true, 4);
    ToolBench bench(200, 200);
    CBenchTool tool;
    tool.minSize = tool.maxSize = 40.0f;
    tool.mode = CBenchTool::DabMode::kPaint;
    bench.Attach(tool);
    // Every tile the quad touches exists, and the job records have grown, before the failure.
    const PaintCell dot{0x01000000u, 0, 0, 0};
    // Row 0 lies outside both quads, and the dots are the same in every run, so they bring the
    // tiles into being without making the hashes differ.
    for (const int32_t x : {0, 130}) bench.PutCell(x, 0, dot);
    // Quads large enough to be handed to the pool.
    ASSERT_EQ(bench.LayQuad(tool, {20, 20}, {120, 20}, {22, 60}, {122, 60}), kStatusOk);
    // The first allocation is the first band's job record; sticky refuses every band.
    std::optional<ScopedAllocFailure> failure;
    if (refuse != 0) failure.emplace(1, refuse == 2);
    ASSERT_EQ(bench.LayQuad(tool, {22, 60}, {122, 60}, {30, 110}, {130, 100}), kStatusOk);
    if (failure) {
      // Shows that an allocation was in fact asked for while refusal was on; without it the test
      // could pass with nothing refused.
      EXPECT_GE(failure->Attempts(), 1u);
    }
    // Ends the refusal before the canvas is hashed, so that it covers the second quad alone.
    failure.reset();
    const uint64_t hash = bench.Hash();
    if (reference == 0) reference = hash;
    EXPECT_EQ(hash, reference) << "refusal " << refuse;
  }
}

// Unlike the test above, no quad is laid beforehand, so the tool's records have to grow while
// every allocation is refused. LayQuad must then report it and leave the canvas as it was.
TEST(DabJobs, JobRecordsThatCannotGrowPaintNothing) {
  ThreadingScope scope(true, 4);
  ToolBench bench(200, 200);
  CBenchTool tool;
  tool.mode = CBenchTool::DabMode::kPaint;
  bench.Attach(tool);
  const uint64_t before = bench.Hash();
  {
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(bench.LayQuad(tool, {20, 20}, {60, 20}, {22, 60}, {62, 60}), kStatusNoMemory);
  }
  EXPECT_EQ(bench.Hash(), before);
  bench.SetGrain(32, 3, 200);
  // A new tool, so its records have not grown yet. With grain set and a head of 200 the probe
  // comes before the painting and is the first to need memory.
  CBenchTool probing;
  probing.minSize = probing.maxSize = 200.0f;  // a head the pool probes
  bench.Attach(probing);
  {
    ScopedAllocFailure failure(1, true);
    EXPECT_EQ(bench.LayQuad(probing, {20, 20}, {60, 20}, {22, 60}, {62, 60}), kStatusNoMemory)
        << "the grain probe's records first";
  }
  EXPECT_EQ(bench.Hash(), before);
}

}  // namespace

namespace {

TEST(CanvasToolView, ReadsThePaintingCanvas) {
  ToolBench bench(90, 70);
  ToolCanvas& view = bench.View();
  EXPECT_EQ(view.GetWidth(), 90);
  EXPECT_EQ(view.GetHeight(), 70);
  EXPECT_EQ(view.GetDirtyRows(), &bench.Canvas().GetDirtyRows());
  bench.SetPaperColour(0xFF123456u);
  EXPECT_EQ(view.GetPaperColour(), 0xFF123456u);
  EXPECT_EQ(view.UndoSaveTilesInRect(&bench.Layer(), {1, 2, 3, 4}), kStatusOk);
  ASSERT_EQ(bench.Journal().saves.size(), 1u);
  EXPECT_EQ(bench.Journal().lastLayer, &bench.Layer());
  // A layer that is not a paint layer and a null layer both return kStatusOk without reaching the
  // journal, so the count of saves stays at 1.
  CLayerBase notPaint;
  EXPECT_EQ(view.UndoSaveTilesInRect(&notPaint, {1, 2, 3, 4}), kStatusOk);
  EXPECT_EQ(view.UndoSaveTilesInRect(nullptr, {1, 2, 3, 4}), kStatusOk);
  EXPECT_EQ(bench.Journal().saves.size(), 1u) << "only paint layers have tiles to keep";
  bench.Journal().status = kStatusNoMemory;
  EXPECT_EQ(view.UndoSaveTilesInRect(&bench.Layer(), {1, 2, 3, 4}), kStatusNoMemory);
}

}  // namespace

namespace {

TEST(DabJobs, LayDabsPaintsOnlyOneHalfOfAFold) {
  ThreadingScope inlineOnly(false, 1);
  ToolBench bench(64, 64);
  CBenchTool tool;
  bench.Attach(tool);
  // The edges cross at (20, 20); travelling down with the head turned so, the half bounded by
  // the first side (x = 10) is painted.
  ASSERT_EQ(bench.LayQuad(tool, {10, 10}, {30, 30}, {10, 30}, {30, 10}), kStatusOk);
  ASSERT_FALSE(tool.dabs.empty());
  // The painted triangle runs from the side x = 10 to the fold point at x = 20; a cell beyond 20
  // would belong to the other half.
  for (const DabRecord& d : tool.dabs) ASSERT_LE(d.x, 20) << d.x << "," << d.y;
  // Turned the other way, the second side's half.
  tool.dabs.clear();
  // The same crossing with both edges' ends swapped: x = 10 is now the second side, so the same
  // half of the canvas is expected although the tool has to choose the other side.
  ASSERT_EQ(bench.LayQuad(tool, {30, 30}, {10, 10}, {30, 10}, {10, 30}), kStatusOk);
  ASSERT_FALSE(tool.dabs.empty());
  for (const DabRecord& d : tool.dabs) ASSERT_LE(d.x, 20) << d.x << "," << d.y;
}

}  // namespace

namespace {

// Far along a wide canvas at twice the grain step, texel positions outgrow 32 bits before they
// are reduced by the grain's period.
TEST(GrainSampler, PositionsStayWholeOnWideCanvases) {
  ToolBench bench(16, 16);
  // 131072 is a step of two texels a cell in 16.16 fixed point, and strength 256 leaves the texels
  // unchanged, so Value can be compared with TexelAt directly.
  bench.SetGrain(64, 21, 256, 131072);
  GrainSampler grain;
  ASSERT_TRUE(grain.Init(bench.Target(), 32000, 100, 1));
  // The grain is centred: column 0 of the canvas lies 15968 texel steps left of its middle.
  struct Case {
    int32_t x, column;
  };
  // 31999 - 15968 = 16031 steps, doubled and reduced by 64, is column 62. Left of the middle the
  // result must still be positive: x = 1 gives -31934, which is 2 after wrapping, and x = 0 gives
  // -31936, an exact multiple of 64.
  for (const Case c : {Case{31999, (31999 - 15968) * 2 % 64}, Case{1, 2}, Case{0, 0}}) {
    const int64_t u = grain.PhaseU(c.x);
    EXPECT_EQ(u >> 16, c.column) << c.x;
    // With a whole step the fraction is zero, so Value has nothing to blend and must return the
    // single texel.
    EXPECT_EQ(u & 0xFFFF, 0) << c.x;
    const int64_t v = grain.PhaseV(7);
    const int32_t row = static_cast<int32_t>(v >> 16);
    EXPECT_EQ(grain.Value(u, v), TexelAt(bench, c.column, row)) << c.x;
  }
  EXPECT_EQ(grain.NextU(grain.PhaseU(31999)), grain.PhaseU(32000)) << "stepping wraps alike";
}

// Every pair of bytes at every fraction: the grain's own blend is the image blend to the bit.
TEST(GrainSampler, BlendIsTheChannelBlendEverywhere) {
  // Differences are counted and checked once at the end, because the loops visit 256 * 256 * 257
  // combinations, nearly 17 million. The fraction runs to 256 inclusive, one more value than a
  // byte holds.
  int64_t differing = 0;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      for (uint32_t f = 0; f <= 256; ++f)
        differing += GrainSampler::Lerp(a, b, f) != LerpChannel(a, b, f);
  EXPECT_EQ(differing, 0);
}

}  // namespace
