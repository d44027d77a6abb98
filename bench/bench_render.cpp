// The tile renderer and the live region renderer over paintings of painted layers, beside
// memcpy of the bytes a render must stream and pixman compositing as many 32-bit layers: layers
// of one value each (BM_RenderTiles, whose flat rows the compositor blends once a row), and
// layers of strokes as a person paints them (BM_RenderVaried), with pixman over the same pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/StrokeBenchSupport.h"
#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/CellRuns.h"
#include "engine/layers/detail/LightRow.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/FeltPen.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/brushes/WaterColour.h"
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

// A 1080p painting of `layers` layers, each covered by overlapping strokes of one tool in
// several colours, painted through the tools' own pen events: oil (wet, mixed colours),
// watercolour, crayon and pencil (grain holes, partial alpha), felt pen and airbrush in turn,
// at head sizes from 40 to 90 units. Odd layers at opacity 0.8. Built once for a count of
// layers and kept while the benchmarks of that count run.
struct VariedPainting {
  explicit VariedPainting(int32_t layers) : p(1920, 1080, layers) {
    CLayerManager& m = p.canvas.GetLayerManager();
    const std::vector<uint32_t> colours[3] = {
        {0xB03028u, 0xE0B848u, 0x2F5C9Au, 0x3E8E5Au, 0x6A3088u},
        {0x18406Cu, 0xD87830u, 0x9AB040u, 0xF0E0C0u},
        {0x602010u, 0x30A0B0u, 0xE04070u, 0x404040u, 0xC0C0F0u}};
    WorkerJob::SetWorkerCount(Workers(0));
    for (int32_t i = 0; i < layers && ready; ++i) {
      auto* layer = dynamic_cast<CLayer*>(m.GetLayer(i));
      const PaintCell empty{};
      CPaintCellNav(&layer->Cells(), nullptr).Fill(&empty);
      const std::vector<uint32_t>& c = colours[i % 3];
      const float size = 40.0f + 10.0f * static_cast<float>((i * 7) % 6);
      ready = Cover(i % 6, layer, c, size, 17 + i) == kStatusOk;
    }
    WorkerJob::SetWorkerCount(1);
    m.UpdateGroups();
  }
  gCStatus Cover(int32_t tool, CLayer* layer, const std::vector<uint32_t>& c, float size,
                 int32_t seed) {
    using strokebench::BenchTool;
    using strokebench::CoverLayer;
    const float gap = 0.6f * size;
    auto cover = [&](auto& t) {
      const gCStatus status = t.Initialise();
      return status != kStatusOk ? status
                                 : CoverLayer(t, &p.canvas, layer, scope.host, c, size, gap, seed);
    };
    switch (tool) {
      case 0: {
        BenchTool<COilPaintNew> t;
        return cover(t);
      }
      case 1: {
        BenchTool<CWaterColour> t;
        return cover(t);
      }
      case 2: {
        BenchTool<CCrayonNew> t;
        return cover(t);
      }
      case 3: {
        BenchTool<CPenNew> t;
        return cover(t);
      }
      case 4: {
        BenchTool<CPencilNew> t;
        return cover(t);
      }
      default: {
        BenchTool<CAirBrushNew> t;
        return cover(t);
      }
    }
  }
  strokebench::StrokeScope scope;
  Painting p;
  bool ready = true;
};

VariedPainting* GetVaried(int32_t layers) {
  static std::unique_ptr<VariedPainting> kept;
  if (!kept || kept->p.canvas.GetLayerManager().GetLayerCount() != layers) {
    kept.reset();  // one painting at a time: sixteen layers of cells are 300 MB
    kept = std::make_unique<VariedPainting>(layers);
  }
  return kept->ready ? kept.get() : nullptr;
}

