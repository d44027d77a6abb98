// Dab jobs: one swept quad of a head of radius r per dab, laid across a 1024 x 1024 layer with a
// no-op and with an opaque dab, the grain probed or not, on one worker and on every processor;
// the paint tube's, the crayon's, the eraser's and the pencil's dabs on the same path, the grain
// probe alone and the ink pen's nibs; beside libmypaint's dry and smudging dabs of the same
// radius, spacing and path on its fixed tiled surface, its OpenMP threads held to the same count,
// which the other tool programs' figures (bench_tools_wet, _knife, _spray) compare with too.
// The figures bound what every tool built on the dab jobs can reach. The stepping of a stroke and
// its pen events, with quads that lay nothing, beside them.
// The "QuadsAtHalfRadius" figures are one quad a step r / 2 long, whatever the tool's own
// spacing, along rows that the path walks back over, with the head square to the rows: what a
// quad costs, not what a stroke costs a person (bench_strokes measures that).
#include <benchmark/benchmark.h>
#if __has_include(<libmypaint/mypaint-fixed-tiled-surface.h>) && defined(KOLVANE_HAVE_MYPAINT)
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
#include <omp.h>
#define KOLVANE_MYPAINT_PEER 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/ToolBenchSupport.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/InkPen.h"
#include "engine/tools/brushes/PaintTube.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/detail/CrayonTerms.h"
#include "engine/tools/detail/GrainProbe.h"
#include "framework/core/WorkerJob.h"

