// The transform widget's resampling of a 1600 x 1000 container into its own image, on one
// thread: at scale 0.8 and a tenth of a turn (two pyramid levels mixed) and at 1:1 (the copy),
// beside pixman's bilinear affine composite of the same images in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"

#if __has_include(<pixman.h>)
#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1000;
constexpr float kScale = 0.8f;
constexpr float kTurn = 0.1f;

// Opaque noise, so that premultiplied and straight colours are the same bytes.
CImage* Noise() {
  auto* image = new CImage(kWidth, kHeight);
  CImNav nav(image);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) nav.Row(y)[x] = rng() | 0xFF000000u;
  }
  return image;
}

// A transform widget showing the noise at the scale and turn, its container drawn once.
struct Shown {
  Shown(float scale, float turns) {
    auto* picture = new CImWidget();
    picture->SetVisible(1, 0);
    (void)picture->SetSize(kWidth, kHeight, 0);  // a failure shows as a failed draw below
    (void)picture->SetImage(Noise(), 0, 0);
    widget.SetVisible(1, 0);
    ok = widget.GetContainer().SetSize(kWidth, kHeight, 0) == 0 &&
         widget.AddChild(picture, 0) == 0 && widget.SetScale(scale, 0, 0, 0) == 0 &&
         widget.SetRotation(turns, 0, 0, 0) == 0 &&
         widget.SetCentre({kWidth * 0.5f, kHeight * 0.5f}, 1, 0) == 0 &&
         widget.RenderContent() == 0;
  }
  CXFormWidget widget;
  bool ok = false;
};

void RunDraw(benchmark::State& state, float scale, float turns) {
  WorkerJob::SetWorkerCount(1);
  Shown shown(scale, turns);
  if (!shown.ok) state.SkipWithError("set-up failed");
  const IRect all{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    if (shown.widget.DrawTransformed(all, 0) != 0) state.SkipWithError("draw failed");
    benchmark::DoNotOptimize(shown.widget.GetImage()->GetPixels());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{shown.widget.GetWidth()} *
                          shown.widget.GetHeight());
}

void BM_XFormDrawPyramid(benchmark::State& state) { RunDraw(state, kScale, kTurn); }
BENCHMARK(BM_XFormDrawPyramid)->Unit(benchmark::kMillisecond);

void BM_XFormDrawCopy(benchmark::State& state) { RunDraw(state, 1.0f, 0.0f); }
BENCHMARK(BM_XFormDrawCopy)->Unit(benchmark::kMillisecond);

#if KOLVANE_HAVE_PIXMAN
// The same source and destination sizes through pixman's bilinear filter: destination pixels
// map back through the inverse turn and scale about the centres.
void RunPixman(benchmark::State& state, float scale, float turns) {
  Shown shown(scale, turns);
  if (!shown.ok) state.SkipWithError("set-up failed");
  CImage* source = shown.widget.GetContainer().GetImage();
  const int32_t dw = shown.widget.GetWidth(), dh = shown.widget.GetHeight();
  std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh);
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                               reinterpret_cast<uint32_t*>(source->GetPixels()), kWidth * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.data(), dw * 4);
  SetPixmanTurnAndScale(s, turns * 6.283185307179586, scale, kWidth / 2.0, kHeight / 2.0, dw / 2.0,
                        dh / 2.0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * int64_t{dw} * dh);
}

void BM_PixmanAffinePeer(benchmark::State& state) { RunPixman(state, kScale, kTurn); }
BENCHMARK(BM_PixmanAffinePeer)->Unit(benchmark::kMillisecond);

void BM_PixmanCopyPeer(benchmark::State& state) { RunPixman(state, 1.0f, 0.0f); }
BENCHMARK(BM_PixmanCopyPeer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
