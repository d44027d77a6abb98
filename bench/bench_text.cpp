// Text drawing and measuring: a 2,000-character paragraph wrapped at 600 pixels into an 8-bit
// mask, in DejaVu Sans at 13 px (the glyph cache in use) and 48 px (too large for the cache),
// with pangocairo showing the same wrapped text on an A8 surface beside it. Both sides read the
// same fontconfig configuration of the one font file, and both lay the text out anew each time
// (pango's layout is told its context changed), while keeping their glyph caches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"

#ifdef KOLVANE_HAVE_PANGO
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#endif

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

gCString Utf16(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str(), static_cast<int64_t>(text.size()));  // ASCII: cannot fail
  return out;
}

// The font engine, an application pool for the fonts and a source of the one font file.
struct TextWorld {
  TextWorld() {
    ok = InitFontEngine() == 0;
    SetTextGamma(1.0f);
    set.pools = pools;
    SetAppResources(&set);
    gCArray<gCString> paths;
    ok = ok && paths.Add(Utf16(KOLVANE_DEJAVU_SANS)) == 0;
    source.reset(SystemFontSource::CreateFromFiles(paths));
    ok = ok && source;
    SetSystemFontSource(source.get());
  }
  bool ok = false;
  CResourcePool pools[kResourcePoolCount];
  AppResourceSet set;
  std::unique_ptr<SystemFontSource> source;
};

TextWorld& World() {
  static TextWorld world;
  return world;
}

void Configure(CTextRenderer& renderer, uint32_t pixels) {
  renderer.SetFontName(Utf16("DejaVu Sans"));
  renderer.pixelSize = pixels;
  renderer.wordWrap = 1;
}

void BM_DrawTextBlock(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, static_cast<uint32_t>(state.range(0)));
  const gCString text = Utf16(Paragraph());
  CImage8 mask(kWidth, 1);
  if (renderer.DrawTextBlock(text, &mask, 1) != 0) return state.SkipWithError("draw failed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.DrawTextBlock(text, &mask, 1));
  }
  state.counters["height"] = mask.GetHeight();
}
BENCHMARK(BM_DrawTextBlock)->Arg(13)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_GetHeight(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, 13);
  const gCString text = Utf16(Paragraph());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.GetHeight(text, kWidth));
}
BENCHMARK(BM_GetHeight)->Unit(benchmark::kMicrosecond);

void BM_FindWordBreak(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CTextRenderer renderer;
  Configure(renderer, 13);
  const gCString text = Utf16(Paragraph());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.FindWordBreak(text, kWidth));
}
BENCHMARK(BM_FindWordBreak)->Unit(benchmark::kMicrosecond);

#ifdef KOLVANE_HAVE_PANGO
struct PangoSide {
  explicit PangoSide(int pixels) {
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), World().source->GetConfig());
    context = pango_font_map_create_context(fontMap);
    layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    const std::string text = Paragraph();
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, height);
    cairo = cairo_create(surface);
  }
  ~PangoSide() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
    if (layout) g_object_unref(layout);
    if (context) g_object_unref(context);
    if (fontMap) g_object_unref(fontMap);
  }
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
};

void BM_PangoShowLayout(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoSide pango(static_cast<int>(state.range(0)));
  if (!pango.cairo) return state.SkipWithError("pango failed");
  for (auto _ : state) {
    pango_layout_context_changed(pango.layout);
    cairo_set_operator(pango.cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(pango.cairo);
    cairo_set_operator(pango.cairo, CAIRO_OPERATOR_OVER);
    cairo_move_to(pango.cairo, 0, 0);
    pango_cairo_show_layout(pango.cairo, pango.layout);
    cairo_surface_flush(pango.surface);
  }
  state.counters["height"] = cairo_image_surface_get_height(pango.surface);
}
BENCHMARK(BM_PangoShowLayout)->Arg(13)->Arg(48)->Unit(benchmark::kMicrosecond);

void BM_PangoPixelSize(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoSide pango(13);
  if (!pango.layout) return state.SkipWithError("pango failed");
  int width = 0, height = 0;
  for (auto _ : state) {
    pango_layout_context_changed(pango.layout);
    pango_layout_get_pixel_size(pango.layout, &width, &height);
    benchmark::DoNotOptimize(height);
  }
}
BENCHMARK(BM_PangoPixelSize)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
