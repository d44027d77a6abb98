// The palette knife on the dab jobs' path: its blade's quads (one a step of r / 2, over rows the
// path walks back over) and walk over wet paint, and its smudge modes' steps (a smear's step is
// one unit). A person's strokes at the knife's own spacing are bench_strokes'.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/ToolBenchSupport.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "framework/core/WorkerJob.h"

namespace {

using namespace toolbench;

// args: radius, workers. The knife's blade (mode 0) over wet paint: per dab the pickup of the
// 120 places into the load and the covered cells' scrape and lay, beside the peer's smudging
// dabs.
void BM_KnifeBladeQuadsAtHalfRadius(benchmark::State& state) {
  // Full pressure: 4 + 116 x size = 2 r.
  RunBrushDabs<CPaletteKnifeNew>(state, true, [](float r) { return (2.0f * r - 4.0f) / 116.0f; });
}
BENCHMARK(BM_KnifeBladeQuadsAtHalfRadius)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();
// A fixed count of dabs along the same path, so that counted instructions compare.
BENCHMARK(BM_KnifeBladeQuadsAtHalfRadius)->Args({8, 0})->Iterations(6000)->UseRealTime();
BENCHMARK(BM_KnifeBladeQuadsAtHalfRadius)->Args({32, 1})->Iterations(1500)->UseRealTime();
BENCHMARK(BM_KnifeBladeQuadsAtHalfRadius)->Args({128, 1})->Iterations(100)->UseRealTime();

// The blade's walk of its 120 places alone, along an edge of range(0) cells across the
// travel, stepped four cells a call over wet paint: the cells read and interpolated per dab.
class BenchBladeWalk final : public CPaletteKnifeNew {
 public:
  bool Walk(StrokeTarget* target, const FPoint& point, float length, PaintCell* cells, bool* on) {
    StrokeState& now = CurrentState();
    for (int32_t i = 0; i < 4; ++i) PreviousState().corners[i] = now.corners[i];
    now.corners[0] = point.x, now.corners[1] = point.y;
    now.corners[2] = point.x + 0.3f, now.corners[3] = point.y + length;
    return SampleBladePlaces(target, cells, on);
  }
};

void BM_KnifeBladeWalk(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  BenchBladeWalk knife;
  PaintCell cells[kPaintLoadEntries];
  bool on[kPaintLoadEntries];
  FPoint p{2.5f, 2.5f};
  for (auto _ : state) {
    p.x += 4.0f;
    if (p.x > kSide - 4.0f) {
      p.x = 2.5f;
      p.y = p.y + 2.0f * length > kSide - 4.0f ? 2.5f : p.y + length + 2.0f;
    }
    benchmark::DoNotOptimize(knife.Walk(&bench.target, p, length, cells, on));
    benchmark::DoNotOptimize(cells);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnifeBladeWalk)->Arg(16)->Arg(64)->Arg(256);

// The knife in a smudge mode, its head stepped along rows of the layer by `step` units.
class BenchKnife final : public CPaletteKnifeNew {
 public:
  BenchKnife(uint32_t mode, float radius) {
    (void)Initialise();  // the knife's lists cannot fail to install
    (void)SetProperty(kPropKnifeMode, static_cast<float>(mode));
    SetSize((2.0f * radius - 3.0f) / 147.0f);  // the smudge size 3 + 147 x size is 2 r
  }
  gCStatus Move(StrokeTarget* target, const FPoint& point, bool fresh) {
    PlaceQuad(*this, point, 1.0f, fresh);
    IRect dirty;
    if (fresh) {
      segmentCount_ = 0;
      ApplyModifiers();
      (void)StepSegmentStart(target, &dirty);  // only records the place
      segmentCount_ = 1;
      return kStatusOk;
    }
    ApplyModifiers();
    return StepSegment(target, &dirty);
  }
};

// args: mode, radius, workers. One smudge segment per iteration over wet paint: a smear of one
// unit (one sub-step), or a blur or scatter at the next dab of the mode's spacing.
void BM_KnifeSmudgeSteps(benchmark::State& state) {
  const uint32_t mode = static_cast<uint32_t>(state.range(0));
  const float radius = static_cast<float>(state.range(1));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk || !PaintWetBands(layer.Cells())) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 256);
  BenchCanvas canvas;
  BenchKnife knife(mode, radius);
  knife.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(2)));
  const float step = mode == kSmudgeSmear ? 1.0f : knife.GetDabSpacing(2.0f * radius);
  FPoint p{radius + 2.0f, radius + 2.0f};
  bool fresh = true;
  for (auto _ : state) {
    p.x += step;
    if (p.x > kSide - radius - 2.0f) {
      p.x = radius + 2.0f;
      p.y = p.y + 2.0f * radius + 2.0f > kSide - radius - 2.0f ? radius + 2.0f
                                                               : p.y + 2.0f * radius + 2.0f;
      fresh = true;
    }
    benchmark::DoNotOptimize(knife.Move(&bench.target, p, fresh));
    fresh = false;
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KnifeSmudgeSteps)
    ->ArgsProduct({{kSmudgeSmear, kSmudgeBlur, kSmudgeScatter}, {8, 32, 128}, {1, 0}})
    ->UseRealTime();
// A fixed count of smear sub-steps along the same path, so that counted instructions compare.
BENCHMARK(BM_KnifeSmudgeSteps)
    ->ArgsProduct({{kSmudgeSmear}, {8, 32, 128}, {1}})
    ->Iterations(3000)
    ->UseRealTime();

}  // namespace
