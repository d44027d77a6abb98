/*
 * Implements the window backend on GTK 3, with each window kept as a record in a map under a
 * numeric id. GTK signals turn into messages on the backend's queue, and the program reacts to
 * those. Pixels travel the other way: a present call copies them into a cairo surface owned by the
 * window and queues a redraw, and the draw handler paints that surface. A turn counter, advanced
 * whenever native events are taken in, tells when cached window origins and pointer positions must
 * be asked for again. The signal handlers hold raw pointers to the records, so they are
 * disconnected before a record is freed.
 */
#include "platform/gtk/GtkBackend.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Dialogs.h"
#include "platform/OwnWindowPixel.h"
#include "platform/gtk/GtkWindowRecord.h"

namespace plat {

namespace {

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  w->owner->Queue().Post(Message{w->id, msg::Close, 0, 0, nullptr});
  // TRUE also stops GTK's default handler, which would destroy the widget while its record is
  // still in the map.
  return TRUE;  // the program decides whether to destroy
}

void OnSizeAllocate(GtkWidget*, GdkRectangle* alloc, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  // GTK may allocate the same size again; only a real change becomes a Size message.
  if (alloc->width == w->width && alloc->height == w->height) return;
  w->width = alloc->width;
  w->height = alloc->height;
  w->owner->Queue().Post(Message{w->id, msg::Size, 0, PackSize(w->width, w->height), nullptr});
}

// The server has answered the window's place: what it reports is the place from now on.
gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  w->movePending = false;
  // Makes the cached origin stale, so the next GetClientOrigin asks the server instead of using a
  // place from before this event.
  w->originTurn = ~uint64_t{0};
  // FALSE lets GTK's own handler run as well; it needs the event to follow the window's new size.
  return FALSE;
}

// A window the user may not resize keeps the size the program gives it: its hints name that
// size, set before every change of it. GTK's own hints for a window that is not resizable keep
// the size it was made at once a window manager has mapped it, and a window manager honours them.
void FixSize(GtkBackend::Win* w, int width, int height) {
  // Resizable windows leave here without hints, and so does a size that could not serve as both
  // minimum and maximum.
  if (!w->fixedSize || width <= 0 || height <= 0) return;
  GdkGeometry geometry{};
  geometry.min_width = geometry.max_width = width;
  geometry.min_height = geometry.max_height = height;
  gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &geometry,
                                GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* w = static_cast<GtkBackend::Win*>(data);
  if (w->layered) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    // SOURCE replaces what is there; the default operator would blend a fully transparent colour
    // and change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  } else {
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  cairo_paint(cr);
  // Until the first present there is no surface and the background alone shows. A surface smaller
  // than the area, say 100 pixels wide in 150, leaves the other 50 black, or clear in a layered
  // window.
  if (w->surface) {
    cairo_set_source_surface(cr, w->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
  }
  return TRUE;
}

}  // namespace

std::unique_ptr<Backend> GtkBackend::Create(std::string* error) {
  // Nothing of ours draws with GL, yet GDK loads the GL driver while it opens the display, only
  // to choose visuals for GL: with a software driver that loading is a large part of the start.
  // A GDK_GL the user set stands, and the programs we start do not inherit ours.
  const bool glOffHere = g_getenv("GDK_GL") == nullptr && g_setenv("GDK_GL", "disable", FALSE);
  const gboolean opened = gtk_init_check(nullptr, nullptr);
  // Undone right after the display is opened, before the failure return, so the variable is
  // restored on both paths.
  if (glOffHere) g_unsetenv("GDK_GL");
  if (!opened) {
    if (error) *error = "cannot open a display for GTK";
    return nullptr;
  }
  std::unique_ptr<GtkBackend> b(new GtkBackend());
  SetNativeWindowLookup(&GtkBackend::NativeWindowOf);
  // Breaks a blocking iteration of the default main context, such as the one in WaitNative. GLib
  // allows this call from another thread.
  b->queue_.SetWaker([] { g_main_context_wakeup(nullptr); });
  // The handler gets the bare backend pointer, which is why the destructor must disconnect it.
  if (GdkScreen* screen = gdk_screen_get_default())
    b->monitorsHandler_ = g_signal_connect(screen, "monitors-changed",
                                           G_CALLBACK(&GtkBackend::OnMonitorsChanged), b.get());
  return b;
}

