// Channel ports: a filter's own 1024 x 1024 8-bit port read resampled into 2048 x 2048 and down
// into 512 x 512, beside pixman scaling an a8 image of the same sizes with its bilinear filter;
// and a whole 4096 x 4096 layer channel read through a port, beside memcpy of those bytes (the
// program's side stands in as one copy into the transfer's rows). Goals: within 3x each.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/runner/tables/CallbackTables.h"
#include "plugins/runner/tables/ChannelPorts.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace {

int gBenchOwner = 0;
std::vector<uint8_t> gLayerPlane;
constexpr int32_t kLayerSide = 4096;

int32_t BenchOneLayer() { return 1; }
bool BenchDescribe(int32_t, std::u16string* name, int32_t* type) {
  *name = u"Layer";
  *type = 0;
  return true;
}
// Copies one to one from the plane: t.width and t.height give the extent, and only the rectangle's
// top left is used. The rectangle must therefore be unscaled and lie within the 4096 x 4096 plane.
int32_t BenchTransfer(const runner::PortTransfer& t) {
  for (int32_t y = 0; y < t.height; ++y)
    std::memcpy(t.data + static_cast<size_t>(y) * t.rowBytes,
                gLayerPlane.data() + static_cast<size_t>(t.rect.top + y) * kLayerSide + t.rect.left,
                static_cast<size_t>(t.width));
  return 0;
}

void SetUpPorts(int32_t side) {
  runner::SuiteServices s{};
  s.layerCount = &BenchOneLayer;
  s.describeLayer = &BenchDescribe;
  s.transferPort = &BenchTransfer;
  runner::SetSuiteServices(s);
  runner::InitFilterCallbackTables(&gBenchOwner);
  runner::DocumentShape d;
  d.width = d.height = side;
  d.layerIndex = 0;
  runner::RebuildDocumentDescription(d);
}

// Layer and port pointers obtained after SetUpPorts must not be used past this call.
void TearDownPorts() {
  runner::FreeHostPorts();
  runner::FreeLayerDescs();
  runner::SetSuiteServices(runner::DefaultSuiteServices());
}

// A port of `portSide` whose top-left `side` square holds a pattern.
void* FilledPort(int32_t portSide, int32_t side) {
  const KvRect32 all{0, 0, portSide, portSide};
  runner::CPSChannelDesc* port = runner::CPSChannelPortSuite::NewPort(all, 8);
  std::vector<uint8_t> fill(static_cast<size_t>(side) * side);
  // At side 1024, i >> 10 is the row number. Without it every row would be the same, since 1024 *
  // 7 is a multiple of 256; with it, row 1 starts 1, 6 where row 0 starts 0, 7.
  for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<uint8_t>((i * 7) ^ (i >> 10));
  // The row step is in bits: 1024 one-byte pixels give 8192.
  const KvPixelMemoryDesc m{fill.data(), side * 8, 8, 0, 8};
  (void)runner::CPSChannelPortSuite::WriteHostPort(port, KvRect32{0, 0, side, side}, m);
  return port;
}

void BM_ReadHostPortResampled(benchmark::State& state) {
  const int32_t from = 1024, to = static_cast<int32_t>(state.range(0));
  SetUpPorts(2048);
  // The port takes the larger side, 2048 when enlarging and 1024 when reducing, so both rectangles
  // fit inside it.
  void* port = FilledPort(to > from ? to : from, from);
  std::vector<uint8_t> out(static_cast<size_t>(to) * to);
  const KvRect32 source{0, 0, from, from}, rect{0, 0, to, to};
  const KvScaling scaling{source, rect};
  const KvPixelMemoryDesc m{out.data(), to * 8, 8, 0, 8};
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner::CPSChannelPortSuite::ReadPixels(port, &rect, &scaling, &m));
    benchmark::DoNotOptimize(out.data());
  }
  TearDownPorts();
  // Counts destination pixels, 4,194,304 or 262,144 a pass, as the pixman benchmark does, so their
  // rates compare directly.
  state.SetItemsProcessed(state.iterations() * to * to);
}
BENCHMARK(BM_ReadHostPortResampled)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_PixmanA8Bilinear(benchmark::State& state) {
  const int32_t from = 1024, to = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> src(static_cast<size_t>(from) * from), dst(static_cast<size_t>(to) * to);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 7) ^ (i >> 10));
  // Pixman wants the stride in bytes and a multiple of 4, which 512, 1024 and 2048 all are. It
  // borrows the vectors' memory, so they must outlive the images.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8, from, from,
                                               reinterpret_cast<uint32_t*>(src.data()), from);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8, to, to, reinterpret_cast<uint32_t*>(dst.data()), to);
  pixman_transform_t xf;
  // A pixman transform maps destination to source, hence from / to: 0.5 enlarges to 2048 and 2.0
  // reduces to 512.
  pixman_transform_init_scale(&xf, pixman_double_to_fixed(static_cast<double>(from) / to),
                              pixman_double_to_fixed(static_cast<double>(from) / to));
  pixman_image_set_transform(s, &xf);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    // SRC overwrites the destination, so each pass does the same work whatever the last one left.
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, to, to);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * to * to);
}
BENCHMARK(BM_PixmanA8Bilinear)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ReadPixelsWholeChannel(benchmark::State& state) {
  gLayerPlane.assign(static_cast<size_t>(kLayerSide) * kLayerSide, 0x5A);
  SetUpPorts(kLayerSide);
  // The description exists only once SetUpPorts has rebuilt the document.
  runner::FilterLayerDesc* layer = runner::LayerDescAt(0);
  void* port = layer->compositeChannelsList;
  std::vector<uint8_t> out(gLayerPlane.size());
  const KvRect32 all{0, 0, kLayerSide, kLayerSide};
  // Equal rectangles ask for no scaling, which BenchTransfer relies on.
  const KvScaling same{all, all};
  const KvPixelMemoryDesc m{out.data(), kLayerSide * 8, 8, 0, 8};
  for (auto _ : state) {
    benchmark::DoNotOptimize(runner::CPSChannelPortSuite::ReadPixels(port, &all, &same, &m));
    benchmark::DoNotOptimize(out.data());
  }
  TearDownPorts();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ReadPixelsWholeChannel)->Unit(benchmark::kMillisecond);

void BM_MemcpyWholeChannel(benchmark::State& state) {
  // Both vectors are written here, so the first timed copy does not pay for touching new pages.
  std::vector<uint8_t> from(static_cast<size_t>(kLayerSide) * kLayerSide, 0x5A), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_MemcpyWholeChannel)->Unit(benchmark::kMillisecond);

}  // namespace
