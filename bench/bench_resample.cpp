// A turned and scaled 2048^2 image drawn into a full-HD frame, on one worker and on every
// processor: a frame of the main window must stay within 60 Hz.
// Image scaling beside pixman scaling the same pixels: a bilinear enlargement of 1024^2 to
// 1536^2 and a box reduction of 4096^2 to 1024^2. pixman gets the same bytes (opaque, so
// premultiplied or not they are alike).
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <cstdint>
#include <random>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/image/ops/Resample.h"
#include "platform/WorkerPool.h"

namespace {

CImage* NoiseImage(int32_t side) {
  auto* image = new CImage(side, side);
  CImNav nav(image);
  std::mt19937 rng(static_cast<uint32_t>(side));
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) nav.Row(y)[x] = 0xFF000000u | (rng() & 0x00FFFFFFu);
  return image;
}

#ifdef KOLVANE_HAVE_PIXMAN
pixman_image_t* Wrap(CImage* image) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, image->GetWidth(), image->GetHeight(),
                                  reinterpret_cast<uint32_t*>(image->GetPixels()),
                                  static_cast<int>(image->GetStride()));
}
#endif

// Our resampling of a from^2 noise image into to^2, with or without box averages.
void Resample(benchmark::State& state, int32_t from, int32_t to, bool box) {
  CImage* source = NoiseImage(from);
  CImage target(to, to);
  for (auto _ : state) {
    CImNav t(&target), s(source);
    benchmark::DoNotOptimize(ResampleImage(&t, &s, box));
  }
  state.SetItemsProcessed(state.iterations() * to * to);
  delete source;
}

void BM_ResampleBilinearUp(benchmark::State& state) { Resample(state, 1024, 1536, false); }
BENCHMARK(BM_ResampleBilinearUp)->Unit(benchmark::kMillisecond);
void BM_ResampleBoxDown(benchmark::State& state) { Resample(state, 4096, 1024, true); }
BENCHMARK(BM_ResampleBoxDown)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PIXMAN
// pixman scaling the same image by from/to with a filter set by `filter` on its source.
template <typename Filter>
void PixmanScale(benchmark::State& state, int32_t from, int32_t to, Filter&& filter) {
  CImage* source = NoiseImage(from);
  CImage target(to, to);
  pixman_image_t* src = Wrap(source);
  pixman_image_t* dst = Wrap(&target);
  pixman_transform_t transform;
  const pixman_fixed_t scale = pixman_double_to_fixed(static_cast<double>(from) / to);
  pixman_transform_init_scale(&transform, scale, scale);
  pixman_image_set_transform(src, &transform);
  filter(src);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, to, to);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * to * to);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  delete source;
}

void BM_PixmanBilinearUp(benchmark::State& state) {
  PixmanScale(state, 1024, 1536, [](pixman_image_t* src) {
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  });
}
BENCHMARK(BM_PixmanBilinearUp)->Unit(benchmark::kMillisecond);

// pixman's box reduction: a separable convolution whose sampling kernel is a box four source
// pixels wide.
void BM_PixmanBoxDown(benchmark::State& state) {
  PixmanScale(state, 4096, 1024, [](pixman_image_t* src) {
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_int_to_fixed(4), pixman_int_to_fixed(4), PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
  });
}
BENCHMARK(BM_PixmanBoxDown)->Unit(benchmark::kMillisecond);
#endif

// arg: workers (0 for every processor).
void BM_DrawImageTransformed(benchmark::State& state) {
  CImage* source = NoiseImage(2048);
  CImage target(1920, 1080);
  const int32_t workers = state.range(0) > 0
                              ? static_cast<int32_t>(state.range(0))
                              : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
  WorkerJob::SetWorkerCount(workers);
  for (auto _ : state) {
    IRect changed;
    benchmark::DoNotOptimize(
        DrawImageTransformed(&target, source, 0.3f, 0.7f, 0.5f, 0.5f, &changed, true));
  }
  WorkerJob::SetWorkerCount(1);
  state.counters["workers"] = workers;
  delete source;
}
BENCHMARK(BM_DrawImageTransformed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
