// A filter run through the runner program on a 4096 x 4096 layer: the fixture that inverts RGB
// in 256 x 256 tiles, beside one memcpy of the layer's bytes. A run copies the working image into
// the shared mapping, moves each tile's input through the layer manager, lets the plug-in write
// its output and copies the image back: four to five passes over the bytes. The runner's
// start-up alone (spawn, load, handshake, a filter that asks for nothing) and the tiles' round
// trips are timed apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterRunSession.h"
#include "support/FilterRunStand.h"

namespace {

constexpr int32_t kSide = 4096;

using Stand = filterrunstand::OpenedRun;

FilterRunStart Start(const char* entry) {
  FilterRunStart start;
  start.module = KOLVANE_BENCH_FILTER_MODULE;
  start.entry = entry;
  start.name = "Invert";
  start.filterCase = 1;
  start.flags = runnerproto::kFlagInitialise | runnerproto::kFlagAutoMask;
  return start;
}

void RunSession(benchmark::State& state, Stand& stand, const char* entry) {
  SetFilterRunnerCommand({KOLVANE_BENCH_FILTER_RUNNER});
  SetEngineCommandTarget(&stand.forwarder);
  if (stand.target.width < 1) {
    state.SkipWithError("the layer could not be opened");
    return;
  }
  const FilterRunStart start = Start(entry);
  for (auto _ : state) {
    FilterRunSession session(&stand.forwarder, &stand.target);
    const FilterRunEnd end = session.Run(start);
    if (end.kind != FilterRunEnd::kFinished || end.done.values[runnerproto::kDoneStatus] != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  SetEngineCommandTarget(nullptr);
}

void BM_FilterRunInvert4096(benchmark::State& state) {
  static Stand stand(kSide, kSide, 0xFF336699u);
  RunSession(state, stand, "Invert");
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_FilterRunInvert4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyLayer4096(benchmark::State& state) {
  std::vector<uint8_t> from(size_t{kSide} * kSide * 4, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyLayer4096)->Unit(benchmark::kMillisecond);

void BM_RunnerStartUp(benchmark::State& state) {
  static Stand stand(1, 1, 0xFF336699u);
  RunSession(state, stand, "Empty");
}
BENCHMARK(BM_RunnerStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start-up and 256 exchanges of one pixel each: this less the start-up is what the tiles'
// round trips cost a run.
void BM_RunnerRoundTrips256(benchmark::State& state) {
  static Stand stand(1, 1, 0xFF336699u);
  RunSession(state, stand, "RoundTrips");
}
BENCHMARK(BM_RunnerRoundTrips256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
