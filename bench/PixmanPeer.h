#pragma once
// The pixman side of the blending benchmarks: one timed composite loop, so every peer figure is
// taken the same way (destination restored untimed before each pass).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>

// `src` and `pristine` are premultiplied ARGB of width x height; `dst` is overwritten.
inline void RunPixmanComposite(benchmark::State& state, pixman_op_t op, uint32_t* src,
                               uint32_t* dst, const uint32_t* pristine, int width, int height) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, src, width * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, dst, width * 4);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dst, pristine, pixels * 4);
    state.ResumeTiming();
    pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::DoNotOptimize(dst);
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