// args: layers, lighting (0 off, 1 on with the light map, as the program lights), workers (0
// every processor). The whole 1080p painting.
void BM_RenderVaried(benchmark::State& state) {
  VariedPainting* v = GetVaried(static_cast<int32_t>(state.range(0)));
  if (!v) {
    state.SkipWithError("no painting");
    return;
  }
  Painting& p = v->p;
  p.renderer.SetLighting(state.range(1) != 0);
  p.renderer.SetLightMap(state.range(1) != 0 ? &p.lightMap : nullptr);
  WorkerJob::SetWorkerCount(Workers(state.range(2)));
  CImage image(1920, 1080);
  for (auto _ : state)
    benchmark::DoNotOptimize(p.renderer.RenderTiles(&image, &p.canvas, 1, 0, -1, nullptr, 0));
  WorkerJob::SetWorkerCount(1);
  p.renderer.SetLightMap(nullptr);
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_RenderVaried)
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

#if defined(__x86_64__)
#define KV_FLOOR __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq")))
// GCC 12's wide intrinsics start from an undefined vector, which its own warnings flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// a.x nx - a.y ny - a.z nz in that order, as a lit pixel's dot products round.
KV_FLOOR __attribute__((always_inline)) inline __m512 FloorDot(const FVector3& a, __m512 nx,
                                                               __m512 ny, __m512 nz) {
  __m512 d = _mm512_mul_ps(_mm512_set1_ps(a.x), nx);
  if (a.y != 0.0f) d = _mm512_sub_ps(d, _mm512_mul_ps(_mm512_set1_ps(a.y), ny));
  return _mm512_sub_ps(d, _mm512_mul_ps(_mm512_set1_ps(a.z), nz));
}

// Only what every lit pixel must compute, sixteen at a time: its normal (from an estimate of
// 1 / sqrt without the check that makes it exact, so less than the exact normal costs), each
// light's two dot products, the specular division and the rounding of each term. Nothing is
// read but the slopes and nothing written but one word a pixel.
KV_FLOOR void LightFloorRow(const CKV3Renderer& renderer, const int32_t* gx, const int32_t* gy,
                            int32_t n, int32_t* out) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512 fone = _mm512_set1_ps(1.0f), fzero = _mm512_setzero_ps();
  const __m512 half = _mm512_set1_ps(0.49999997f), s1 = _mm512_set1_ps(151.0f);
  for (int32_t i = 0; i + 16 <= n; i += 16) {
    __m256 part[2][3];
    for (int32_t g = 0; g < 2; ++g) {
      const __m512d x =
          _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(gx + i + 8 * g)));
      const __m512d y =
          _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(gy + i + 8 * g)));
      const __m512d s = _mm512_fmadd_pd(y, y, _mm512_fmadd_pd(x, x, _mm512_set1_pd(12696782400.0)));
      __m512d k = _mm512_rsqrt14_pd(s);
      const __m512d e = _mm512_fnmadd_pd(_mm512_mul_pd(s, k), k, one);
      k = _mm512_fmadd_pd(_mm512_mul_pd(k, e),
                          _mm512_fmadd_pd(e, _mm512_set1_pd(0.375), _mm512_set1_pd(0.5)), k);
      part[g][0] = _mm512_cvtpd_ps(_mm512_mul_pd(x, k));
      part[g][1] = _mm512_cvtpd_ps(_mm512_mul_pd(y, k));
      part[g][2] = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_set1_pd(-112680.0), k));
    }
    __m512 nv[3];
    for (int32_t c = 0; c < 3; ++c)
      nv[c] = _mm512_insertf32x8(_mm512_castps256_ps512(part[0][c]), part[1][c], 1);
    __m512i sum = _mm512_setzero_si512();
    for (const CKV3Renderer::Light& light : renderer.GetLights()) {
      const __m512 e = _mm512_set1_ps(light.exponent);
      __m512 d = _mm512_max_ps(_mm512_min_ps(FloorDot(light.halfVector, nv[0], nv[1], nv[2]), fone),
                               fzero);
      d = _mm512_mul_ps(_mm512_div_ps(d, _mm512_add_ps(_mm512_sub_ps(e, _mm512_mul_ps(e, d)), d)),
                        _mm512_set1_ps(light.strength));
      sum = _mm512_add_epi32(sum, _mm512_cvttps_epi32(_mm512_fmadd_ps(s1, d, half)));
      const __m512 facing =
          _mm512_max_ps(_mm512_min_ps(FloorDot(light.direction, nv[0], nv[1], nv[2]), fone), fzero);
      sum = _mm512_add_epi32(
          sum, _mm512_cvttps_epi32(_mm512_fmadd_ps(
                   facing, _mm512_set1_ps(static_cast<float>(light.DiffuseStrength())), half)));
    }
    _mm512_storeu_si512(out + i, sum);
  }
}
#pragma GCC diagnostic pop

