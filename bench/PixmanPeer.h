#pragma once
// The pixman side of the blending benchmarks: one timed composite loop, so every peer figure is
// taken the same way (destination restored untimed before each pass).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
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

// The source sampled bilinearly through a turn (radians) and a scale: destination pixels map
// back about the destination point (dx, dy) onto the source point (sx, sy).
inline void SetPixmanTurnAndScale(pixman_image_t* source, double angle, double scale, double sx,
                                  double sy, double dx, double dy) {
  const double k = 1.0 / scale;
  const double m00 = std::cos(angle) * k, m01 = std::sin(angle) * k;
  const double m10 = -std::sin(angle) * k, m11 = std::cos(angle) * k;
  pixman_transform_t xf;
  pixman_transform_init_identity(&xf);
  auto fixed = [](double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); };
  xf.matrix[0][0] = fixed(m00);
  xf.matrix[0][1] = fixed(m01);
  xf.matrix[0][2] = fixed(sx - m00 * dx - m01 * dy);
  xf.matrix[1][0] = fixed(m10);
  xf.matrix[1][1] = fixed(m11);
  xf.matrix[1][2] = fixed(sy - m10 * dx - m11 * dy);
  pixman_image_set_transform(source, &xf);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}
