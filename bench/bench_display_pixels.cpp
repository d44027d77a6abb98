// The pixel display composing a 1024 x 1024 RGB map with a mask and an overlay over the
// checkerboard, beside pixman compositing the same picture with the same mask (OVER) onto the
// same checkerboard in the same run. Goal: within 3x of pixman.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace {

// Also the stride in bytes of the 8-bit mask, and pixman wants strides in multiples of four. The
// largest index product, 1024 * 1024 * 3 = 3145728, fits an int32_t.
constexpr int32_t kSide = 1024;

struct DisplayBenchMaps {
  DisplayBenchMaps() : rgb(kSide * kSide * 3), mask(kSide * kSide), overlay(kSide * kSide) {
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const size_t i = static_cast<size_t>(y * kSide + x);
        rgb[i * 3] = static_cast<uint8_t>(x);
        rgb[i * 3 + 1] = static_cast<uint8_t>(y);
        rgb[i * 3 + 2] = static_cast<uint8_t>(x ^ y);
        // Runs diagonally through the whole coverage range without wrapping: 0 at the top left,
        // (1023 + 1023) / 8 = 255 at the bottom right.
        mask[i] = static_cast<uint8_t>((x + y) / 8);
        // Bands of 16 rows: rows 0 to 15 hold 20, rows 16 to 31 hold 200, and so on.
        overlay[i] = static_cast<uint8_t>((y / 16) % 2 ? 200 : 20);
      }
  }
  std::vector<uint8_t> rgb, mask, overlay;
};

// Built on the first call, ahead of either timed loop, and then shared, so both benchmarks read
// the same bytes.
const DisplayBenchMaps& Maps() {
  static DisplayBenchMaps maps;
  return maps;
}

// The callback captures nothing, so it hands its pixel out through a global.
uint32_t gShownFirst = 0;

void BM_DisplayPixels(benchmark::State& state) {
  const DisplayBenchMaps& m = Maps();
  runner::SuiteServices s{};
  // Reads one pixel and draws nothing, which keeps the cost of a real window out of the figure.
  s.showPixels = [](const uint32_t* p, int32_t, int32_t, int32_t, int32_t, uint32_t) {
    gShownFirst = p[0];
    return int16_t{0};
  };
  runner::SetSuiteServices(s);
  KvPixelMask mask{nullptr, const_cast<uint8_t*>(m.mask.data()), kSide, 1, 0};
  KvPixelOverlay overlay{nullptr, const_cast<uint8_t*>(m.overlay.data()), kSide, 1, 255, 0, 0, 160,
                         1};
  KvPixelMap map{};
  map.version = 2;
  map.bounds = {0, 0, kSide, kSide};
  map.imageMode = 3;
  // Interleaved samples: plane c of pixel (x, y) lies at y * 3072 + x * 3 + c.
  map.rowBytes = kSide * 3;
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = const_cast<uint8_t*>(m.rgb.data());
  map.masks = &mask;
  map.pixelOverlays = &overlay;
  const KvRect32 all{0, 0, kSide, kSide};
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner::PSDisplayPixels(&map, &all, 0, 0, nullptr));
    benchmark::DoNotOptimize(gShownFirst);
  }
  // The callback stays installed until replaced, so the defaults go back before other code
  // displays pixels.
  runner::SetSuiteServices(runner::DefaultSuiteServices());
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DisplayPixels)->Unit(benchmark::kMillisecond);

void BM_PixmanOverWithMask(benchmark::State& state) {
  const DisplayBenchMaps& m = Maps();
  const size_t pixels = static_cast<size_t>(kSide) * kSide;
  std::vector<uint32_t> src(pixels), checker(pixels), dst(pixels);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const size_t i = static_cast<size_t>(y * kSide + x);
      src[i] = 0xFF000000u | uint32_t{m.rgb[i * 3]} << 16 | uint32_t{m.rgb[i * 3 + 1]} << 8 |
               m.rgb[i * 3 + 2];
      // Bit 2 of x ^ y gives 4 x 4 squares: (0, 0) and (4, 4) are 0xE0 grey, (4, 0) is 0xF0.
      checker[i] = ((x ^ y) & 4) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
    }
  std::vector<uint8_t> mask(m.mask);
  // The images use the vectors' memory without copying it, so the vectors must neither resize nor
  // die before the unrefs below.
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, src.data(), kSide * 4);
  pixman_image_t* k = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
                                               reinterpret_cast<uint32_t*>(mask.data()), kSide);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, dst.data(), kSide * 4);
  for (auto _ : state) {
    // The display starts every picture from the checkerboard too.
    std::copy(checker.begin(), checker.end(), dst.begin());
    pixman_image_composite32(PIXMAN_OP_OVER, s, k, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(k);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
BENCHMARK(BM_PixmanOverWithMask)->Unit(benchmark::kMillisecond);

}  // namespace
