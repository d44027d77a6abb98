// Widget blend spans over a full-HD frame, beside pixman compositing the same pixels (pixman
// works premultiplied, so it gets premultiplied copies made outside the timing). The source has
// every alpha; the destination is either opaque or also partly transparent.
#include <benchmark/benchmark.h>
#if __has_include(<pixman.h>)
#include "bench/PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <cstring>
#include <random>
#include <vector>

#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

struct Frame {
  std::vector<uint32_t> source, opaqueTarget, partialTarget;
};

const Frame& TestFrame() {
  static const Frame frame = [] {
    Frame f;
    std::mt19937 rng(1);
    f.source.resize(kPixels);
    f.opaqueTarget.resize(kPixels);
    f.partialTarget.resize(kPixels);
    for (size_t i = 0; i < kPixels; ++i) {
      // Smooth alpha ramps with noise in the colours, as widget art has.
      const uint32_t x = static_cast<uint32_t>(i % kWidth), y = static_cast<uint32_t>(i / kWidth);
      const uint32_t alpha = (x + y) & 255u;
      f.source[i] = alpha << 24 | (rng() & 0x00FFFFFFu);
      f.opaqueTarget[i] = 0xFF000000u | (rng() & 0x00FFFFFFu);
      f.partialTarget[i] = ((x * 3 + y) & 255u) << 24 | (rng() & 0x00FFFFFFu);
    }
    return f;
  }();
  return frame;
}

#ifdef KOLVANE_HAVE_PIXMAN
uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  auto c = [a](uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | c((p >> 16) & 255u) << 16 | c((p >> 8) & 255u) << 8 | c(p & 255u);
}

std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> out(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) out[i] = Premultiply(pixels[i]);
  return out;
}

#endif

const std::vector<uint32_t>& Target(const Frame& f, int64_t partial) {
  return partial ? f.partialTarget : f.opaqueTarget;
}

// args: widget blend mode, destination kind (0 opaque, 1 partial alpha).
void BM_BlendSpan(benchmark::State& state) {
  const Frame& f = TestFrame();
  const auto mode = static_cast<BlendMode>(state.range(0));
  const std::vector<uint32_t>& pristine = Target(f, state.range(1));
  std::vector<uint32_t> dst(pristine);
  BlendContext context;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dst.data(), pristine.data(), kPixels * 4);
    state.ResumeTiming();
    // Every mode measured is a known one, so the span always answers kStatusOk.
    for (int y = 0; y < kHeight; ++y)
      (void)BlendSpan(mode, dst.data() + static_cast<size_t>(y) * kWidth,
                      f.source.data() + static_cast<size_t>(y) * kWidth, kWidth, context);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

// Plain over held to one vector level, so that the narrower kernels are measured on processors
// that have wider ones. 1920 is a multiple of every vector width, so no row has a tail.
// args: vector level (1 SSE2, 2 AVX2), destination kind.
void BM_BlendOverAt(benchmark::State& state) {
  const auto level = static_cast<BlendVectorLevel>(state.range(0));
  if (level > BlendVectorLevelSupported()) {
    state.SkipWithError("vector level not supported here");
    return;
  }
  const Frame& f = TestFrame();
  const std::vector<uint32_t>& pristine = Target(f, state.range(1));
  std::vector<uint32_t> dst(pristine);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dst.data(), pristine.data(), kPixels * 4);
    state.ResumeTiming();
    for (int y = 0; y < kHeight; ++y)
      BlendSpanVectorAt(level, BlendMode::kNormal, dst.data() + static_cast<size_t>(y) * kWidth,
                        f.source.data() + static_cast<size_t>(y) * kWidth, kWidth);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

#ifdef KOLVANE_HAVE_PIXMAN
// args: pixman operator, destination kind.
void BM_PixmanComposite(benchmark::State& state) {
  const Frame& f = TestFrame();
  std::vector<uint32_t> src = Premultiplied(f.source);
  const std::vector<uint32_t> pristine = Premultiplied(Target(f, state.range(1)));
  std::vector<uint32_t> dst(pristine);
  RunPixmanComposite(state, static_cast<pixman_op_t>(state.range(0)), src.data(), dst.data(),
                     pristine.data(), kWidth, kHeight);
}

#endif

// Widget modes 0 (over), 5 (multiply), 7 (screen), 19 (overlay) and the pixman operators that
// do the same.
BENCHMARK(BM_BlendSpan)
    ->ArgNames({"mode", "partialDst"})
    ->ArgsProduct({{0, 5, 7, 19}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendOverAt)
    ->ArgNames({"level", "partialDst"})
    ->ArgsProduct({{static_cast<int64_t>(BlendVectorLevel::kSse2),
                    static_cast<int64_t>(BlendVectorLevel::kAvx2)},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);
#ifdef KOLVANE_HAVE_PIXMAN
BENCHMARK(BM_PixmanComposite)
    ->ArgNames({"op", "partialDst"})
    ->ArgsProduct({{PIXMAN_OP_OVER, PIXMAN_OP_MULTIPLY, PIXMAN_OP_SCREEN, PIXMAN_OP_OVERLAY},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
