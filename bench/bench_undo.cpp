// The undo journal on a stroke over a whole 4096 x 4096 layer: 65536 tiles (135 MB) staged by 8
// workers, flushed into the journal and undone, beside memcpy of the same bytes and a plain
// sequential write, copy and read-plus-write of them in the journal's own folder. Staging is
// timed for the first stroke on a fresh staging file, whose pages come into memory as the tiles
// land, and for the strokes after it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr uint64_t kRecordBytes = 65536ull * 2056ull;
constexpr int kWorkers = 8;

struct Fixture {
  Fixture() {
    (void)canvas.Init();
    CProjectInfo info;
    info.width = kSide;
    info.height = kSide;
    (void)canvas.SetUp(&info);
    layer = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(0));
    layer->SetFresh(0);
    CPaintCellNav nav(&layer->Cells(), nullptr);
    const PaintCell cell{0xFF336699u, 40, 0x81, 7};
    nav.Fill(&cell);
    SetUndoJournal(&journal);
    (void)journal.AttachCanvas(kSide, kSide, &canvas);
  }
  ~Fixture() { SetUndoJournal(nullptr); }

  // Eight workers over overlapping bands, as dab jobs stage their rectangles.
  void Stage() {
    (void)journal.BeginTileRecord(kUndoTiles, 0, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([this, w] {
        const int32_t band = kSide / kWorkers;
        for (int32_t y = w * band; y < (w + 1) * band; y += 64)
          (void)journal.SaveTilesInRectLocked(layer, {0, y, kSide, y + 80});
      });
    }
    for (std::thread& t : workers) t.join();
  }

  CCanvas canvas;
  CDWXUndoManager journal;
  CLayer* layer = nullptr;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

std::string PeerPath(const char* name) {
  return std::string(Shared().journal.GetRunFolder()) + "/" + name;
}

// range(0): 1 for the first stroke on a fresh staging file.
void BM_UndoStage(benchmark::State& state) {
  Fixture& f = Shared();
  const bool first = state.range(0) != 0;
  (void)f.journal.AttachCanvas(kSide, kSide, &f.canvas);
  if (!first) {
    f.Stage();
    (void)f.journal.FlushRecord();
    (void)f.journal.RewindLastRecord();
  }
  for (auto _ : state) {
    if (first) {
      state.PauseTiming();
      (void)f.journal.AttachCanvas(kSide, kSide, &f.canvas);  // a new staging file
      state.ResumeTiming();
    }
    f.Stage();
    state.PauseTiming();
    (void)f.journal.FlushRecord();
    (void)f.journal.RewindLastRecord();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_UndoStage)
    ->ArgName("first")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_UndoFlush(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    f.Stage();
    state.ResumeTiming();
    (void)f.journal.FlushRecord();
    state.PauseTiming();
    (void)f.journal.RewindLastRecord();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_UndoFlush)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UndoStep(benchmark::State& state) {
  Fixture& f = Shared();
  f.Stage();
  (void)f.journal.FlushRecord();
  for (auto _ : state) {
    f.journal.Step(1);
    state.PauseTiming();
    f.journal.Step(0);
    state.ResumeTiming();
  }
  (void)f.journal.RewindLastRecord();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

std::unique_ptr<uint8_t[]> Bytes() {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[kRecordBytes]);
  std::memset(bytes.get(), 0x5A, kRecordBytes);
  return bytes;
}

void BM_PeerMemcpy(benchmark::State& state) {
  auto from = Bytes();
  auto to = Bytes();
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), kRecordBytes);
    benchmark::DoNotOptimize(to.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_PeerMemcpy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void WriteAll(int fd, const uint8_t* bytes, uint64_t count) {
  for (uint64_t done = 0; done < count;) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n <= 0) return;
    done += static_cast<uint64_t>(n);
  }
}

// Over a file of that size already there, as the staging files are rewritten stroke after
// stroke: truncating it each time would time the file system freeing and finding its blocks
// again, and the write-back it starts on the close of a truncated file.
void BM_PeerWrite(benchmark::State& state) {
  auto bytes = Bytes();
  const std::string path = PeerPath("peer-write");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteAll(fd, bytes.get(), kRecordBytes);
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    WriteAll(fd, bytes.get(), kRecordBytes);
  }
  ::close(fd);
  ::unlink(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_PeerWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A plain copy in 16 KB pieces, the flush's own piece size; with `rewrite` the copy goes back
// over its source, as an undo reads and rewrites its record.
void Copy(benchmark::State& state, bool rewrite) {
  auto bytes = Bytes();
  const std::string from = PeerPath("peer-from");
  const std::string to = PeerPath("peer-to");
  int fd = ::open(from.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteAll(fd, bytes.get(), kRecordBytes);
  ::close(fd);
  std::vector<uint8_t> piece(16384);
  for (auto _ : state) {
    const int in = ::open(from.c_str(), rewrite ? O_RDWR : O_RDONLY);
    const int out = rewrite ? in : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (uint64_t done = 0; done < kRecordBytes; done += piece.size()) {
      if (::pread(in, piece.data(), piece.size(), static_cast<off_t>(done)) <= 0) break;
      if (::pwrite(out, piece.data(), piece.size(), static_cast<off_t>(done)) <= 0) break;
    }
    ::close(in);
    if (!rewrite) ::close(out);
  }
  ::unlink(from.c_str());
  ::unlink(to.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}

void BM_PeerCopy(benchmark::State& state) { Copy(state, false); }
BENCHMARK(BM_PeerCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PeerReadRewrite(benchmark::State& state) { Copy(state, true); }
BENCHMARK(BM_PeerReadRewrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
