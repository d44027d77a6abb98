#include "platform/gtk/GtkBackend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace plat {

struct GtkBackend::Win {
  GtkBackend* owner = nullptr;
  WindowId id = 0;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  cairo_surface_t* surface = nullptr;  // the last presented pixels
  int width = 0, height = 0;           // client size as last allocated
};

namespace {

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  w->owner->Queue().Post(Message{w->id, msg::Close, 0, 0, nullptr});
  return TRUE;  // the program decides whether to destroy
}

void OnSizeAllocate(GtkWidget*, GdkRectangle* alloc, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  if (alloc->width == w->width && alloc->height == w->height) return;
  w->width = alloc->width;
  w->height = alloc->height;
  w->owner->Queue().Post(Message{w->id, msg::Size, 0, PackSize(w->width, w->height), nullptr});
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  if (w->surface) {
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  return TRUE;
}

}  // namespace

std::unique_ptr<Backend> GtkBackend::Create(std::string* error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) *error = "cannot open a display for GTK";
    return nullptr;
  }
  std::unique_ptr<GtkBackend> b(new GtkBackend());
  b->queue_.SetWaker([] { g_main_context_wakeup(nullptr); });
  return b;
}

GtkBackend::~GtkBackend() {
  queue_.SetWaker(nullptr);
  while (!windows_.empty()) DestroyWindow(windows_.begin()->first);
  Flush();
}

GtkBackend::Win* GtkBackend::Find(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

WindowId GtkBackend::CreateWindow(const WindowDesc& desc) {
  if (desc.outer.width <= 0 || desc.outer.height <= 0) return 0;
  auto w = std::make_unique<Win>();
  w->owner = this;
  w->id = nextId_++;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), desc.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(w->window), desc.decorated);
  gtk_window_set_resizable(GTK_WINDOW(w->window), desc.resizable);
  gtk_window_set_default_size(GTK_WINDOW(w->window), desc.outer.width, desc.outer.height);
  gtk_window_move(GTK_WINDOW(w->window), desc.outer.x, desc.outer.y);
  w->area = gtk_drawing_area_new();
  gtk_widget_set_size_request(w->area, 1, 1);
  gtk_container_add(GTK_CONTAINER(w->window), w->area);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), w.get());
  g_signal_connect(w->area, "size-allocate", G_CALLBACK(OnSizeAllocate), w.get());
  g_signal_connect(w->area, "draw", G_CALLBACK(OnDraw), w.get());
  gtk_widget_show(w->area);
  // A painting program must see every pen sample.
  gtk_widget_realize(w->window);
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) gdk_window_set_event_compression(gw, FALSE);
  w->width = desc.outer.width;
  w->height = desc.outer.height;
  WindowId id = w->id;
  windows_.emplace(id, std::move(w));
  return id;
}

void GtkBackend::DestroyWindow(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  Win* w = it->second.get();
  g_signal_handlers_disconnect_by_data(w->window, w);
  g_signal_handlers_disconnect_by_data(w->area, w);
  gtk_widget_destroy(w->window);
  if (w->surface) cairo_surface_destroy(w->surface);
  windows_.erase(it);
}

bool GtkBackend::WindowExists(WindowId window) const { return Find(window) != nullptr; }

bool GtkBackend::ShowWindow(WindowId window, bool show) {
  Win* w = Find(window);
  if (!w) return false;
  if (show)
    gtk_widget_show(w->window);
  else
    gtk_widget_hide(w->window);
  return true;
}

bool GtkBackend::SetTitle(WindowId window, const std::string& title) {
  Win* w = Find(window);
  if (!w) return false;
  gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
  return true;
}

bool GtkBackend::GetClientSize(WindowId window, int& width, int& height) const {
  Win* w = Find(window);
  if (!w) return false;
  width = w->width;
  height = w->height;
  return true;
}

bool GtkBackend::Present(WindowId window, const PixelView& src, const Rect& dirty) {
  Win* w = Find(window);
  if (!w || !src.pixels || src.stride < src.width || src.width <= 0 || src.height <= 0)
    return false;
  if (!w->surface || cairo_image_surface_get_width(w->surface) != src.width ||
      cairo_image_surface_get_height(w->surface) != src.height) {
    if (w->surface) cairo_surface_destroy(w->surface);
    w->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, src.width, src.height);
    if (cairo_surface_status(w->surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(w->surface);
      w->surface = nullptr;
      return false;
    }
  }
  int x0 = std::max(dirty.x, 0), y0 = std::max(dirty.y, 0);
  int x1 = std::min(dirty.x + dirty.width, src.width);
  int y1 = std::min(dirty.y + dirty.height, src.height);
  if (x0 >= x1 || y0 >= y1) return true;
  cairo_surface_flush(w->surface);
  unsigned char* base = cairo_image_surface_get_data(w->surface);
  int stride = cairo_image_surface_get_stride(w->surface);
  for (int y = y0; y < y1; ++y) {
    // RGB24 is one native u32 per pixel with the top byte unused: our 0xAARRGGBB as it is.
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * stride);
    std::memcpy(row + x0, src.pixels + static_cast<size_t>(y) * src.stride + x0,
                static_cast<size_t>(x1 - x0) * 4);
  }
  cairo_surface_mark_dirty_rectangle(w->surface, x0, y0, x1 - x0, y1 - y0);
  gtk_widget_queue_draw_area(w->area, x0, y0, x1 - x0, y1 - y0);
  return true;
}

void GtkBackend::RequestClose(WindowId window) {
  if (Win* w = Find(window)) gtk_window_close(GTK_WINDOW(w->window));
}

bool GtkBackend::CaptureClient(WindowId window, std::vector<uint32_t>& pixels, int& width,
                               int& height) {
  Win* w = Find(window);
  if (!w) return false;
  GdkWindow* gw = gtk_widget_get_window(w->area);
  if (!gw) return false;
  width = gdk_window_get_width(gw);
  height = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, width, height);
  if (!pb) return false;
  int n = gdk_pixbuf_get_n_channels(pb), rs = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guchar* p = px + static_cast<size_t>(y) * rs + static_cast<size_t>(x) * n;
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  g_object_unref(pb);
  return true;
}

void GtkBackend::Flush() {
  for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void GtkBackend::PumpNative() {
  // Bounded so a flood of native events cannot starve our own queue.
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void GtkBackend::WaitNative() { g_main_context_iteration(nullptr, TRUE); }

}  // namespace plat