namespace {

using namespace toolbench;

class BenchDabTool final : public CToolBase {
 public:
  BenchDabTool(float radius, bool opaque) : diameter_(2.0f * radius), opaque_(opaque) {}
  float GetMinSize() override { return diameter_; }
  float GetMaxSize() override { return diameter_; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  void Dab(PaintCell* cell, int32_t grain, const float*, float, int32_t coverage) override {
    if (!opaque_) return;
    cell->colour = 0xFF3060C0u;
    cell->amount = static_cast<uint16_t>(coverage + (grain & 255));
  }
  void Step(const FPoint& point, float radius, bool fresh) {
    PlaceQuad(*this, point, radius, fresh);
  }

 private:
  float diameter_;
  bool opaque_;
};

// args: radius, opaque dab (0/1), grain (0/1), workers (0: every processor).
void BM_DabJobs(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, state.range(2) != 0 ? 256 : 0);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  StrokeTarget& target = bench.target;
  BenchCanvas canvas;
  BenchDabTool tool(radius, state.range(1) != 0);
  tool.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(3)));
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    const FPoint p = path.Next();
    tool.Step(p, radius, path.TakeFresh());
    benchmark::DoNotOptimize(tool.LayDabs(&target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2.0 * radius * path.Spacing(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DabJobs)->ArgsProduct({{8, 32, 128}, {0, 1}, {0, 1}, {1, 0}})->UseRealTime();

// args: radius, workers. The paint tube's ribbon on an empty layer, beside the peer's dry dabs.
void BM_TubeQuadsAtHalfRadius(benchmark::State& state) {
  // Full pressure: 4 + 71 x size = 2 r.
  RunBrushDabs<CTubeNew>(state, false, [](float r) { return (2.0f * r - 4.0f) / 71.0f; });
}
BENCHMARK(BM_TubeQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius, workers. The crayon over wet paint (it picks a little up and scrapes it down),
// beside the peer's dry dabs.
void BM_CrayonQuadsAtHalfRadius(benchmark::State& state) {
  // Full pressure: 2.5 + 72.5 x size = 2 r.
  RunBrushDabs<CCrayonNew>(state, true, [](float r) { return (2.0f * r - 2.5f) / 72.5f; });
}
BENCHMARK(BM_CrayonQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// arg: radius. The floor under the crayon's dabs: only the per-cell work it prescribes over the
// same count of cells a dab lays (2 r across, r / 2 along: the path's spacing), over the same
// wet paint, from places, grain and coverage worked out beforehand: each cell's terms (eight at
// a time), its colour mixed in and its paint scraped down. Without the stroke's stepping, the
// grain range's probe, the rows' rasterising or the paint load's sampling.
void BM_CrayonCellFloor(benchmark::State& state) {
  const int32_t r = static_cast<int32_t>(state.range(0));
  const int32_t across = 2 * r, rows = std::max(r / 2, 1);
  const int32_t n = across * rows;
  std::vector<PaintCell> wet(static_cast<size_t>(n)), cells, held(static_cast<size_t>(across));
  std::vector<float> uv(static_cast<size_t>(2 * across)), strength(static_cast<size_t>(across));
  std::vector<int32_t> grain(static_cast<size_t>(n)), coverage(static_cast<size_t>(across), 256);
  uint32_t seed = 32u;
  const auto draw = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t colour = ((k / 512) & 1) != 0 ? 0xFFC03020u : 0xFFE0D040u;
    wet[static_cast<size_t>(k)] = {colour, static_cast<uint16_t>(300 + (k & 255)), 0x81, 0};
    grain[static_cast<size_t>(k)] = static_cast<int32_t>(draw() % 40000u) + 10000;
  }
  for (int32_t k = 0; k < across; ++k) {
    held[static_cast<size_t>(k)] = {0xF0204080u, 0, 0xE6, 0};
    uv[2 * static_cast<size_t>(k)] = static_cast<float>(k % 7) / 7.0f;
    uv[2 * static_cast<size_t>(k) + 1] = static_cast<float>(k) / static_cast<float>(across);
    strength[static_cast<size_t>(k)] = 0.9f;
  }
  coverage.front() = coverage.back() = 128;
  CrayonQuad q;
  q.pPrev = q.pNow = 1.0f;
  q.contrast = 0.5f;
  q.before[0] = q.now[0] = 20000;
  q.before[1] = q.now[1] = 45000;
  std::vector<int32_t> alpha(static_cast<size_t>(across));
  std::vector<float> scrape(static_cast<size_t>(across));
  int64_t laid = 0;
  for (auto _ : state) {
    cells = wet;
    for (int32_t y = 0; y < rows; ++y) {
      PaintCell* row = cells.data() + static_cast<size_t>(y) * static_cast<size_t>(across);
      const int32_t* g = grain.data() + static_cast<size_t>(y) * static_cast<size_t>(across);
      int32_t k = CrayonTermsWide(q, held.data(), strength.data(), uv.data(), g, coverage.data(),
                                  across, alpha.data(), scrape.data());
      for (; k < across; ++k) {
        const CrayonTerm t = CrayonCellTerm(
            q, held[static_cast<size_t>(k)].colour >> 24, coverage[static_cast<size_t>(k)],
            strength[static_cast<size_t>(k)], uv[2 * static_cast<size_t>(k)], g[k]);
        alpha[static_cast<size_t>(k)] = t.alpha;
        scrape[static_cast<size_t>(k)] = t.scrape;
      }
      for (k = 0; k < across; ++k) {
        PaintCell* cell = row + k;
        const int32_t a = alpha[static_cast<size_t>(k)];
        if (a > 0) {
          const PaintCell& h = held[static_cast<size_t>(k)];
          MixColourIntoPaintCell(cell, (h.colour & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24,
                                 h.surface & kPaintSurfaceMask, h.metallic);
          cell->surface = static_cast<uint8_t>(cell->surface & kPaintSurfaceMask);
          ++laid;
        }
        const int32_t scraped =
            paint::Round(static_cast<float>(cell->amount) * scrape[static_cast<size_t>(k)]);
        cell->amount =
            static_cast<uint16_t>(cell->amount - std::min<int32_t>(scraped, cell->amount));
      }
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
  state.counters["laid"] = static_cast<double>(laid) / static_cast<double>(state.iterations() * n);
}
BENCHMARK(BM_CrayonCellFloor)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

// args: radius, workers. The eraser taking wet paint down, beside the peer's dry dabs.
void BM_EraserQuadsAtHalfRadius(benchmark::State& state) {
  // Full pressure: 1 + 99 x (size + 0.01) = 2 r.
  RunBrushDabs<CEraserNew>(state, true, [](float r) { return (2.0f * r - 1.0f) / 99.0f - 0.01f; });
}
BENCHMARK(BM_EraserQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// A tool that only steps: its spacing is a quarter of its 8-unit head, its segment steps lay
// nothing, so the figures are the walk's own.
class BenchStepTool final : public CToolBase {
 public:
  explicit BenchStepTool(bool fine) : fine_(fine) {}
  float GetMinSize() override { return 8.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  uint32_t PaintsWhenStill() override { return fine_ ? 1u : 0u; }
  // Still steps hang on the clock; the walk alone is measured.
  uint32_t SuppressStillSteps() override { return 1; }

 private:
  bool fine_;
};

// args: fine stepping (0/1), zoom. A 10 000-sample wave, each sample stepped as a pen move
// steps it; the head moves to every step as the pen events move it.
void BM_StepStroke(benchmark::State& state) {
  const bool fine = state.range(0) != 0;
  const float zoom = static_cast<float>(state.range(1));
  std::vector<StrokeSample> path(10000);
  for (size_t k = 0; k < path.size(); ++k) {
    const float x = 3.0f * static_cast<float>(k);
    path[k].pen.x = std::fmod(x, 1000.0f);
    path[k].pen.y = 500.0f + 40.0f * std::sin(x / 60.0f) + 90.0f * std::floor(x / 1000.0f);
    path[k].pen.pressure = 0.5f;
  }
  BenchStepTool tool(fine);
  int64_t steps = 0;
  for (auto _ : state) {
    tool.StartStepping(path[0]);
    tool.CurrentState().head = path[0];
    for (size_t k = 1; k < path.size(); ++k) {
      benchmark::DoNotOptimize(tool.QueueStepSample(path[k]));
      while (tool.StepStroke(zoom) != 0) {
        tool.CurrentState().head = tool.GetStepWindow(0);
        ++steps;
      }
      tool.SetPenMoveCount(static_cast<uint32_t>(k));
    }
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StepStroke)->Args({0, 1})->Args({1, 1})->Args({1, 4})->Unit(benchmark::kMillisecond);

// The same walk driven through the pen events as the canvas drives a tool (made samples, live
// 0): acceptance, slices, the segment steps' geometry and the end of the stroke, with quads
// that lay nothing, so the figures are what the pen events add to the walk.
class BenchPenTool final : public CToolBase {
 public:
  float GetMinSize() override { return 8.0f; }
  float GetMaxSize() override { return 8.0f; }
  float GetDabSpacing(float size) override { return size / 4.0f; }
  void SetUpHead() override {}
  gCStatus LayDabs(StrokeTarget*, IRect* dirty) override {
    *dirty = IRect{0, 0, -1, -1};
    ++quads;
    return kStatusOk;
  }
  int64_t quads = 0;
};

void BM_PenEventStroke(benchmark::State& state) {
  std::vector<PenState> path(10000);
  for (size_t k = 0; k < path.size(); ++k) {
    const float x = 3.0f * static_cast<float>(k);
    path[k] = kDefaultPenSample;
    path[k].x = std::fmod(x, 1000.0f);
    path[k].y = 500.0f + 40.0f * std::sin(x / 60.0f) + 90.0f * std::floor(x / 1000.0f);
    path[k].pressure = 0.5f;
    path[k].state = 1;
  }
  CCanvas canvas;
  CProjectInfo painting;
  painting.width = painting.height = kSide;
  if (canvas.Init() != kStatusOk || canvas.SetUp(&painting) != kStatusOk) {
    state.SkipWithError("no canvas");
    return;
  }
  StrokeTarget target;
  BenchPenTool tool;
  for (auto _ : state) {
    PenState pen = path[0];
    benchmark::DoNotOptimize(tool.PenDown(&canvas, &target, &pen));
    for (size_t k = 1; k < path.size(); ++k) {
      pen = path[k];
      benchmark::DoNotOptimize(tool.PenMove(&canvas, &target, &pen, 0));
    }
    pen = path.back();
    benchmark::DoNotOptimize(tool.PenUp(&canvas, &target, &pen));
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(tool.quads), benchmark::Counter::kIsRate);
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(path.size()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PenEventStroke)->Unit(benchmark::kMillisecond);

// args: radius, workers. One dab is one quad of graphite between two path points r / 2 apart,
// as the peer's dry dabs; the radius is the pencil's, half of 3 x (2 + 6 size + 0.3) at full
// pressure, r = 128 taking a record's size past the slider's.
void BM_PencilQuadsAtHalfRadius(benchmark::State& state) {
  RunBrushDabs<CPencilNew>(state, false, [](float r) { return (2.0f * r / 3.0f - 2.3f) / 6.0f; });
}
BENCHMARK(BM_PencilQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius, walk (1 skipping, 2 every cell). The grain probe alone of a head
// of radius r along the dab path, in the bands the dab jobs cut, on the calling thread.
void BM_GrainProbeWalks(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  GrainSampler sampler;
  if (!bench.Ready() || !sampler.Init(bench.target, kSide, kSide, 1)) {
    state.SkipWithError("no grain");
    return;
  }
  const auto walk = static_cast<GrainWalk>(state.range(1));
  DabPath path(radius);
  int64_t sum = 0;
  for (auto _ : state) {
    const FPoint p = path.Next();
    const IRect head{RoundToInt32(p.x - radius - 1.0f), RoundToInt32(p.y - radius - 1.0f),
                     RoundToInt32(p.x + radius + 1.0f), RoundToInt32(p.y + radius + 1.0f)};
    const int32_t rows = head.bottom - head.top;
    const int32_t per = std::max(rows / 7 + 1, 4);
    const GrainExtremes e =
        ProbeGrainBandRows(sampler, head, {p.x, p.y, 2.0f * radius}, per, 8, walk);
    sum += e.highest - e.lowest;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GrainProbeWalks)->ArgsProduct({{8, 32, 128}, {1, 2}})->UseRealTime();

// args: radius, workers (0: every processor), rectangular nib (0/1). Ink nibs of half width r
// (width ratio 0.5, head angle 0.3) stamped into the stroke coverage r / 2 apart.
void BM_InkNibStamps(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  CInkPen pen;
  if (!bench.Ready() || pen.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  (void)pen.SetProperty(3000000072u, 0.5f);  // width ratio; setting a field cannot fail
  (void)pen.SetProperty(3000000073u, 0.3f);  // head angle
  (void)pen.SetProperty(3000000074u, static_cast<float>(state.range(2)));
  pen.SetSize((2.0f * radius - 0.5f) / 149.5f);
  BenchCanvas canvas;
  pen.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    pen.PreviousState().head = pen.CurrentState().head;
    PlaceQuad(pen, path.Next(), radius, path.TakeFresh());
    pen.ApplyModifiers();
    benchmark::DoNotOptimize(pen.StampNib(&bench.target, &dirty, 0, 0));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InkNibStamps)->ArgsProduct({{8, 32, 128}, {1, 0}, {0, 1}})->UseRealTime();

#ifdef KOLVANE_MYPAINT_PEER
// args: radius, smudging (0/1: a colour read before every dab), workers (0: every processor).
void BM_PeerDabsAtHalfRadius(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  omp_set_num_threads(Workers(state.range(2)));
  MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kSide, kSide);
  if (!fixed) {
    state.SkipWithError("no surface");
    return;
  }
  MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
  DabPath path(radius);
  float r = 0.19f, g = 0.38f, b = 0.75f, a = 1.0f;
  for (auto _ : state) {
    const FPoint p = path.Next();
    mypaint_surface_begin_atomic(surface);
    if (state.range(1) != 0) mypaint_surface_get_color(surface, p.x, p.y, radius, &r, &g, &b, &a);
    benchmark::DoNotOptimize(mypaint_surface_draw_dab(surface, p.x, p.y, radius, r, g, b, 1.0f,
                                                      0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f));
    mypaint_surface_end_atomic(surface, nullptr);
  }
  mypaint_surface_unref(surface);
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 3.14159265 * radius * radius,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerDabsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {0, 1}, {1, 0}})->UseRealTime();
#endif

}  // namespace
