// A filter run through the runner program on a 4096 x 4096 layer: the fixture that inverts RGB
// in 256 x 256 tiles, beside one memcpy of the layer's bytes. A run copies the working image into
// a memory block of its own, moves each tile's input through the layer manager, lets the plug-in
// write its output and takes each tile back: four to five passes over the bytes. The runner is
// kept from run to run, as the program keeps it. The start-up of a new runner alone (spawn, its
// session, its confinement, load, handshake, a filter that asks for nothing, and its end with
// everything it started) and the tiles' round trips are timed apart, and so is the least a round
// trip over the socket pair costs between two processes.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "framework/image/CImage.h"
#include "plugins/abi/FilterRecord.h"
#include "plugins/abi/RunnerProtocol.h"
#include "plugins/fixtures/filter_kit.h"
#include "plugins/host/FilterRunSession.h"
#include "plugins/host/FilterRunner.h"
#include "support/FilterRunStand.h"

namespace {

constexpr int32_t kSide = 4096;

using Stand = filterrunstand::OpenedRun;

// The run benchmarks' one large layer.
Stand& LargeStand() {
  static Stand stand(kSide, kSide, 0xFF336699u);
  return stand;
}

FilterRunStart Start(const char* entry) {
  FilterRunStart start;
  start.module = KOLVANE_BENCH_FILTER_MODULE;
  start.entry = entry;
  start.name = "Invert";
  start.filterCase = 1;
  start.flags = runnerproto::kFlagInitialise | runnerproto::kFlagAutoMask;
  return start;
}

// `runner` null: a new runner for every run.
void RunSession(benchmark::State& state, Stand& stand, const char* entry, FilterRunner* runner) {
  SetFilterRunnerCommand({KOLVANE_BENCH_FILTER_RUNNER});
  SetEngineCommandTarget(&stand.forwarder);
  if (stand.target.width < 1) {
    state.SkipWithError("the layer could not be opened");
    return;
  }
  const FilterRunStart start = Start(entry);
  for (auto _ : state) {
    FilterRunSession session(&stand.forwarder, &stand.target, runner);
    const FilterRunEnd end = session.Run(start);
    if (end.kind != FilterRunEnd::kFinished || end.done.values[runnerproto::kDoneStatus] != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  SetEngineCommandTarget(nullptr);
}

uint64_t AsParam(FilterLayerRequest* r) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r));
}

