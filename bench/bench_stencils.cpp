// The stencil's hot kernels beside pixman doing the same pixels: drawing a large mask into the
// widget image in full and quick quality against a bilinear transformed composite, and adding
// the same stencil into a canvas-sized stencil map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "content/stencils/StencilHost.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CImWidget.h"
#if __has_include(<pixman.h>)
#include "bench/PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

constexpr int kMaskW = 2048, kMaskH = 1536;
constexpr int kWidgetW = 700, kWidgetH = 500;
constexpr int kMapSide = 4096;
constexpr float kScale = 0.4f, kTurns = 0.1f;

constexpr int kShadowSide = 600;

// The view shows the canvas at zoom 1 from its top-left.
class BenchHost : public StencilHost {
 public:
  explicit BenchHost(IPoint canvas) : canvas_(canvas) {}
  bool HasView() override { return true; }
  float GetZoom() override { return 1.0f; }
  float GetViewRotation() override { return 0.0f; }
  IRect GetViewRect() override { return {0, 0, canvas_.x, canvas_.y}; }
  IPoint GetCanvasSize() override { return canvas_; }
  FPoint CanvasToView(FPoint c) override { return c; }
  FPoint ViewToCanvas(FPoint v) override { return v; }
  gCStatus RebuildStencilMap(const IRect&) override { return kStatusOk; }
  gCStatus RebuildRulerMap(const IRect&) override { return kStatusOk; }
  int64_t ForwardToEngine(uint32_t, CFrisketWidget*) override { return 0; }
  void EndStencilTransform() override {}
  uint32_t GetRecorderState() override { return 0; }
  void RecordFrisketXForm(CFrisketWidget*) override {}
  void RemoveFrisket(CFrisketWidget*) override {}

 private:
  IPoint canvas_;
};

// A soft disc with rings, so every level holds detail.
uint8_t MaskValue(int x, int y) {
  const double d = std::hypot((x - kMaskW / 2) / 1000.0, (y - kMaskH / 2) / 740.0);
  if (d >= 1) return 0;
  return static_cast<uint8_t>(128 + 127 * std::cos(d * 40));
}

CImage8* NewMask() {
  auto* mask = new CImage8();
  uint8_t* p = nullptr;
  if (mask->Create(kMaskW, kMaskH) != kStatusOk || mask->LockAll(&p) != kStatusOk) return mask;
  const int64_t stride = mask->GetLockedStride();
  for (int y = 0; y < kMaskH; ++y)
    for (int x = 0; x < kMaskW; ++x) p[stride * y + x] = MaskValue(x, y);
  return mask;
}

