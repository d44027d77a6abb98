// Painting a drawn sticker into a sticker layer's cells: a 1024 x 1024 sticker into an empty area
// (a plain store per visible pixel) and into an area of half-transparent paint (the gamma-table
// blend with a division per channel), on one worker and eight, beside memcpy of the touched
// cells and beside the floor of making the tiles under it; and repainting a 2048 x 2048 layer
// of 200 stickers by region beside the sum of their single renders.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/cells/TransformCells.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace {

// One opaque-cored sticker with soft edges, drawn at the requested size.
CStickerSheet* BenchSheet() {
  // Placed stickers refer to the sheet by raw pointer, so each caller clears its layer first and
  // deletes the sheet after.
  auto* sheet = new CStickerSheet();
  auto* image = new CImage(256, 256);
  CImNav nav(image);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      // The larger of the two axis distances gives square rings round (128, 128), so the soft edge
      // runs along the image's border.
      const int32_t d = std::max(std::abs(x - 128), std::abs(y - 128));
      // Alpha falls by 30 a step, from 255 at d = 120 to 45 at d = 127. Only row 0 and column 0
      // reach d = 128 and are clear; the opposite sides end at 45.
      const uint32_t a = d < 120 ? 255u : d < 128 ? uint32_t(255 - (d - 120) * 30) : 0u;
      nav.Row(y)[x] = a << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40u;
    }
  // Only an image the sheet refused is still this function's to free.
  if (sheet->SetStickerImage(0, 4, image) != kStatusOk) delete image;
  sheet->SetGrid({1, 1});
  sheet->SetSheetSize({256, 256});
  sheet->SetStickerSize({256, 256});
  (void)sheet->GetSticker(0)->Prepare();
  return sheet;
}

PlacedStickerState Big(CStickerSheet* sheet, FPoint at, float side) {
  PlacedStickerState s;
  s.sheet = sheet;
  s.position = at;
  s.baseSize = side;
  s.shadowColour = 0;
  return s;
}

// A tile that GetTile does not yield is skipped and stays unpainted. The top byte of the colour,
// 0x80, is the half alpha that calls for blending.
void FillPartial(CStickerLayer& layer) {
  CPaintCellMap& map = layer.Cells();
  for (int32_t i = 0; i < map.GetTileCount(); ++i)
    if (auto* tile = map.GetTile(i, 0))
      for (PaintCell& cell : tile->cells) cell = PaintCell{0x80306090u, 0, 0, 0};
}

// The worker count outlives this call, so the old value is put back at the end for the benchmarks
// that follow.
void RenderInto(benchmark::State& state, bool painted) {
  const int32_t workers = int32_t(state.range(0));
  const int32_t saved = WorkerJob::WorkerCount();
  WorkerJob::SetWorkerCount(workers);
  CStickerSheet* sheet = BenchSheet();
  CStickerLayer layer;
  (void)layer.SetSize(1100, 1100);
  IRect changed;
  (void)layer.InsertSticker(Big(sheet, {550, 550}, 1024), 0, &changed, 0);
  const IRect clip{0, 0, 1100, 1100};
  for (auto _ : state) {
    // Resetting the cells keeps the iterations equal: without it the second pass would paint over
    // the sticker left by the first. The reset and the refill are untimed.
    state.PauseTiming();
    layer.Cells().FreeTiles();
    if (painted) FillPartial(layer);
    state.ResumeTiming();
    (void)layer.RenderSticker(0, clip, &changed);
    benchmark::DoNotOptimize(changed);
  }
  // Read before the Clear below, while the sticker is still in the layer.
  const IRect b = layer.GetPlacedSticker(0)->bounds;
  // The leading cast makes the whole product 64-bit: at 1024 x 1024 x 8 bytes a pass, 256
  // iterations would overflow a signed 32-bit int.
  state.SetBytesProcessed(int64_t(state.iterations()) * (b.right - b.left) * (b.bottom - b.top) *
                          8);
  (void)layer.Clear();
  delete sheet;
  WorkerJob::SetWorkerCount(saved);
}

void BM_RenderStickerEmpty(benchmark::State& state) { RenderInto(state, false); }
void BM_RenderStickerPainted(benchmark::State& state) { RenderInto(state, true); }