GtkBackend::~GtkBackend() {
  // What could still call into this object goes first: the waker, the monitor signal and a pending
  // idle check. The windows follow, and the last Flush runs what their destruction left in the
  // main loop.
  queue_.SetWaker(nullptr);
  if (monitorsHandler_ != 0)
    g_signal_handler_disconnect(gdk_screen_get_default(), monitorsHandler_);
  if (activationSource_ != 0) g_source_remove(activationSource_);
  ClosePopup();
  while (!windows_.empty()) DestroyWindow(windows_.begin()->first);
  if (cursor_) g_object_unref(cursor_);
  Flush();
}

// Null for an unknown id. A record keeps its address while the map changes, because the map holds
// it by unique_ptr; the pointer stays good until DestroyWindow erases the entry.
GtkBackend::Win* GtkBackend::Find(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Builds the window and realizes it but does not show it. Returns 0 when the size asked for is not
// positive; the callers' ids of 0 mean no window throughout.
WindowId GtkBackend::CreateWindow(const WindowDesc& desc) {
  if (desc.outer.width <= 0 || desc.outer.height <= 0) return 0;
  auto w = std::make_unique<Win>();
  w->owner = this;
  w->id = nextId_++;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), desc.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(w->window), desc.decorated);
  // Stays resizable for GTK even when the user may not resize it; the hints set by FixSize hold
  // the size instead.
  gtk_window_set_resizable(GTK_WINDOW(w->window), TRUE);
  w->fixedSize = !desc.resizable;
  FixSize(w.get(), desc.outer.width, desc.outer.height);
  gtk_window_set_default_size(GTK_WINDOW(w->window), desc.outer.width, desc.outer.height);
  gtk_window_move(GTK_WINDOW(w->window), desc.outer.x, desc.outer.y);
  if (desc.toolWindow) {
    // Kept above its owner and out of the task bar.
    gtk_window_set_type_hint(GTK_WINDOW(w->window), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w->window), TRUE);
    // With a living owner the tool window is tied to it and stacks above that window alone.
    // Without one it is kept above all ordinary windows.
    if (Win* owner = Find(desc.owner)) {
      gtk_window_set_transient_for(GTK_WINDOW(w->window), GTK_WINDOW(owner->window));
      w->ownerWindow = desc.owner;
    } else
      gtk_window_set_keep_above(GTK_WINDOW(w->window), TRUE);
  }
  if (desc.layered) {
    GdkScreen* screen = gtk_widget_get_screen(w->window);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    // Per-pixel transparency needs both an RGBA visual and a running compositor. Lacking either,
    // the window is marked as shaped and PresentAlpha takes another route for it. The visual has
    // to be chosen before the window is realized further down.
    if (rgba != nullptr && gdk_screen_is_composited(screen)) {
      gtk_widget_set_visual(w->window, rgba);
      gtk_widget_set_app_paintable(w->window, TRUE);
      w->layered = true;
    } else {
      w->shaped = true;
    }
  }
  w->area = gtk_drawing_area_new();
  // A tiny minimum, so the drawing area does not keep the window from being made smaller.
  gtk_widget_set_size_request(w->area, 1, 1);
  gtk_container_add(GTK_CONTAINER(w->window), w->area);
  // The record is handed over as handler data before it enters the map; moving the unique_ptr
  // later does not change its address. DestroyWindow finds the handlers again by this same
  // pointer.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), w.get());
  g_signal_connect(w->area, "size-allocate", G_CALLBACK(OnSizeAllocate), w.get());
  g_signal_connect(w->window, "configure-event", G_CALLBACK(OnConfigure), w.get());
  g_signal_connect(w->area, "draw", G_CALLBACK(OnDraw), w.get());
  gtk_widget_show(w->area);
  // A painting program must see every pen sample.
  gtk_widget_realize(w->window);
  // The GdkWindow exists only once the widget is realized, so the realize above cannot be left
  // until the window is first shown.
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) gdk_window_set_event_compression(gw, FALSE);
  w->acceptsTouch = desc.acceptsTouch;
  GtkEvents::Connect(w.get());
  // Set after the realize, so the size asked for is what GetClientSize answers until an allocation
  // with another size arrives.
  w->width = desc.outer.width;
  w->height = desc.outer.height;
  // Where it goes until it is moved: the outer corner it asked for (a window manager's frame
  // adds to it once it is mapped).
  w->x = desc.outer.x;
  w->y = desc.outer.y;
  WindowId id = w->id;
  windows_.emplace(id, std::move(w));
  ApplyCursor();
  return id;
}

