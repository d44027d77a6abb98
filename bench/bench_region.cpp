// Invalid areas: many small overlapping rectangles added to a region, as hovering and typing
// invalidate a window, beside pixman's region union of the same rectangles.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "framework/widgets/CRegion.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

// args: rectangle count, spread (the side of the square they fall in).
std::vector<IRect> Rects(int64_t count, int64_t spread) {
  // The fixed seed gives both benchmarks the same rectangles for the same arguments, on every run.
  std::mt19937 random(7);
  std::vector<IRect> out;
  for (int64_t i = 0; i < count; ++i) {
    // Only the top-left corner is held to 0..spread-1, so a rectangle may reach past the square. A
    // spread of 0 would divide by zero.
    const int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(spread));
    const int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(spread));
    // Widths run from 8 to 63 and heights from 8 to 31, so no rectangle is empty.
    const int32_t w = 8 + static_cast<int32_t>(random() % 56u);
    const int32_t h = 8 + static_cast<int32_t>(random() % 24u);
    out.push_back({x, y, x + w, y + h});
  }
  return out;
}

void BM_RegionAddRect(benchmark::State& state) {
  const std::vector<IRect> rects = Rects(state.range(0), state.range(1));
  CRegion region;
  int64_t kept = 0;
  for (auto _ : state) {
    // Emptying the region first makes each pass build from nothing, so the count kept is that of
    // one pass.
    region.Clear();
    for (const IRect& r : rects) benchmark::DoNotOptimize(region.AddRect(r));
    kept = region.Count();
  }
  state.counters["rects"] = static_cast<double>(kept);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// With a mean area of 35.5 x 19.5, about 692, the rectangles' summed area is roughly 68%, 17% and
// 19% of their squares.
BENCHMARK(BM_RegionAddRect)->Args({64, 256})->Args({256, 1024})->Args({1024, 1920});

#ifdef KOLVANE_HAVE_PIXMAN
void BM_PixmanUnionRect(benchmark::State& state) {
  const std::vector<IRect> rects = Rects(state.range(0), state.range(1));
  int64_t kept = 0;
  for (auto _ : state) {
    pixman_region32_t region;
    pixman_region32_init(&region);
    for (const IRect& r : rects) {
      // The union accumulates in place, and pixman takes a width and height where IRect holds
      // edges.
      pixman_region32_union_rect(&region, &region, r.left, r.top,
                                 static_cast<unsigned>(r.right - r.left),
                                 static_cast<unsigned>(r.bottom - r.top));
    }
    kept = pixman_region32_n_rects(&region);
    // Frees the rectangles pixman allocated, which each pass would otherwise leak.
    pixman_region32_fini(&region);
  }
  state.counters["rects"] = static_cast<double>(kept);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PixmanUnionRect)->Args({64, 256})->Args({256, 1024})->Args({1024, 1920});
#endif

}  // namespace
