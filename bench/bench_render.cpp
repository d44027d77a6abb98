// The tile renderer and the live region renderer over paintings of painted layers, beside
// memcpy of the bytes a render must stream and pixman compositing as many 32-bit layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/LightRow.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"
#include "platform/WorkerPool.h"
#if __has_include(<pixman.h>)
#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

int32_t SideW(int64_t size) { return size == 0 ? 1920 : 4096; }
int32_t SideH(int64_t size) { return size == 0 ? 1080 : 4096; }

int32_t Workers(int64_t arg) {
  return arg > 0 ? static_cast<int32_t>(arg)
                 : static_cast<int32_t>(plat::WorkerPool::ProcessorCount());
}

// A painting of `layers` painted layers (partial alpha, paint amounts) over a grained paper.
struct Painting {
  Painting(int32_t w, int32_t h, int32_t layers) {
    (void)canvas.Init();
    CProjectInfo info;
    info.width = static_cast<uint32_t>(w);
    info.height = static_cast<uint32_t>(h);
    (void)canvas.SetUp(&info);
    CLayerManager& m = canvas.GetLayerManager();
    for (int32_t i = 1; i < layers; ++i) (void)m.InsertLayer(i, kLayerPaint);
    m.UpdateGroups();
    (void)grain.Resize(64, 64);
    CImNav8 g(&grain);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) g.Row(y)[x] = static_cast<uint8_t>((x * 13 + y * 7) & 255);
    PaperSettings paper;
    (void)m.AccessPaperSettings(&paper, 0);
    paper.grainImage = &grain;
    (void)m.AccessPaperSettings(&paper, 1);
    for (int32_t i = 0; i < layers; ++i) {
      auto* layer = dynamic_cast<CLayer*>(m.GetLayer(i));
      layer->SetOpacity(i % 2 ? 0.8f : 1.0f);
      const PaintCell cell{0x90000000u | (0x203050u * static_cast<uint32_t>(i + 1) & 0xFFFFFFu),
                           static_cast<uint16_t>(1000 + 300 * i), 150, 0};
      CPaintCellNav nav(&layer->Cells(), nullptr);
      nav.Fill(&cell);
    }
    m.UpdateGroups();
    (void)renderer.InstallDefaultLights();
    // A smooth environment map, as the program's: with it the lighting bends the canvas
    // (curvature) and metallic paint reflects it.
    (void)lightMap.Resize(128, 128);
    CImNav8 map(&lightMap);
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x) map.Row(y)[x] = static_cast<uint8_t>(60 + x / 2 + y / 3);
  }
  void MarkRegion(const IRect& r) {
    CanvasDirtyRows& d = canvas.GetDirtyRows();
    d.firstRow = r.top;
    d.lastRow = r.bottom - 1;
    d.firstColumn = r.left;
    d.lastColumn = r.right - 1;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      d.rowMinimum.GetData()[y] = r.left;
      d.rowMaximum.GetData()[y] = r.right - 1;
    }
  }
  CCanvas canvas;
  CImage8 grain;
  CImage8 lightMap;
  CKV3Renderer renderer;
};

