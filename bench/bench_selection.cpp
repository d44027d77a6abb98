// The selection mask on a 4000 x 3000 painting: the whole-mask passes of Select All and Invert
// and the saving of the whole mask into an undo record beside memcpy of the same bytes (medians
// of five runs; run on one core, `taskset -c`), with the file traffic such a record needs
// measured apart and the save with its chunks on the staging files; a
// fractional move beside pixman's bilinear translate of an a8 image; the outline of a turned,
// zoomed full-HD view beside pixman's nearest affine composite into that view; and the marching
// ants over the whole view beside memcpy of the view image.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOffset.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionOverlay.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr int32_t kW = 4000;
constexpr int32_t kH = 3000;
constexpr int32_t kViewW = 1920;
constexpr int32_t kViewH = 1080;

// The engine's answer that moves stay fractional.
class FractionalMoves final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == 0xFF00113Fu && b) *reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(b)) = 0;
    return 0;
  }
};

struct SelectionBench {
  SelectionBench() {
    (void)view.SetSize(kViewW, kViewH, 0);
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = kW;
    painting.height = kH;
    (void)canvas.SetUp(&painting);
    Reset();
  }
  // A disc selected, feathered over its rim; each figure starts from it, whatever ran before.
  void Reset() {
    CImNav16 nav(canvas.GetSelectionMask());
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const int64_t dx = x - 2000, dy = y - 1500, d2 = dx * dx + dy * dy;
        const uint32_t m = d2 < 1000000 ? 0u : (d2 < 1100000 ? 128u : 255u);
        nav.Row(y)[x] = static_cast<uint16_t>(m << 8 | (x & 15));
      }
    canvas.SetSelectionOn(1);
  }
  CWidget view;
  CCanvas canvas;
};

SelectionBench& Shared() {
  static SelectionBench bench;
  return bench;
}

void BM_SelectAllPass(benchmark::State& state) {
  CCanvas& canvas = Shared().canvas;
  for (auto _ : state) benchmark::DoNotOptimize(SelectionSelectAll(&canvas));
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_SelectAllPass)->Unit(benchmark::kMillisecond);

void BM_InvertPass(benchmark::State& state) {
  CCanvas& canvas = Shared().canvas;
  for (auto _ : state) benchmark::DoNotOptimize(InvertSelection(&canvas));
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_InvertPass)->Unit(benchmark::kMillisecond);

