// The canvas view: a full-HD view repainted from a 4096^2 display image at zoom 1, 0.5 and 1.7
// and turned by 0.1 at 0.8 and 2.0, on one worker and on every processor, beside pixman
// scaling the same view (nearest at 1, a box separable convolution at 0.5, bilinear at 1.7
// and turned) and memcpy of the view's bytes. The all-processor runs report their slowest
// frame: a repaint of the whole view must stay well inside a 60 Hz frame.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>

#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "platform/WorkerPool.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kViewW = 1920;
constexpr int32_t kViewH = 1080;
constexpr double kTurn = 6.283185307179586;

// One canvas with a noise display image, shared by every benchmark of the program.
struct ViewBench {
  ViewBench() {
    (void)parent.SetSize(kViewW, kViewH, 0);
    (void)view.SetSize(kViewW, kViewH, 0);
    (void)parent.AddChild(&view, 0);
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = kSide;
    painting.height = kSide;
    (void)canvas.SetUp(&painting);
    (void)canvas.AttachView(&view);
    CImNav nav(canvas.GetDisplayImage());
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) nav.Row(y)[x] = 0xFF000000u | (rng() & 0x00FFFFFFu);
  }
  // The canvas at a zoom and turn with its centre point cx, cy (canvas units) in the view's
  // centre.
  void Place(float zoom, float turns, double cx, double cy) {
    canvas.SetZoom(zoom);
    canvas.SetRotation(turns);
    const IPoint size = RectSize(canvas.GetViewRect());
    const auto left = static_cast<int32_t>(kViewW / 2 - cx * zoom);
    const auto top = static_cast<int32_t>(kViewH / 2 - cy * zoom);
    canvas.SetViewRect(IRect{left, top, left + size.x, top + size.y});
    canvas.GetUpdater().SetShadowRebuild();
    canvas.GetUpdater().OnViewChanged(0);
  }
  CWidget parent;
  CWidget view;
  CCanvas canvas;
};

ViewBench& Shared() {
  static ViewBench* bench = new ViewBench();
  return *bench;
}

int32_t WorkersOf(const benchmark::State& state) {
  return state.range(0) > 0 ? static_cast<int32_t>(state.range(0))
                            : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
}

// arg: workers (0 for every processor).
void RenderView(benchmark::State& state, float zoom, float turns) {
  ViewBench& b = Shared();
  // Turned views show the canvas's middle; unturned ones its top-left quarter, so that the
  // whole view is canvas at every zoom.
  const double c = turns != 0.0f ? kSide / 2.0 : kViewW / 2.0 / zoom + 8.0;
  b.Place(zoom, turns, c, turns != 0.0f ? kSide / 2.0 : kViewH / 2.0 / zoom + 8.0);
  CImage target(kViewW, kViewH);
  const int32_t workers = WorkersOf(state);
  WorkerJob::SetThreading(1);
  WorkerJob::SetWorkerCount(workers);
  double slowest = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        b.canvas.GetUpdater().RenderDirty(IRect{0, 0, kViewW, kViewH}, &target));
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    slowest = std::max(slowest, took.count());
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["workers"] = workers;
  state.counters["slowest_ms"] = slowest;
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}

void BM_ViewZoom1(benchmark::State& state) { RenderView(state, 1.0f, 0.0f); }
void BM_ViewZoomHalf(benchmark::State& state) { RenderView(state, 0.5f, 0.0f); }
void BM_ViewZoom17(benchmark::State& state) { RenderView(state, 1.7f, 0.0f); }
void BM_ViewTurned08(benchmark::State& state) { RenderView(state, 0.8f, 0.1f); }
void BM_ViewTurned20(benchmark::State& state) { RenderView(state, 2.0f, 0.1f); }
BENCHMARK(BM_ViewZoom1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewZoomHalf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewZoom17)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewTurned08)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewTurned20)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The view's bytes copied once: the floor of any repaint.
void BM_MemcpyView(benchmark::State& state) {
  ViewBench& b = Shared();
  CImage target(kViewW, kViewH);
  CImNav source(b.canvas.GetDisplayImage());
  CImNav out(&target);
  for (auto _ : state) {
    for (int32_t y = 0; y < kViewH; ++y)
      std::memcpy(out.Row(y), source.Row(y), static_cast<size_t>(kViewW) * 4);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PIXMAN
pixman_image_t* WrapImage(CImage* image) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, image->GetWidth(), image->GetHeight(),
                                  reinterpret_cast<uint32_t*>(image->GetPixels()),
                                  static_cast<int>(image->GetStride()));
}

// pixman filling the view from the same display image, its source set up by `setUp`.
template <typename SetUp>
void PixmanView(benchmark::State& state, SetUp&& setUp) {
  ViewBench& b = Shared();
  CImage target(kViewW, kViewH);
  pixman_image_t* src = WrapImage(b.canvas.GetDisplayImage());
  pixman_image_t* dst = WrapImage(&target);
  setUp(src);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void ScaleBy(pixman_image_t* src, double zoom) {
  pixman_transform_t transform;
  const pixman_fixed_t s = pixman_double_to_fixed(1.0 / zoom);
  pixman_transform_init_scale(&transform, s, s);
  pixman_image_set_transform(src, &transform);
}

void BM_PixmanNearest1(benchmark::State& state) {
  PixmanView(state, [](pixman_image_t* src) {
    ScaleBy(src, 1.0);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  });
}
void BM_PixmanBoxHalf(benchmark::State& state) {
  PixmanView(state, [](pixman_image_t* src) {
    ScaleBy(src, 0.5);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_int_to_fixed(2), pixman_int_to_fixed(2), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
  });
}
void BM_PixmanBilinear17(benchmark::State& state) {
  PixmanView(state, [](pixman_image_t* src) {
    ScaleBy(src, 1.7);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  });
}
void PixmanTurned(benchmark::State& state, double zoom) {
  PixmanView(state, [zoom](pixman_image_t* src) {
    SetPixmanTurnAndScale(src, -0.1 * kTurn, zoom, kSide / 2.0, kSide / 2.0, kViewW / 2.0,
                          kViewH / 2.0);
  });
}
void BM_PixmanTurned08(benchmark::State& state) { PixmanTurned(state, 0.8); }
void BM_PixmanTurned20(benchmark::State& state) { PixmanTurned(state, 2.0); }
BENCHMARK(BM_PixmanNearest1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBoxHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBilinear17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanTurned08)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanTurned20)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