// args: size (0 1080p, 1 4096 square), layers, lighting (0 off, 1 on, 2 on with the light
// map as the program lights), region (0 whole, 1 256 x 256), workers (0 every processor).
void BM_RenderTiles(benchmark::State& state) {
  const int32_t w = SideW(state.range(0)), h = SideH(state.range(0));
  Painting p(w, h, static_cast<int32_t>(state.range(1)));
  p.renderer.SetLighting(state.range(2) != 0);
  if (state.range(2) == 2) p.renderer.SetLightMap(&p.lightMap);
  const bool region = state.range(3) != 0;
  const IRect rect{w / 2 - 128, h / 2 - 128, w / 2 + 128, h / 2 + 128};
  if (region) p.MarkRegion(rect);
  WorkerJob::SetWorkerCount(Workers(state.range(4)));
  CImage image(w, h);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        p.renderer.RenderTiles(&image, &p.canvas, region ? 0 : 1, 0, -1, nullptr, 0));
  WorkerJob::SetWorkerCount(1);
  const int64_t pixels = region ? 256 * 256 : int64_t{w} * h;
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetBytesProcessed(state.iterations() * pixels * (8 * state.range(1) + 4));
}
BENCHMARK(BM_RenderTiles)
    ->ArgsProduct({{0}, {1, 4, 16}, {0, 1}, {0, 1}, {1, 0}})
    ->ArgsProduct({{1}, {1, 4}, {0, 1}, {0}, {1, 0}})
    ->ArgsProduct({{0}, {1, 4}, {2}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same render over paint that changes from cell to cell (colour, alpha and amount), where
// no pixel repeats its neighbour: what looking for flat paint costs where there is none.
// args: lighting (0 off, 1 on), workers.
void BM_RenderTilesVaried(benchmark::State& state) {
  Painting p(1920, 1080, 1);
  CLayerManager& m = p.canvas.GetLayerManager();
  auto* layer = dynamic_cast<CLayer*>(m.GetLayer(0));
  CPaintCellNav nav(&layer->Cells(), nullptr);
  for (int32_t y = 0; y < 1080; ++y)
    for (int32_t x = 0; x < 1920;) {
      int32_t count = 0;
      PaintCell* cells = nav.Span(x, y, &count, true);
      if (!cells || count <= 0) break;
      for (int32_t k = 0; k < count; ++k) {
        const auto v = static_cast<uint32_t>((x + k) * 7 + y * 13);
        cells[k].colour = (0x60u + (v & 63u)) << 24 | (v * 0x010305u & 0xFFFFFFu);
        cells[k].amount = static_cast<uint16_t>(900 + (v & 511u));
      }
      x += count;
    }
  p.renderer.SetLighting(state.range(0) != 0);
  WorkerJob::SetWorkerCount(Workers(state.range(1)));
  CImage image(1920, 1080);
  for (auto _ : state)
    benchmark::DoNotOptimize(p.renderer.RenderTiles(&image, &p.canvas, 1, 0, -1, nullptr, 0));
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_RenderTilesVaried)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The lighting of one 1080p row of even paint over grain, its grain added into its heights as
// a render adds it, without the slope cache (as once a render's trial finds it not worth
// asking): how much each lit pixel costs. args: curvature (0 none, 1 the light map's), or 2
// and 3: no curvature, with the cache and the grain's period of 256 or 64 columns, as a render
// lights even paint, or 4: the light map's curvature with a fresh cache, as a band's first row
// is lit.
void BM_LightRow(benchmark::State& state) {
  const int32_t w = 1920;
  CKV3Renderer renderer;
  (void)renderer.InstallDefaultLights();
  const int32_t period = state.range(0) == 3 ? 64 : 256;
  std::vector<int32_t> heights[3];
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t x = 0; x < w; ++x)
      heights[k].push_back(150000 + (((x % period) * 13 + (k + 7) * 7) & 255) * 3000);
  const std::vector<uint32_t> words(w, 150u << 16);
  const std::vector<uint32_t> paint(w, 0xFF806040u);
  std::vector<uint32_t> row(w);
  LightRowInput in;
  in.renderer = &renderer;
  for (int32_t k = 0; k < 3; ++k) in.heights[k] = heights[k].data();
  in.surface = words.data();
  in.width = w;
  in.narrow = true;
  const bool curved = state.range(0) == 1 || state.range(0) == 4;
  if (curved) {
    in.kx = (-240000 / (w / 2)) / 87;
    in.ty = 100 * ((-240000 / 540) / 87);
  }
  const bool periodic = state.range(0) == 2 || state.range(0) == 3;
  if (periodic) in.period = period;
  const bool cached = periodic || state.range(0) == 4;
  auto cache = std::make_unique<LightCache>();
  for (auto _ : state) {
    std::copy(paint.begin(), paint.end(), row.begin());
    if (cached) cache->Reset();
    LightRow(in, 0, w - 1, row.data(), cached ? cache.get() : nullptr);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * w);
}
BENCHMARK(BM_LightRow)->DenseRange(0, 4);

// The peer: memcpy of the bytes the render streams, every cell tile of every layer and the
// display image. args: size, layers, region.
void BM_RenderBytesMemcpy(benchmark::State& state) {
  const int32_t w = SideW(state.range(0)), h = SideH(state.range(0));
  const bool region = state.range(2) != 0;
  const size_t pixels = region ? 256 * 256 : static_cast<size_t>(w) * static_cast<size_t>(h);
  const size_t bytes = pixels * (8 * static_cast<size_t>(state.range(1)) + 4);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_RenderBytesMemcpy)
    ->ArgsProduct({{0}, {1, 4, 16}, {0, 1}})
    ->ArgsProduct({{1}, {1, 4}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef KOLVANE_HAVE_PIXMAN
// The peer: pixman laying as many premultiplied 32-bit layers OVER a destination, one thread.
// args: size, layers, region.
void BM_PixmanLayersOver(benchmark::State& state) {
  const int32_t w = state.range(2) ? 256 : SideW(state.range(0));
  const int32_t h = state.range(2) ? 256 : SideH(state.range(0));
  const auto n = static_cast<int32_t>(state.range(1));
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<std::vector<uint32_t>> layers(static_cast<size_t>(n),
                                            std::vector<uint32_t>(pixels, 0x90406080u));
  std::vector<uint32_t> dst(pixels, 0xFFF0F0F0u);
  std::vector<pixman_image_t*> sources;
  for (auto& layer : layers)
    sources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, layer.data(), w * 4));
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);
  for (auto _ : state) {
    for (pixman_image_t* s : sources)
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
  }
  for (pixman_image_t* s : sources) pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
BENCHMARK(BM_PixmanLayersOver)
    ->ArgsProduct({{0}, {1, 4, 16}, {0, 1}})
    ->ArgsProduct({{1}, {1, 4}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

// A frame of a live transform: 8 layers over a 1080p view, the layers below the transformed
// one cached. args: workers (0 every processor).
void BM_RenderRegionToImage(benchmark::State& state) {
  Painting p(1920, 1080, 8);
  p.renderer.SetLighting(0);
  CDynamicRenderer& live = p.renderer.GetLiveRenderer();
  live.angle = 0.03f;
  live.scaleX = live.scaleY = 1.1f;
  live.offsetX = 12.5f;
  CImage view(1920, 1080);
  CRegion region;
  (void)region.AddRect({0, 0, 1920, 1080});
  WorkerJob::SetWorkerCount(Workers(state.range(0)));
  (void)live.RenderRegionToImage(&view, &p.canvas, region, 4, 1, 7);  // builds the background
  for (auto _ : state)
    benchmark::DoNotOptimize(live.RenderRegionToImage(&view, &p.canvas, region, 4, 1, 7));
  WorkerJob::SetWorkerCount(1);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_RenderRegionToImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KOLVANE_HAVE_PIXMAN
// The peer: pixman's bilinear affine transform of one 1080p layer OVER the view.
void BM_PixmanAffineLayer(benchmark::State& state) {
  const int w = 1920, h = 1080;
  std::vector<uint32_t> src(static_cast<size_t>(w) * h, 0x90406080u);
  std::vector<uint32_t> dst(static_cast<size_t>(w) * h, 0xFFF0F0F0u);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, src.data(), w * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);
  SetPixmanTurnAndScale(s, 0.03 * 6.283185307179586, 1.1, w / 2.0, h / 2.0, w / 2.0 + 12.5,
                        h / 2.0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_PixmanAffineLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