// Popup, capture and focus are let go while the id can still be looked up. The id is passed by
// value, so the destructor may hand in a map key that the erase then removes.
void GtkBackend::DestroyWindow(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  Win* w = it->second.get();
  if (popupWindow_ == window) ClosePopup();
  if (capture_ == window) ReleasePointer();
  if (focused_ == window) focused_ = 0;
  GtkEvents::Disconnect(w);
  // Must come before gtk_widget_destroy: signals sent during the destruction would otherwise reach
  // handlers working on a record about to be freed.
  g_signal_handlers_disconnect_by_data(w->window, w);
  g_signal_handlers_disconnect_by_data(w->area, w);
  gtk_widget_destroy(w->window);
  if (w->surface) cairo_surface_destroy(w->surface);
  windows_.erase(it);
  ForgetWindow(window);
}

bool GtkBackend::WindowExists(WindowId window) const { return Find(window) != nullptr; }

bool GtkBackend::SetTitle(WindowId window, const std::string& title) {
  Win* w = Find(window);
  if (!w) return false;
  gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
  return true;
}

bool GtkBackend::GetClientSize(WindowId window, int& width, int& height) const {
  Win* w = Find(window);
  if (!w) return false;
  // The size of the last allocation, or the one asked for at creation. On failure both outputs
  // stay untouched.
  width = w->width;
  height = w->height;
  return true;
}

// Copies only the dirty part into the surface, which is kept between calls. A change of picture
// size makes a new surface that starts out black, so the caller then has to pass the whole picture
// as dirty. Strides are counted in pixels, not bytes.
bool GtkBackend::Present(WindowId window, const PixelView& src, const Rect& dirty) {
  Win* w = Find(window);
  if (!w || !src.pixels || src.stride < src.width || src.width <= 0 || src.height <= 0)
    return false;
  if (!w->surface || cairo_image_surface_get_width(w->surface) != src.width ||
      cairo_image_surface_get_height(w->surface) != src.height) {
    if (w->surface) cairo_surface_destroy(w->surface);
    w->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, src.width, src.height);
    // Cairo reports a failed creation through the status, not by a null pointer. The pointer is
    // cleared so that OnDraw does not paint a broken surface.
    if (cairo_surface_status(w->surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(w->surface);
      w->surface = nullptr;
      return false;
    }
  }
  // Clips the dirty rectangle to the picture: x -5 with width 20 in a picture 100 wide gives
  // columns 0 up to 15. If nothing is left there is nothing to draw, and that counts as success.
  int x0 = std::max(dirty.x, 0), y0 = std::max(dirty.y, 0);
  int x1 = std::min(dirty.x + dirty.width, src.width);
  int y1 = std::min(dirty.y + dirty.height, src.height);
  if (x0 >= x1 || y0 >= y1) return true;
  // Cairo requires a flush before its pixels are touched directly and a dirty mark afterwards;
  // without the mark it may go on using an older copy.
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

bool GtkBackend::PresentLayered(WindowId window, const PixelView& src, float opacity) {
  return PresentAlpha(window, src, opacity, false);
}

bool GtkBackend::PresentLayeredPremultiplied(WindowId window, const PixelView& src, float opacity) {
  return PresentAlpha(window, src, opacity, true);
}

// Picks one of three routes: shaped windows go to PresentShaped, ordinary ones are drawn opaque by
// Present with the opacity ignored, and layered ones get a premultiplied surface built here. An
// unknown window also lands in Present, which refuses it.
bool GtkBackend::PresentAlpha(WindowId window, const PixelView& src, float opacity,
                              bool premultiplied) {
  Win* w = Find(window);
  if (w && !w->layered && w->shaped) return PresentShaped(window, src, opacity, premultiplied);
  if (!w || !w->layered) return Present(window, src, Rect{0, 0, src.width, src.height});
  if (!src.pixels || src.stride < src.width || src.width <= 0 || src.height <= 0) return false;
  // A new surface is filled each time and swapped in only when complete, so a failure leaves the
  // old picture showing.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, src.width, src.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Opacity as a whole number from 0 to 255: 0.5 gives 127.5, rounded to 128. NaN and infinity
  // count as fully opaque.
  const uint32_t scale = static_cast<uint32_t>(
      std::lround(std::clamp(std::isfinite(opacity) ? opacity : 1.0f, 0.0f, 1.0f) * 255.0f));
  unsigned char* base = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < src.height; ++y) {
    // ARGB32 is premultiplied: plain pixels are multiplied by their alpha here, premultiplied
    // ones only by the opacity.
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * stride);
    const uint32_t* in = src.pixels + static_cast<size_t>(y) * src.stride;
    for (int x = 0; x < src.width; ++x) {
      const uint32_t p = in[x];
      // Adding 127 before dividing by 255 rounds to the nearest value. At full opacity a plain
      // pixel with alpha 128 and red 200 keeps alpha 128, and its red becomes (200 * 128 + 127) /
      // 255 = 100. A premultiplied pixel that already holds 100 stays at 100.
      const uint32_t a = ((p >> 24) * scale + 127) / 255;
      const uint32_t k = premultiplied ? scale : a;
      const auto mul = [k](uint32_t c) { return (c * k + 127) / 255; };
      row[x] = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(surface);
  if (w->surface) cairo_surface_destroy(w->surface);
  w->surface = surface;
  gtk_widget_queue_draw(w->area);
  return true;
}

bool GtkBackend::SetInputShape(WindowId window, const std::vector<Rect>* shape) {
  Win* w = Find(window);
  if (!w) return false;
  // Null and an empty list differ: null gives input back to the whole window, while an empty list
  // makes an empty region, so clicks pass through everywhere.
  if (shape == nullptr) {
    gtk_widget_input_shape_combine_region(w->window, nullptr);
    return true;
  }
  cairo_region_t* region = cairo_region_create();
  for (const Rect& r : *shape) {
    const cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
    cairo_region_union_rectangle(region, &rect);
  }
  gtk_widget_input_shape_combine_region(w->window, region);
  cairo_region_destroy(region);
  return true;
}

bool GtkBackend::IsVisible(WindowId window) const {
  Win* w = Find(window);
  return w && w->shown;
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

// GDK's monitors with the primary one moved to the front (GDK names no primary monitor on
// some systems: then its first one leads).
std::vector<GdkMonitor*> OrderedMonitors(GdkDisplay* display) {
  std::vector<GdkMonitor*> monitors;
  if (!display) return monitors;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (primary) monitors.push_back(primary);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    // The primary monitor is already in front and must not appear twice, since positions in this
    // list serve as monitor indices.
    if (m && m != primary) monitors.push_back(m);
  }
  return monitors;
}

}  // namespace

