// The tracing image drawn over a full-HD view: inside fit and tiles, unturned and turned, in
// the bands the view's repaint splits it into, on one worker and on every processor, beside a
// memcpy of the frame. It runs on every repaint while a tracing image is shown, so on every
// processor it should stay within four memcpys of the frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "platform/WorkerPool.h"

namespace {

constexpr int32_t kViewW = 1920;
constexpr int32_t kViewH = 1080;

CImage* Pattern(int32_t w, int32_t h) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * 255 / w) << 16 |
                      static_cast<uint32_t>(y * 255 / h) << 8 | (((x ^ y) & 8) ? 200u : 40u);
  return image;
}

// A canvas filling the view, with its tracing manager.
struct TracingBench {
  TracingBench() : tracing(nullptr) {
    (void)parent.SetSize(kViewW, kViewH, 0);
    (void)view.SetSize(kViewW, kViewH, 0);
    (void)parent.AddChild(&view, 0);
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = kViewW;
    painting.height = kViewH;
    (void)canvas.SetUp(&painting);
    (void)canvas.AttachView(&view);
    tracing.SetCanvas(&canvas);
    tracing.Definition().visible = 1;
    (void)tracing.Definition().SetOpacity(0.6f);
    frame = std::make_unique<CImage>(kViewW, kViewH);
    const uint32_t grey = 0xFF808080u;
    CImNav(frame.get()).Fill(&grey);
  }
  void Set(int32_t mode, float turns) {
    tracing.SetImage(mode == 4 ? Pattern(256, 192) : Pattern(1600, 1200));
    (void)tracing.Definition().SetScaleMode(mode);
    (void)tracing.Definition().SetScale(1.3f);
    canvas.SetZoom(1.0f);
    canvas.SetRotation(turns);
    canvas.SetViewRect(IRect{0, 0, kViewW, kViewH});
  }
  CWidget parent;
  CWidget view;
  CCanvas canvas;
  CTracingManager tracing;
  std::unique_ptr<CImage> frame;
};

TracingBench& Shared() {
  static TracingBench* bench = new TracingBench();
  return *bench;
}

struct BandJob {
  TracingBench* bench;
  IRect band;
  bool turned;
};

uint32_t DrawBand(void* object, uint64_t) {
  auto* job = static_cast<BandJob*>(object);
  CImNav nav(job->bench->frame.get(), &job->band);
  const CTracingManager& tracing = job->bench->tracing;
  return job->turned ? tracing.DrawOverlayTransformed(job->band, nav)
                     : tracing.DrawOverlay(job->band, nav);
}

// arg: workers (0 for every processor).
void Overlay(benchmark::State& state, int32_t mode, float turns) {
  TracingBench& b = Shared();
  b.Set(mode, turns);
  const int32_t workers = state.range(0) > 0
                              ? static_cast<int32_t>(state.range(0))
                              : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
  WorkerJob::SetThreading(1);
  WorkerJob::SetWorkerCount(workers);
  IRect bands[CCanvasDirtyRectUpdater::kMaxBandJobs];
  int32_t n = CCanvasDirtyRectUpdater::SplitBands(IRect{0, 0, kViewW, kViewH}, 1, workers, bands);
  if (n == 0) {
    bands[0] = IRect{0, 0, kViewW, kViewH};
    n = 1;
  }
  BandJob jobs[CCanvasDirtyRectUpdater::kMaxBandJobs];
  for (int32_t i = 0; i < n; ++i) jobs[i] = {&b, bands[i], turns != 0.0f};
  for (auto _ : state) {
    WorkerJob group;
    group.Init();
    for (int32_t i = 0; i < n; ++i)
      if (group.Queue(&DrawBand, &jobs[i], 0) != 0) (void)DrawBand(&jobs[i], 0);
    group.Wait();
    group.Destroy();
    benchmark::DoNotOptimize(b.frame->GetPixels());
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["workers"] = workers;
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}

void BM_TracingInsideFit(benchmark::State& state) { Overlay(state, 1, 0.0f); }
void BM_TracingTiles(benchmark::State& state) { Overlay(state, 4, 0.0f); }
void BM_TracingInsideFitTurned(benchmark::State& state) { Overlay(state, 1, 0.1f); }
void BM_TracingTilesTurned(benchmark::State& state) { Overlay(state, 4, 0.1f); }
BENCHMARK(BM_TracingInsideFit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TracingTiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TracingInsideFitTurned)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TracingTilesTurned)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One band of the 7 the repaint splits the view into on 8 workers, the middle one, drawn on
// the calling thread: the time that the all-worker figure waits on, without the pool's
// hand-over or a shared core's waiting in it.
void OneBand(benchmark::State& state, int32_t mode, float turns) {
  TracingBench& b = Shared();
  b.Set(mode, turns);
  IRect bands[CCanvasDirtyRectUpdater::kMaxBandJobs];
  const int32_t n = CCanvasDirtyRectUpdater::SplitBands(IRect{0, 0, kViewW, kViewH}, 1, 8, bands);
  BandJob job{&b, n > 0 ? bands[n / 2] : IRect{0, 0, kViewW, kViewH}, turns != 0.0f};
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawBand(&job, 0));
    benchmark::ClobberMemory();
  }
  state.counters["bands"] = n;
  state.SetItemsProcessed(state.iterations() * (job.band.right - job.band.left) *
                          (job.band.bottom - job.band.top));
}

void BM_TracingInsideFitTurnedBand(benchmark::State& state) { OneBand(state, 1, 0.1f); }
void BM_TracingTilesTurnedBand(benchmark::State& state) { OneBand(state, 4, 0.1f); }
BENCHMARK(BM_TracingInsideFitTurnedBand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TracingTilesTurnedBand)->Unit(benchmark::kMicrosecond);

// The frame's bytes copied once.
void BM_MemcpyFrame(benchmark::State& state) {
  TracingBench& b = Shared();
  CImage target(kViewW, kViewH);
  CImNav source(b.frame.get());
  CImNav out(&target);
  for (auto _ : state) {
    for (int32_t y = 0; y < kViewH; ++y)
      std::memcpy(out.Row(y), source.Row(y), static_cast<size_t>(kViewW) * 4);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
