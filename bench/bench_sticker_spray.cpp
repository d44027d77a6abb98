// The sticker spray in paint mode: a 256 x 256 sticker stamped into a paint layer of
// half-transparent paint (the gamma-table blend) on one worker and eight, the sticker's own draw
// measured apart, the stamp's rows alone, the blend alone over flat arrays, and memcpy of the
// stamped cells beside them; and the PackBits rows of a 2000 x 2000 brush tip beside memcpy of the
// decoded bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/ToolBenchSupport.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PSBrushImport.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

using namespace toolbench;

// One sticker with an opaque core and soft edges.
CStickerSheet* SpraySheet() {
  auto* sheet = new CStickerSheet();
  auto* image = new CImage(256, 256);
  CImNav nav(image);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const int32_t d = std::max(std::abs(x - 128), std::abs(y - 128));
      const uint32_t a = d < 120 ? 255u : d < 128 ? uint32_t(255 - (d - 120) * 30) : 0u;
      nav.Row(y)[x] = a << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40u;
    }
  if (sheet->SetStickerImage(0, 4, image) != kStatusOk) delete image;
  sheet->SetGrid({1, 1});
  sheet->SetSheetSize({256, 256});
  sheet->SetStickerSize({256, 256});
  (void)sheet->GetSticker(0)->Prepare();
  return sheet;
}

PlacedStickerState Stamp(CStickerSheet* sheet) {
  PlacedStickerState s;
  s.sheet = sheet;
  s.position = {512.0f, 512.0f};
  s.baseSize = 256.0f;
  s.opacity = 0.8f;  // every pixel goes through the blend
  s.shadowColour = 0;
  return s;
}

void FillPartial(CLayer& layer) {
  CPaintCellMap& map = layer.Cells();
  for (int32_t i = 0; i < map.GetTileCount(); ++i)
    if (auto* tile = map.GetTile(i, 0))
      for (PaintCell& cell : tile->cells) cell = PaintCell{0x80306090u, 0, 0, 0};
}

void BM_StampStickerPaint(benchmark::State& state) {
  CStickerSheet* sheet = SpraySheet();
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  FillPartial(layer);
  BenchTarget bench(&layer, 0);
  BenchCanvas canvas;
  CStickerGun tool;
  tool.SetCanvas(&canvas);
  WorkerJob::SetWorkerCount(Workers(state.range(0)));
  const PlacedStickerState stamp = Stamp(sheet);
  IRect changed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tool.StampSticker(&bench.target, &changed, stamp));
  }
  WorkerJob::SetWorkerCount(1);
  state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * int64_t(sizeof(PaintCell)));
  delete sheet;
}

// What the stamp spends on building the sticker's image, measured apart.
void BM_DrawStickerForStamp(benchmark::State& state) {
  CStickerSheet* sheet = SpraySheet();
  const PlacedStickerState stamp = Stamp(sheet);
  for (auto _ : state) {
    PlacedSticker record;
    benchmark::DoNotOptimize(record.SetState(stamp, 0));
  }
  delete sheet;
}

// The stamp's rows over a drawn sticker, one band on this thread.
void BM_StampStickerRows(benchmark::State& state) {
  CStickerSheet* sheet = SpraySheet();
  CLayer layer;
  if (layer.SetSize(kSide, kSide) != kStatusOk) {
    state.SkipWithError("no layer");
    return;
  }
  FillPartial(layer);
  BenchTarget bench(&layer, 0);
  BenchCanvas canvas;
  CStickerGun tool;
  tool.SetCanvas(&canvas);
  PlacedSticker record;
  if (record.SetState(Stamp(sheet), 0) != kStatusOk || !record.image) {
    state.SkipWithError("no sticker image");
    return;
  }
  const IRect clip = record.bounds;
  IRect changed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tool.StampStickerRows(&record, &bench.target, clip, &changed, 0, clip.bottom - clip.top));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (clip.right - clip.left) *
                          (clip.bottom - clip.top) * int64_t(sizeof(PaintCell)));
  delete sheet;
}

// The floor under the stamp's rows: the blend alone over the drawn sticker's pixels and the
// layer's half-transparent paint, from flat arrays, with no tile, mask or dirty-row work.
void BM_BlendSprayPixelsAlone(benchmark::State& state) {
  CStickerSheet* sheet = SpraySheet();
  PlacedSticker record;
  if (record.SetState(Stamp(sheet), 0) != kStatusOk || !record.image) {
    state.SkipWithError("no sticker image");
    delete sheet;
    return;
  }
  std::vector<uint32_t> pixels;
  {
    CImNav nav(record.image);
    for (int32_t y = 0; y < record.image->GetHeight(); ++y)
      for (int32_t x = 0; x < record.image->GetWidth(); ++x)
        if ((nav.Row(y)[x] >> 24) != 0) pixels.push_back(nav.Row(y)[x]);
  }
  std::vector<uint32_t> out(pixels.size());
  for (auto _ : state) {
    for (size_t i = 0; i < pixels.size(); ++i) out[i] = BlendSprayPixel(pixels[i], 0x80306090u);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()) *
                          int64_t(sizeof(PaintCell)));
  delete sheet;
}

void BM_MemcpyStampedCells(benchmark::State& state) {
  const size_t bytes = size_t(256) * 256 * sizeof(PaintCell);
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

constexpr int32_t kTipSide = 2000;

// PackBits rows of a tip with runs and literals in turn, big-endian row counts first.
std::vector<uint8_t> PackedTip() {
  std::vector<uint8_t> counts, body;
  for (int32_t y = 0; y < kTipSide; ++y) {
    std::vector<uint8_t> row;
    for (int32_t x = 0; x < kTipSide;) {
      if ((x / 64 + y) % 2 == 0) {
        const int32_t n = std::min(128, kTipSide - x);
        row.push_back(uint8_t(257 - n));  // repeat the next byte n times
        row.push_back(uint8_t(y));
        x += n;
      } else {
        const int32_t n = std::min(64, kTipSide - x);
        row.push_back(uint8_t(n - 1));
        for (int32_t i = 0; i < n; ++i) row.push_back(uint8_t(x + i));
        x += n;
      }
    }
    counts.push_back(uint8_t(row.size() >> 8));
    counts.push_back(uint8_t(row.size()));
    body.insert(body.end(), row.begin(), row.end());
  }
  counts.insert(counts.end(), body.begin(), body.end());
  return counts;
}

void BM_DecodePackBitsRows(benchmark::State& state) {
  const std::vector<uint8_t> packed = PackedTip();
  gCMemFile file;
  if (file.WriteBytes(packed.data(), packed.size()) != kStatusOk) {
    state.SkipWithError("no stream");
    return;
  }
  CImage8 tip(kTipSide, kTipSide);
  CImNav8 nav(&tip);
  for (auto _ : state) {
    (void)file.Seek(0);
    benchmark::DoNotOptimize(DecodePackBitsRows(&file, &nav));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTipSide * kTipSide);
}

void BM_MemcpyDecodedTip(benchmark::State& state) {
  const size_t bytes = size_t(kTipSide) * kTipSide;
  std::vector<uint8_t> from(bytes, 3), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_StampStickerPaint)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DrawStickerForStamp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampStickerRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendSprayPixelsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyStampedCells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePackBitsRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyDecodedTip)->Unit(benchmark::kMillisecond);
