// The selection tool's shapes over a 4000 x 3000 mask: polygons (a turned square and a
// 200-point star) on one worker and on eight beside pixman's a8 trapezoid rasterisation of the
// same shapes; an ellipse of radii 1500 and 1000 beside memcpy of the mask's bytes; and the magic
// wand filling a single-colour layer beside memcpy of its cells.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
// Set only when the header is found, so without pixman its two peer benchmarks are left out and
// the rest still builds.
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/stickers/selection/MagicWand.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr int32_t kW = 4000;
constexpr int32_t kH = 3000;

// One canvas, tool and 16-bit scratch mask serve the shape and wand benchmarks. The canvas is
// initialised and sized before the tool is given it as its home.
struct ShapeBench {
  ShapeBench() : scratch(kW, kH) {
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = kW;
    painting.height = kH;
    (void)canvas.SetUp(&painting);
    (void)tool.Initialise();
    (void)tool.ResetToDefaults();
    tool.SetHomeCanvas(&canvas);
  }
  CCanvas canvas;
  CSelectionTool tool;
  CImage16 scratch;
};

// Built on the first call, which callers make before their timed loop. What one benchmark leaves
// in the scratch mask or the layer is still there for the next.
ShapeBench& Shared() {
  static ShapeBench bench;
  return bench;
}

std::vector<FPoint> TurnedSquare() {
  std::vector<FPoint> pts;
  // Five points for four corners: the last is a full turn past the first and closes the outline,
  // which Trapezoids needs because it walks only neighbouring pairs.
  for (int i = 0; i <= 4; ++i) {
    const double a = 0.3 + i * M_PI / 2;
    pts.push_back(FPoint{static_cast<float>(2000 + 1400 * std::cos(a)),
                         static_cast<float>(1500 + 1400 * std::sin(a))});
  }
  return pts;
}

// 200 points alternating between two radii: a simple polygon with 100 spikes.
std::vector<FPoint> Star() {
  std::vector<FPoint> pts;
  for (int i = 0; i <= 200; ++i) {
    // The remainder gives point 200 the angle of point 0, and both are even and so on the outer
    // radius, which closes the outline exactly. The furthest reach, 1500 + 1450 = 2950, stays
    // inside the 3000 rows.
    const double a = 2.0 * M_PI * (i % 200) / 200.0 + 0.01;
    const double r = (i % 2) ? 900.0 : 1450.0;
    pts.push_back(FPoint{static_cast<float>(2000 + r * std::cos(a)),
                         static_cast<float>(1500 + r * std::sin(a))});
  }
  return pts;
}

void RunPolygon(benchmark::State& state, const std::vector<FPoint>& shape) {
  ShapeBench& b = Shared();
  const int32_t workers = static_cast<int32_t>(state.range(0));
  // Threading and worker count are static settings shared by the whole process, so they are saved
  // here and put back after the loop.
  const uint32_t threading = WorkerJob::Threading();
  const int32_t saved = WorkerJob::WorkerCount();
  WorkerJob::SetThreading(1);
  WorkerJob::SetWorkerCount(workers);
  gCArray<FPoint> points;
  for (const FPoint& p : shape) (void)points.Add(p);
  CImNav16 nav(&b.scratch);
  uint32_t result = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RasteriseSelectionPolygon(&b.tool, &b.canvas, points, &nav, 1, &result));
    benchmark::DoNotOptimize(result);
  }
  WorkerJob::SetThreading(threading);
  WorkerJob::SetWorkerCount(saved);
  // Items are the pixels of the whole mask, 12,000,000 a pass, not just those covered; RunPixman
  // counts the same way, so the rates compare directly.
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_PolygonTurnedSquare(benchmark::State& state) { RunPolygon(state, TurnedSquare()); }
// The argument is the worker count. Real time is used because work done on other threads does not
// show in the calling thread's CPU time.
BENCHMARK(BM_PolygonTurnedSquare)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PolygonStar200(benchmark::State& state) { RunPolygon(state, Star()); }
BENCHMARK(BM_PolygonStar200)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KOLVANE_HAVE_PIXMAN
// 16.16 fixed point, rounded to nearest: 1.5 becomes 98304.
pixman_fixed_t Fixed(double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); }

// The polygon cut into trapezoids between its corners' heights, edges paired even-odd.
std::vector<pixman_trapezoid_t> Trapezoids(const std::vector<FPoint>& pts) {
  std::vector<double> ys;
  for (const FPoint& p : pts) ys.push_back(p.y);
  std::sort(ys.begin(), ys.end());
  // Equal heights are merged so that no band has zero height.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<pixman_trapezoid_t> out;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    // No corner lies strictly between two neighbouring heights, so the edges crossing the middle
    // of a band cross all of it.
    const double top = ys[k], bottom = ys[k + 1], mid = (top + bottom) / 2;
    struct Edge {
      double x;
      FPoint a, b;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const FPoint a = pts[i], b = pts[i + 1];
      // Skips edges with both ends on the same side of the middle. Horizontal edges go too, so the
      // division below never meets a zero height.
      if ((a.y <= mid) == (b.y <= mid)) continue;
      // Sorted by where each edge meets the middle: from (0, 0) to (10, 20) with the middle at 5,
      // x is 0 + 5 * 10 / 20 = 2.5.
      edges.push_back({a.x + (mid - a.y) * (b.x - a.x) / (b.y - a.y), a, b});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.x < r.x; });
    // Edges 0 and 1 bound one filled span and 2 and 3 the next; the gap between 1 and 2 is
    // outside. A closed outline is crossed an even number of times, so none is left over.
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
      pixman_trapezoid_t t;
      t.top = Fixed(top);
      t.bottom = Fixed(bottom);
      // The side lines are given by the whole edges, which may run beyond the band; top and bottom
      // cut them to it.
      t.left.p1 = {Fixed(edges[e].a.x), Fixed(edges[e].a.y)};
      t.left.p2 = {Fixed(edges[e].b.x), Fixed(edges[e].b.y)};
      t.right.p1 = {Fixed(edges[e + 1].a.x), Fixed(edges[e + 1].a.y)};
      t.right.p2 = {Fixed(edges[e + 1].b.x), Fixed(edges[e + 1].b.y)};
      out.push_back(t);
    }
  }
  return out;
}