// A floor's row function over BM_LightRow/1's slopes, one 1080p row an iteration.
using LightFloorFn = void (*)(const CKV3Renderer&, const int32_t*, const int32_t*, int32_t,
                              int32_t*);
void RunLightFloor(benchmark::State& state, LightFloorFn row) {
  const int32_t w = 1920;
  CKV3Renderer renderer;
  (void)renderer.InstallDefaultLights();
  std::vector<int32_t> heights[3], gx(w), gy(w), out(w);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t x = 0; x < w; ++x)
      heights[k].push_back(150000 + (((x % 256) * 13 + (k + 7) * 7) & 255) * 3000);
  const int32_t kx = (-240000 / (w / 2)) / 87, ty = 100 * ((-240000 / 540) / 87);
  for (int32_t x = 0; x < w; ++x) {
    const int32_t left = heights[1][std::max(x - 1, 0)], right = heights[1][std::min(x + 1, w - 1)];
    gx[x] = left - right - (x - w / 2) * kx;
    gy[x] = heights[0][x] - heights[2][x] - ty;
  }
  for (auto _ : state) {
    row(renderer, gx.data(), gy.data(), w, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * w);
}

// The least the lighting of one 1080p row of BM_LightRow/1's slopes can cost: beside the
// unlit render's row (BM_RenderTiles/0/1/0/0/1 over 1080), how much room lighting within 3x
// of it leaves.
void BM_LightFloor(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq") ||
      !__builtin_cpu_supports("avx512vl")) {
    state.SkipWithError("no 512-bit vectors");
    return;
  }
  RunLightFloor(state, LightFloorRow);
}
BENCHMARK(BM_LightFloor);

#define KV_FLOOR8 __attribute__((target("avx2,fma")))

// FloorDot in eight lanes.
KV_FLOOR8 __attribute__((always_inline)) inline __m256 FloorDot8(const FVector3& a, __m256 nx,
                                                                 __m256 ny, __m256 nz) {
  __m256 d = _mm256_mul_ps(_mm256_set1_ps(a.x), nx);
  if (a.y != 0.0f) d = _mm256_sub_ps(d, _mm256_mul_ps(_mm256_set1_ps(a.y), ny));
  return _mm256_sub_ps(d, _mm256_mul_ps(_mm256_set1_ps(a.z), nz));
}

// LightFloorRow for processors with AVX2 and no AVX-512, eight pixels at a time, and cheaper
// still in its normal: 1 / sqrt from the single-precision estimate and one Newton step, in
// floats, where the exact normal is formed in doubles.
KV_FLOOR8 void LightFloorRow8(const CKV3Renderer& renderer, const int32_t* gx, const int32_t* gy,
                              int32_t n, int32_t* out) {
  const __m256 fone = _mm256_set1_ps(1.0f), fzero = _mm256_setzero_ps();
  const __m256 half = _mm256_set1_ps(0.49999997f), s1 = _mm256_set1_ps(151.0f);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256 x =
        _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(gx + i)));
    const __m256 y =
        _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(gy + i)));
    const __m256 s = _mm256_fmadd_ps(y, y, _mm256_fmadd_ps(x, x, _mm256_set1_ps(12696782400.0f)));
    __m256 k = _mm256_rsqrt_ps(s);
    // k (1.5 - 0.5 s k^2)
    k = _mm256_mul_ps(k, _mm256_fnmadd_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), s),
                                          _mm256_mul_ps(k, k), _mm256_set1_ps(1.5f)));
    const __m256 nx = _mm256_mul_ps(x, k), ny = _mm256_mul_ps(y, k);
    const __m256 nz = _mm256_mul_ps(_mm256_set1_ps(-112680.0f), k);
    __m256i sum = _mm256_setzero_si256();
    for (const CKV3Renderer::Light& light : renderer.GetLights()) {
      const __m256 e = _mm256_set1_ps(light.exponent);
      __m256 d = _mm256_max_ps(_mm256_min_ps(FloorDot8(light.halfVector, nx, ny, nz), fone), fzero);
      d = _mm256_mul_ps(_mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(e, _mm256_mul_ps(e, d)), d)),
                        _mm256_set1_ps(light.strength));
      sum = _mm256_add_epi32(sum, _mm256_cvttps_epi32(_mm256_fmadd_ps(s1, d, half)));
      const __m256 facing =
          _mm256_max_ps(_mm256_min_ps(FloorDot8(light.direction, nx, ny, nz), fone), fzero);
      sum = _mm256_add_epi32(
          sum, _mm256_cvttps_epi32(_mm256_fmadd_ps(
                   facing, _mm256_set1_ps(static_cast<float>(light.DiffuseStrength())), half)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
  }
}