// A monitor's position in the result is the index MonitorOfWindow answers; both rely on
// OrderedMonitors for the same order. The second rectangle is the part that panels and docks leave
// free.
std::vector<MonitorAreas> GtkBackend::Monitors() const {
  std::vector<MonitorAreas> areas;
  for (GdkMonitor* m : OrderedMonitors(gdk_display_get_default())) {
    GdkRectangle whole, work;
    gdk_monitor_get_geometry(m, &whole);
    gdk_monitor_get_workarea(m, &work);
    areas.push_back(MonitorAreas{FromGdk(whole), FromGdk(work)});
  }
  return areas;
}

int GtkBackend::MonitorOfWindow(WindowId window) const {
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  GdkDisplay* display = gdk_display_get_default();
  if (!gw || !display) return -1;
  // GDK answers the monitor showing most of the window, else the nearest.
  GdkMonitor* m = gdk_display_get_monitor_at_window(display, gw);
  const std::vector<GdkMonitor*> monitors = OrderedMonitors(display);
  for (size_t i = 0; i < monitors.size(); ++i)
    if (monitors[i] == m) return static_cast<int>(i);
  // A monitor that is not in the list falls back to the first one; -1 is left for having no
  // monitors at all.
  return monitors.empty() ? -1 : 0;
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
  // Each inset is the gap between the frame's edge and the client's. A frame at x 100 and 810 wide
  // around a client at x 105 and 800 wide gives left 5 and right 910 - 905 = 5. Negative gaps
  // become 0.
  in.left = std::max(ox - frame.x, 0);
  in.top = std::max(oy - frame.y, 0);
  in.right = std::max(frame.x + frame.width - (ox + gdk_window_get_width(gw)), 0);
  in.bottom = std::max(frame.y + frame.height - (oy + gdk_window_get_height(gw)), 0);
  return in;
}

bool GtkBackend::SetClientRect(WindowId window, const Rect& client, bool decorated) {
  Win* w = Find(window);
  // The size is checked before the move, so a refused rectangle leaves the window where it was.
  if (!w || client.width <= 0 || client.height <= 0) return false;
  if (!MoveClient(window, client.x, client.y, decorated)) return false;
  // The hints have to change before the resize: with the old minimum and maximum still in force, a
  // fixed window would be held at its former size.
  FixSize(w, client.width, client.height);
  gtk_window_resize(GTK_WINDOW(w->window), client.width, client.height);
  return true;
}

