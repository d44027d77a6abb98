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
  int x = 0, y = 0;                    // client origin as last placed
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
  ForgetWindow(window);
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

bool GtkBackend::IsVisible(WindowId window) const {
  Win* w = Find(window);
  return w && gtk_widget_get_visible(w->window);
}

bool GtkBackend::Minimize(WindowId window, bool minimize) {
  Win* w = Find(window);
  if (!w) return false;
  if (minimize)
    gtk_window_iconify(GTK_WINDOW(w->window));
  else
    gtk_window_deiconify(GTK_WINDOW(w->window));
  return true;
}

namespace {

Rect FromGdk(const GdkRectangle& r) { return Rect{r.x, r.y, r.width, r.height}; }

bool Areas(GdkMonitor* m, Rect& monitor, Rect& work) {
  if (!m) return false;
  GdkRectangle whole, area;
  gdk_monitor_get_geometry(m, &whole);
  gdk_monitor_get_workarea(m, &area);
  monitor = FromGdk(whole);
  work = FromGdk(area);
  return true;
}

GdkMonitor* PrimaryMonitor(GdkDisplay* display) {
  if (!display) return nullptr;
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  return m ? m : gdk_display_get_monitor(display, 0);
}

}  // namespace

bool GtkBackend::GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const {
  GdkDisplay* display = gdk_display_get_default();
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(display, gw) : nullptr;
  return Areas(m ? m : PrimaryMonitor(display), monitor, work);
}

bool GtkBackend::GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  // GDK answers the nearest monitor; a point on none of them has no monitor.
  if (!Areas(gdk_display_get_monitor_at_point(display, x, y), monitor, work)) return false;
  return x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y &&
         y < monitor.y + monitor.height;
}

Insets GtkBackend::FrameInsets(WindowId window, bool decorated) const {
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  // Only a mapped window knows what its window manager added; without a frame it is nothing.
  if (!decorated || !gw || !gdk_window_is_visible(gw)) return Insets{};
  GdkRectangle frame;
  gdk_window_get_frame_extents(gw, &frame);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  Insets in;
  in.left = std::max(ox - frame.x, 0);
  in.top = std::max(oy - frame.y, 0);
  in.right = std::max(frame.x + frame.width - (ox + gdk_window_get_width(gw)), 0);
  in.bottom = std::max(frame.y + frame.height - (oy + gdk_window_get_height(gw)), 0);
  return in;
}

bool GtkBackend::SetClientRect(WindowId window, const Rect& client, bool decorated) {
  Win* w = Find(window);
  if (!w || client.width <= 0 || client.height <= 0) return false;
  if (gtk_window_get_decorated(GTK_WINDOW(w->window)) != (decorated ? TRUE : FALSE))
    gtk_window_set_decorated(GTK_WINDOW(w->window), decorated);
  // GTK places the frame's corner; the client area lies inside it.
  const Insets in = FrameInsets(window, decorated);
  gtk_window_move(GTK_WINDOW(w->window), client.x - in.left, client.y - in.top);
  gtk_window_resize(GTK_WINDOW(w->window), client.width, client.height);
  w->x = client.x;
  w->y = client.y;
  return true;
}

bool GtkBackend::GetClientOrigin(WindowId window, int& x, int& y) const {
  Win* w = Find(window);
  if (!w) return false;
  GdkWindow* gw = gtk_widget_get_window(w->area);
  if (gw && gdk_window_is_visible(gw)) {
    gdk_window_get_origin(gw, &x, &y);
  } else {
    x = w->x;
    y = w->y;
  }
  return true;
}

WindowId GtkBackend::WindowUnderPointer() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* under =
      pointer ? gdk_device_get_window_at_position(pointer, nullptr, nullptr) : nullptr;
  if (!under) return 0;
  GdkWindow* top = gdk_window_get_toplevel(under);
  for (const auto& [id, w] : windows_)
    if (gtk_widget_get_window(w->window) == top) return id;
  return 0;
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
