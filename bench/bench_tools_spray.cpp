// Spray tools: the airbrush's mist and droplets, the clone brush's step, the gloop pen's coverage
// steps and the glitter's flake steps on the dabs' path, beside the peer's dry dabs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/ToolBenchSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "engine/tools/brushes/GlitterGun.h"
#include "engine/tools/brushes/GloopPen.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCCmdTarget.h"

namespace {

using namespace toolbench;

// The spray's head moves on to the point, upright at full pressure, as a step leaves it.
void PlaceSprayHead(CToolBase& tool, const FPoint& point) {
  PenState pen = kDefaultPenSample;
  pen.x = point.x, pen.y = point.y, pen.pressure = 1.0f, pen.tilt = 1.0f, pen.state = 1;
  tool.PreviousState().head = tool.CurrentState().head;
  tool.CurrentState().head.pen = pen;
  tool.CurrentState().direction[0] = 1.0f, tool.CurrentState().direction[1] = 0.0f;
  tool.ApplyModifiers();
}

// Answers the current-canvas question, so the clone brush has a canvas to copy from.
class BenchEngineTarget final : public gCCmdTarget {
 public:
  explicit BenchEngineTarget(CCanvas* canvas) : canvas_(canvas) {}
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgGetCanvas && b != 0)
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas_;
    return 0;
  }

 private:
  CCanvas* canvas_;
};

// One spray step per dab at the dab path's points, the brush sized to a spray of radius r (size
// 2 r = 1 + 149 x the size setting), hardness 0.5, on workers (0: every processor).
template <typename Brush>
void RunSprayDabs(benchmark::State& state, float spatter, int64_t workersArg,
                  void (*prepare)(Brush&)) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, 0);
  Brush brush;
  if (!bench.Ready() || brush.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  (void)brush.SetProperty(kPropSprayHardness, 0.5f);  // setting a field cannot fail
  (void)brush.SetProperty(kPropSpraySpatter, spatter);
  brush.SetSize((2.0f * radius - 1.0f) / 149.0f);
  if (prepare) prepare(brush);
  BenchCanvas canvas;
  brush.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(workersArg));
  DabPath path(radius);
  PlaceSprayHead(brush, path.Next());
  IRect dirty;
  for (auto _ : state) {
    PlaceSprayHead(brush, path.Next());
    benchmark::DoNotOptimize(brush.StepSegment(&bench.target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 3.14159265 * radius * radius,
                         benchmark::Counter::kIsRate);
}

// args: radius, workers. The airbrush's mist (spatter 0), one spray step a dab, beside the
// peer's dry dabs of hardness 0.5.
void BM_AirBrushDabs(benchmark::State& state) {
  RunSprayDabs<CAirBrushNew>(state, 0.0f, state.range(1), nullptr);
}
BENCHMARK(BM_AirBrushDabs)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// args: radius. Droplets only (spatter 1): at most 900 seeded stamps a step, on the main thread.
void BM_AirBrushDroplets(benchmark::State& state) {
  RunSprayDabs<CAirBrushNew>(state, 1.0f, 1, nullptr);
}
BENCHMARK(BM_AirBrushDroplets)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

// args: radius, workers. The clone brush's step with a source set: the marker's look-up (no
// main window here) and the mist with the clone's widened rows.
void BM_CloneBrushStep(benchmark::State& state) {
  CCanvas source;
  BenchEngineTarget engine(&source);
  gCCmdTarget* previous = GetEngineCommandTarget();
  SetEngineCommandTarget(&engine);
  RunSprayDabs<CCloneBrush>(state, 0.0f, state.range(1), [](CCloneBrush& brush) {
    (void)brush.SetSourceFromScript(nullptr, 10.0f, 10.0f, 40, 40);  // always 0
  });
  SetEngineCommandTarget(previous);
}
BENCHMARK(BM_CloneBrushStep)->ArgsProduct({{8, 32, 128}, {1, 0}})->UseRealTime();

// One step of a gloop pen or glitter gun per path point r / 2 apart, upright at full pressure,
// as the peer's dry dabs. `size` maps the radius to the tool's size setting.
template <typename Tool>
void RunSprayTool(benchmark::State& state, float (*size)(float radius), int32_t workers,
                  int32_t paperStrength) {
  const float radius = static_cast<float>(state.range(0));
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  BenchTarget bench(&layer, paperStrength);
  Tool tool;
  if (!bench.Ready() || tool.Initialise() != kStatusOk) {
    state.SkipWithError("no stand");
    return;
  }
  tool.SetSize(size(radius));
  BenchCanvas canvas;
  tool.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(workers);
  DabPath path(radius);
  IRect dirty;
  for (auto _ : state) {
    PlaceSprayHead(tool, path.Next());
    benchmark::DoNotOptimize(tool.StepSegment(&bench.target, &dirty));
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// args: radius, workers (0: every processor), grain (0/1: probed and biting). Gloop coverage
// blobs of radius r.
void BM_GloopDeposit(benchmark::State& state) {
  RunSprayTool<CGloopPen>(
      state, [](float r) { return (2.0f * r - 1.0f) / 149.0f; }, Workers(state.range(1)),
      state.range(2) != 0 ? 256 : 0);
}
BENCHMARK(BM_GloopDeposit)->ArgsProduct({{8, 32, 128}, {1, 0}, {1, 0}})->UseRealTime();

// args: radius. Glitter at its default density over a footprint of radius r; the step runs on
// the calling thread alone.
void BM_GlitterSteps(benchmark::State& state) {
  RunSprayTool<CGlitterGun>(
      state, [](float r) { return (2.0f * r - 5.0f) / 135.0f; }, 1, 256);
}
BENCHMARK(BM_GlitterSteps)->Arg(8)->Arg(32)->Arg(128)->UseRealTime();

}  // namespace
