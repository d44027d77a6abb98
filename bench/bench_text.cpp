// Text drawing and measuring: a 2,000-character paragraph wrapped at 600 pixels into an 8-bit
// mask, in DejaVu Sans at 13 px (the glyph cache in use) and 48 px (too large for the cache),
// with pangocairo showing the same wrapped text on an A8 surface beside it. Both sides read the
// same fontconfig configuration of the one font file, and both lay the text out anew each time
// (pango's layout is told its context changed), while keeping their glyph caches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FontBenchSupport.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/CImage.h"

namespace {

constexpr int32_t kWidth = 600;

std::string Paragraph() {
  const char* words[] = {"wet",    "paint",   "lives", "in",      "cells",  "that",   "mix",
                         "and",    "smear;",  "oil,",  "water",   "colour", "pencil", "lay",
                         "it",     "on",      "a",     "paper",   "grain",  "under",  "canvas",
                         "light.", "Brushes", "drag",  "pigment", "across", "the",    "tooth"};
  std::string text;
  for (size_t i = 0; text.size() < 2000; i = (i * 7 + 3) % (sizeof words / sizeof *words)) {
    text += words[i];
    text += ' ';
  }
  text.resize(2000);
  return text;
}

FontBenchWorld& World() {
  static FontBenchWorld world({KOLVANE_DEJAVU_SANS});
  return world;
}

void Configure(CTextRenderer& renderer, uint32_t pixels) {
  renderer.SetFontName(BenchUtf16("DejaVu Sans"));
  renderer.pixelSize = pixels;
  renderer.wordWrap = 1;
}

void BM_DrawTextBlock(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, static_cast<uint32_t>(state.range(0)));
  const gCString text = BenchUtf16(Paragraph());
  CImage8 mask(kWidth, 1);
  if (renderer.DrawTextBlock(text, &mask, 1) != 0) return state.SkipWithError("draw failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.DrawTextBlock(text, &mask, 1));
  }
  state.counters["height"] = mask.GetHeight();
}
BENCHMARK(BM_DrawTextBlock)->Arg(13)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_GetHeight(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, 13);
  const gCString text = BenchUtf16(Paragraph());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.GetHeight(text, kWidth));
}
BENCHMARK(BM_GetHeight)->Unit(benchmark::kMicrosecond);

void BM_FindWordBreak(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, 13);
  const gCString text = BenchUtf16(Paragraph());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.FindWordBreak(text, kWidth));
}
BENCHMARK(BM_FindWordBreak)->Unit(benchmark::kMicrosecond);

#ifdef KOLVANE_HAVE_PANGO
// The paragraph in DejaVu Sans at `pixels`, word-wrapped.
struct PangoSide : PangoPeer {
  explicit PangoSide(int pixels) : PangoPeer(World(), kWidth, PANGO_WRAP_WORD) {
    if (!layout) return;
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    const std::string text = Paragraph();
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    MakeSurface(CAIRO_FORMAT_A8);
  }
};

void BM_PangoShowLayout(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoSide pango(static_cast<int>(state.range(0)));
  if (!pango.cairo) return state.SkipWithError("pango failed");
  for (auto _ : state) pango.Show();
  state.counters["height"] = cairo_image_surface_get_height(pango.surface);
}
BENCHMARK(BM_PangoShowLayout)->Arg(13)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_PangoPixelSize(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoSide pango(13);
  if (!pango.layout) return state.SkipWithError("pango failed");
  int width = 0, height = 0;
  for (auto _ : state) {
    pango.PixelSize(&width, &height);
    benchmark::DoNotOptimize(height);
  }
}
BENCHMARK(BM_PangoPixelSize)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
