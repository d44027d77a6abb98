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
  // No frame headless: the client area is the whole outer rectangle.
  w.width = desc.outer.width;
  w.height = desc.outer.height;
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0xFF000000u);
  WindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  return id;
}

void HeadlessBackend::DestroyWindow(WindowId window) { windows_.erase(window); }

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
  std::vector<uint32_t> grown(static_cast<size_t>(width) * height, 0xFF000000u);
  for (int y = 0; y < std::min(height, w->height); ++y)
    for (int x = 0; x < std::min(width, w->width); ++x)
      grown[static_cast<size_t>(y) * width + x] = w->pixels[static_cast<size_t>(y) * w->width + x];
  w->pixels.swap(grown);
  w->width = width;
  w->height = height;
  queue_.Post(Message{window, msg::Size, 0, PackSize(width, height), nullptr});
}

}  // namespace plat
