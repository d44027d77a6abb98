// PNG encoding and decoding of a 2048 x 2048 painting-like RGBA image (soft gradients, brush
// texture, transparent margins) at several zlib levels: the figures behind the level the
// program uses for its own files. Each run reports the encoded size as a counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/codecs/detail/CodecPng.h"

namespace {

constexpr int32_t kSide = 2048;

// Smooth colour fields with a fine grain on top and a transparent border, like a layer of paint.
CImage* Painting() {
  static CImage* image = [] {
    auto* made = new CImage(kSide, kSide);
    uint8_t* first = nullptr;
    (void)made->LockAll(&first);  // a fresh image always locks
    auto* pixels = reinterpret_cast<uint32_t*>(first);
    uint32_t grain = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        grain = grain * 1103515245u + 12345u;
        const int32_t g = static_cast<int32_t>((grain >> 16) & 7) - 3;
        auto channel = [&](double v) {
          const int32_t c = static_cast<int32_t>(v) + g;
          return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
        };
        const uint32_t r = channel(128 + 100 * std::sin(x / 180.0));
        const uint32_t gr = channel(128 + 90 * std::cos(y / 240.0 + x / 500.0));
        const uint32_t b = channel(60 + 40 * std::sin((x + y) / 90.0));
        const bool margin = x < 96 || y < 96 || x >= kSide - 96 || y >= kSide - 96;
        pixels[static_cast<size_t>(y) * kSide + x] =
            (margin ? 0u : 0xFF000000u) | (r << 16) | (gr << 8) | b;
      }
    }
    return made;
  }();
  return image;
}

void SetUpCodecs() {
  static const bool ready = [] {
    InstallImageCodecs();
    return EnumerateImageCodecs() == kStatusOk;
  }();
  if (!ready) std::abort();
}

EncodeImage Pixels(CImage* image) {
  uint8_t* first = nullptr;
  (void)image->LockAll(&first);  // the painting is allocated once and always locks
  EncodeImage pixels;
  pixels.bits = 32;
  pixels.width = image->GetWidth();
  pixels.height = image->GetHeight();
  pixels.stride = image->GetStride();
  pixels.first = first;
  return pixels;
}

void BM_PngEncode(benchmark::State& state) {
  const EncodeImage pixels = Pixels(Painting());
  const int level = static_cast<int>(state.range(0));
  int64_t size = 0;
  for (auto _ : state) {
    gCMemFile stream;
    CodecStream out(&stream, CodecStream::Mode::kWrite);
    if (PngCodec::EncodePng(out, pixels, EncodeOptions{}, level) != 0)
      state.SkipWithError("encode");
    size = stream.GetSize();
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["ratio"] = static_cast<double>(size) / (4.0 * kSide * kSide);
  state.SetBytesProcessed(state.iterations() * int64_t{4} * kSide * kSide);
}
BENCHMARK(BM_PngEncode)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
  SetUpCodecs();
  gCMemFile encoded;
  {
    CodecStream out(&encoded, CodecStream::Mode::kWrite);
    if (PngCodec::EncodePng(out, Pixels(Painting()), EncodeOptions{},
                            static_cast<int>(state.range(0))) != 0)
      state.SkipWithError("encode");
  }
  CImage image;
  for (auto _ : state) {
    if (encoded.Rewind() != 0) state.SkipWithError("rewind");
    if (LoadImageFromStream(&encoded, &image) != 0) state.SkipWithError("decode");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{4} * kSide * kSide);
}
BENCHMARK(BM_PngDecode)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace
