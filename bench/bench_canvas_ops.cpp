// A tracing image painted into a paint layer (every cell of the layer sampled and laid in),
// against the plain bilinear sampling of the same positions into a pixel buffer; and a resize of
// a painting's layers, which builds every layer's new cells before any is handed over.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// Both the tracing run and its bilinear peer cover these 2048 * 1024 = 2,097,152 positions per
// pass and report them as items, so their rates compare directly.
constexpr int32_t kLayerW = 2048;
constexpr int32_t kLayerH = 1024;

// The undo hooks report success and record nothing, so no undo work enters the timings. The size
// fields stay writable because the resize run needs a smaller canvas than the default.
class BenchCanvas : public LayerCanvasView {
 public:
  int32_t GetCanvasWidth() const override { return width; }
  int32_t GetCanvasHeight() const override { return height; }
  uint32_t GetCanvasKind() const override { return 1; }
  gCStatus UndoBeginTileRecord(uint32_t) override { return kStatusOk; }
  gCStatus UndoSaveTilesInRect(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus UndoFlushRecord() override { return kStatusOk; }
  int32_t width = kLayerW;
  int32_t height = kLayerH;
};

// A half-transparent picture of varied colour.
void FillPicture(CImage* image) {
  CImNav nav(image);
  // A fixed seed gives the same picture in each run; the unsigned multiply below wraps modulo 2^32
  // by design.
  uint32_t seed = 5;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      nav.Row(y)[x] = (seed & 0x00FFFFFFu) | (x & 1 ? 0xFF000000u : 0x80000000u);
    }
}

void BM_PaintTracingImage(benchmark::State& state) {
  BenchCanvas canvas;
  CImage picture(1000, 700);
  FillPicture(&picture);
  for (auto _ : state) {
    // Built anew with the clock stopped, so that no pass paints over cells the previous pass laid
    // in.
    state.PauseTiming();
    CLayerManager manager;
    manager.SetCanvas(&canvas);
    (void)manager.AddLayer(1, 0, 0, 0, 0);  // a fresh layer of a valid size
    state.ResumeTiming();
    benchmark::DoNotOptimize(manager.PaintTracingImage(&picture, 1, 1.0f, nullptr));
  }
  state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}

void BM_BilinearSamplePeer(benchmark::State& state) {
  CImage picture(1000, 700);
  FillPicture(&picture);
  std::vector<uint32_t> out(static_cast<size_t>(kLayerW) * kLayerH);
  // Source step per cell, with 65536 units to a pixel: 700 * 65536 / 1024 = 44800, about 0.68
  // pixel. Row 1023 lands near 699.3, inside the picture, while columns from 1463 on ask for
  // positions past its 1000 pixels. The largest product, 2047 * 44800, still fits 32 bits.
  const int32_t step = 700 * 65536 / kLayerH;
  for (auto _ : state) {
    CImNav nav(&picture);
    for (int32_t y = 0; y < kLayerH; ++y)
      for (int32_t x = 0; x < kLayerW; ++x)
        nav.SampleBilinear(&out[static_cast<size_t>(y) * kLayerW + static_cast<size_t>(x)],
                           x * step, y * step);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kLayerW * kLayerH);
}

void BM_ResizeLayers(benchmark::State& state) {
  const auto layers = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    BenchCanvas canvas;
    canvas.width = 1024;
    canvas.height = 768;
    CLayerManager manager;
    manager.SetCanvas(&canvas);
    for (int32_t i = 0; i < layers; ++i) {
      (void)manager.AddLayer(0, 0, 0, i, 0);
      // Each layer's block shifts 20 cells right; with five layers the last spans 80 to 780,
      // within the 1024 canvas.
      const IRect block{i * 20, 10, 700 + i * 20, 600};
      CPaintCellNav nav(&static_cast<CLayer*>(manager.GetLayer(i))->Cells(), &block);
      const PaintCell paint{0xFF446688u, 300, 0x20, 0};
      nav.Fill(&paint);
    }
    const CellResizeRequest request{1200, 900, 0, {50, 40}, 0};
    // Must match the canvas size set above, which the layers were added under.
    const IPoint old{1024, 768};
    state.ResumeTiming();
    benchmark::DoNotOptimize(manager.ResizeLayers(&request, &old));
  }
}

}  // namespace

BENCHMARK(BM_PaintTracingImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearSamplePeer)->Unit(benchmark::kMillisecond);
// One layer against five shows how the time grows with the layer count.
BENCHMARK(BM_ResizeLayers)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