void BM_MaskMemcpyPeer(benchmark::State& state) {
  CImNav16 nav(Shared().canvas.GetSelectionMask());
  std::vector<uint16_t> out(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    std::memcpy(out.data(), nav.Row(0), out.size() * 2);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
BENCHMARK(BM_MaskMemcpyPeer)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The whole mask saved into a type-25 record of the real journal, apart from the pass: staged
// tile by tile and written to the journal file, its chunks kept in memory up to `kept` (the
// journal's own count when negative; 0: every chunk through the staging files). "kept" counts
// those the last record kept.
void WholeMaskRecordSave(benchmark::State& state, int32_t kept) {
  CCanvas& canvas = Shared().canvas;
  char folder[] = "/tmp/kv_bench_selectionXXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  {
    CDWXUndoManager journal;
    journal.SetScratchFolder(folder);
    SetUndoJournal(&journal);
    (void)journal.AttachCanvas(kW, kH, &canvas);
    if (kept >= 0) journal.SetKeptStageChunks(static_cast<uint32_t>(kept));
    for (auto _ : state) {
      (void)canvas.UndoBeginTileRecord(kUndoSelectionMask);
      benchmark::DoNotOptimize(canvas.UndoSaveTilesInRect(nullptr, IRect{0, 0, kW, kH}));
      benchmark::DoNotOptimize(canvas.UndoFlushRecord());
    }
    state.counters["kept"] = static_cast<double>(journal.GetKeptStageChunks());
    SetUndoJournal(nullptr);
  }
  (void)std::system((std::string("rm -rf ") + folder).c_str());
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
void BM_WholeMaskRecordSave(benchmark::State& state) { WholeMaskRecordSave(state, -1); }
BENCHMARK(BM_WholeMaskRecordSave)->Unit(benchmark::kMillisecond)->Repetitions(5);
void BM_WholeMaskRecordSaveOnFiles(benchmark::State& state) { WholeMaskRecordSave(state, 0); }
BENCHMARK(BM_WholeMaskRecordSaveOnFiles)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The file traffic a whole-mask record cannot avoid, without the mask pass: the record's bytes
// (one 264-byte element a 16 x 16 tile) written once to the end of a growing file, as the
// journal appends them ("format"), and the way the journal stages the chunks it cannot keep in
// memory: written to a staging file, read back and appended to the journal ("staged"), in
// pieces of a megabyte, the journal's own, so no more system calls than it makes.
void RecordFileTraffic(benchmark::State& state, bool staged) {
  const uint64_t tiles = uint64_t{(kW + 15) / 16} * ((kH + 15) / 16);
  const uint64_t bytes = tiles * kUndoMaskElement;
  char folder[] = "/tmp/kv_bench_selection_filesXXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string journalPath = std::string(folder) + "/journal";
  const std::string stagingPath = std::string(folder) + "/staging";
  const int journal = ::open(journalPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  const int staging = ::open(stagingPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  constexpr size_t kPiece = 1u << 20;
  std::vector<uint8_t> piece(kPiece, 0x5A), back(kPiece);
  off_t end = 0;
  bool failed = journal < 0 || staging < 0;
  for (auto _ : state) {
    if (failed) break;
    for (uint64_t done = 0; done < bytes && !failed; done += kPiece) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, bytes - done));
      const int fd = staged ? staging : journal;
      const off_t at = staged ? static_cast<off_t>(done) : end + static_cast<off_t>(done);
      failed = ::pwrite(fd, piece.data(), n, at) != static_cast<ssize_t>(n);
    }
    if (staged) {
      for (uint64_t done = 0; done < bytes && !failed; done += back.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(back.size(), bytes - done));
        failed =
            ::pread(staging, back.data(), n, static_cast<off_t>(done)) != static_cast<ssize_t>(n) ||
            ::pwrite(journal, back.data(), n, end + static_cast<off_t>(done)) !=
                static_cast<ssize_t>(n);
      }
    }
    end += static_cast<off_t>(bytes);
  }
  if (failed) state.SkipWithError("a scratch file refused its bytes");
  if (journal >= 0) ::close(journal);
  if (staging >= 0) ::close(staging);
  (void)std::system((std::string("rm -rf ") + folder).c_str());
  state.SetBytesProcessed(state.iterations() * int64_t{kW} * kH * 2);
}
void BM_WholeMaskRecordFormatFloor(benchmark::State& state) { RecordFileTraffic(state, false); }
BENCHMARK(BM_WholeMaskRecordFormatFloor)->Unit(benchmark::kMillisecond)->Repetitions(5);
void BM_WholeMaskRecordStagedFloor(benchmark::State& state) { RecordFileTraffic(state, true); }
BENCHMARK(BM_WholeMaskRecordStagedFloor)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_OffsetFractional(benchmark::State& state) {
  CCanvas& canvas = Shared().canvas;
  FractionalMoves engine;
  SetEngineCommandTarget(&engine);
  for (auto _ : state) {
    state.PauseTiming();
    Shared().Reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(OffsetSelection(&canvas, FPoint{3.5f, -2.25f}, 0));
  }
  SetEngineCommandTarget(nullptr);
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_OffsetFractional)->Unit(benchmark::kMillisecond);

