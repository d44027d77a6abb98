// A first entry: one window showing a test pattern, closed by the user. The application
// shell replaces this with the real entry.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace {

void DrawPattern(std::vector<uint32_t>& px, int w, int h) {
  px.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t r = static_cast<uint32_t>(x * 255 / (w > 1 ? w - 1 : 1));
      uint32_t g = static_cast<uint32_t>(y * 255 / (h > 1 ? h - 1 : 1));
      uint32_t b = ((x / 32) + (y / 32)) % 2 ? 0xC0 : 0x40;
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

}  // namespace

int main() {
  plat::BackendKind kind = plat::ChooseBackendKind();
  if (kind == plat::BackendKind::Gtk && !plat::DisplayPresent()) {
    std::fprintf(stderr, "Kolvane: no display (DISPLAY and WAYLAND_DISPLAY are unset).\n");
    return 1;
  }
  if (kind == plat::BackendKind::Headless && !std::getenv("KOLVANE_PLATFORM")) {
    std::fprintf(stderr,
                 "Kolvane: no display found; set DISPLAY, or KOLVANE_PLATFORM=headless to run "
                 "without one.\n");
    return 1;
  }
  std::string error;
  auto backend = plat::CreateBackend(kind, &error);
  if (!backend) {
    std::fprintf(stderr, "Kolvane: cannot start: %s\n", error.c_str());
    return 1;
  }
  plat::SetActiveBackend(backend.get());

  plat::WindowDesc desc;
  desc.title = "Kolvane";
  desc.outer = {80, 80, 960, 640};
  plat::WindowId win = backend->CreateWindow(desc);
  if (!win) {
    std::fprintf(stderr, "Kolvane: cannot create the main window\n");
    return 1;
  }
  std::vector<uint32_t> pixels;
  int w = desc.outer.width, h = desc.outer.height;
  auto present = [&] {
    DrawPattern(pixels, w, h);
    backend->Present(win, {pixels.data(), w, h, w}, {0, 0, w, h});
  };
  present();
  backend->ShowWindow(win, true);

  plat::Message m;
  while (backend->GetMessage(m)) {
    if (m.window != win) continue;
    if (m.id == plat::msg::Close) {
      backend->DestroyWindow(win);
      backend->Queue().PostQuit(0);
    } else if (m.id == plat::msg::Size) {
      w = plat::SizeWidth(m.l);
      h = plat::SizeHeight(m.l);
      if (w > 0 && h > 0) present();
    }
  }
  plat::SetActiveBackend(nullptr);
  return backend->Queue().QuitCode();
}
