// A filter run through the runner program on a 4096 x 4096 layer: the fixture that inverts RGB
// in 256 x 256 tiles, beside one memcpy of the layer's bytes. A run copies the working image into
// the shared mapping, moves each tile's input through the layer manager, lets the plug-in write
// its output and copies the image back: four to five passes over the bytes. The runner is kept
// from run to run, as the program keeps it. The start-up of a new runner alone (spawn, load,
// handshake, a filter that asks for nothing) and the tiles' round trips are timed apart, and so
// is the least a round trip over the socket pair costs between two processes.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterRunSession.h"
#include "plugins/host/FilterRunner.h"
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

void BM_FilterRunInvert4096(benchmark::State& state) {
  static Stand stand(kSide, kSide, 0xFF336699u);
  FilterRunner runner;
  RunSession(state, stand, "Invert", &runner);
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
