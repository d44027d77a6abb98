// Widget classes that draw their own pictures: a rounded rectangle's shape (corner squares
// with square roots, bands row by row) beside a plain fill of the same image, the shiny
// widget's lighting pass per covered pixel, and transition frames per pixel of the image.
#include <benchmark/benchmark.h>

#include <cmath>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CLight.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CShinyWidget.h"
#include "framework/widgets/classes/CTransitionWidget.h"

namespace {

// The shape drawn anew into a 400 x 300 image: fill, border, top band and four corners.
void BM_RoRectShape(benchmark::State& state) {
  CRoRectWidget widget;
  (void)widget.SetBorderWidth(2.5f, 0, 0);
  (void)widget.SetTopBandHeight(24.0f, 0, 0);
  (void)widget.SetSize(400, 300, 0);
  for (auto _ : state) {
    (void)widget.DecompressImage();
    benchmark::DoNotOptimize(widget.RenderImage());
  }
  state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_RoRectShape);

// The peer: the same image filled with one colour.
void BM_RoRectPeerFill(benchmark::State& state) {
  CImage image(400, 300);
  const uint32_t colour = 0xFFFFFFFFu;
  for (auto _ : state) {
    CImNav nav(&image);
    nav.Fill(&colour);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_RoRectPeerFill);

CImage* Disc(int32_t side) {
  auto* image = new CImage(side, side);
  CImNav nav(image);
  const float c = static_cast<float>(side) / 2.0f - 0.5f;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const float d = std::hypot(static_cast<float>(x) - c, static_cast<float>(y) - c);
      const float a = std::fmin(1.0f, std::fmax(0.0f, c - 2.0f - d));
      nav.Row(y)[x] = static_cast<uint32_t>(a * 255.0f) << 24 | 0xE08030u;
    }
  }
  return image;
}

// A relight of a 128 x 128 source into a 256 x 256 widget (heights kept).
void BM_ShinyRelight(benchmark::State& state) {
  FreeDefaultLights();
  (void)CreateDefaultLights();
  CShinyWidget widget;
  (void)widget.SetSize(256, 256, 0);
  (void)widget.SetSourceImage(Disc(128), 0);
  (void)widget.RenderImage();
  for (auto _ : state) {
    (void)widget.OnBroadcast(kRelightBroadcast, 0, 0);
    benchmark::DoNotOptimize(widget.RenderImage());
  }
  state.SetItemsProcessed(state.iterations() * 128 * 128);
  FreeDefaultLights();
}
BENCHMARK(BM_ShinyRelight);

// One frame of a look over a 256 x 192 transition with both pictures.
void Frames(benchmark::State& state, TransitionRenderFunction look) {
  CWidget root;
  (void)root.SetSize(256, 192, 0);
  auto* transition = new CTransitionWidget();
  (void)transition->SetSize(256, 192, 0);
  auto* panel = new CCoWidget();
  (void)panel->SetPosition(16, 16, 0);
  (void)panel->SetSize(224, 160, 0);
  panel->SetVisible(1, 0);
  (void)root.AddChild(transition, 0);
  (void)root.AddChild(panel, 0);
  (void)transition->Capture(panel, 0);
  (void)panel->SetColour(0xFF2060C0u, 0);
  (void)transition->Capture(panel, 1);
  transition->SetRenderFunction(look, nullptr);
  float phase = 0.3f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(transition->SetPhase(phase, 0));
    phase = phase > 0.6f ? 0.3f : phase + 0.01f;
  }
  state.SetItemsProcessed(state.iterations() * 256 * 192);
}
void BM_TransitionFade(benchmark::State& state) { Frames(state, TransitionFade); }
void BM_TransitionSpin(benchmark::State& state) { Frames(state, TransitionSpin); }
void BM_TransitionNoiseWarp(benchmark::State& state) { Frames(state, TransitionNoiseWarp); }
BENCHMARK(BM_TransitionFade);
BENCHMARK(BM_TransitionSpin);
BENCHMARK(BM_TransitionNoiseWarp);

}  // namespace