void DrawBitmap(benchmark::State& state, uint32_t quick) {
  BenchHost host({kWidgetW, kWidgetH});
  CFrisketWidget w;
  w.SetManager(&host);
  if (w.SetStencilImage(*NewMask()) != kStatusOk || w.SetScale(kScale, 0, 0) != kStatusOk ||
      w.SetRotation(kTurns, 0, 0) != kStatusOk) {
    state.SkipWithError("no stencil");
    return;
  }
  w.SetInteractive(quick);
  CImage target;
  if (target.Create(kWidgetW, kWidgetH) != kStatusOk) {
    state.SkipWithError("no target");
    return;
  }
  for (auto _ : state) {
    w.DrawBitmap(target);
    benchmark::DoNotOptimize(target.GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * kWidgetW * kWidgetH);
  w.SetManager(nullptr);
}

void BM_StencilDrawFull(benchmark::State& state) { DrawBitmap(state, 0); }
void BM_StencilDrawQuick(benchmark::State& state) { DrawBitmap(state, 1); }
BENCHMARK(BM_StencilDrawFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilDrawQuick)->Unit(benchmark::kMillisecond);

// The owner's alpha: rings of every partial value (each pixel takes the blending path), or a
// stencil as it is drawn: an opaque body with a soft rim on a clear ground.
uint32_t ShadowOwnerAlpha(int x, int y, bool rings) {
  if (rings) return MaskValue(x * 3, y * 2);
  const double d = std::hypot(x - kShadowSide / 2.0, y - kShadowSide / 2.0) / (kShadowSide * 0.45);
  return d >= 1 ? 0u : static_cast<uint32_t>(std::min(255.0, (1 - d) * 2550));
}

// A dragged stencil's shadow, rebuilt and drawn on every tick: the lifted quarter-size mask
// from the owner's alpha, then the shadow with the owner over it into a canvas-sized target.
void BM_StencilLiftedShadow(benchmark::State& state) {
  const bool rings = state.range(0) != 0;
  CImWidget owner;
  auto* picture = new CImage(kShadowSide, kShadowSide);
  {
    CImNav nav(picture);
    for (int y = 0; y < kShadowSide; ++y)
      for (int x = 0; x < kShadowSide; ++x)
        nav.Row(y)[x] = ShadowOwnerAlpha(x, y, rings) << 24 | 0xE04040u;
  }
  auto* effect = new CWidgetEffectFrisketShadow();
  effect->SetRestingRadius(1.5f);
  effect->SetLiftedRadius(4.0f);
  // As the stencil manager sets it; the widget is opaque, so the effect draws at its own
  // opacity.
  (void)effect->SetOpacity(148, 0);
  if (owner.SetSize(kShadowSide, kShadowSide, 0) != kStatusOk ||
      owner.SetImage(picture, 0, 0) != kStatusOk ||
      owner.SetEffectBehind(effect, 0, 0) != kStatusOk ||
      effect->SetLiftedOffset({3, 3}) != kStatusOk || effect->SetLifted(1) != kStatusOk) {
    state.SkipWithError("no owner");
    return;
  }
  CImage target(kShadowSide, kShadowSide);
  const IRect all{0, 0, kShadowSide, kShadowSide};
  for (auto _ : state) {
    if (effect->GetExtent(picture) != kStatusOk) state.SkipWithError("no extent");
    BlendContext blend;
    if (effect->Draw(all, &target, 148, blend) != kStatusOk) state.SkipWithError("no draw");
    benchmark::DoNotOptimize(target.GetPixels());
  }
}
BENCHMARK(BM_StencilLiftedShadow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor the lifted drawing's own arithmetic sets, with nothing of the widget around it: per
// row the two quarter-size mask rows blended once (the 8.8 vertical step), per pixel the
// horizontal step, the owner over black of the shadow's alpha with the division by the result
// alpha through a reciprocal, and the non-premultiplied blend over the target (its division by
// 255 as the multiply that gives it exactly), in plain loops the compiler may vectorise. Where
// the arithmetic leaves a pixel as it is (no shadow and no owner) nothing is done, and an opaque
// owner pixel at full strength is its own result. What the effect costs above this is its
// plumbing; what this costs above pixman is the prescribed arithmetic against pixman's
// premultiplied OVER.
void BM_StencilLiftedShadowFloor(benchmark::State& state) {
  const bool rings = state.range(0) != 0;
  constexpr int kSide = kShadowSide;
  constexpr int kQuarter = kSide / 4 + 4;
  std::vector<uint32_t> owner(static_cast<size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      owner[static_cast<size_t>(y) * kSide + x] = ShadowOwnerAlpha(x, y, rings) << 24 | 0xE04040u;
  std::vector<uint8_t> mask(static_cast<size_t>(kQuarter) * kQuarter);
  for (int y = 0; y < kQuarter; ++y)
    for (int x = 0; x < kQuarter; ++x)
      mask[static_cast<size_t>(y) * kQuarter + x] = static_cast<uint8_t>(
          ShadowOwnerAlpha(std::min(x * 4, kSide - 1), std::min(y * 4, kSide - 1), rings));
  std::vector<uint64_t> reciprocal(256);
  for (uint64_t a = 1; a < 256; ++a) reciprocal[a] = (uint64_t{1} << 32) / a + 1;
  std::vector<uint32_t> target(owner.size(), 0xFFF4F0E8u);
  constexpr uint32_t kOpacity = 148, kO = kOpacity + 1;
  // x / 255 for x up to 255 x 255 + 255, exactly.
  const auto by255 = [](uint32_t x) { return (x * 32897u) >> 23; };
  std::vector<uint32_t> between(kQuarter);
  std::vector<uint8_t> row(kSide);
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      const uint32_t fy = static_cast<uint32_t>(y * 64);
      const uint8_t* m0 = mask.data() + static_cast<size_t>(fy >> 8) * kQuarter;
      const uint8_t* m1 = m0 + kQuarter;
      const uint32_t wy = fy & 0xFF;
      for (int i = 0; i < kQuarter; ++i)
        between[static_cast<size_t>(i)] = (m0[i] * (256 - wy) + m1[i] * wy + 127) >> 8;
      for (int x = 0; x < kSide; ++x) {
        const uint32_t fx = static_cast<uint32_t>(x * 64), ix = fx >> 8, wx = fx & 0xFF;
        row[static_cast<size_t>(x)] =
            static_cast<uint8_t>((between[ix] * (256 - wx) + between[ix + 1] * wx + 127) >> 8);
      }
      const uint32_t* src = owner.data() + static_cast<size_t>(y) * kSide;
      uint32_t* dst = target.data() + static_cast<size_t>(y) * kSide;
      for (int x = 0; x < kSide; ++x) {
        const uint32_t p = src[x], pa = p >> 24, m = row[static_cast<size_t>(x)];
        if (pa == 255) {
          dst[x] = p;
          continue;
        }
        uint32_t c = 0, a = 0;
        if (pa == 0) {
          a = (m * kO) >> 8;  // the shadow alone: black
          if (a == 0) continue;
        } else {
          const uint32_t shadow = (m * kOpacity) >> 8;
          const uint32_t ra = 255 - by255((255 - pa) * (255 - shadow));
          const uint64_t r = reciprocal[ra] * pa;
          for (int shift = 0; shift < 24; shift += 8)
            c |= static_cast<uint32_t>((((p >> shift) & 0xFF) * r) >> 32) << shift;
          a = ra;
        }
        const uint32_t d = dst[x];
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t t = (d >> shift) & 0xFF, k = (c >> shift) & 0xFF;
          out |= by255(t * (255 - a) + k * a + 127) << shift;
        }
        dst[x] = out;
      }
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_StencilLiftedShadowFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StencilRenderMask(benchmark::State& state) {
  BenchHost host({kMapSide, kMapSide});
  CFrisketWidget w;
  w.SetManager(&host);
  if (w.SetStencilImage(*NewMask()) != kStatusOk || w.SetScale(kScale, 0, 0) != kStatusOk ||
      w.SetRotation(kTurns, 0, 0) != kStatusOk) {
    state.SkipWithError("no stencil");
    return;
  }
  CImage16 map;
  if (map.Create(kMapSide, kMapSide) != kStatusOk) {
    state.SkipWithError("no map");
    return;
  }
  IRect bounds;
  w.GetCanvasBounds(bounds);
  for (auto _ : state) {
    IRect clip{0, 0, kMapSide, kMapSide};
    benchmark::DoNotOptimize(w.RenderMask(map, clip));
  }
  state.SetItemsProcessed(state.iterations() * (bounds.right - bounds.left) *
                          (bounds.bottom - bounds.top));
  w.SetManager(nullptr);
}
BENCHMARK(BM_StencilRenderMask)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PIXMAN
// The same source through the same turn and scale, bilinear, into a target of `format`, over
// the stencil's box.
void PixmanTransformed(benchmark::State& state, int targetW, int targetH,
                       pixman_format_code_t format, int boxW, int boxH) {
  std::vector<uint8_t> source(static_cast<size_t>(kMaskW) * kMaskH);
  for (int y = 0; y < kMaskH; ++y)
    for (int x = 0; x < kMaskW; ++x) source[static_cast<size_t>(y) * kMaskW + x] = MaskValue(x, y);
  const int bpp = PIXMAN_FORMAT_BPP(format) / 8;
  std::vector<uint8_t> target(static_cast<size_t>(targetW) * targetH * bpp);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8, kMaskW, kMaskH,
                                               reinterpret_cast<uint32_t*>(source.data()), kMaskW);
  pixman_image_t* d = pixman_image_create_bits(
      format, targetW, targetH, reinterpret_cast<uint32_t*>(target.data()), targetW * bpp);
  SetPixmanTurnAndScale(s, kTurns * 2 * std::numbers::pi, kScale, kMaskW / 2.0, kMaskH / 2.0,
                        targetW / 2.0, targetH / 2.0);
  const int x0 = (targetW - boxW) / 2, y0 = (targetH - boxH) / 2;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, x0, y0, 0, 0, x0, y0, boxW, boxH);
    benchmark::DoNotOptimize(target.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * boxW * boxH);
}

void BM_PixmanDrawPeer(benchmark::State& state) {
  PixmanTransformed(state, kWidgetW, kWidgetH, PIXMAN_a8r8g8b8, kWidgetW, kWidgetH);
}
BENCHMARK(BM_PixmanDrawPeer)->Unit(benchmark::kMillisecond);

void BM_PixmanMaskPeer(benchmark::State& state) {
  // The turned 819 x 614 box, as the stencil's canvas bounds hold it.
  PixmanTransformed(state, kMapSide, kMapSide, PIXMAN_a8, 1024, 1024);
}
BENCHMARK(BM_PixmanMaskPeer)->Unit(benchmark::kMillisecond);

// The same owner's pixels laid over the target once: the lifted shadow's peer (the same
// owner for each argument, since pixman's OVER skips clear and opaque runs).
void BM_PixmanShadowPeer(benchmark::State& state) {
  std::vector<uint32_t> src(static_cast<size_t>(kShadowSide) * kShadowSide);
  for (int y = 0; y < kShadowSide; ++y)
    for (int x = 0; x < kShadowSide; ++x)
      src[static_cast<size_t>(y) * kShadowSide + x] = ShadowOwnerAlpha(x, y, state.range(0) != 0)
                                                      << 24;
  const std::vector<uint32_t> paper(src.size(), 0xFFF4F0E8u);
  std::vector<uint32_t> dst(paper);
  RunPixmanComposite(state, PIXMAN_OP_OVER, src.data(), dst.data(), paper.data(), kShadowSide,
                     kShadowSide);
}
BENCHMARK(BM_PixmanShadowPeer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
