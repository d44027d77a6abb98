// Widget content drawing: an image widget drawn from its pixels and straight from its
// run-length copy, with opaque rows copied whole, and a translucent coloured fill, beside
// pixman's OVER composite of the same image and a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"

#if __has_include(<pixman.h>)
#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

namespace {

constexpr int32_t kSide = 512;

// A widget picture: transparent margins, an opaque body and soft translucent bands, in runs
// long enough for the run-length copy to pay.
uint32_t Picture(int32_t x, int32_t y) {
  if (x < 32 || y < 32 || x >= kSide - 32 || y >= kSide - 32) return 0;
  if ((y / 24) % 4 == 0) return 0x80306090u;
  return 0xFF000000u | static_cast<uint32_t>(y / 2) << 8 | static_cast<uint32_t>(x / 2);
}

void Paint(CImage& image, uint32_t (*at)(int32_t, int32_t)) {
  CImNav nav(&image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = at(x, y);
  }
}

uint32_t Backdrop(int32_t x, int32_t y) { return (x / 8 + y / 8) % 2 ? 0xFF808080u : 0xFFC0C0C0u; }

// Draws the widget's content over a fresh backdrop each pass; the restore is not timed.
void TimeDraw(benchmark::State& state, CWidget& widget, uint32_t opacity) {
  CImage target(kSide, kSide), pristine(kSide, kSide);
  Paint(pristine, Backdrop);
  const size_t bytes = static_cast<size_t>(kSide) * kSide * 4;
  BlendContext blend;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(target.GetPixels(), pristine.GetPixels(), bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(widget.DrawContent({0, 0, kSide, kSide}, &target, opacity, blend));
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// args: compressed (0/1), opaque blit (0/1), opacity.
void BM_ImageWidgetDraw(benchmark::State& state) {
  CImWidget widget;
  if (widget.SetSize(kSide, kSide, 0) != 0) return state.SkipWithError("no widget");
  auto* picture = new CImage(kSide, kSide);
  Paint(*picture, Picture);
  if (widget.SetImage(picture, 0, 0) != 0) return state.SkipWithError("no image");
  if (state.range(0) != 0 && (widget.CompressImage() != 0 || !widget.IsImageCompressed())) {
    return state.SkipWithError("not compressed");
  }
  widget.SetOpaqueBlit(static_cast<uint32_t>(state.range(1)));
  TimeDraw(state, widget, static_cast<uint32_t>(state.range(2)));
}
BENCHMARK(BM_ImageWidgetDraw)
    ->Args({0, 0, 255})
    ->Args({1, 0, 255})
    ->Args({0, 0, 230})
    ->Args({1, 0, 230})
    ->Args({0, 1, 255})
    ->Args({1, 1, 255});

// args: blend mode.
void BM_ColouredWidgetFill(benchmark::State& state) {
  CCoWidget widget;
  if (widget.SetColour(0xA0406080u, 0) != 0 ||
      widget.SetBlendMode(static_cast<uint32_t>(state.range(0)), 0) != 0) {
    return state.SkipWithError("no widget");
  }
  TimeDraw(state, widget, 255);
}
BENCHMARK(BM_ColouredWidgetFill)->Arg(0)->Arg(5);

void BM_MemcpyPeer(benchmark::State& state) {
  std::vector<uint32_t> from(static_cast<size_t>(kSide) * kSide, 0xFF102030u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_MemcpyPeer);

#ifdef KOLVANE_HAVE_PIXMAN
void BM_PixmanOverPeer(benchmark::State& state) {
  std::vector<uint32_t> src(static_cast<size_t>(kSide) * kSide), dst(src.size()),
      pristine(src.size());
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      // pixman takes premultiplied colour.
      const uint32_t p = Picture(x, y), a = p >> 24;
      auto pre = [&](uint32_t shift) { return ((p >> shift & 255u) * a / 255u) << shift; };
      src[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] =
          a << 24 | pre(16) | pre(8) | pre(0);
      pristine[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] = Backdrop(x, y);
    }
  }
  RunPixmanComposite(state, PIXMAN_OP_OVER, src.data(), dst.data(), pristine.data(), kSide, kSide);
}
BENCHMARK(BM_PixmanOverPeer);
#endif

}  // namespace
