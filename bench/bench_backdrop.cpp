// A full-screen window's update: a 1920 x 1080 backdrop with a gradient background, about 150
// widgets (image widgets with translucent edges, coloured widgets, some translucent) and an
// opaque canvas-sized widget drawing by callback, redrawn whole and for a 64 x 64 hover change,
// through the backdrop's update into a headless window, beside a memcpy of the 8 MB frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGradient.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// The canvas stands in for the painting view: opaque rows copied from a rendered buffer.
struct CanvasPixels {
  // Row-major, with width as the stride. No height is kept, so the buffer must hold as many rows
  // as the widget drawing from it is high.
  std::vector<uint32_t> pixels;
  int32_t width = 0;
};

gCStatus DrawCanvas(void* context, CWidget*, const IRect& clip, CImage* target, uint32_t,
                    BlendContext&) {
  // The context is the pointer given to SetDrawCallback, here the scene's canvas_.
  const auto* canvas = static_cast<const CanvasPixels*>(context);
  CImNav nav(target, &clip);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const IPoint origin = target->GetOrigin();
  // Subtracting the target's origin turns its coordinates into the canvas's own. With an origin of
  // (200, 100) and a rectangle starting at (250, 130), the copy starts at column 50 of row 30,
  // pixel 30 * 1500 + 50 = 45050. Nothing here checks the bounds, so the rectangle must lie within
  // the canvas.
  const int32_t left = nav.GetRect().left - origin.x;
  const int32_t top = nav.GetRect().top - origin.y;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    std::memcpy(nav.Row(y), &canvas->pixels[static_cast<size_t>(top + y) * canvas->width + left],
                static_cast<size_t>(nav.GetWidth()) * 4);
  }
  return 0;
}

