// A paint layer's rows composited onto display rows (the renderers call this for every visible
// row of every layer), against pixman's OVER of the same pixels; and a layer's records written
// and read back, against a plain copy of the bytes they come to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/paint/CompositeLayerRow.h"
#include "framework/core/gCMemFile.h"
#if __has_include(<pixman.h>)
#include "bench/PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

constexpr int32_t kWidth = 2048;
constexpr int32_t kRows = 64;

// Half-covered paint of varied colour, as a painted layer holds it.
void Paint(CLayer* layer) {
  (void)layer->SetSize(kWidth, kRows);  // a fresh layer of a valid size
  CPaintCellNav nav(&layer->Cells(), nullptr);
  uint32_t seed = 99;
  for (int32_t y = 0; y < kRows; ++y)
    for (int32_t x = 0, n = 0; x < kWidth; x += n) {
      PaintCell* run = nav.Span(x, y, &n, true);
      for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        run[i] = PaintCell{(seed & 0x00FFFFFFu) | ((seed >> 8) & 0x80000000u) | 0x7F000000u,
                           static_cast<uint16_t>(seed), 0, 0};
      }
    }
}

void BM_CompositeLayerRow(benchmark::State& state) {
  CLayer layer;
  Paint(&layer);
  layer.SetBlendMode(static_cast<uint32_t>(state.range(0)));
  std::vector<uint32_t> rows(static_cast<size_t>(kWidth) * kRows, 0xFF808080u);
  const GammaTables* gamma = &GetGammaTables();
  for (auto _ : state) {
    for (int32_t y = 0; y < kRows; ++y)
      CompositeLayerRow(&layer, 1, y, kWidth, rows.data() + static_cast<size_t>(y) * kWidth, 0.8f,
                        gamma);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

#ifdef KOLVANE_HAVE_PIXMAN
void BM_PixmanOverPeer(benchmark::State& state) {
  const size_t pixels = static_cast<size_t>(kWidth) * kRows;
  std::vector<uint32_t> src(pixels), dst(pixels), pristine(pixels, 0xFF808080u);
  uint32_t seed = 99;
  for (uint32_t& p : src) {
    seed = seed * 1664525u + 1013904223u;
    p = seed | 0x7F000000u;
  }
  RunPixmanComposite(state, PIXMAN_OP_OVER, src.data(), dst.data(), pristine.data(), kWidth, kRows);
}
#endif

void BM_LayerRecordsRoundTrip(benchmark::State& state) {
  CLayer layer;
  Paint(&layer);
  int64_t bytes = 0;
  for (auto _ : state) {
    gCMemFile stream;
    (void)layer.WriteFile(&stream, 0, nullptr, nullptr);  // memory takes every write
    bytes = stream.GetSize();
    (void)stream.Rewind();
    CLayer back;
    (void)back.ReadRecords(&stream, bytes, nullptr);  // read from our own bytes
    benchmark::DoNotOptimize(back.GetWidth());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LayerRecordsMemcpyPeer(benchmark::State& state) {
  const size_t cells = static_cast<size_t>(kWidth) * kRows * 8;
  std::vector<uint8_t> from(cells, 7), to(cells);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), cells);
    std::memcpy(from.data(), to.data(), cells);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cells));
}

}  // namespace

BENCHMARK(BM_CompositeLayerRow)
    ->Arg(kLayerBlendNormal)
    ->Arg(kLayerBlendMultiply)
    ->Arg(kLayerBlendHue);
#ifdef KOLVANE_HAVE_PIXMAN
BENCHMARK(BM_PixmanOverPeer);
#endif
BENCHMARK(BM_LayerRecordsRoundTrip);
BENCHMARK(BM_LayerRecordsMemcpyPeer);