bool GtkBackend::MoveClient(WindowId window, int x, int y, bool decorated) {
  Win* w = Find(window);
  if (!w) return false;
  if (gtk_window_get_decorated(GTK_WINDOW(w->window)) != (decorated ? TRUE : FALSE))
    gtk_window_set_decorated(GTK_WINDOW(w->window), decorated);
  // GTK places the frame's corner; the client area lies inside it.
  const Insets in = FrameInsets(window, decorated);
  // With a left inset of 5, a client wanted at x 200 puts the frame at 195. Before the window is
  // mapped the insets are zero and the place is used as it is.
  gtk_window_move(GTK_WINDOW(w->window), x - in.left, y - in.top);
  w->x = x;
  w->y = y;
  // From here until OnConfigure runs, GetClientOrigin answers the place just stored instead of
  // asking the server.
  w->movePending = true;
  w->originTurn = kNoTurn;
  return true;
}

bool GtkBackend::GetClientOrigin(WindowId window, int& x, int& y) const {
  Win* w = Find(window);
  if (!w) return false;
  GdkWindow* gw = gtk_widget_get_window(w->area);
  // A place asked for and not yet answered is the place: the server still has the old one,
  // and a pane centred on the main window at start-up was centred on where it had been.
  if (gw && gdk_window_is_visible(gw) && !w->movePending) {
    // Asking the server costs a round trip; the answer holds until the system's events are
    // next taken in (a move arrives as one) or the program moves the window.
    if (w->originTurn != nativeTurn_) {
      gdk_window_get_origin(gw, &w->originX, &w->originY);
      w->originTurn = nativeTurn_;
    }
    x = w->originX;
    y = w->originY;
  } else {
    // Used before the window is visible and while a move awaits its answer; CreateWindow and
    // MoveClient store these values.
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
  // The pointer usually lies over a child such as the drawing area, so the search climbs to the
  // top-level window before comparing. Over another program's window the result is 0.
  GdkWindow* top = gdk_window_get_toplevel(under);
  for (const auto& [id, w] : windows_)
    if (gtk_widget_get_window(w->window) == top) return id;
  return 0;
}

void GtkBackend::RequestClose(WindowId window) {
  // Takes the same way as a close by the user: GTK sends a delete event, OnDelete posts a Close
  // message, and the window lives on until the program destroys it.
  if (Win* w = Find(window)) gtk_window_close(GTK_WINDOW(w->window));
}

bool GtkBackend::CaptureClient(WindowId window, std::vector<uint32_t>& pixels, int& width,
                               int& height) {
  Win* w = Find(window);
  if (!w) return false;
  GdkWindow* gw = gtk_widget_get_window(w->area);
  if (!gw) return false;
  // Width and height are already written if the read below fails, so the caller should use them
  // only when the result is true.
  width = gdk_window_get_width(gw);
  height = gdk_window_get_height(gw);
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gw, 0, 0, width, height);
  if (!pb) return false;
  int n = gdk_pixbuf_get_n_channels(pb), rs = gdk_pixbuf_get_rowstride(pb);
  const guchar* px = gdk_pixbuf_get_pixels(pb);
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows in a pixbuf may be padded and pixels may have 3 or 4 bytes, so both steps come from
      // the pixbuf itself. The output is packed without gaps.
      const guchar* p = px + static_cast<size_t>(y) * rs + static_cast<size_t>(x) * n;
      // The bytes 12 34 56 (hex) become 0xFF123456; the result is opaque whether or not the pixbuf
      // has an alpha channel.
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  g_object_unref(pb);
  return true;
}

