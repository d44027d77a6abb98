// Widget effects drawn over a 512 x 512 widget: the gradient straight from its table (linear at
// an angle, radial, angular) and from the cache an image widget keeps, and a shadow from its
// falloff tables and from its shaped plane; pixman's linear and radial gradients composited
// OVER the same area are the peer, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"

#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

constexpr int32_t kSide = 512;

void Fill(CImage& image, uint32_t colour) {
  CImNav nav(&image);
  nav.Fill(&colour);
}

// A widget of the side, parented so that its effects are rebuilt as a tree's are.
struct Stage {
  explicit Stage(bool shaped) {
    root.SetVisible(1, 0);
    (void)root.SetSize(kSide + 64, kSide + 64, 0);  // a plain widget's size cannot fail
    if (shaped) {
      auto* image = new CImWidget();
      auto* picture = new CImage(kSide, kSide);
      CImNav nav(picture);
      for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
          const int32_t dx = x - kSide / 2, dy = y - kSide / 2;
          nav.Row(y)[x] = dx * dx + dy * dy < 240 * 240 ? 0xFF4080C0u : 0u;
        }
      }
      (void)image->SetImage(picture, 0, 0);  // a fresh image with pixels is always taken
      widget = image;
    } else {
      widget = new CCoWidget();
    }
    (void)widget->SetPosition(32, 32, 0);
    (void)widget->SetSize(kSide, kSide, 0);
    widget->SetVisible(1, 0);
    (void)root.AddChild(widget, 0);
  }
  CWidget root;
  CWidget* widget = nullptr;
};

void TimeEffect(benchmark::State& state, CWidgetEffectBase* effect) {
  CImage target(kSide, kSide), pristine(kSide, kSide);
  Fill(pristine, 0xFF808080u);
  const size_t bytes = static_cast<size_t>(kSide) * kSide * 4;
  BlendContext blend;
  const IRect all{0, 0, kSide, kSide};
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(target.GetPixels(), pristine.GetPixels(), bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(effect->Draw(all, &target, 200, blend));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_Gradient(benchmark::State& state) {
  const bool cached = state.range(1) != 0;
  Stage stage(cached);
  auto* gradient = new CWidgetEffectGradient();
  gradient->SetType(static_cast<int32_t>(state.range(0)));
  gradient->SetAngle(state.range(0) == 0 ? 0.125f : 0.0f);
  gradient->Gradient().SetStopColour(1, 0xC0FF8000u);
  if (stage.widget->SetEffect(gradient, 0, 0) != 0) {
    state.SkipWithError("the effect did not build");
    return;
  }
  TimeEffect(state, gradient);
}
// Types 0 linear (angled), 1 radial, 2 angular; direct, then from the image widget's cache.
BENCHMARK(BM_Gradient)->ArgsProduct({{0, 1, 2}, {0, 1}});

void BM_Shadow(benchmark::State& state) {
  Stage stage(state.range(0) != 0);
  auto* shadow = new CWidgetEffectShadow();
  if (stage.widget->SetEffectBehind(shadow, 0, 0) != 0) {
    state.SkipWithError("the effect did not build");
    return;
  }
  TimeEffect(state, shadow);
}
// Rectangular, then shaped.
BENCHMARK(BM_Shadow)->Arg(0)->Arg(1);

#if KOLVANE_HAVE_PIXMAN
void BM_PixmanGradientPeer(benchmark::State& state) {
  std::vector<uint32_t> target(static_cast<size_t>(kSide) * kSide),
      pristine(target.size(), 0xFF808080u);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, target.data(), kSide * 4);
  pixman_gradient_stop_t stops[2] = {{0, {0, 0, 0, 0xFFFF}},
                                     {pixman_int_to_fixed(1), {0xC0C0, 0x6060, 0, 0xC0C0}}};
  pixman_image_t* s = nullptr;
  if (state.range(0) == 0) {
    const pixman_point_fixed_t p1 = {0, 0};
    const pixman_point_fixed_t p2 = {pixman_int_to_fixed(kSide), pixman_int_to_fixed(kSide)};
    s = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
  } else {
    const pixman_point_fixed_t c = {pixman_int_to_fixed(kSide / 2), pixman_int_to_fixed(kSide / 2)};
    s = pixman_image_create_radial_gradient(&c, &c, 0, pixman_int_to_fixed(kSide * 3 / 4), stops,
                                            2);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(target.data(), pristine.data(), target.size() * 4);
    state.ResumeTiming();
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(target.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}
// Linear, then radial.
BENCHMARK(BM_PixmanGradientPeer)->Arg(0)->Arg(1);
#endif

}  // namespace
