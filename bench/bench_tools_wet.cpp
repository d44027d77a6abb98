// Wet brushes on the dab jobs' path: the oil brush's mixing quads (one a step of r / 2, over rows
// the path walks back over) and its pickup alone, its long stroke through the pen events and the
// tile renderer, and the watercolour's steps over dry paper or wet paint. A person's strokes at
// the tools' own spacing are bench_strokes'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/ToolBenchSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/WaterColour.h"
#include "framework/core/WorkerJob.h"

namespace {

using namespace toolbench;

// args: radius, workers. A stroke of the oil brush (loading 0.5) over a layer of wet paint, so
// every quad picks paint up across the head and mixes it into the cells: per dab the pickup of
// the 120 places, the load's smoothing and the covered cells' dabs.
void BM_OilQuadsAtHalfRadius(benchmark::State& state) {
  // Full pressure: 1.6 + 118.4 x 0.8 x size = 2 r.
  RunBrushDabs<COilPaintNew>(state, true, [](float r) { return (2.0f * r - 1.6f) / 94.72f; });
}
BENCHMARK(BM_OilQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();
BENCHMARK(BM_OilQuadsAtHalfRadius)->ArgsProduct({{16, 24, 48}, {1, 0}})->UseRealTime();
// A fixed count of dabs along the same path, so that counted instructions compare.
BENCHMARK(BM_OilQuadsAtHalfRadius)->Args({8, 0})->Iterations(6000)->UseRealTime();
BENCHMARK(BM_OilQuadsAtHalfRadius)->Args({32, 0})->Iterations(1500)->UseRealTime();
BENCHMARK(BM_OilQuadsAtHalfRadius)->Args({128, 0})->Iterations(100)->UseRealTime();

// args: radius. The oil brush's pickup alone along the dab path over wet paint, no dab laid:
// per dab the 120 places sampled, their exchange with the load and the load's smoothing.
void BM_OilPickup(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  BenchCanvas canvas;
  BenchBrush<COilPaintNew> tool((2.0f * radius - 1.6f) / 94.72f);
  tool.SetCanvas(&canvas);
  tool.ApplyModifiers();
  tool.ResetPaintLoad();
  DabPath path(radius);
  for (auto _ : state) {
    tool.Step(path.Next(), radius, path.TakeFresh());
    tool.ApplyDab(&bench.target);
    benchmark::DoNotOptimize(tool.CurrentState().load[0].colour);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OilPickup)->Arg(32)->UseRealTime();

// The watercolour stepped one dab at a time at the path's points, its size fixed at 2 r.
class BenchWater final : public CWaterColour {
 public:
  explicit BenchWater(float radius) {
    (void)Initialise();                                            // two short lists: cannot fail
    (void)SetModifierAmount(kModifiersPressure, kPropSize, 0.0f);  // the entry exists
    SetSize((2.0f * radius - 3.0f) / 117.0f);
  }
  gCStatus Step(StrokeTarget* target, const FPoint& point) {
    currentState_.head.pen.x = point.x;
    currentState_.head.pen.y = point.y;
    previousState_.head = currentState_.head;
    segmentCount_ = 1;
    IRect dirty;
    return StepSegment(target, &dirty);
  }
};

// args: radius, wet, workers. Watercolour dabs of size 2 r over dry paper, or over wet paint
// where every dab floods its mask out to the circle and picks paint up; beside the peer's
// smudging dabs.
void BM_WaterColourStepsAtHalfRadius(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk ||
      (state.range(1) != 0 && !PaintWetBands(layer.Cells()))) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  if (!bench.Ready()) {
    state.SkipWithError("no grain");
    return;
  }
  BenchCanvas canvas;
  BenchWater tool(radius);
  tool.SetCanvas(&canvas);
  tool.ApplyModifiers();
  tool.ResetPaintLoad();
  WorkerJob::SetWorkerCount(Workers(state.range(2)));
  DabPath path(radius);
  for (auto _ : state) benchmark::DoNotOptimize(tool.Step(&bench.target, path.Next()));
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterColourStepsAtHalfRadius)
    ->ArgsProduct({{8, 32, 128}, {0, 1}, {1, 0}})
    ->UseRealTime();

// args: workers (0: every processor). The oil brush at r = 64 across a 4096 x 4096 painting: a
// 5000-unit diagonal stroke, a pen sample every 10 units (5 ms at the pen's pace), each through
// PenMove, whose refresh has the tile renderer render the dirty rows. A 30 ms slice of pen time
// holds 6 samples: the worst and the median slice are reported (aim: within a 60 Hz frame).
void BM_OilLongStroke(benchmark::State& state) {
  constexpr int32_t kCanvasSide = 4096;
  CNoUndoJournal journal;
  SetUndoJournal(&journal);
  CCanvas canvas;
  CProjectInfo painting;
  painting.width = painting.height = kCanvasSide;
  if (canvas.Init() != kStatusOk || canvas.SetUp(&painting) != kStatusOk) {
    SetUndoJournal(nullptr);
    state.SkipWithError("no canvas");
    return;
  }
  CKV3Renderer renderer;
  (void)renderer.InstallDefaultLights();  // unlit without memory, which still renders
  SetCanvasRenderer(&renderer);
  auto* layer = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(0));
  if (!layer) {
    SetCanvasRenderer(nullptr);
    SetUndoJournal(nullptr);
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(layer, 256);
  if (!bench.Ready()) {
    SetCanvasRenderer(nullptr);
    SetUndoJournal(nullptr);
    state.SkipWithError("no grain");
    return;
  }
  StrokeTarget& target = bench.target;
  COilPaintNew tool;
  (void)tool.Initialise();  // three modifier lists: cannot fail
  tool.SetScaledSize((128.0f - 1.6f) / 94.72f, 1.0f);
  WorkerJob::SetWorkerCount(Workers(state.range(0)));

  constexpr int32_t kSamples = 501;  // 5000 units, 10 apart
  constexpr int32_t kPerSlice = 6;
  std::vector<double> slices;
  for (auto _ : state) {
    std::vector<double> moves;
    moves.reserve(kSamples);
    PenState pen = kDefaultPenSample;
    pen.x = pen.y = 300.0f;
    pen.pressure = 0.7f;
    pen.state = 1;
    benchmark::DoNotOptimize(tool.PenDown(&canvas, &target, &pen));
    for (int32_t k = 1; k < kSamples; ++k) {
      pen.x = pen.y = 300.0f + 7.0710678f * static_cast<float>(k);
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(tool.PenMove(&canvas, &target, &pen, 1));
      moves.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    benchmark::DoNotOptimize(tool.PenUp(&canvas, &target, &pen));
    for (size_t k = 0; k + kPerSlice <= moves.size(); k += kPerSlice) {
      double sum = 0.0;
      for (size_t j = 0; j < kPerSlice; ++j) sum += moves[k + j];
      slices.push_back(sum);
    }
  }
  WorkerJob::SetWorkerCount(1);
  SetCanvasRenderer(nullptr);
  SetUndoJournal(nullptr);
  std::sort(slices.begin(), slices.end());
  if (!slices.empty()) {
    state.counters["worst_slice_ms"] = slices.back();
    state.counters["median_slice_ms"] = slices[slices.size() / 2];
  }
}
BENCHMARK(BM_OilLongStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