void GtkBackend::Flush() {
  // A new turn makes the cached window origins and the cached pointer position out of date, since
  // the events taken in below may change them.
  ++nativeTurn_;
  // Runs until nothing is pending. The limit ends the loop even if handlers keep producing new
  // events.
  for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void GtkBackend::PumpNative() {
  ++nativeTurn_;
  // Bounded so a flood of native events cannot starve our own queue.
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void GtkBackend::WaitNative() {
  ++nativeTurn_;
  // Sleeps until there is something to dispatch or the queue's waker interrupts it.
  g_main_context_iteration(nullptr, TRUE);
}

void GtkBackend::OnMonitorsChanged(void*, void* backend) {
  auto* b = static_cast<GtkBackend*>(backend);
  // The size of the primary monitor, as the system's own message reports it.
  Rect monitor, work;
  // If the primary monitor cannot be read, the message carries a size of zero.
  if (!b->GetMonitorAreas(0, monitor, work)) monitor = Rect{};
  const int64_t size = PackSize(monitor.width, monitor.height);
  for (const auto& [id, w] : b->windows_)
    b->queue_.Post(Message{id, msg::DisplayChange, 32, size, nullptr});
}

void GtkBackend::ScheduleActivationCheck() {
  // Requests made before the loop is idle share a single check. If focus goes from window 3 to
  // none and then to 5 in between, the check sees only the change from 3 to 5.
  if (activationSource_ != 0) return;
  activationSource_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* b = static_cast<GtkBackend*>(data);
        // Cleared before the check runs, so a new check can be scheduled from within it and the
        // destructor does not remove a source that is already ending.
        b->activationSource_ = 0;
        b->CheckActivation();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkBackend::CheckActivation() {
  // A window destroyed since the check was scheduled counts as none, on the focused side as well
  // as on the formerly active side.
  const WindowId now = Find(focused_) ? focused_ : 0;
  if (now == active_) return;
  const WindowId was = Find(active_) ? active_ : 0;
  active_ = now;
  PostActivation(was, now);
}

bool GtkBackend::IsMinimized(WindowId window) const {
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  // Reads the state GDK last heard from the window system, so a call to Minimize shows here only
  // after the resulting event has been taken in.
  return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::string GtkBackend::GetTitle(WindowId window) const {
  Win* w = Find(window);
  const char* title = w ? gtk_window_get_title(GTK_WINDOW(w->window)) : nullptr;
  // An unknown window and a window without a title both give an empty string.
  return title ? std::string(title) : std::string();
}

bool GtkBackend::GetFrameRect(WindowId window, Rect& frame) const {
  Win* w = Find(window);
  if (!w) return false;
  GdkWindow* gw = gtk_widget_get_window(w->window);
  if (gw && gdk_window_is_visible(gw)) {
    GdkRectangle r;
    gdk_window_get_frame_extents(gw, &r);
    frame = Rect{r.x, r.y, r.width, r.height};
  } else {
    // A window not yet visible has no frame, so the place asked for and the client size stand in
    // for it.
    frame = Rect{w->x, w->y, w->width, w->height};
  }
  return true;
}

bool GtkBackend::FlashWindow(WindowId window) {
  Win* w = Find(window);
  if (!w) return false;
  gtk_window_set_urgency_hint(GTK_WINDOW(w->window), TRUE);
  return true;
}

bool GtkBackend::SetIcon(WindowId window, const PixelView* icon) {
  Win* w = Find(window);
  if (!w) return false;
  if (!icon) {
    // Removes the window's own icon, after which GTK may use its default one.
    gtk_window_set_icon(GTK_WINDOW(w->window), nullptr);
    return true;
  }
  if (!icon->pixels || icon->width <= 0 || icon->height <= 0 || icon->stride < icon->width)
    return false;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon->width, icon->height);
  if (!pb) return false;
  guchar* px = gdk_pixbuf_get_pixels(pb);
  const int rs = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      const uint32_t c = icon->pixels[static_cast<size_t>(y) * icon->stride + x];
      guchar* p = px + static_cast<size_t>(y) * rs + static_cast<size_t>(x) * 4;
      // A pixbuf stores its bytes as R, G, B, A on every host, so they are taken out by shifts:
      // 0x80FF0010 is written as FF 00 10 80. The alpha is not multiplied in.
      p[0] = static_cast<guchar>(c >> 16), p[1] = static_cast<guchar>(c >> 8),
      p[2] = static_cast<guchar>(c), p[3] = static_cast<guchar>(c >> 24);
    }
  gtk_window_set_icon(GTK_WINDOW(w->window), pb);
  // The window holds its own reference to the icon, so ours is given up here.
  g_object_unref(pb);
  return true;
}

namespace {

GdkDevice* Pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// Decides about the things only X lets a program do outside its own windows: placing them, reading
// the screen, and asking for or moving the pointer globally.
bool IsX11() {
#ifdef GDK_WINDOWING_X11
  return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

}  // namespace

bool GtkBackend::CanPlaceWindows() const { return IsX11(); }

bool GtkBackend::ScreenPixel(int x, int y, uint32_t& argb) const {
  if (!IsX11()) {
    // Without X the screen is the compositor's: only the program's own windows can be read,
    // from what each last presented, the one under the pointer and the focused one first.
    std::vector<OwnWindowView> views;
    // The order decides which window is preferred where several overlap, since no stacking order
    // is asked for here. An id of 0 finds no window and adds nothing.
    const WindowId first[2] = {WindowUnderPointer(), focused_};
    auto add = [&](WindowId id) {
      Win* w = Find(id);
      // A window that is hidden or has presented nothing yet has no pixels to offer.
      if (w == nullptr || w->surface == nullptr || !gtk_widget_get_visible(w->window)) return;
      OwnWindowView view;
      if (!GetClientOrigin(id, view.x, view.y)) return;
      cairo_surface_flush(w->surface);
      view.pixels.pixels =
          reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(w->surface));
      view.pixels.width = cairo_image_surface_get_width(w->surface);
      view.pixels.height = cairo_image_surface_get_height(w->surface);
      // Cairo counts the stride in bytes and the view in pixels of 4 bytes.
      view.pixels.stride = cairo_image_surface_get_stride(w->surface) / 4;
      // ARGB32 surfaces are the ones PresentAlpha builds for layered windows; their alpha matters,
      // while the top byte of an RGB24 surface means nothing.
      view.layered = cairo_image_surface_get_format(w->surface) == CAIRO_FORMAT_ARGB32;
      views.push_back(view);
    };
    add(first[0]);
    if (first[1] != first[0]) add(first[1]);
    for (const auto& [id, w] : windows_)
      if (id != first[0] && id != first[1]) add(id);
    uint32_t rgb = 0;
    if (!OwnWindowPixel(views, x, y, rgb)) return false;
    argb = 0xFF000000u | rgb;
    return true;
  }
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!pb) return false;
  const guchar* p = gdk_pixbuf_get_pixels(pb);
  argb = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  g_object_unref(pb);
  return true;
}

bool GtkBackend::GlobalButtons(uint32_t& buttons) const {
  buttons = 0;
  GdkDevice* pointer = Pointer();
  if (!pointer || !IsX11()) return false;
  // The device's state on the root window: X answers it wherever the pointer is.
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
  // Bit 0 is the left button and bit 1 the right one, which GDK numbers 3. The middle button is
  // not reported.
  if ((mask & GDK_BUTTON1_MASK) != 0) buttons |= 1u;
  if ((mask & GDK_BUTTON3_MASK) != 0) buttons |= 2u;
  return true;
}

bool GtkBackend::GetPointerPosition(int& x, int& y) const {
  if (pointerFromEvents_) return EventPointerPosition(x, y);  // our windows' events say where
  // Every widget that asks in one pass of the tick hears the same place, from one round trip.
  if (pointerTurn_ != nativeTurn_) {
    GdkDevice* pointer = Pointer();
    if (!pointer) return false;
    gdk_device_get_position(pointer, nullptr, &pointerX_, &pointerY_);
    // Marked only after a successful read, so a call that finds no pointer device leaves the next
    // one free to try again.
    pointerTurn_ = nativeTurn_;
  }
  x = pointerX_;
  y = pointerY_;
  return true;
}

bool GtkBackend::WarpPointer(int x, int y) {
  GdkDevice* pointer = Pointer();
  if (!pointer || !IsX11()) return false;
  gdk_device_warp(pointer, gdk_screen_get_default(), x, y);
  NotePointerEvent(x, y);  // where no window of ours lies, no event will tell
  // Drops the cached position; without this a question in the same turn would hear the place from
  // before the warp.
  pointerTurn_ = kNoTurn;
  return true;
}

bool GtkBackend::CapturePointer(WindowId window) {
  Win* w = Find(window);
  // The drawing area is preferred, so that event positions count from the client area's corner;
  // the top-level window serves if the area has no native window.
  GdkWindow* gw = w ? gtk_widget_get_window(w->area) : nullptr;
  if (!gw && w) gw = gtk_widget_get_window(w->window);
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  if (!gw || !seat) return false;
  // Every pointer event comes to this window, ours or not, until the release.
  if (gdk_seat_grab(seat, gw, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                    nullptr) != GDK_GRAB_SUCCESS)
    return false;
  // Recorded only once the grab has succeeded, because ReleasePointer takes a nonzero value as a
  // grab to undo.
  capture_ = window;
  return true;
}

bool GtkBackend::IsOwnCapture(void* gdkWindow) const {
  const Win* w = Find(capture_);
  if (w == nullptr || gdkWindow == nullptr) return false;
  // Either window may hold the grab, depending on which one CapturePointer could use.
  return gdkWindow == gtk_widget_get_window(w->area) ||
         gdkWindow == gtk_widget_get_window(w->window);
}

void GtkBackend::ReleasePointer() {
  if (capture_ == 0) return;
  // Cleared before the ungrab, so whatever the ungrab sets off already finds no capture.
  capture_ = 0;
  GdkDisplay* display = gdk_display_get_default();
  if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
    gdk_seat_ungrab(seat);
}

SystemPresent GtkBackend::PresentToSystemWindow(uint32_t systemWindow, const PixelView& pixels,
                                                int x, int y) {
  if (!pixels.pixels || pixels.width < 1 || pixels.height < 1) return SystemPresent::kEmpty;
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return SystemPresent::kNoDisplay;
  if (systemWindow == 0) return SystemPresent::kNoWindow;
  // The id comes from a plug-in: a window of ours only, never the screen or another program's.
  auto ours = [&](const auto& w) { return SystemWindowId(w.first) == systemWindow; };
  if (std::none_of(windows_.begin(), windows_.end(), ours)) return SystemPresent::kRefused;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  // The id comes from another program: a window that is gone must not end ours.
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  const Status known = XGetWindowAttributes(xdisplay, systemWindow, &attributes);
  if (gdk_x11_display_error_trap_pop(display) != 0 || known == 0) return SystemPresent::kNoWindow;
  const Visual* visual = attributes.visual;
  // Only 24 or 32 bit windows with eight-bit red, green and blue at these places can take the
  // words without conversion; others are refused.
  if ((attributes.depth != 24 && attributes.depth != 32) || !visual ||
      visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
    return SystemPresent::kUnsupportedWindow;
  // The pixels are 0xAARRGGBB words: the image's own layout for these masks in the host's
  // byte order.
  XImage image{};
  image.width = pixels.width;
  image.height = pixels.height;
  image.format = ZPixmap;
  // XPutImage only reads the data, so casting away const does no harm. The image lives on the
  // stack and is not passed to XDestroyImage, which would free the caller's pixels.
  image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels.pixels));
  image.bitmap_unit = 32;
  image.bitmap_bit_order = BitmapBitOrder(xdisplay);
  image.bitmap_pad = 32;
  image.depth = attributes.depth;
  // Bytes per line from a stride in pixels; a stride of 0 or less means packed rows, so a width of
  // 100 gives 400 bytes.
  image.bytes_per_line = (pixels.stride > 0 ? pixels.stride : pixels.width) * 4;
  image.bits_per_pixel = 32;
  image.red_mask = visual->red_mask;
  image.green_mask = visual->green_mask;
  image.blue_mask = visual->blue_mask;
  const uint32_t probe = 1;
  // Finds the host's byte order: the first byte of the number 1 is 1 on a little-endian machine,
  // where the words lie in memory as BB GG RR AA.
  image.byte_order = *reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
  // Checks the fields and fills in the image's function table, so it has to follow all the
  // settings above and precede XPutImage.
  if (XInitImage(&image) == 0) return SystemPresent::kUnsupportedWindow;
  gdk_x11_display_error_trap_push(display);
  GC gc = XCreateGC(xdisplay, systemWindow, 0, nullptr);
  XPutImage(xdisplay, systemWindow, gc, &image, 0, 0, x, y, static_cast<unsigned>(pixels.width),
            static_cast<unsigned>(pixels.height));
  XFreeGC(xdisplay, gc);
  // Drawing requests get no reply. The sync waits until the server has handled them, so an error
  // from a window that has just vanished falls into this trap.
  XSync(xdisplay, False);
  return gdk_x11_display_error_trap_pop(display) == 0 ? SystemPresent::kShown
                                                      : SystemPresent::kNoWindow;
#else
  (void)systemWindow;
  (void)x;
  (void)y;
  return SystemPresent::kNoDisplay;
#endif
}

