// Rich-text layout: a 20,000-character document of 200 runs in DejaVu Sans, Serif and Sans
// Mono at sizes 10 to 40, measured and drawn wrapped at 600 pixels, beside a PangoLayout of the
// same text with the runs as attributes, measured and shown on a cairo ARGB32 surface. Both
// sides read one fontconfig configuration of the three font files; both lay the text out anew
// each time while keeping their fonts and glyph caches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "FontBenchSupport.h"
#include "framework/fonts/CRichTextRenderer.h"
#include "framework/image/CImage.h"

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

struct LayoutWorld : FontBenchWorld {
  LayoutWorld() : FontBenchWorld({KOLVANE_DEJAVU_SANS, KOLVANE_DEJAVU_SERIF, KOLVANE_DEJAVU_MONO}) {
    ok = ok && document.AppendText(BenchUtf16(Text())) == 0;
    for (uint32_t f = 0; f < 3; ++f) {
      RichTextFontEntry entry;
      entry.id = f;
      ok = ok && entry.face.Assign(BenchUtf16(kFaces[f])) == 0 && document.AddFont(entry) == 0;
    }
    for (const Run& r : Runs()) {
      RichTextStyle style;
      style.start = r.start;
      style.font = r.face;
      style.size = r.size;
      ok = ok && document.AddStyle(style) == 0;
    }
  }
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
// The document's text with each run's family and pixel size as attributes.
struct PangoRichSide : PangoPeer {
  PangoRichSide() : PangoPeer(World(), kWidth, PANGO_WRAP_WORD_CHAR) {
    if (!layout) return;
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
    MakeSurface(CAIRO_FORMAT_ARGB32);
  }
};

void BM_PangoRichPixelSize(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoRichSide pango;
  if (!pango.layout) return state.SkipWithError("pango failed");
  int width = 0, height = 0;
  for (auto _ : state) {
    pango.PixelSize(&width, &height);
    benchmark::DoNotOptimize(height);
  }
  state.counters["height"] = height;
}
BENCHMARK(BM_PangoRichPixelSize)->Unit(benchmark::kMillisecond);

void BM_PangoRichShowLayout(benchmark::State& state) {
  if (!World().ok) return state.SkipWithError("no font world");
  PangoRichSide pango;
  if (!pango.cairo) return state.SkipWithError("pango failed");
  // Once untimed, so the first pass's rasterising is not timed.
  pango.Show();
  for (auto _ : state) pango.Show();
  state.counters["height"] = pango.height;
}
BENCHMARK(BM_PangoRichShowLayout)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
