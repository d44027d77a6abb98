// Fills: the gradient fill of a 4096 x 4096 layer beside pixman's linear gradient laid over a
// buffer of the same size (its time ratio a counter of the fill), and the colour flood fill of
// the same layer.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/ToolBenchSupport.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/brushes/FillTool.h"
#include "framework/core/CColourValue.h"
#include "framework/core/WorkerJob.h"

namespace {

using namespace toolbench;

constexpr int32_t kFillSide = 4096;

// The engine's gradient as the fill reads it: a two-stop ramp from opaque blue to opaque orange.
class FillBenchHost final : public PlainEngineHost {
 public:
  void GetCurrentColour(CColourValue* colour) override { *colour = CColourValue{}; }
  bool GetFillGradientColour(float position, uint32_t reversed, float* rgba) override {
    const float p = std::clamp(reversed != 0 ? 1.0f - position : position, 0.0f, 1.0f);
    rgba[0] = 0.1f + 0.85f * p;
    rgba[1] = 0.2f + 0.4f * p;
    rgba[2] = 0.9f - 0.8f * p;
    rgba[3] = 1.0f;
    return true;
  }
};

class BenchFill final : public CFillTool {
 public:
  void Drag(FPoint from, FPoint to) {
    start_.x = from.x, start_.y = from.y;
    end_.x = to.x, end_.y = to.y;
    CurrentState().head.pen.x = from.x;
    CurrentState().head.pen.y = from.y;
  }
};

// The layer, canvas and tool of one fill benchmark; Ready() is false when the layer could not
// be made.
struct FillBench {
  explicit FillBench(uint32_t mode) : canvas(kFillSide) {
    SetToolEngineHost(&host);
    ready = layer.SetSize(kFillSide, kFillSide) == kStatusOk && fill.Initialise() == kStatusOk &&
            fill.SetProperty(CFillTool::kPropMode, static_cast<float>(mode)) == kStatusOk &&
            fill.SetProperty(CFillTool::kPropLayerOnly, 1.0f) == kStatusOk;
    cells = std::make_unique<CPaintCellNav>(&layer.Cells(), nullptr);
    target.layer = &layer;
    target.cells = cells.get();
    fill.SetCanvas(&canvas);
  }
  ~FillBench() { SetToolEngineHost(nullptr); }
  FillBench(const FillBench&) = delete;
  FillBench& operator=(const FillBench&) = delete;

  FillBenchHost host;
  BenchCanvas canvas;
  CLayer layer;
  std::unique_ptr<CPaintCellNav> cells;
  StrokeTarget target;
  BenchFill fill;
  bool ready = false;
};

#ifdef KOLVANE_HAVE_PIXMAN
// pixman's linear gradient over the whole buffer, the same stops and drag as the fill's.
class PixmanRamp {
 public:
  PixmanRamp() : pixels_(static_cast<size_t>(kFillSide) * kFillSide, 0xFF20FF40u) {
    const pixman_gradient_stop_t stops[2] = {
        {pixman_double_to_fixed(0.0), {0x1999, 0x3333, 0xE666, 0xFFFF}},
        {pixman_double_to_fixed(1.0), {0xF332, 0x9999, 0x1999, 0xFFFF}}};
    const pixman_point_fixed_t from = {pixman_int_to_fixed(100), pixman_int_to_fixed(200)};
    const pixman_point_fixed_t to = {pixman_int_to_fixed(3900), pixman_int_to_fixed(3700)};
    ramp_ = pixman_image_create_linear_gradient(&from, &to, stops, 2);
    dst_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFillSide, kFillSide, pixels_.data(),
                                    kFillSide * 4);
  }
  ~PixmanRamp() {
    if (ramp_) pixman_image_unref(ramp_);
    if (dst_) pixman_image_unref(dst_);
  }
  PixmanRamp(const PixmanRamp&) = delete;
  PixmanRamp& operator=(const PixmanRamp&) = delete;
  bool Ready() const { return ramp_ && dst_; }
  void Pass() {
    pixman_image_composite32(PIXMAN_OP_OVER, ramp_, nullptr, dst_, 0, 0, 0, 0, 0, 0, kFillSide,
                             kFillSide);
    benchmark::DoNotOptimize(pixels_.data());
  }

 private:
  std::vector<uint32_t> pixels_;
  pixman_image_t* ramp_ = nullptr;
  pixman_image_t* dst_ = nullptr;
};

// Seconds of one pixman pass, the best of three.
double PixmanRampSeconds() {
  PixmanRamp ramp;
  if (!ramp.Ready()) return 0.0;
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ramp.Pass();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void BM_PixmanLinearGradient(benchmark::State& state) {
  PixmanRamp ramp;
  if (!ramp.Ready()) {
    state.SkipWithError("no pixman images");
    return;
  }
  for (auto _ : state) ramp.Pass();
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
}
BENCHMARK(BM_PixmanLinearGradient)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// args: gradient shape (0 linear, 1 radial, 2 angle), workers (0: every processor).
void BM_GradientFill(benchmark::State& state) {
  FillBench bench(CFillTool::kModeGradient);
  if (!bench.ready || bench.fill.SetProperty(CFillTool::kPropGradientShape,
                                             static_cast<float>(state.range(0))) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  bench.fill.Drag({100.0f, 200.0f}, {3900.0f, 3700.0f});
  IRect dirty;
  // Once untimed, so the passes repaint existing tiles as on a painted layer.
  benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
#ifdef KOLVANE_HAVE_PIXMAN
  // One fill's time over one pixman pass of the same region: below 1 the fill is faster.
  const double pixman = PixmanRampSeconds();
  if (pixman > 0.0 && state.iterations() > 0)
    state.counters["x_pixman"] = seconds / static_cast<double>(state.iterations()) / pixman;
#else
  (void)seconds;
#endif
}
BENCHMARK(BM_GradientFill)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The colour fill of an empty layer from its centre: every cell matches, and its coverage goes
// into the transit tiles, which are freed untimed before the next pass.
// args: soft edges (0/1).
void BM_ColourFloodFill(benchmark::State& state) {
  FillBench bench(CFillTool::kModeColour);
  if (!bench.ready || bench.fill.SetProperty(CFillTool::kPropSoftEdges,
                                             static_cast<float>(state.range(0))) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  bench.fill.Drag({2048.0f, 2048.0f}, {2048.0f, 2048.0f});
  IRect dirty;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.fill.StepSegment(&bench.target, &dirty));
    state.PauseTiming();
    bench.layer.Cells().FreeTransitTiles();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFillSide} * kFillSide);
}
BENCHMARK(BM_ColourFloodFill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