uint32_t GtkBackend::SystemWindowId(WindowId window) const {
#ifdef GDK_WINDOWING_X11
  Win* w = Find(window);
  GdkWindow* gw = w ? gtk_widget_get_window(w->window) : nullptr;
  // 0 stands for no X window. PresentToSystemWindow refuses 0 before comparing ids, so a window
  // without a native one cannot match there.
  if (!gw || !GDK_IS_X11_WINDOW(gw)) return 0;
  // X11 ids are 29-bit values.
  return static_cast<uint32_t>(gdk_x11_window_get_xid(gw));
#else
  (void)window;
  return 0;
#endif
}

void* GtkBackend::NativeWindowOf(WindowId window) {
  // Registered in Create as a plain function, so it has to find the backend itself. The cast gives
  // null when no backend is active or another kind is, and the answer is then null too.
  auto* backend = dynamic_cast<GtkBackend*>(ActiveBackend());
  Win* w = backend != nullptr ? backend->Find(window) : nullptr;
  return w != nullptr ? w->window : nullptr;
}

// An insensitive window gets no input events; GTK keeps delivering them to the dialog.
bool GtkBackend::EnableWindow(WindowId window, bool enable) {
  Win* w = Find(window);
  if (!w) return false;
  gtk_widget_set_sensitive(w->window, enable ? TRUE : FALSE);
  return true;
}

bool GtkBackend::IsWindowEnabled(WindowId window) const {
  Win* w = Find(window);
  // Reads the widget's own flag, the one EnableWindow sets; an unknown window counts as disabled.
  return w != nullptr && gtk_widget_get_sensitive(w->window);
}

}  // namespace plat