// BM_LightFloor for the processors without AVX-512 that the program runs on.
void BM_LightFloorAvx2(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
    state.SkipWithError("no 256-bit vectors");
    return;
  }
  RunLightFloor(state, LightFloorRow8);
}
BENCHMARK(BM_LightFloorAvx2);

// Eight cells' colours, in order.
KV_FLOOR8 __attribute__((always_inline)) inline __m256i FloorColours8(const PaintCell* c) {
  const __m256 lo = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)));
  const __m256 hi =
      _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 4)));
  return _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
      _MM_SHUFFLE(3, 1, 2, 0));
}

// The least a layer's normal blend over an opaque row can take, eight cells at a time: each
// alpha scaled by the layer's weight; eight transparent cells left be and eight opaque ones
// taken as they are; else each channel's source through the forward table (once for eight of
// one colour), the step in linear light, and the reverse table. The row is held in linear
// light between layers (planar, `stride` apart; not kept after the last), so one lookup in `both`
// gives a blended channel's 8-bit value (top half) and its linear value as the next layer reads it
// (bottom).
KV_FLOOR8 void FloorLayer8(const PaintCell* cells, int32_t n, uint32_t o, uint32_t* row,
                           uint16_t* lin, int32_t stride, const uint16_t* forward,
                           const uint8_t* fromLinear, const uint32_t* both, bool keep) {
  const __m256i weight = _mm256_set1_epi32(static_cast<int32_t>(o));
  const __m256i byte = _mm256_set1_epi32(255), low = _mm256_set1_epi32(0xFFFF);
  const __m256i zero = _mm256_setzero_si256();
  const auto* table = reinterpret_cast<const int*>(forward);
  const auto* pair = reinterpret_cast<const int*>(both);
  const auto* reverse = reinterpret_cast<const int*>(reinterpret_cast<uintptr_t>(fromLinear) - 3u);
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256i colour = FloorColours8(cells + i);
    const __m256i a =
        _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(colour, 8), weight), 24);
    const __m256i none = _mm256_cmpeq_epi32(a, zero), full = _mm256_cmpeq_epi32(a, byte);
    if (_mm256_movemask_epi8(none) == -1) continue;
    const bool opaque = _mm256_movemask_epi8(full) == -1;
    const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(colour));
    const __m256i differ =
        _mm256_and_si256(_mm256_xor_si256(colour, first), _mm256_set1_epi32(0xFFFFFF));
    const bool even = _mm256_testz_si256(differ, differ) != 0;
    const auto c0 = static_cast<uint32_t>(_mm256_cvtsi256_si32(colour));
    const __m256i a16 = _mm256_mullo_epi32(a, _mm256_set1_epi32(257));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    __m256i out = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // Eight alike over a row alike (a stroke's inside over the paper) blend once.
    bool alike = even && !opaque && _mm256_movemask_epi8(_mm256_cmpeq_epi32(colour, first)) == -1;
    for (int32_t k = 0; k < 3 && alike; ++k) {
      const uint16_t* lk = lin + k * stride + i;
      const __m128i row8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lk));
      alike = _mm_movemask_epi8(_mm_cmpeq_epi16(row8, _mm_set1_epi16(static_cast<short>(lk[0])))) ==
              0xFFFF;
    }
    if (alike) {
      const uint32_t a0 = (((c0 >> 8) * o) >> 24) * 257u;
      uint32_t pixel = 0xFF000000u;
      for (int32_t k = 0; k < 3; ++k) {
        uint16_t* lk = lin + k * stride + i;
        const int32_t lD = lk[0], diff = forward[(c0 >> (8 * k)) & 255u] - lD;
        const auto step =
            static_cast<int32_t>((static_cast<uint32_t>(std::abs(diff)) * a0 + 32767) >> 16);
        const uint32_t r = both[static_cast<uint32_t>(lD + (diff < 0 ? -step : step))];
        pixel |= (r >> 16) << (8 * k);
        if (keep)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(lk),
                           _mm_set1_epi16(static_cast<short>(r & 0xFFFFu)));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i),
                          _mm256_set1_epi32(static_cast<int>(pixel)));
      continue;
    }
    for (int32_t k = 0; k < 3; ++k) {
      uint16_t* lk = lin + k * stride + i;
      const __m256i sc = _mm256_and_si256(_mm256_srli_epi32(colour, 8 * k), byte);
      const __m256i lS = even ? _mm256_set1_epi32(forward[(c0 >> (8 * k)) & 255u])
                              : _mm256_and_si256(_mm256_i32gather_epi32(table, sc, 2), low);
      __m256i c8 = sc, cl = lS;
      if (!opaque) {
        const __m256i lD =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lk)));
        const __m256i diff = _mm256_sub_epi32(lS, lD);
        const __m256i step =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), a16),
                                               _mm256_set1_epi32(32767)),
                              16);
        const __m256i l = _mm256_add_epi32(lD, _mm256_sign_epi32(step, diff));
        // The last layer's from the smaller table of 8-bit values alone, each the top byte of
        // the four bytes ending at it.
        const __m256i r = keep ? _mm256_i32gather_epi32(pair, l, 4)
                               : _mm256_slli_epi32(_mm256_i32gather_epi32(reverse, l, 1), 8);
        c8 = _mm256_blendv_epi8(_mm256_srli_epi32(r, keep ? 16 : 24), sc, full);
        cl = _mm256_blendv_epi8(_mm256_and_si256(r, low), lS, full);
        c8 = _mm256_blendv_epi8(c8, _mm256_and_si256(_mm256_srli_epi32(d, 8 * k), byte), none);
        cl = _mm256_blendv_epi8(cl, lD, none);
      }
      out = _mm256_or_si256(out, _mm256_slli_epi32(c8, 8 * k));
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(cl, cl), 0x08);
      if (keep) _mm_storeu_si128(reinterpret_cast<__m128i*>(lk), _mm256_castsi256_si128(packed));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), out);
  }
}

