// The stencil manager's maps. Ruler snapping's ring search on a window-sized ruler map, with the
// pen far inside a wide band, beside a plain scan of the same square: the search stops as soon
// as no nearer pixel can lie on the next ring, so it should stay near the scan and well under a
// millisecond. The stencil map rebuilt over a 2048 x 2048 painting with three turned bitmap
// stencils, from the widgets' images at zoom 1 and by mask rendering at another zoom, beside
// memcpy of the map's bytes and pixman's bilinear turned composite of the same three masks; the
// held-back paint over 64 saved tiles beside memcpy of their cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilMapMath.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#if __has_include(<pixman.h>)
#include "bench/PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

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

constexpr int32_t kPaintingSide = 2048;
constexpr int32_t kStencilSide = 700;
constexpr float kStencilTurns[3] = {0.05f, 0.3f, 0.62f};
constexpr float kStencilX[3] = {-500.0f, 300.0f, 0.0f};
constexpr float kStencilY[3] = {-400.0f, -100.0f, 500.0f};
constexpr int32_t kSavedTiles = 64;

uint8_t StencilMaskValue(int32_t x, int32_t y) {
  const double d =
      std::hypot(x - kStencilSide / 2.0, y - kStencilSide / 2.0) / (kStencilSide / 2.0);
  return d >= 1 ? 0 : static_cast<uint8_t>(128 + 127 * std::cos(d * 30));
}

CImage8* NewStencilMask() {
  auto* mask = new CImage8();
  if (mask->Create(kStencilSide, kStencilSide) != kStatusOk) return mask;
  CImNav8 nav(mask);
  for (int32_t y = 0; nav.IsLocked() && y < kStencilSide; ++y)
    for (int32_t x = 0; x < kStencilSide; ++x) nav.Row(y)[x] = StencilMaskValue(x, y);
  return mask;
}

// A window as large as the painting, its canvas view and stencil container covering it.
struct StencilPainting {
  explicit StencilPainting(float zoom) {
    ok = root.SetSize(kPaintingSide, kPaintingSide, 0) == kStatusOk;
    auto* view = new CWidget();
    ok = ok && view->SetSize(kPaintingSide, kPaintingSide, 0) == kStatusOk &&
         root.AddChild(view, 0) == kStatusOk;
    auto* container = new CWidget();
    container->SetId(7);
    ok = ok && container->SetSize(kPaintingSide, kPaintingSide, 0) == kStatusOk &&
         root.AddChild(container, 0) == kStatusOk;
    CProjectInfo painting;
    painting.width = kPaintingSide;
    painting.height = kPaintingSide;
    ok = ok && canvas.Init() == kStatusOk && canvas.SetUp(&painting) == kStatusOk &&
         canvas.AttachView(view) == kStatusOk;
    canvas.SetZoom(zoom);
    canvas.SetRotation(0.0f);
    canvas.SetViewRect({0, 0, kPaintingSide, kPaintingSide});
    ok = ok && manager.Init(&root) == kStatusOk;
    manager.SetCanvas(&canvas);
    for (int i = 0; ok && i < 3; ++i) {
      auto* stencil = new CFrisketWidget();
      stencil->SetManager(&manager);
      ok = stencil->SetStencilImage(*NewStencilMask()) == kStatusOk &&
           manager.InsertFrisket(stencil, 1.0f, kStencilTurns[i], {kStencilX[i], kStencilY[i]}) ==
               kStatusOk;
    }
  }
  ~StencilPainting() { manager.HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1); }
  bool ok = false;
  CBackdrop root;
  CCanvas canvas;
  CKV3FrisketManager manager;
};

void RebuildStencilMap(benchmark::State& state, float zoom) {
  StencilPainting painting(zoom);
  if (!painting.ok) {
    state.SkipWithError("no painting");
    return;
  }
  const IRect all{0, 0, kPaintingSide, kPaintingSide};
  for (auto _ : state) benchmark::DoNotOptimize(painting.manager.UpdateStencilMap(all, all));
  state.SetBytesProcessed(state.iterations() * kPaintingSide * kPaintingSide * 2);
}

// At zoom 1 the widgets' images are the stencils as drawn.
void BM_StencilMapScreenImages(benchmark::State& state) { RebuildStencilMap(state, 1.0f); }
BENCHMARK(BM_StencilMapScreenImages)->Unit(benchmark::kMillisecond);

// At any other zoom each stencil renders its mask into the map.
void BM_StencilMapMaskRendering(benchmark::State& state) { RebuildStencilMap(state, 0.5f); }
BENCHMARK(BM_StencilMapMaskRendering)->Unit(benchmark::kMillisecond);

// The 16-bit map's bytes copied once: the screen-image rebuild's peer.
void BM_StencilMapMemcpyPeer(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kPaintingSide) * kPaintingSide * 2;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StencilMapMemcpyPeer)->Unit(benchmark::kMillisecond);

// Paint laid over 64 tiles, held back by a stencil map that covers each tile partly.
void BM_ApplyStencilMask(benchmark::State& state) {
  StencilPainting painting(1.0f);
  auto* layer = painting.ok ? dynamic_cast<CLayer*>(painting.canvas.GetCurrentLayer()) : nullptr;
  if (!layer) {
    state.SkipWithError("no painting");
    return;
  }
  CPaintCellMap saved(kPaintingSide, kPaintingSide);
  CPaintCellMap& cells = layer->Cells();
  std::vector<int32_t> tiles;
  for (int32_t i = 0; i < kSavedTiles; ++i)
    tiles.push_back((i / 8) * cells.GetTilesAcross() + (i % 8));
  for (int32_t index : tiles) {
    CPaintCellMap::CPaintCellTile* tile = cells.GetTile(index, 0);
    if (!tile) {
      state.SkipWithError("no tile");
      return;
    }
    for (int32_t c = 0; c < kPaintTileSide * kPaintTileSide; ++c)
      tile->cells[c] = PaintCell{0xFFC02020u, 300, 0, 0};
  }
  {
    CImNav16 nav(painting.canvas.GetSelectionMask());
    for (int32_t y = 0; nav.IsLocked() && y < 1024; ++y)
      for (int32_t x = 0; x < 1024; ++x) nav.Row(y)[x] = static_cast<uint16_t>((x + y) & 0xFF);
  }
  painting.canvas.SetSavedCells(&saved);
  for (auto _ : state) {
    state.PauseTiming();
    painting.canvas.SetStencilMaskOn(1);
    for (int32_t index : tiles) {
      CPaintCellMap::CPaintCellTile* tile = saved.GetTile(index, 0);
      if (!tile) break;
      for (int32_t c = 0; c < kPaintTileSide * kPaintTileSide; ++c)
        tile->cells[c] = PaintCell{0xFF2020C0u, 100, 0, 0};
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(painting.manager.ApplyStencilMask());
  }
  painting.canvas.SetSavedCells(nullptr);
  state.SetBytesProcessed(state.iterations() * kSavedTiles * kPaintTileSide * kPaintTileSide *
                          static_cast<int64_t>(sizeof(PaintCell)));
}
BENCHMARK(BM_ApplyStencilMask)->Unit(benchmark::kMillisecond);

// The cells of the 64 tiles copied once: the held-back paint's peer.
void BM_ApplyStencilMaskMemcpyPeer(benchmark::State& state) {
  const size_t bytes =
      static_cast<size_t>(kSavedTiles) * kPaintTileSide * kPaintTileSide * sizeof(PaintCell);
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ApplyStencilMaskMemcpyPeer)->Unit(benchmark::kMillisecond);

// The held-back mix alone, row by row over the same cells and map values as the 64 tiles,
// their memory already at hand: what the cell arithmetic itself costs.
void BM_HoldBackRows(benchmark::State& state) {
  const size_t cells = static_cast<size_t>(kSavedTiles) * kPaintTileSide * kPaintTileSide;
  std::vector<PaintCell> to(cells, PaintCell{0xFFC02020u, 300, 0, 0});
  std::vector<PaintCell> from(cells, PaintCell{0xFF2020C0u, 100, 0, 0});
  std::vector<uint16_t> map(cells);
  for (size_t i = 0; i < cells; ++i)
    map[i] =
        static_cast<uint16_t>((i % kPaintTileSide + (i / kPaintTileSide) % kPaintTileSide) & 0xFF);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(to.begin(), to.end(), PaintCell{0xFFC02020u, 300, 0, 0});
    state.ResumeTiming();
    for (size_t row = 0; row < cells; row += kPaintTileSide)
      HoldBackPaintRow(to.data() + row, from.data() + row, map.data() + row, kPaintTileSide);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cells * sizeof(PaintCell)));
}
BENCHMARK(BM_HoldBackRows)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PIXMAN
// The three masks through their turns, bilinear, over an 8-bit map of the painting's size at
// the mask-rendering zoom: the peer of the mask-rendering rebuild.
void BM_StencilMapPixmanPeer(benchmark::State& state) {
  std::vector<uint8_t> source(static_cast<size_t>(kStencilSide) * kStencilSide);
  for (int32_t y = 0; y < kStencilSide; ++y)
    for (int32_t x = 0; x < kStencilSide; ++x)
      source[static_cast<size_t>(y) * kStencilSide + x] = StencilMaskValue(x, y);
  std::vector<uint8_t> map(static_cast<size_t>(kPaintingSide) * kPaintingSide);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8, kPaintingSide, kPaintingSide,
                               reinterpret_cast<uint32_t*>(map.data()), kPaintingSide);
  pixman_image_t* s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = pixman_image_create_bits(PIXMAN_a8, kStencilSide, kStencilSide,
                                    reinterpret_cast<uint32_t*>(source.data()), kStencilSide);
    pixman_image_set_filter(s[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
    SetPixmanTurnAndScale(s[i], kStencilTurns[i] * 2 * std::numbers::pi, 1.0, kStencilSide / 2.0,
                          kStencilSide / 2.0, kPaintingSide / 2.0 + kStencilX[i],
                          kPaintingSide / 2.0 + kStencilY[i]);
  }
  // Each stencil's turned box, as its canvas bounds hold it.
  const int32_t box = static_cast<int32_t>(kStencilSide * 1.42);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const int32_t x0 = kPaintingSide / 2 + static_cast<int32_t>(kStencilX[i]) - box / 2;
      const int32_t y0 = kPaintingSide / 2 + static_cast<int32_t>(kStencilY[i]) - box / 2;
      pixman_image_composite32(PIXMAN_OP_OVER, s[i], nullptr, d, x0, y0, 0, 0, x0, y0, box, box);
    }
    benchmark::DoNotOptimize(map.data());
  }
  for (pixman_image_t* image : s) pixman_image_unref(image);
  pixman_image_unref(d);
}
BENCHMARK(BM_StencilMapPixmanPeer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