void RunPixman(benchmark::State& state, const std::vector<FPoint>& shape) {
  // Cut before the loop, so only pixman's rasterising is timed.
  const std::vector<pixman_trapezoid_t> traps = Trapezoids(shape);
  std::vector<uint8_t> bits(static_cast<size_t>(kW) * kH);
  pixman_image_t* image =
      pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(bits.data()), kW);
  for (auto _ : state) {
    state.PauseTiming();
    // pixman adds coverage to what the image already holds, so each pass must start from an empty
    // mask; the clearing is not timed.
    std::memset(bits.data(), 0, bits.size());
    state.ResumeTiming();
    pixman_add_trapezoids(image, 0, 0, static_cast<int>(traps.size()), traps.data());
    benchmark::DoNotOptimize(bits.data());
  }
  pixman_image_unref(image);
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}

void BM_PixmanTrapezoidsTurnedSquarePeer(benchmark::State& state) {
  RunPixman(state, TurnedSquare());
}
BENCHMARK(BM_PixmanTrapezoidsTurnedSquarePeer)->Unit(benchmark::kMillisecond);

void BM_PixmanTrapezoidsStar200Peer(benchmark::State& state) { RunPixman(state, Star()); }
BENCHMARK(BM_PixmanTrapezoidsStar200Peer)->Unit(benchmark::kMillisecond);
#endif

void BM_Ellipse1500x1000(benchmark::State& state) {
  ShapeBench& b = Shared();
  const uint32_t threading = WorkerJob::Threading();
  WorkerJob::SetThreading(0);  // one worker: the rasteriser runs on the calling thread
  CImNav16 nav(&b.scratch);
  for (auto _ : state)
    benchmark::DoNotOptimize(RasteriseSelectionEllipse(&b.tool, &b.canvas, FPoint{2000, 1500},
                                                       1500.0f, 1000.0f, 0.4f, &nav, 1));
  WorkerJob::SetThreading(threading);
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_Ellipse1500x1000)->Unit(benchmark::kMillisecond);

void BM_MaskMemcpyPeer(benchmark::State& state) {
  ShapeBench& b = Shared();
  CImNav16 nav(b.canvas.GetSelectionMask());
  std::vector<uint16_t> out(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    // One copy of 24,000,000 bytes from row 0, which relies on the mask's rows lying end to end.
    std::memcpy(out.data(), nav.Row(0), out.size() * 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_MaskMemcpyPeer)->Unit(benchmark::kMillisecond);

// The painting's one layer painted one colour all over, the wand filling all of it from its
// middle.
void PaintAll(CLayer* layer) {
  CPaintCellMap& map = layer->Cells();
  for (int32_t t = 0; t < map.GetTileCount(); ++t) {
    auto* tile = map.GetTile(t, 0);
    if (tile == nullptr) continue;
    for (PaintCell& c : tile->cells) {
      // Resetting the whole cell first makes every field equal across the layer, not just the
      // colour.
      c = PaintCell{};
      c.colour = 0xFF4080C0u;
    }
  }
}

void BM_WandSingleColourLayer(benchmark::State& state) {
  ShapeBench& b = Shared();
  auto* layer = dynamic_cast<CLayer*>(b.canvas.GetCurrentLayer());
  if (layer == nullptr) {
    state.SkipWithError("no layer");
    return;
  }
  PaintAll(layer);
  CImNav16 nav(&b.scratch);
  for (auto _ : state) {
    state.PauseTiming();
    // The scratch mask is shared with the other shapes, so it is emptied before each fill, outside
    // the timing.
    for (int32_t y = 0; y < kH; ++y) std::memset(nav.Row(y), 0, kW * 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(SelectByMagicWand(&b.tool, &b.canvas, FPoint{2000, 1500}, &nav));
  }
  // The corner is as far from the starting point as the layer goes. The mask was cleared before
  // the last fill, so full selection here comes from that fill.
  if (nav.Row(0)[0] != 65535) state.SkipWithError("the fill did not cover the layer");
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_WandSingleColourLayer)->Unit(benchmark::kMillisecond);

void BM_CellsMemcpyPeer(benchmark::State& state) {
  // Eight bytes a cell, 96,000,000 in all; both buffers are written here, before timing starts.
  std::vector<uint8_t> from(static_cast<size_t>(kW) * kH * 8, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 8);
}
BENCHMARK(BM_CellsMemcpyPeer)->Unit(benchmark::kMillisecond);

}  // namespace