// The least a render of BM_RenderVaried's paintings can take, unlit (beside it, with the same
// arguments but the workers): every cell of every layer streamed and only the blend's
// arithmetic, eight rows a layer at a time over the paper's colour, with none of the renderer's
// bookkeeping. args: layers, part (0 the streaming alone: every cell read and the display
// written; 1 the streaming and the arithmetic).
void BM_RenderVariedFloor(benchmark::State& state) {
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no 256-bit vectors");
    return;
  }
  VariedPainting* v = GetVaried(static_cast<int32_t>(state.range(0)));
  if (!v) {
    state.SkipWithError("no painting");
    return;
  }
  const bool arithmetic = state.range(1) != 0;
  CLayerManager& m = v->p.canvas.GetLayerManager();
  const GammaTables& g = GetGammaTables();
  std::vector<uint32_t> both(4096);
  for (uint32_t l = 0; l < 4096; ++l)
    both[l] = uint32_t{g.FromLinear[l]} << 16 | g.ToLinear[g.FromLinear[l]];
  std::vector<std::pair<const CPaintCellMap*, uint32_t>> layers;
  for (int32_t i = 0; i < m.GetLayerCount(); ++i) {
    auto* layer = dynamic_cast<CLayer*>(m.GetLayer(i));
    layers.emplace_back(&layer->Cells(), OpacityWeight(layer->GetOpacity(), 1.0f));
  }
  constexpr int32_t kW = 1920, kH = 1080, kRows = 8;
  constexpr uint32_t kPaper = 0xFFF4EEE0u;
  std::vector<uint16_t> lin(3 * kW * kRows);
  CImage image(kW, kH);
  CImNav display(&image);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int32_t y0 = 0; y0 < kH; y0 += kRows) {
      for (int32_t r = 0; r < kRows; ++r) {
        std::fill(display.Row(y0 + r), display.Row(y0 + r) + kW, kPaper);
        uint16_t* l = lin.data() + 3 * kW * r;
        for (int32_t k = 0; k < 3; ++k)
          std::fill(l + k * kW, l + (k + 1) * kW, g.ToLinear[(kPaper >> (8 * k)) & 255u]);
      }
      for (const auto& layer : layers) {
        const CPaintCellMap* cells = layer.first;
        const uint32_t o = layer.second;
        // The last layer's linear values are read by none.
        const bool keep = cells != layers.back().first;
        for (int32_t r = 0; r < kRows; ++r) {
          uint32_t* pixels = display.Row(y0 + r);
          uint16_t* l = lin.data() + 3 * kW * r;
          ForEachCellRun(*cells, y0 + r, 0, kW - 1, [&](int32_t x, const PaintCell* c, int32_t n) {
            if (!c) return;
            if (arithmetic)
              FloorLayer8(c, n, o, pixels + x, l + x, kW, g.ToLinear, g.FromLinear, both.data(),
                          keep);
            else
              for (int32_t i = 0; i < n; ++i) sum += c[i].colour;
          });
        }
      }
    }
    benchmark::DoNotOptimize(display.Row(0));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_RenderVariedFloor)
    ->ArgsProduct({{1, 4, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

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
// The layers of a varied painting as pixman's premultiplied pixels, each layer's opacity taken
// in, over the paper colour.
std::vector<std::vector<uint32_t>> PremultipliedLayers(VariedPainting& v) {
  CLayerManager& m = v.p.canvas.GetLayerManager();
  std::vector<std::vector<uint32_t>> out;
  for (int32_t i = 0; i < m.GetLayerCount(); ++i) {
    auto* layer = dynamic_cast<CLayer*>(m.GetLayer(i));
    const auto o = static_cast<uint32_t>(std::lround(layer->GetOpacity() * 255.0f));
    std::vector<uint32_t> pixels(1920 * 1080);
    for (int32_t y = 0; y < 1080; ++y)
      for (int32_t x = 0; x < 1920; ++x) {
        const PaintCell* c = layer->Cells().PeekCell(x, y);
        const uint32_t colour = c ? c->colour : 0u;
        const uint32_t a = (colour >> 24) * o / 255u;
        uint32_t p = a << 24;
        for (int32_t k = 0; k < 24; k += 8) p |= (((colour >> k) & 255u) * a / 255u) << k;
        pixels[static_cast<size_t>(y) * 1920 + static_cast<size_t>(x)] = p;
      }
    out.push_back(std::move(pixels));
  }
  return out;
}

// The peer: pixman laying as many premultiplied 32-bit layers OVER a destination, one thread.
// args: size, layers, region, pixels (0 one value a layer, 1 the varied painting's, 1080p).
void BM_PixmanLayersOver(benchmark::State& state) {
  const int32_t w = state.range(2) ? 256 : SideW(state.range(0));
  const int32_t h = state.range(2) ? 256 : SideH(state.range(0));
  const auto n = static_cast<int32_t>(state.range(1));
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<std::vector<uint32_t>> layers;
  if (state.range(3) != 0) {
    VariedPainting* v = GetVaried(n);
    if (!v) {
      state.SkipWithError("no painting");
      return;
    }
    layers = PremultipliedLayers(*v);
  } else {
    layers.assign(static_cast<size_t>(n), std::vector<uint32_t>(pixels, 0x90406080u));
  }
  std::vector<uint32_t> dst(pixels, 0xFFFFFFFAu);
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
    ->ArgsProduct({{0}, {1, 4, 16}, {0, 1}, {0}})
    ->ArgsProduct({{1}, {1, 4}, {0}, {0}})
    ->ArgsProduct({{0}, {1, 4, 16}, {0}, {1}})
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