// As the program runs a filter: the working image copied into the run's own memory block,
// handed to the kept runner with the start, and the plug-in's out rectangles taken back.
void BM_FilterRunInvert4096(benchmark::State& state) {
  FilterRunner runner;
  RunSession(state, LargeStand(), "Invert", &runner);
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_FilterRunInvert4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the exchange's own passes cost on the same layer in one process, without the runner: each
// tile's input read through the layer manager, the fixture's own inversion of the tile into a
// second block standing for the mapping (where the open made the starting image), and the block
// back into the working image. A run's time beyond this is the runner's: its process, the socket
// and the checks.
void BM_FilterRunExchangeFloor4096(benchmark::State& state) {
  Stand& stand = LargeStand();
  SetEngineCommandTarget(&stand.forwarder);
  CImageBase* image = stand.target.bufferImage;
  if (stand.target.width < 1 || !image) {
    state.SkipWithError("the layer could not be opened");
    return;
  }
  constexpr int32_t kTile = 256;
  const size_t bytes = size_t{kSide} * kSide * 4;
  std::vector<uint8_t> shared(bytes);
  std::vector<uint8_t> input(size_t{kTile} * kTile * 3);
  KvFilterRecord record{};
  std::memcpy(shared.data(), image->GetPixels(), bytes);
  for (auto _ : state) {
    for (int32_t top = 0; top < kSide; top += kTile)
      for (int32_t left = 0; left < kSide; left += kTile) {
        CPSFilterImageBuffer buffer;
        buffer.data = input.data();
        buffer.width = buffer.height = kTile;
        buffer.samples = 3;
        buffer.rowBytes = kTile * 3;
        buffer.mode = kChannelModeColour8;
        buffer.area = buffer.GetBounds();
        LayerChannelRequest request;
        request.layerIndex = stand.target.layerIndex;
        request.channel.buffer = &buffer;
        request.channel.firstPlane = 0;
        request.channel.lastPlane = 2;
        request.channel.rect = IRect{left, top, left + kTile, top + kTile};
        (void)stand.forwarder.ForwardToEngineNoFlag(
            kMsgFilterTransfer, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&request)));
        record.inData = input.data();
        record.inRowBytes = kTile * 3;
        record.inColumnBytes = 3;
        record.outData = shared.data() +
                         (size_t{kSide} * static_cast<size_t>(top) + static_cast<size_t>(left)) * 4;
        record.outRowBytes = kSide * 4;
        record.outColumnBytes = 4;
        KitSetRect(&record.outRect, top, left, top + kTile, left + kTile);
        KitInvert(&record, 3);
      }
    std::memcpy(image->GetPixels(), shared.data(), bytes);
    benchmark::ClobberMemory();
  }
  SetEngineCommandTarget(nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FilterRunExchangeFloor4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer manager's side around a run: opening it on the large layer (its working images,
// kept from the run before, filled from the layer) and discarding it.
void BM_FilterOpenAndDiscard4096(benchmark::State& state) {
  Stand& stand = LargeStand();
  SetEngineCommandTarget(&stand.forwarder);
  for (auto _ : state) {
    // Into the stand's own request: the images it points at are the newest.
    if (stand.forwarder.ForwardToEngineNoFlag(kMsgFilterOpen, 0, AsParam(&stand.target)) != 0 ||
        stand.target.width != kSide) {
      state.SkipWithError("the run did not open");
      break;
    }
    FilterLayerRequest discard = stand.target;
    discard.width = discard.height = 0;
    (void)stand.forwarder.ForwardToEngineNoFlag(kMsgFilterEnd, 0, AsParam(&discard));
  }
  SetEngineCommandTarget(nullptr);
}
BENCHMARK(BM_FilterOpenAndDiscard4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyLayer4096(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{kSide} * kSide * 4, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
// Wall time like the runs, which spend part of theirs in the runner's process.
BENCHMARK(BM_MemcpyLayer4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunnerStartUp(benchmark::State& state) {
  static Stand stand(1, 1, 0xFF336699u);
  RunSession(state, stand, "Empty", nullptr);
}
BENCHMARK(BM_RunnerStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A kept runner's run of 256 exchanges of one pixel each: what the tiles' round trips cost.
void BM_RunnerRoundTrips256(benchmark::State& state) {
  static Stand stand(1, 1, 0xFF336699u);
  FilterRunner runner;
  RunSession(state, stand, "RoundTrips", &runner);
}
BENCHMARK(BM_RunnerRoundTrips256)->Unit(benchmark::kMillisecond)->UseRealTime();

// A kept runner's run that asks for nothing: what RoundTrips256 costs beyond its exchanges.
void BM_KeptRunnerEmpty(benchmark::State& state) {
  static Stand stand(1, 1, 0xFF336699u);
  FilterRunner runner;
  RunSession(state, stand, "Empty", &runner);
}
BENCHMARK(BM_KeptRunnerEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the tiles' exchanges: 256 records of the protocol's size out and back over a
// socket pair between this process and a child that only echoes them, each side blocking in
// recv as the runner does. No check, no layer manager, no tick.
void BM_SocketPairRoundTrips256(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pair[0]);
    uint8_t record[runnerproto::kRecordBytes];
    while (::recv(pair[1], record, sizeof record, MSG_WAITALL) ==
           static_cast<ssize_t>(sizeof record))
      if (::send(pair[1], record, sizeof record, MSG_NOSIGNAL) !=
          static_cast<ssize_t>(sizeof record))
        break;
    ::_exit(0);
  }
  ::close(pair[1]);
  uint8_t record[runnerproto::kRecordBytes] = {};
  bool broken = child < 0;
  for (auto _ : state) {
    for (int i = 0; i < 256 && !broken; ++i)
      broken = ::send(pair[0], record, sizeof record, MSG_NOSIGNAL) !=
                   static_cast<ssize_t>(sizeof record) ||
               ::recv(pair[0], record, sizeof record, MSG_WAITALL) !=
                   static_cast<ssize_t>(sizeof record);
    if (broken) {
      state.SkipWithError("the echo ended");
      break;
    }
  }
  ::close(pair[0]);
  if (child > 0) (void)::waitpid(child, nullptr, 0);
}
BENCHMARK(BM_SocketPairRoundTrips256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
