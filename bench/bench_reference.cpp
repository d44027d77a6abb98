// A reference pane's shown image redrawn from a 4000 x 3000 picture into 320 x 240, at zoom 1
// and at zoom 3 with a pan offset, as every tick of a pan or zoom drag redraws it; beside
// pixman's bilinear scaled composite of the same source rectangle into the same target. Goal:
// within 1.5 times pixman's figure.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include <pixman.h>
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "ui/floating/references/ReferenceDrawing.h"
#include "ui/floating/references/ReferenceGeometry.h"

namespace {

constexpr int32_t kPictureW = 4000;
constexpr int32_t kPictureH = 3000;
constexpr int32_t kShownW = 320;
constexpr int32_t kShownH = 240;

CImage* Picture() {
  static CImage* picture = [] {
    auto* image = new CImage(kPictureW, kPictureH);
    CImNav nav(image);
    std::mt19937 rng(7);
    for (int32_t y = 0; y < kPictureH; ++y)
      for (int32_t x = 0; x < kPictureW; ++x) nav.Row(y)[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    return image;
  }();
  return picture;
}

// The pane builds these once, when the picture is first drawn.
const CGaussianPyramid* Pyramid() {
  static CGaussianPyramid* pyramid = [] {
    auto* p = new CGaussianPyramid();
    (void)p->Build(Picture());
    return p;
  }();
  return pyramid;
}

ReferenceView ViewAt(float zoom) {
  ReferenceView view;
  view.pyramid = Pyramid();
  view.zoom = zoom;
  view.pan = zoom > 1.0f ? FPoint{900.0f, 700.0f} : FPoint{};
  return view;
}

void BM_ReferenceDrawWholeImage(benchmark::State& state) {
  const float zoom = static_cast<float>(state.range(0));
  CImage shown(kShownW, kShownH);
  const ReferenceView view = ViewAt(zoom);
  const IRect all{0, 0, kPictureW, kPictureH};
  for (auto _ : state) benchmark::DoNotOptimize(DrawReferenceImage(&shown, Picture(), all, view));
  state.SetItemsProcessed(state.iterations() * kShownW * kShownH);
}
BENCHMARK(BM_ReferenceDrawWholeImage)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

#ifdef KOLVANE_HAVE_PIXMAN
// The same visible rectangle scaled bilinearly into the whole target.
void BM_PixmanScaledComposite(benchmark::State& state) {
  const float zoom = static_cast<float>(state.range(0));
  CImage* picture = Picture();
  CImage shown(kShownW, kShownH);
  const ReferenceView view = ViewAt(zoom);
  const FPoint o =
      refgeom::ClampedOffset({kShownW, kShownH}, {kPictureW, kPictureH}, zoom, view.pan);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kPictureW, kPictureH,
                                                 reinterpret_cast<uint32_t*>(picture->GetPixels()),
                                                 static_cast<int>(picture->GetStride()));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kShownW, kShownH,
                                                 reinterpret_cast<uint32_t*>(shown.GetPixels()),
                                                 static_cast<int>(shown.GetStride()));
  const double sx = static_cast<double>(kPictureW) / zoom / kShownW;
  const double sy = static_cast<double>(kPictureH) / zoom / kShownH;
  pixman_transform_t xf;
  pixman_transform_init_identity(&xf);
  auto fixed = [](double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); };
  xf.matrix[0][0] = fixed(sx);
  xf.matrix[0][2] = fixed(o.x);
  xf.matrix[1][1] = fixed(sy);
  xf.matrix[1][2] = fixed(o.y);
  pixman_image_set_transform(src, &xf);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kShownW, kShownH);
    benchmark::DoNotOptimize(shown.GetPixels());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(state.iterations() * kShownW * kShownH);
}
BENCHMARK(BM_PixmanScaledComposite)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
