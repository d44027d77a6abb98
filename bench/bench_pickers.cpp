// The colour pickers' repaints, which run on every drag step: the tint and tone diamond and
// the hue ring of the 200 x 200 picker, the precise pane's 170 x 170 field and 20 x 170 strip,
// and the colour pod pop-up's inner (206 x 206) and outer (280 x 280) rings. Each beside its
// bare loop (PickerPeers.h, PodRingPeers.h) and a memcpy of the same image; a repaint's time
// over 16.7 ms is its share of a 60 Hz frame. The outer ring in mode 2 has its floor beside it:
// the bare loop with the compression its repaint must end with.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/PickerPeers.h"
#include "bench/PodRingPeers.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/panes/CKV3PreciseColourPane.h"
#include "ui/pods/CKV3PodColourPicker.h"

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

// The pop-up's sizes: its rings as the packed tree holds them.
constexpr int32_t kInnerW = 206;
constexpr int32_t kOuterW = 280;
constexpr float kHue = 0.6f, kLightness = 0.4f, kSaturation = 0.7f;

// The engine's answer to the rings' colour question.
class RingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == 0xFF001176u && b != 0) {
      auto* hls = reinterpret_cast<float*>(static_cast<uintptr_t>(b));
      hls[0] = kHue;
      hls[1] = kLightness;
      hls[2] = kSaturation;
    }
    return 0;
  }
};

// The quarter ring's shape over a w x w image, as the packed pictures hold it.
CImage* RingShape(int32_t w, int32_t inner) {
  auto* image = new CImage(w, w);
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  const int64_t stride = image->GetStride() / 4;
  for (int32_t y = 0; y < w; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t dx = w - x - 1, dy = w - y - 1, r2 = dx * dx + dy * dy;
      p[y * stride + x] =
          r2 >= int64_t{inner} * inner && r2 <= int64_t{w - 2} * (w - 2) ? 0xFFFFFFFFu : 0u;
    }
  return image;
}

// The pop-up on a tree made here, the rings at their resource sizes.
class BenchRings : public CKV3PodColourPicker {
 protected:
  CWidget* LoadWidget(uint32_t id) override {
    if (id != kColourPickerPaneId) return nullptr;
    auto* tree = new CWidget();
    tree->SetId(id);
    (void)tree->SetSize(kOuterW, kOuterW, 0);
    const auto add = [tree](uint32_t wid, int32_t x, int32_t w, CImage* image) {
      auto* widget = new CImWidget();
      widget->SetId(wid);
      (void)widget->SetPosition(x, x, 0);
      (void)widget->SetSize(w, w, 0);
      if (image != nullptr) (void)widget->SetImage(image, 0, 0);
      (void)tree->AddChild(widget, 0);
    };
    add(kOuterRing, 0, kOuterW, RingShape(kOuterW, 215));
    add(kInnerRing, kOuterW - kInnerW, kInnerW, RingShape(kInnerW, 94));
    add(kInnerMarker, 0, 12, nullptr);
    add(kOuterMarker, 0, 12, nullptr);
    return tree;
  }
  CImWidget* LoadFrameWidget() override { return new CImWidget(); }

 private:
  static constexpr uint32_t kColourPickerPaneId = 122300u;
};

struct Rings {
  explicit Rings(uint32_t mode) {
    SetEngineCommandTarget(&engine);
    (void)parent.SetSize(400, 400, 0);
    (void)pane.Create(nullptr, &parent, 0);
    (void)pane.SetMode(mode, 0);
  }
  ~Rings() { SetEngineCommandTarget(nullptr); }
  RingEngine engine;
  CWidget parent;
  BenchRings pane;
};

std::vector<uint32_t> ShapePixels(int32_t w, int32_t inner) {
  std::unique_ptr<CImage> image(RingShape(w, inner));
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  return std::vector<uint32_t>(p, p + static_cast<size_t>(w) * w);
}

void BM_PodInnerRing(benchmark::State& state) {
  Rings rings(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rings.pane.DrawInnerRing());
  Report(state, kInnerW * kInnerW);
}

void BM_PodInnerRingPeer(benchmark::State& state) {
  const std::vector<uint32_t> shape = ShapePixels(kInnerW, 94);
  std::vector<uint32_t> out;
  for (auto _ : state) {
    podringpeer::Inner(out, shape, kInnerW, static_cast<uint32_t>(state.range(0)), kHue);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, kInnerW * kInnerW);
}

void BM_PodOuterRing(benchmark::State& state) {
  Rings rings(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(rings.pane.DrawOuterRing(0));
  Report(state, kOuterW * kOuterW);
}

void BM_PodOuterRingPeer(benchmark::State& state) {
  const std::vector<uint32_t> shape = ShapePixels(kOuterW, 215);
  std::vector<uint32_t> out;
  for (auto _ : state) {
    podringpeer::Outer(out, shape, kOuterW, static_cast<uint32_t>(state.range(0)), kHue, kLightness,
                       kSaturation);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, kOuterW * kOuterW);
}

// The least the outer ring's repaint in mode 2 can cost: the bare loop, its pixels into the ring
// image, which the last repaint left compressed and which is decompressed first as the
// repaint's lock does, and the compression the repaint must end with (modes above 1).
void BM_PodOuterRingFloor(benchmark::State& state) {
  const std::vector<uint32_t> shape = ShapePixels(kOuterW, 215);
  std::unique_ptr<CImage> image(RingShape(kOuterW, 215));
  (void)image->Compress();
  std::vector<uint32_t> out;
  const auto row = static_cast<size_t>(kOuterW) * 4;
  for (auto _ : state) {
    podringpeer::Outer(out, shape, kOuterW, 2, kHue, kLightness, kSaturation);
    (void)image->Decompress();  // as the repaint's lock does
    {
      CImNav nav(image.get());
      for (int32_t y = 0; y < kOuterW; ++y)
        std::memcpy(nav.Row(y), out.data() + static_cast<size_t>(y) * kOuterW, row);
    }
    benchmark::DoNotOptimize(image->Compress());
  }
  Report(state, kOuterW * kOuterW);
}

}  // namespace

BENCHMARK(BM_PodInnerRing)->DenseRange(0, 2);
BENCHMARK(BM_PodInnerRingPeer)->DenseRange(0, 2);
BENCHMARK(BM_PodOuterRing)->DenseRange(0, 2);
BENCHMARK(BM_PodOuterRingPeer)->DenseRange(0, 2);
BENCHMARK(BM_PodOuterRingFloor);
BENCHMARK(BM_DrawDiamond);
BENCHMARK(BM_DrawDiamondPeer);
BENCHMARK(BM_DrawHueRing);
BENCHMARK(BM_DrawHueRingPeer);
BENCHMARK(BM_DrawField)->DenseRange(0, 5);
BENCHMARK(BM_DrawFieldPeer)->DenseRange(0, 5);
BENCHMARK(BM_DrawStrip)->DenseRange(0, 2);
BENCHMARK(BM_DrawStripPeer)->DenseRange(0, 2);
BENCHMARK(BM_Memcpy)->Arg(131 * 131)->Arg(185 * 185)->Arg(kFieldW* kFieldH)->Arg(kStripW* kFieldH);
BENCHMARK(BM_Memcpy)->Arg(kInnerW* kInnerW)->Arg(kOuterW* kOuterW);
