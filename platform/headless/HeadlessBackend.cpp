#include "platform/headless/HeadlessBackend.h"

#include <algorithm>

namespace plat {

HeadlessBackend::Win* HeadlessBackend::Find(WindowId window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Win* HeadlessBackend::Find(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowId HeadlessBackend::CreateWindow(const WindowDesc& desc) {
  if (desc.outer.width <= 0 || desc.outer.height <= 0) return 0;
  Win w;
  w.desc = desc;
  // The client area is the outer rectangle less the frame (none unless a test gives one).
  const Insets f = FrameInsets(0, desc.decorated);
  w.x = desc.outer.x + f.left;
  w.y = desc.outer.y + f.top;
  w.width = std::max(desc.outer.width - f.left - f.right, 1);
  w.height = std::max(desc.outer.height - f.top - f.bottom, 1);
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0xFF000000u);
  WindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  return id;
}

void HeadlessBackend::DestroyWindow(WindowId window) {
  windows_.erase(window);
  ForgetWindow(window);
  if (pointerWindow_ == window) pointerWindow_ = 0;
}

bool HeadlessBackend::WindowExists(WindowId window) const { return Find(window) != nullptr; }

bool HeadlessBackend::ShowWindow(WindowId window, bool show) {
  Win* w = Find(window);
  if (!w) return false;
  w->visible = show;
  return true;
}

bool HeadlessBackend::SetTitle(WindowId window, const std::string& title) {
  Win* w = Find(window);
  if (!w) return false;
  w->desc.title = title;
  return true;
}

bool HeadlessBackend::GetClientSize(WindowId window, int& width, int& height) const {
  const Win* w = Find(window);
  if (!w) return false;
  width = w->width;
  height = w->height;
  return true;
}

bool HeadlessBackend::Present(WindowId window, const PixelView& src, const Rect& dirty) {
  Win* w = Find(window);
  if (!w || !src.pixels || src.stride < src.width) return false;
  int x0 = std::max(dirty.x, 0), y0 = std::max(dirty.y, 0);
  int x1 = std::min({dirty.x + dirty.width, src.width, w->width});
  int y1 = std::min({dirty.y + dirty.height, src.height, w->height});
  for (int y = y0; y < y1; ++y) {
    const uint32_t* s = src.pixels + static_cast<size_t>(y) * src.stride;
    std::copy(s + x0, s + x1, w->pixels.begin() + static_cast<size_t>(y) * w->width + x0);
  }
  return true;
}

bool HeadlessBackend::ReadPixels(WindowId window, std::vector<uint32_t>& pixels, int& width,
                                 int& height) const {
  const Win* w = Find(window);
  if (!w) return false;
  pixels = w->pixels;
  width = w->width;
  height = w->height;
  return true;
}

bool HeadlessBackend::IsVisible(WindowId window) const {
  const Win* w = Find(window);
  return w && w->visible;
}

bool HeadlessBackend::Minimize(WindowId window, bool minimize) {
  Win* w = Find(window);
  if (!w) return false;
  w->minimized = minimize;
  return true;
}

bool HeadlessBackend::IsMinimized(WindowId window) const {
  const Win* w = Find(window);
  return w && w->minimized;
}

bool HeadlessBackend::IsDecorated(WindowId window) const {
  const Win* w = Find(window);
  return w && w->desc.decorated;
}

bool HeadlessBackend::GetMonitorAreas(WindowId window, Rect& monitor, Rect& work) const {
  if (monitors_.empty()) return false;
  const Monitor* best = &monitors_.front();
  if (const Win* w = Find(window)) {
    // The monitor sharing the largest area with the client rectangle.
    long long bestArea = 0;
    for (const Monitor& m : monitors_) {
      long long ix =
          std::min(w->x + w->width, m.whole.x + m.whole.width) - std::max(w->x, m.whole.x);
      long long iy =
          std::min(w->y + w->height, m.whole.y + m.whole.height) - std::max(w->y, m.whole.y);
      if (ix > 0 && iy > 0 && ix * iy > bestArea) {
        bestArea = ix * iy;
        best = &m;
      }
    }
  }
  monitor = best->whole;
  work = best->work;
  return true;
}

bool HeadlessBackend::GetMonitorAreasAt(int x, int y, Rect& monitor, Rect& work) const {
  for (const Monitor& m : monitors_) {
    if (x >= m.whole.x && x < m.whole.x + m.whole.width && y >= m.whole.y &&
        y < m.whole.y + m.whole.height) {
      monitor = m.whole;
      work = m.work;
      return true;
    }
  }
  return false;
}

Insets HeadlessBackend::FrameInsets(WindowId, bool decorated) const {
  return decorated ? frame_ : Insets{};
}

bool HeadlessBackend::SetClientRect(WindowId window, const Rect& client, bool decorated) {
  Win* w = Find(window);
  if (!w || client.width <= 0 || client.height <= 0) return false;
  w->desc.decorated = decorated;
  w->x = client.x;
  w->y = client.y;
  if (client.width != w->width || client.height != w->height)
    Resize(window, *w, client.width, client.height);
  return true;
}

bool HeadlessBackend::GetClientOrigin(WindowId window, int& x, int& y) const {
  const Win* w = Find(window);
  if (!w) return false;
  x = w->x;
  y = w->y;
  return true;
}

std::string HeadlessBackend::Title(WindowId window) const {
  const Win* w = Find(window);
  return w ? w->desc.title : std::string();
}

void HeadlessBackend::InjectCloseRequest(WindowId window) {
  if (!Find(window)) return;
  queue_.Post(Message{window, msg::Close, 0, 0, nullptr});
}

void HeadlessBackend::InjectResize(WindowId window, int width, int height) {
  Win* w = Find(window);
  if (!w || width <= 0 || height <= 0) return;
  Resize(window, *w, width, height);
}

void HeadlessBackend::Resize(WindowId window, Win& w, int width, int height) {
  std::vector<uint32_t> grown(static_cast<size_t>(width) * height, 0xFF000000u);
  for (int y = 0; y < std::min(height, w.height); ++y)
    for (int x = 0; x < std::min(width, w.width); ++x)
      grown[static_cast<size_t>(y) * width + x] = w.pixels[static_cast<size_t>(y) * w.width + x];
  w.pixels.swap(grown);
  w.width = width;
  w.height = height;
  queue_.Post(Message{window, msg::Size, 0, PackSize(width, height), nullptr});
}

}  // namespace plat
