// Ruler snapping's ring search on a window-sized ruler map, with the pen far inside a wide
// band, beside a plain scan of the same square: the search stops as soon as no nearer pixel
// can lie on the next ring, so it should stay near the scan and well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "content/stencils/StencilMapMath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr int32_t kWindowW = 1920, kWindowH = 1080;
// Rows [200, 900) inside a ruler: the pen at row 550 is 350 pixels from either edge.
constexpr int32_t kBandTop = 200, kBandBottom = 900;
constexpr float kPenX = 960.5f, kPenY = 550.5f;

struct RulerMap {
  RulerMap() {
    (void)image.Create(kWindowW, kWindowH);
    CImNav8 nav(&image);
    for (int32_t y = 0; y < kWindowH; ++y)
      for (int32_t x = 0; x < kWindowW; ++x)
        nav.Row(y)[x] = y >= kBandTop && y < kBandBottom ? 255 : 0;
  }
  CImage8 image;
};

void BM_SnapRingSearch(benchmark::State& state) {
  RulerMap map;
  CImNav8 nav(&map.image);
  IPoint best{};
  for (auto _ : state) {
    const bool found = FindNearestOutsidePixel(nav, {kPenX, kPenY}, nullptr, nullptr, &best);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_SnapRingSearch)->Unit(benchmark::kMicrosecond);

// The peer: every pixel of the square the search must reach, read once, nearest kept.
void BM_SnapPlainScan(benchmark::State& state) {
  RulerMap map;
  CImNav8 nav(&map.image);
  const int32_t reach = static_cast<int32_t>(kPenY) - kBandTop + 2;
  const int32_t x0 = static_cast<int32_t>(kPenX) - reach, x1 = static_cast<int32_t>(kPenX) + reach;
  const int32_t y0 = static_cast<int32_t>(kPenY) - reach, y1 = static_cast<int32_t>(kPenY) + reach;
  for (auto _ : state) {
    float best = 1e20f;
    for (int32_t y = y0; y <= y1; ++y) {
      const uint8_t* row = nav.Row(y);
      const float dy = kPenY - static_cast<float>(y);
      for (int32_t x = x0; x <= x1; ++x) {
        if (row[x] >= 128) continue;
        const float dx = kPenX - static_cast<float>(x);
        const float d = dx * dx + dy * dy;
        best = d < best ? d : best;
      }
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_SnapPlainScan)->Unit(benchmark::kMicrosecond);

}  // namespace