// The peer: the touched cells' bytes copied once.
void BM_MemcpyTouchedCells(benchmark::State& state) {
  const size_t bytes = size_t(1030) * 1030 * 8;
  // Both buffers are written here, before timing starts, so the loop copies between pages already
  // touched.
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The floor of painting into an empty area: the tiles under the sticker made afresh (their
// pages come zeroed from the system on first touch) and every touched cell written once.
void BM_NewTilesUnderSticker(benchmark::State& state) {
  CStickerSheet* sheet = BenchSheet();
  CStickerLayer layer;
  (void)layer.SetSize(1100, 1100);
  IRect changed;
  (void)layer.InsertSticker(Big(sheet, {550, 550}, 1024), 0, &changed, 0);
  // The sticker is inserted only for its bounds; the loop never renders it.
  const IRect b = layer.GetPlacedSticker(0)->bounds;
  CPaintCellMap& map = layer.Cells();
  for (auto _ : state) {
    state.PauseTiming();
    map.FreeTiles();
    state.ResumeTiming();
    // Each row is cut into runs at tile borders: x | (kPaintTileSide - 1) is the last column of
    // x's tile, and one more starts the next. With a side of 64, x = 70 would give 127, then 128.
    // This holds only for a power-of-two side.
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; x = (x | (kPaintTileSide - 1)) + 1) {
        auto* tile = map.GetTile(map.TileIndexOf(x, y), 0);
        if (!tile) continue;
        // The last run stops at the sticker's right edge instead of the tile's.
        const int32_t end = std::min(b.right, (x | (kPaintTileSide - 1)) + 1);
        std::memset(static_cast<void*>(tile->cells + (y & (kPaintTileSide - 1)) * kPaintTileSide +
                                       (x & (kPaintTileSide - 1))),
                    0x5A, sizeof(PaintCell) * size_t(end - x));
      }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (b.right - b.left) * (b.bottom - b.top) *
                          8);
  (void)layer.Clear();
  delete sheet;
}

// Fixed formulas give both 200-sticker benchmarks the same layout, so their times can be compared.
struct ManyStickers {
  ManyStickers() : sheet(BenchSheet()) {
    (void)layer.SetSize(2048, 2048);
    IRect changed;
    for (int32_t i = 0; i < 200; ++i) {
      // Positions stay within 74 to 1973 and sides within 60 to 199. For i = 5, x = 1985 % 1900 +
      // 74 = 159, y = 1055 + 74 = 1129 and the side is 60 + 185 % 140 = 105.
      const FPoint at{float((i * 397) % 1900 + 74), float((i * 211) % 1900 + 74)};
      (void)layer.InsertSticker(Big(sheet, at, float(60 + (i * 37) % 140)), i, &changed, 0);
    }
  }
  // Members are destroyed after this body, so the layer is emptied here, before the sheet its
  // stickers point at goes.
  ~ManyStickers() {
    (void)layer.Clear();
    delete sheet;
  }
  CStickerSheet* sheet;
  CStickerLayer layer;
};

void BM_RenderRegion200(benchmark::State& state) {
  // One worker here and in BM_SumOfSingleRenders200 keeps threading out of the comparison.
  WorkerJob::SetWorkerCount(1);
  ManyStickers many;
  CRegion region;
  (void)region.AddRect({0, 0, 2048, 2048});
  for (auto _ : state) (void)many.layer.RenderRegion(region, nullptr);
}

void BM_SumOfSingleRenders200(benchmark::State& state) {
  WorkerJob::SetWorkerCount(1);
  ManyStickers many;
  const IRect all{0, 0, 2048, 2048};
  for (auto _ : state) {
    state.PauseTiming();
    many.layer.Cells().FreeTiles();
    state.ResumeTiming();
    IRect changed;
    for (int32_t i = 0; i < many.layer.GetStickerCount(); ++i)
      (void)many.layer.RenderSticker(i, all, &changed);
  }
}

// 500 stickers for the whole-layer transform against drawing and painting them afresh.
struct FiveHundredStickers {
  FiveHundredStickers() : sheet(BenchSheet()) {
    (void)layer.SetSize(2048, 2048);
    IRect changed;
    for (int32_t i = 0; i < 500; ++i) {
      // The first 200 positions match those of ManyStickers, but sides run from 40 to 99: i = 499
      // gives 40 + 18463 % 60 = 83.
      const FPoint at{float((i * 397) % 1900 + 74), float((i * 211) % 1900 + 74)};
      (void)layer.InsertSticker(Big(sheet, at, float(40 + (i * 37) % 60)), i, &changed, 0);
    }
  }
  ~FiveHundredStickers() {
    (void)layer.Clear();
    delete sheet;
  }
  CStickerSheet* sheet;
  CStickerLayer layer;
};

void BM_TransformLayer500(benchmark::State& state) {
  WorkerJob::SetWorkerCount(1);
  FiveHundredStickers many;
  CellTransform half;
  half.angle = 0.5f;
  // The layer is not rebuilt between iterations, so each Transform starts from what the one before
  // left.
  for (auto _ : state) (void)many.layer.Transform(half, {2048, 2048}, 1);
}

void BM_Draw500ThenRenderAll(benchmark::State& state) {
  WorkerJob::SetWorkerCount(1);
  FiveHundredStickers many;
  for (auto _ : state) {
    // Freeing the tiles is timed here, unlike in BM_SumOfSingleRenders200, where it falls inside
    // the pause.
    many.layer.Cells().FreeTiles();
    for (int32_t i = 0; i < many.layer.GetStickerCount(); ++i)
      (void)DrawStickerImage(many.layer.GetPlacedSticker(i), 0);
    (void)many.layer.RenderAllStickers(nullptr);
  }
}

}  // namespace

BENCHMARK(BM_TransformLayer500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw500ThenRenderAll)->Unit(benchmark::kMillisecond);
// The argument is the worker count. Wall time is reported because the main thread's CPU time would
// leave out work done on other threads.
BENCHMARK(BM_RenderStickerEmpty)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderStickerPainted)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyTouchedCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewTilesUnderSticker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRegion200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumOfSingleRenders200)->Unit(benchmark::kMillisecond);
// This defines main, so a program can link only one file that has it.
BENCHMARK_MAIN();