class Scene {
 public:
  Scene() {
    // The order matters: the backend is active before the application and window are made, and the
    // backdrops are installed before the window is created.
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<CApp>();
    InstallWidgetBackdrops();
    window_ = new CAppWindow();
    (void)window_->Create(kWidth, kHeight, gCString(u"bench"), -1);  // checked through the root
    // The cast gives null if the window has no root or one of another type. The constructor then
    // stops early, and the benchmarks test Root() before using the scene.
    root_ = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
    if (root_ == nullptr) return;
    (void)root_->SetSize(kWidth, kHeight, 0);  // a 1920 x 1080 image fits in memory
    auto* gradient = new CGradient(0xFF304060u, 0xFFC08040u);
    root_->SetGradient(gradient);
    root_->SetGradientOpacity(220);
    root_->SetGradientAngle(0.1f);

    canvas_.width = 1500;
    canvas_.pixels.resize(static_cast<size_t>(1500) * 900);
    for (size_t i = 0; i < canvas_.pixels.size(); ++i) {
      // The multiplication scatters the index so that neighbouring pixels differ. The or sets
      // alpha to 255 whatever the product left in the top byte, as the opaque blit below requires.
      canvas_.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    }
    // The size must match canvas_, which DrawCanvas indexes with a stride of 1500. The widget ends
    // at (1700, 1000), inside the frame.
    auto* canvas = Place(new CWidget(), 200, 100, 1500, 900);
    canvas->SetOpaqueBlit(1);
    canvas->SetDrawCallback(DrawCanvas, &canvas_);

    // A fixed seed gives the same layout on each run, so timings can be compared.
    std::mt19937 random(11);
    for (int i = 0; i < 100; ++i) {
      auto* icon = new CImWidget();
      auto* image = new CImage(32, 32);
      auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
      for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
          // The distance to the nearest border gives alpha 0, 64, 128 and 192 for the outer four
          // rings and 255 inside. The ramp stops at 4 because 4 * 64 = 256 would not fit in 8
          // bits.
          const int edge = std::min(std::min(x, 31 - x), std::min(y, 31 - y));
          const uint32_t alpha = edge >= 4 ? 255u : static_cast<uint32_t>(edge * 64);
          p[y * 32 + x] = alpha << 24 | (static_cast<uint32_t>(i) * 0x10305u & 0xFFFFFFu);
        }
      }
      (void)icon->SetImage(image, 0, 0);
      // The remainder is taken after subtracting the widget's size, so x is at most 1887 and the
      // icon ends within the frame.
      Place(icon, static_cast<int32_t>(random() % (kWidth - 32)),
            static_cast<int32_t>(random() % (kHeight - 32)), 32, 32);
    }
    // Each third swatch is half transparent, 17 of the 49. With the canvas and the 100 icons this
    // makes 150 widgets.
    for (int i = 0; i < 49; ++i) {
      auto* swatch = new CCoWidget();
      (void)swatch->SetColour((i % 3 == 0 ? 0x80000000u : 0xFF000000u) |
                                  (static_cast<uint32_t>(i) * 0x050A0Fu & 0xFFFFFFu),
                              0);
      Place(swatch, static_cast<int32_t>(random() % (kWidth - 120)),
            static_cast<int32_t>(random() % (kHeight - 40)), 120, 40);
    }
    root_->SetReady();
    // The whole backdrop is invalidated once during setup, so the first drawing is not asked for
    // inside a timed loop.
    root_->InvalidateRect({0, 0, kWidth, kHeight}, 1);
  }
  // Takes the setup down in reverse: window, factory, application and then backend. It also runs
  // when the constructor stopped early, so it does not touch root_.
  ~Scene() {
    SetMainWindow(nullptr);
    window_->Destroy();
    SetBackdropFactory(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }

  CBackdrop* Root() const { return root_; }
  uint32_t Count() const { return root_ != nullptr ? root_->CountWidgets() : 0; }

 private:
  // The widget gets its place, size and visibility before it joins the root. Needs a non-null
  // root_, which the constructor has checked by then.
  CWidget* Place(CWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
    (void)widget->SetPosition(x, y, 0);
    (void)widget->SetSize(w, h, 0);
    widget->SetVisible(1, 0);
    (void)root_->AddChild(widget, 0);
    return widget;
  }

  // Declared first and so destroyed last, after the application and the canvas pixels.
  plat::HeadlessBackend backend_;
  std::unique_ptr<CApp> app_;
  CAppWindow* window_ = nullptr;
  CBackdrop* root_ = nullptr;
  CanvasPixels canvas_;
};

void BM_BackdropFullRedraw(benchmark::State& state) {
  Scene scene;
  if (scene.Root() == nullptr) {
    state.SkipWithError("no backdrop");
    return;
  }
  for (auto _ : state) scene.Root()->InvalidateRect({0, 0, kWidth, kHeight}, 1);
  state.counters["widgets"] = scene.Count();
  // A frame counts as 1920 * 1080 * 4 = 8294400 bytes, the same as in BM_FrameMemcpy, so the two
  // rates can be compared directly.
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}
BENCHMARK(BM_BackdropFullRedraw)->Unit(benchmark::kMillisecond);

void BM_BackdropHoverChange(benchmark::State& state) {
  Scene scene;
  if (scene.Root() == nullptr) {
    state.SkipWithError("no backdrop");
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    // The square moves from step to step, (100, 60) and then (197, 113), so different widgets are
    // hit. Its far corner reaches at most (1863, 1073), so it is never cut by the frame and each
    // update covers the same area.
    const int32_t x = 100 + (step * 97) % 1700;
    const int32_t y = 60 + (step * 53) % 950;
    ++step;
    scene.Root()->InvalidateRect({x, y, x + 64, y + 64}, 1);
  }
}
BENCHMARK(BM_BackdropHoverChange)->Unit(benchmark::kMicrosecond);

// The peer: one frame's bytes copied.
void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint32_t> from(static_cast<size_t>(kWidth) * kHeight, 0x12345678u);
  // Both buffers are written when they are built, so the first touch of their memory falls outside
  // the timing.
  std::vector<uint32_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