void BM_OutlineTurnedZoomedView(benchmark::State& state) {
  SelectionBench& b = Shared();
  b.Reset();
  (void)b.canvas.AttachView(&b.view);
  b.canvas.SetZoom(1.7f);
  b.canvas.SetRotation(0.1f);
  const IPoint size = RectSize(b.canvas.GetViewRect());
  const int32_t left = kViewW / 2 - size.x / 2, top = kViewH / 2 - size.y / 2;
  b.canvas.SetViewRect(IRect{left, top, left + size.x, top + size.y});
  SelectionOutlineState outline;
  (void)outline.Resize(kViewW, kViewH);
  for (auto _ : state)
    benchmark::DoNotOptimize(RenderSelectionOutline(&b.canvas, &b.view, &outline));
  state.SetItemsProcessed(state.iterations() * int64_t{kViewW} * kViewH);
}
BENCHMARK(BM_OutlineTurnedZoomedView)->Unit(benchmark::kMillisecond);

void BM_AntsFullView(benchmark::State& state) {
  SelectionBench& b = Shared();
  b.Reset();
  b.canvas.SetZoom(0.3f);
  b.canvas.SetRotation(0.0f);
  const IPoint size = RectSize(b.canvas.GetViewRect());
  b.canvas.SetViewRect(IRect{0, 0, size.x, size.y});
  SelectionOutlineState outline;
  (void)outline.Resize(kViewW, kViewH);
  (void)RenderSelectionOutline(&b.canvas, &b.view, &outline);
  if (RectHasNoArea(outline.outlineRect)) state.SkipWithError("no outline to draw");
  CImage image(kViewW, kViewH);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        DrawSelectionOverlay(&b.canvas, outline, IRect{0, 0, kViewW, kViewH}, &image));
  state.SetItemsProcessed(state.iterations() * int64_t{kViewW} * kViewH);
}
BENCHMARK(BM_AntsFullView)->Unit(benchmark::kMillisecond);

void BM_ViewMemcpyPeer(benchmark::State& state) {
  std::vector<uint32_t> from(static_cast<size_t>(kViewW) * kViewH, 7), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewW} * kViewH);
}
BENCHMARK(BM_ViewMemcpyPeer)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PIXMAN
// An a8 image of the mask's size translated by (3.5, -2.25) with bilinear sampling.
void BM_PixmanBilinearTranslatePeer(benchmark::State& state) {
  const int32_t stride = kW;  // a multiple of 4
  std::vector<uint8_t> src(static_cast<size_t>(stride) * kH, 200), dst(src.size());
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(src.data()), stride);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(dst.data()), stride);
  pixman_transform_t xf;
  pixman_transform_init_translate(&xf, pixman_double_to_fixed(-3.5), pixman_double_to_fixed(2.25));
  pixman_image_set_transform(s, &xf);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
}
BENCHMARK(BM_PixmanBilinearTranslatePeer)->Unit(benchmark::kMillisecond);

// The a8 mask into a full-HD view through a turn of 0.1 and a zoom of 1.7, nearest filter.
void BM_PixmanNearestAffinePeer(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kW) * kH, 90),
      dst(static_cast<size_t>(kViewW) * kViewH);
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(src.data()), kW);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8, kViewW, kViewH,
                                               reinterpret_cast<uint32_t*>(dst.data()), kViewW);
  const double angle = 0.1 * 6.283185307179586, k = 1.0 / 1.7;
  const double m00 = std::cos(angle) * k, m01 = std::sin(angle) * k;
  pixman_transform_t xf;
  pixman_transform_init_identity(&xf);
  xf.matrix[0][0] = pixman_double_to_fixed(m00);
  xf.matrix[0][1] = pixman_double_to_fixed(m01);
  xf.matrix[0][2] = pixman_double_to_fixed(2000 - m00 * 960 - m01 * 540);
  xf.matrix[1][0] = pixman_double_to_fixed(-m01);
  xf.matrix[1][1] = pixman_double_to_fixed(m00);
  xf.matrix[1][2] = pixman_double_to_fixed(1500 + m01 * 960 - m00 * 540);
  pixman_image_set_transform(s, &xf);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kViewW, kViewH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * int64_t{kViewW} * kViewH);
}
BENCHMARK(BM_PixmanNearestAffinePeer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
