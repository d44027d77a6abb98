// The colour pickers' repaints, which run on every drag step: the tint and tone diamond and
// the hue ring of the 200 x 200 picker, and the precise pane's 170 x 170 field and 20 x 170
// strip. Each beside its bare loop (PickerPeers.h) and a memcpy of the same image; a repaint's
// time over 16.7 ms is its share of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/PickerPeers.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/panes/CKV3PreciseColourPane.h"

namespace {

constexpr int32_t kFieldW = 170;
constexpr int32_t kFieldH = 170;
constexpr int32_t kStripW = 20;

struct Picker {
  Picker() {
    (void)parent.SetSize(200, 200, 0);
    (void)picker.Create(&parent, {0, 0, 200, 200}, nullptr);
  }
  CWidget parent;
  CDiamondPicker picker;
};

// The pane's drawing on field and strip widgets of the resource sizes.
class BenchPane : public CKV3PreciseColourPane {
 public:
  BenchPane() {
    for (CImWidget** w : {&field_, &strip_}) {
      *w = new CImWidget();
      const int32_t width = *w == field_ ? kFieldW : kStripW;
      (void)(*w)->SetSize(width, kFieldH, 0);
      auto* image = new CImage(width, kFieldH);
      auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
      for (int32_t i = 0; i < width * kFieldH; ++i) p[i] = 0xFF000000u;
      (void)(*w)->SetImage(image, 0, 0);
    }
    working_.SetHLS(0.6f, 0.4f, 0.7f);
  }
  ~BenchPane() override {
    delete field_;
    delete strip_;
  }
  void UseMode(uint32_t mode) { mode_ = mode; }
};

void Report(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_DrawDiamond(benchmark::State& state) {
  Picker p;
  float hue = 0.0f;
  for (auto _ : state) {
    hue = hue > 0.99f ? 0.0f : hue + 0.01f;
    benchmark::DoNotOptimize(p.picker.DrawDiamond(hue));
  }
  Report(state, 131 * 131);
}

void BM_DrawDiamondPeer(benchmark::State& state) {
  std::vector<uint32_t> out;
  float hue = 0.0f;
  for (auto _ : state) {
    hue = hue > 0.99f ? 0.0f : hue + 0.01f;
    pickerpeer::Diamond(out, 131, 131, hue, DiamondReach(200, 200));
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, 131 * 131);
}

void BM_DrawHueRing(benchmark::State& state) {
  Picker p;
  for (auto _ : state) benchmark::DoNotOptimize(p.picker.DrawHueRing());
  Report(state, 185 * 185);
}

void BM_DrawHueRingPeer(benchmark::State& state) {
  std::vector<uint32_t> out;
  for (auto _ : state) {
    pickerpeer::Ring(out, 185, 185, 1.0f, 9.0f / 12.0f);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, 185 * 185);
}

void BM_DrawField(benchmark::State& state) {
  BenchPane pane;
  pane.UseMode(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pane.DrawField());
  Report(state, kFieldW * kFieldH);
}

void BM_DrawFieldPeer(benchmark::State& state) {
  std::vector<uint32_t> out;
  for (auto _ : state) {
    pickerpeer::Field(out, kFieldW, kFieldH, static_cast<uint32_t>(state.range(0)), 0.6f);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, kFieldW * kFieldH);
}

void BM_DrawStrip(benchmark::State& state) {
  BenchPane pane;
  pane.UseMode(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(pane.DrawStrip());
  Report(state, kStripW * kFieldH);
}

void BM_DrawStripPeer(benchmark::State& state) {
  std::vector<uint32_t> out;
  CColourValue c;
  c.SetHLS(0.6f, 0.4f, 0.7f);
  for (auto _ : state) {
    pickerpeer::Strip(out, kStripW, kFieldH, static_cast<uint32_t>(state.range(0)), c.hue,
                      c.lightness, c.saturation);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, kStripW * kFieldH);
}

// Bandwidth: the same number of pixels copied.
void BM_Memcpy(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint32_t> from(n, 0xFF808080u), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * 4);
    benchmark::DoNotOptimize(to.data());
  }
  Report(state, static_cast<int64_t>(n));
}

}  // namespace

BENCHMARK(BM_DrawDiamond);
BENCHMARK(BM_DrawDiamondPeer);
BENCHMARK(BM_DrawHueRing);
BENCHMARK(BM_DrawHueRingPeer);
BENCHMARK(BM_DrawField)->DenseRange(0, 5);
BENCHMARK(BM_DrawFieldPeer)->DenseRange(0, 5);
BENCHMARK(BM_DrawStrip)->DenseRange(0, 2);
BENCHMARK(BM_DrawStripPeer)->DenseRange(0, 2);
BENCHMARK(BM_Memcpy)->Arg(131 * 131)->Arg(185 * 185)->Arg(kFieldW* kFieldH)->Arg(kStripW* kFieldH);
