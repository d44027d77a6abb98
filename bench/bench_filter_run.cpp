// A filter run through the runner program on a 4096 x 4096 layer: the fixture that inverts RGB
// in 256 x 256 tiles, beside one memcpy of the layer's bytes. A run copies the working image into
// the shared mapping, moves each tile's input through the layer manager, lets the plug-in write
// its output and copies the image back: four to five passes over the bytes. The runner's
// start-up alone (spawn, load, handshake, a filter that asks for nothing) is timed apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterRunSession.h"

namespace {

constexpr int32_t kSide = 4096;

class Forwarder final : public gCCmdTarget {
 public:
  explicit Forwarder(CLayerManager* layers) : layers_(layers) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id < kMsgFilterOpen || id > kMsgFilterDescribeLayer) return 0;
    return layers_->HandleMessage(id, a, b, flag);
  }

 private:
  CLayerManager* layers_;
};

// A painting with one run opened on its layer, for every benchmark of the program.
struct Stand {
  explicit Stand(int32_t side) : forwarder(&canvas.GetLayerManager()) {
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(side);
    painting.height = static_cast<uint32_t>(side);
    (void)canvas.SetUp(&painting);
    if (auto* layer = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(0))) {
      const IRect all{0, 0, side, side};
      CPaintCellNav nav(&layer->Cells(), &all);
      const PaintCell cell{0xFF336699u, 0, 0, 0};
      nav.Fill(&cell);
    }
    SetEngineCommandTarget(&forwarder);
    target.keepFlag = 1;
    (void)forwarder.ForwardToEngineNoFlag(
        kMsgFilterOpen, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&target)));
  }
  CCanvas canvas;
  Forwarder forwarder;
  FilterLayerRequest target;
};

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
  static Stand stand(kSide);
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
  static Stand stand(1);
  RunSession(state, stand, "Empty");
}
BENCHMARK(BM_RunnerStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
