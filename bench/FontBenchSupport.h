#pragma once
// The text benchmarks' world: the font engine, an application font pool and a font source of
// only the named files; and pango's side beside it, reading the same fontconfig configuration.
#include <initializer_list>
#include <memory>
#include <string>

#include "framework/core/gCArray.h"
#include "framework/core/gCString.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/FontEngine.h"

#ifdef KOLVANE_HAVE_PANGO
#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#endif

inline gCString BenchUtf16(const std::string& text) {
  gCString out;
  (void)out.AssignUtf8(text.c_str(), static_cast<int64_t>(text.size()));  // ASCII: cannot fail
  return out;
}

struct FontBenchWorld {
  explicit FontBenchWorld(std::initializer_list<const char*> files) {
    ok = InitFontEngine() == 0;
    SetTextGamma(1.0f);
    set.pools = pools;
    SetAppResources(&set);
    gCArray<gCString> paths;
    for (const char* file : files) ok = ok && paths.Add(BenchUtf16(file)) == 0;
    source.reset(SystemFontSource::CreateFromFiles(paths));
    ok = ok && source;
    SetSystemFontSource(source.get());
  }
  bool ok = false;
  CResourcePool pools[kResourcePoolCount];
  AppResourceSet set;
  std::unique_ptr<SystemFontSource> source;
};

#ifdef KOLVANE_HAVE_PANGO
// A layout wrapped at `width` pixels on a font map of the world's configuration. The caller
// sets its text, font and attributes, then calls MakeSurface.
struct PangoPeer {
  PangoPeer(const FontBenchWorld& world, int wrapWidth, PangoWrapMode wrap) : width(wrapWidth) {
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!fontMap) return;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), world.source->GetConfig());
    context = pango_font_map_create_context(fontMap);
    layout = pango_layout_new(context);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, wrap);
  }
  ~PangoPeer() {
    if (cairo) cairo_destroy(cairo);
    if (surface) cairo_surface_destroy(surface);
    if (layout) g_object_unref(layout);
    if (context) g_object_unref(context);
    if (fontMap) g_object_unref(fontMap);
  }
  PangoPeer(const PangoPeer&) = delete;
  PangoPeer& operator=(const PangoPeer&) = delete;

  // A surface as wide as the wrap and as high as the text.
  void MakeSurface(cairo_format_t format) {
    if (!layout) return;
    int w = 0;
    pango_layout_get_pixel_size(layout, &w, &height);
    surface = cairo_image_surface_create(format, width, height);
    cairo = cairo_create(surface);
  }
  // Laid out anew (the layout is told its context changed), keeping the glyph caches.
  void PixelSize(int* w, int* h) {
    pango_layout_context_changed(layout);
    pango_layout_get_pixel_size(layout, w, h);
  }
  void Show() {
    pango_layout_context_changed(layout);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    cairo_move_to(cairo, 0, 0);
    pango_cairo_show_layout(cairo, layout);
    cairo_surface_flush(surface);
  }

  int width = 0;
  int height = 0;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cairo = nullptr;
};
#endif
