// A window that wants per-pixel alpha where no compositor runs (a bare X server): its see-through
// pixels are cut out of the window's shape instead, so a pane shows its own outline rather than a
// black box, and a window faded to nothing shows nothing at all.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/GtkWindowRecord.h"

namespace plat {

namespace {

// Pixels at least this opaque (after the window's opacity) stay in the shape: half-seen edges
// and shadows are cut, as a shape can only keep a pixel or drop it.
constexpr uint32_t kShapeAlpha = 128;

}  // namespace

bool GtkBackend::PresentShaped(WindowId window, const PixelView& src, float opacity,
                               bool premultiplied) {
  Win* w = Find(window);
  if (!w || !src.pixels || src.stride < src.width || src.width <= 0 || src.height <= 0)
    return false;
  const uint32_t scale = static_cast<uint32_t>(
      std::lround(std::clamp(std::isfinite(opacity) ? opacity : 1.0f, 0.0f, 1.0f) * 255.0f));
  std::vector<uint32_t> opaque(static_cast<size_t>(src.width) * static_cast<size_t>(src.height));
  cairo_region_t* shape = cairo_region_create();
  for (int y = 0; y < src.height; ++y) {
    const uint32_t* in = src.pixels + static_cast<size_t>(y) * src.stride;
    uint32_t* out = opaque.data() + static_cast<size_t>(y) * src.width;
    int run = -1;
    for (int x = 0; x <= src.width; ++x) {
      bool kept = false;
      if (x < src.width) {
        const uint32_t p = in[x];
        const uint32_t a = p >> 24;
        uint32_t colour = p & 0xFFFFFFu;
        if (premultiplied && a != 0 && a != 255) {
          const auto un = [a](uint32_t c) {
            return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
          };
          colour = un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
        }
        out[x] = 0xFF000000u | colour;
        kept = (a * scale + 127) / 255 >= kShapeAlpha;
      }
      if (kept && run < 0) run = x;
      if (!kept && run >= 0) {
        const cairo_rectangle_int_t r{run, y, x - run, 1};
        cairo_region_union_rectangle(shape, &r);
        run = -1;
      }
    }
  }
  const bool shown = Present(window, PixelView{opaque.data(), src.width, src.height, src.width},
                             Rect{0, 0, src.width, src.height});
  gtk_widget_shape_combine_region(w->window, shape);
  cairo_region_destroy(shape);
  return shown;
}

}  // namespace plat
