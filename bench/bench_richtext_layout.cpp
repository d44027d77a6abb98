// Rich-text layout: a 20,000-character document of 200 runs in DejaVu Sans, Serif and Sans
// Mono at sizes 10 to 40, measured and drawn wrapped at 600 pixels, beside a PangoLayout of the
// same text with the runs as attributes, measured and shown on a cairo ARGB32 surface. Both
// sides read one fontconfig configuration of the three font files; both lay the text out anew
// each time while keeping their fonts and glyph caches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/fonts/CRichTextRenderer.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"

#ifdef KOLVANE_HAVE_PANGO
#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#endif

namespace {

constexpr int32_t kWidth = 600;
constexpr int32_t kLength = 20000;
constexpr int32_t kRuns = 200;
const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};

struct Run {
  int32_t start;
  uint32_t face;
  float size;
};

std::string Text() {
  const char* words[] = {"wet",    "paint",   "lives", "in",      "cells",  "that",   "mix",
                         "and",    "smear;",  "oil,",  "water",   "colour", "pencil", "lay",
                         "it",     "on",      "a",     "paper",   "grain",  "under",  "canvas",
                         "light.", "Brushes", "drag",  "pigment", "across", "the",    "tooth"};
  std::string text;
  size_t i = 0;
  for (int n = 0; text.size() < size_t(kLength); ++n, i = (i * 7 + 3) % std::size(words)) {
    text += words[i];
    text += n % 37 == 36 ? '\n' : ' ';
  }
  text.resize(kLength);
  return text;
}

std::vector<Run> Runs() {
  std::vector<Run> runs;
  for (int32_t r = 0; r < kRuns; ++r) {
    runs.push_back(Run{r * (kLength / kRuns), uint32_t(r % 3), float(10 + (r * 13) % 31)});
  }
  return runs;
}

gCString Utf16(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str(), static_cast<int64_t>(text.size()));  // ASCII: cannot fail
  return out;
}

struct LayoutWorld {
  LayoutWorld() {
    ok = InitFontEngine() == 0;
    set.pools = pools;
    SetAppResources(&set);
    gCArray<gCString> paths;
    for (const char* file : {KOLVANE_DEJAVU_SANS, KOLVANE_DEJAVU_SERIF, KOLVANE_DEJAVU_MONO}) {
      ok = ok && paths.Add(Utf16(file)) == 0;
    }
    source.reset(SystemFontSource::CreateFromFiles(paths));
    ok = ok && source;
    SetSystemFontSource(source.get());
    ok = ok && document.AppendText(Utf16(Text())) == 0;
    for (uint32_t f = 0; f < 3; ++f) {
      RichTextFontEntry entry;
      entry.id = f;
      ok = ok && entry.face.Assign(Utf16(kFaces[f])) == 0 && document.AddFont(entry) == 0;
    }
    for (const Run& r : Runs()) {
      RichTextStyle style;
      style.start = r.start;
      style.font = r.face;
      style.size = r.size;
      ok = ok && document.AddStyle(style) == 0;
    }
  }
  bool ok = false;
  CResourcePool pools[kResourcePoolCount];
  AppResourceSet set;
  std::unique_ptr<SystemFontSource> source;
  CRichText document;
};

LayoutWorld& World() {
  static LayoutWorld world;
  return world;
}

void BM_RichMeasureText(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CRichTextRenderer renderer;
  IPoint size;
  for (auto _ : state) {
    if (renderer.MeasureText(World().document, kWidth, &size) != 0) {
      return state.SkipWithError("measure failed");
    }
    benchmark::DoNotOptimize(size);
  }
  state.counters["height"] = size.y;
}
BENCHMARK(BM_RichMeasureText)->Unit(benchmark::kMillisecond);

void BM_RichDrawDocument(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  CRichTextRenderer renderer;
  IPoint size;
  if (renderer.MeasureText(World().document, kWidth, &size) != 0) {
    return state.SkipWithError("measure failed");
  }
  CImage target(kWidth, size.y);
  // Once untimed, as pango's side, so both time their warm glyph caches.
  (void)renderer.DrawDocument(World().document, &target, nullptr);  // always 0
  for (auto _ : state) {
    target.Clear();
    benchmark::DoNotOptimize(renderer.DrawDocument(World().document, &target, nullptr));
  }
  state.counters["height"] = size.y;
}
BENCHMARK(BM_RichDrawDocument)->Unit(benchmark::kMillisecond);

#ifdef KOLVANE_HAVE_PANGO
struct PangoRichSide {
  PangoRichSide() {
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), World().source->GetConfig());
    context = pango_font_map_create_context(fontMap);
    layout = pango_layout_new(context);
    pango_layout_set_width(layout, kWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const std::string text = Text();
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    const std::vector<Run> runs = Runs();
    for (size_t r = 0; r < runs.size(); ++r) {
      const guint start = static_cast<guint>(runs[r].start);
      const guint end = r + 1 < runs.size() ? static_cast<guint>(runs[r + 1].start) : G_MAXUINT;
      PangoAttribute* family = pango_attr_family_new(kFaces[runs[r].face]);
      PangoAttribute* size =
          pango_attr_size_new_absolute(static_cast<int>(runs[r].size * PANGO_SCALE));
      for (PangoAttribute* attribute : {family, size}) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(attributes, attribute);
      }
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_get_pixel_size(layout, &width, &height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, height);
    cairo = cairo_create(surface);
  }
  ~PangoRichSide() {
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
  int width = 0;
  int height = 0;
};

void BM_PangoRichPixelSize(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoRichSide pango;
  if (!pango.layout) return state.SkipWithError("pango failed");
  int width = 0, height = 0;
  for (auto _ : state) {
    pango_layout_context_changed(pango.layout);
    pango_layout_get_pixel_size(pango.layout, &width, &height);
    benchmark::DoNotOptimize(height);
  }
  state.counters["height"] = height;
}
BENCHMARK(BM_PangoRichPixelSize)->Unit(benchmark::kMillisecond);

void BM_PangoRichShowLayout(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoRichSide pango;
  if (!pango.cairo) return state.SkipWithError("pango failed");
  const auto show = [&pango] {
    pango_layout_context_changed(pango.layout);
    cairo_set_operator(pango.cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(pango.cairo);
    cairo_set_operator(pango.cairo, CAIRO_OPERATOR_OVER);
    cairo_move_to(pango.cairo, 0, 0);
    pango_cairo_show_layout(pango.cairo, pango.layout);
    cairo_surface_flush(pango.surface);
  };
  show();
  for (auto _ : state) show();
  state.counters["height"] = pango.height;
}
BENCHMARK(BM_PangoRichShowLayout)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
