// The blur of a 2048^2 plane of 16-bit values and a pyramid of a 4096^2 image, each beside a
// memcpy of the same bytes in the same run, so every figure reads as a multiple of the time the
// machine needs just to stream the data once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "platform/WorkerPool.h"

namespace {

constexpr int32_t kBlurSide = 2048;
constexpr int32_t kPyramidSide = 4096;

int32_t Workers(int64_t arg) {
  return arg > 0 ? static_cast<int32_t>(arg)
                 : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
}

// args: radius, workers (0 for every processor).
void BM_Blur16(benchmark::State& state) {
  CImage16 plane(kBlurSide, kBlurSide);
  {
    CImNav16 nav(&plane);
    std::mt19937 rng(1);
    for (int32_t y = 0; y < kBlurSide; ++y)
      for (int32_t x = 0; x < kBlurSide; ++x) nav.Row(y)[x] = static_cast<uint16_t>(rng());
  }
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  const float radius = static_cast<float>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BlurImage16(&plane, radius));
  WorkerJob::SetWorkerCount(1);
  state.SetBytesProcessed(state.iterations() * int64_t{kBlurSide} * kBlurSide * 2);
}
BENCHMARK(BM_Blur16)
    ->ArgsProduct({{2, 16, 64}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// arg: bytes copied once, the floor each figure is measured against: one blur plane or one
// pyramid source.
void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)
    ->Arg(int64_t{kBlurSide} * kBlurSide * 2)
    ->Arg(int64_t{kPyramidSide} * kPyramidSide * 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// arg: workers (0 for every processor).
void BM_PyramidBuild(benchmark::State& state) {
  CImage source(kPyramidSide, kPyramidSide);
  {
    CImNav nav(&source);
    std::mt19937 rng(2);
    for (int32_t y = 0; y < kPyramidSide; ++y)
      for (int32_t x = 0; x < kPyramidSide; ++x) nav.Row(y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
  }
  WorkerJob::SetWorkerCount(Workers(state.range(0)));
  CGaussianPyramid pyramid;
  for (auto _ : state) benchmark::DoNotOptimize(pyramid.Build(&source));
  WorkerJob::SetWorkerCount(1);
  state.SetBytesProcessed(state.iterations() * int64_t{kPyramidSide} * kPyramidSide * 4);
}
BENCHMARK(BM_PyramidBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
