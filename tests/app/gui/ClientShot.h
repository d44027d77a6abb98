#pragma once
// A window's client pixels, as the display server gave them back, kept as a PNG beside the test
// program for a person to look at.
#include <cstdint>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"

namespace appgui {

inline void SaveClientShot(const std::vector<uint32_t>& pixels, int w, int h, const char* file) {
  if (pixels.empty()) return;
  CImage image(w, h);
  CImNav out(&image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out.Row(y)[x] = pixels[static_cast<size_t>(y * w + x)];
  out.Release();
  widgetgui::SaveShot(image, file);
}

}  // namespace appgui
