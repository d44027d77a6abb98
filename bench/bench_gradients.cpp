// Painting gradients: the colour at a position, which a gradient fill asks for every pixel, and
// the 230 x 40 preview of a library thumbnail. pixman's linear gradient of the same stops over the
// same width is the peer: it interpolates straight lines only, so the figure bounds what the
// curve and the midpoints cost.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <cstdint>
#include <vector>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr int kWidth = 1920;

CGradientDef FourStops(float smoothness) {
  CGradientDef gradient;
  gradient.SetSmoothness(smoothness);
  const float colours[4][3] = {{0.1f, 0.1f, 0.5f}, {0.9f, 0.3f, 0.2f}, {1, 1, 0}, {1, 1, 1}};
  const float positions[4] = {0.0f, 0.35f, 0.7f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    KVGradientPoint point;
    point.position = positions[i];
    point.midpoint = i == 2 ? 0.3f : 0.5f;
    point.red = colours[i][0];
    point.green = colours[i][1];
    point.blue = colours[i][2];
    (void)gradient.ColourPoints().AddKey(point);
  }
  for (float p : {0.0f, 0.5f, 1.0f}) {
    KVAlphaPoint alpha;
    alpha.position = p;
    alpha.alpha = p == 0.5f ? 0.4f : 1.0f;
    (void)gradient.AlphaPoints().AddKey(alpha);
  }
  return gradient;
}

// A row of a gradient fill: the colour at each of kWidth positions.
void BM_GradientRow(benchmark::State& state) {
  const CGradientDef gradient = FourStops(static_cast<float>(state.range(0)) / 100.0f);
  const GradientColours colours{};
  std::vector<float> row(kWidth * 4);
  for (auto _ : state) {
    for (int x = 0; x < kWidth; ++x)
      gradient.GetColourAt(&row[static_cast<size_t>(x) * 4],
                           static_cast<float>(x) / static_cast<float>(kWidth - 1), 0, colours);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_GradientRow)->Arg(0)->Arg(100);

void BM_GradientPreview(benchmark::State& state) {
  const CGradientDef gradient = FourStops(1.0f);
  CImage image(230, 40);
  for (auto _ : state) {
    CImNav nav(&image);
    benchmark::DoNotOptimize(gradient.RenderPreview(nav, 0, 0, GradientColours{}));
  }
  state.SetItemsProcessed(state.iterations() * 230 * 40);
}
BENCHMARK(BM_GradientPreview);

#ifdef KOLVANE_HAVE_PIXMAN
void BM_PixmanLinearRow(benchmark::State& state) {
  const pixman_gradient_stop_t stops[4] = {
      {pixman_int_to_fixed(0), {0x1999, 0x1999, 0x7FFF, 0xFFFF}},
      {pixman_double_to_fixed(0.35), {0xE666, 0x4CCC, 0x3333, 0x6666}},
      {pixman_double_to_fixed(0.7), {0xFFFF, 0xFFFF, 0x0000, 0xCCCC}},
      {pixman_int_to_fixed(1), {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}}};
  const pixman_point_fixed_t from{0, 0};
  const pixman_point_fixed_t to{pixman_int_to_fixed(kWidth - 1), 0};
  pixman_image_t* source = pixman_image_create_linear_gradient(&from, &to, stops, 4);
  std::vector<uint32_t> row(kWidth);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, 1, row.data(), kWidth * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, 1);
    benchmark::DoNotOptimize(row.data());
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_PixmanLinearRow);
#endif

}  // namespace
