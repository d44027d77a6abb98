// The cursor every window of the program shows: a system shape, the program's own image, or none
// while the display count is below 0.
#include <gtk/gtk.h>

#include <cstdint>
#include <vector>

#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/GtkWindowRecord.h"

namespace plat {

// Builds one cursor from the shared cursor state and sets it on every realized window. A negative
// display count is tested first, so hiding wins over an image or a shape.
void GtkBackend::ApplyCursor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GdkCursor* cursor = nullptr;
  if (CursorDisplayCount() < 0) {
    cursor = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
  } else if (CursorIsImage()) {
    int width = 0, height = 0, hotX = 0, hotY = 0;
    const std::vector<uint32_t>& px = CursorPixels(width, height, hotX, hotY);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // If the surface can't be made, `cursor` stays null and the windows fall back to the cursor
    // they inherit.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(surface);
      unsigned char* base = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      // Cairo wants premultiplied alpha.
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
          const uint32_t c = px[static_cast<size_t>(y) * width + x];
          const uint32_t a = c >> 24;
          // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100.
          auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
          row[x] =
              a << 24 | mul((c >> 16) & 0xFF) << 16 | mul((c >> 8) & 0xFF) << 8 | mul(c & 0xFF);
        }
      }
      cairo_surface_mark_dirty(surface);
      cursor = gdk_cursor_new_from_surface(display, surface, hotX, hotY);
    }
    cairo_surface_destroy(surface);
  } else {
    // Shape 6 is the program's own drawing: the arrow stands under it.
    static const char* const kNames[] = {"default",   "pointer",     "wait",
                                         "crosshair", "not-allowed", "text",
                                         "default",   "nwse-resize", "nesw-resize"};
    static const GdkCursorType kTypes[] = {
        GDK_LEFT_PTR,          GDK_HAND2, GDK_WATCH,    GDK_CROSSHAIR,
        GDK_X_CURSOR,          GDK_XTERM, GDK_LEFT_PTR, GDK_BOTTOM_RIGHT_CORNER,
        GDK_BOTTOM_LEFT_CORNER};
    const uint32_t shape = static_cast<uint32_t>(CurrentCursorShape());
    // The unsigned cast turns a negative shape into a large number, so this one test sends
    // everything outside 0 to 8 to the arrow. Both tables need an entry for each of the nine
    // shapes.
    const uint32_t i = shape < 9 ? shape : 0;
    cursor = gdk_cursor_new_from_name(display, kNames[i]);
    // A cursor theme may lack the name; the GDK type at the same index then stands in.
    if (!cursor) cursor = gdk_cursor_new_for_display(display, kTypes[i]);
  }
  // Drops the backend's own reference; each GDK window keeps one to the cursor it shows until the
  // loop below replaces it.
  if (cursor_) g_object_unref(cursor_);
  cursor_ = cursor;
  // The client area has no cursor of its own and shows its window's.
  for (const auto& [id, w] : windows_) {
    // A window not yet realized has no GdkWindow and is passed over.
    if (GdkWindow* gw = gtk_widget_get_window(w->window)) gdk_window_set_cursor(gw, cursor_);
  }
}

// An unknown id, an unrealized window and a window without a cursor all give -100.
int GtkBackend::CursorTypeOf(WindowId window) const {
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  GdkCursor* cursor = gw ? gdk_window_get_cursor(gw) : nullptr;
  return cursor ? static_cast<int>(gdk_cursor_get_cursor_type(cursor)) : -100;
}

}  // namespace plat
